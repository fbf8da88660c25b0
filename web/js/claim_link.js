// The claim in the page's address: the fragment holds column=value pairs,
// so that a link reopens the claim as it was, and a "pin" pair for each
// pinned variant holding that variant's pairs in the same form. The
// fragment never leaves the browser.

/** The key of a pinned variant's pairs; no column has this name. */
const kPin = "pin";

/** The fragment for a list of [column, text] pairs and the pinned variants' lists. */
export function fragmentOf(values, pins = []) {
  return new URLSearchParams([...values, ...pins.map((pinned) => [kPin, new URLSearchParams(pinned).toString()])]).toString();
}

const pairsOf = (hash) => [...new URLSearchParams(hash.replace(/^#/, ""))];

/** The column texts a fragment holds ("#a=1&b=2"), as a Map. */
export function valuesOf(hash) {
  return new Map(pairsOf(hash).filter(([name]) => name !== kPin));
}

/** The pinned variants a fragment holds, each as a list of [column, text] pairs. */
export function pinsOf(hash) {
  return pairsOf(hash)
    .filter(([name]) => name === kPin)
    .map(([, pinned]) => [...new URLSearchParams(pinned)]);
}
