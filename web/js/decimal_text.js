// Exact arithmetic on the decimal texts the service writes ("708.16",
// "-0.8500"): each text is read as a whole number of its smallest unit in a
// BigInt, so no amount ever passes through binary floating point.

const kDecimal = /^([+-]?)([0-9]+)(?:\.([0-9]+))?$/;

/** A decimal text as { units, scale } (e.g. "-1.50" gives -150n, 2), or null. */
export function readDecimal(text) {
  const match = kDecimal.exec(String(text));
  if (!match) return null;
  const [, sign, whole, fraction = ""] = match;
  const units = BigInt(whole + fraction);
  return { units: sign === "-" ? -units : units, scale: fraction.length };
}

const scaled = ({ units, scale }, to) => units * 10n ** BigInt(to - scale);

/** A number of units at a scale as text: 1234n, 2 gives "12.34". */
function decimalText(units, scale) {
  const digits = (units < 0n ? -units : units).toString().padStart(scale + 1, "0");
  const whole = digits.slice(0, digits.length - scale);
  const text = scale > 0 ? `${whole}.${digits.slice(-scale)}` : whole;
  return units < 0n ? `-${text}` : text;
}

/**
 * after − before, at the larger of their scales, signed when not zero:
 * decimalDifference("710.00", "708.16") gives "+1.84". Empty when either
 * text is not a decimal number.
 */
export function decimalDifference(after, before) {
  const a = readDecimal(after);
  const b = readDecimal(before);
  if (!a || !b) return "";
  const scale = Math.max(a.scale, b.scale);
  const units = scaled(a, scale) - scaled(b, scale);
  return `${units > 0n ? "+" : ""}${decimalText(units, scale)}`;
}
