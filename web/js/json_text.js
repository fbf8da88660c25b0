// Reads JSON answers while keeping every number as the text the server wrote,
// so that a figure such as 1.0000 or 708.16 is shown exactly as priced and is
// never turned into binary floating point.

/** A JSON number kept as its text. */
export class NumberText {
  constructor(text) {
    this.text = text;
  }
  toString() {
    return this.text;
  }
}

const kNumber = /-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?/y;
const kSpace = /[ \t\r\n]*/y;

/**
 * Parses JSON text. Objects have no prototype (any key is safe), arrays are
 * arrays, numbers are NumberText. Throws SyntaxError on malformed text.
 * Example: parseJson('{"a":1.50}').a.text === "1.50"
 */
export function parseJson(text) {
  let at = 0;
  const fail = (what) => {
    throw new SyntaxError(`${what} at offset ${at}`);
  };
  const skipSpace = () => {
    kSpace.lastIndex = at;
    kSpace.exec(text);
    at = kSpace.lastIndex;
  };
  const string = () => {
    let end = at + 1;
    while (end < text.length && text[end] !== '"') end += text[end] === "\\" ? 2 : 1;
    if (end >= text.length) fail("unterminated string");
    // The built-in parser decodes the escapes of a single string exactly.
    const value = JSON.parse(text.slice(at, end + 1));
    at = end + 1;
    return value;
  };
  const value = () => {
    skipSpace();
    const c = text[at];
    if (c === "{") {
      at++;
      const object = Object.create(null);
      skipSpace();
      if (text[at] === "}") return at++, object;
      for (;;) {
        skipSpace();
        if (text[at] !== '"') fail("expected a key");
        const key = string();
        skipSpace();
        if (text[at++] !== ":") fail("expected ':'");
        object[key] = value();
        skipSpace();
        const next = text[at++];
        if (next === "}") return object;
        if (next !== ",") fail("expected ',' or '}'");
      }
    }
    if (c === "[") {
      at++;
      const array = [];
      skipSpace();
      if (text[at] === "]") return at++, array;
      for (;;) {
        array.push(value());
        skipSpace();
        const next = text[at++];
        if (next === "]") return array;
        if (next !== ",") fail("expected ',' or ']'");
      }
    }
    if (c === '"') return string();
    for (const [word, meaning] of [["true", true], ["false", false], ["null", null]]) {
      if (text.startsWith(word, at)) return (at += word.length), meaning;
    }
    kNumber.lastIndex = at;
    const number = kNumber.exec(text);
    if (!number) fail("unexpected character");
    at = kNumber.lastIndex;
    return new NumberText(number[0]);
  };
  const result = value();
  skipSpace();
  if (at !== text.length) fail("unexpected text after the value");
  return result;
}

/** The text a value shows on the page: a number's text, a string as it is. */
export function valueText(value) {
  if (value === null || value === undefined) return "";
  if (Array.isArray(value)) return value.map(valueText).join(";");
  return String(value);
}
