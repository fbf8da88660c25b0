// The layout description from /v1/columns, as the page needs it: the input
// columns grouped by record, and a label for every column.
import { valueText } from "./json_text.js";
import { words } from "./dom.js";

/** Records that a claim supplies, in the order the form shows them. */
export const kInputRecords = [
  { record: "claim", title: "Claim record" },
  { record: "provider", title: "Provider record" },
  { record: "wage_index", title: "Area index record" },
];

/** The identifier's column where the description does not name it. */
const kIdColumn = "id";

const text = (value) => (value === undefined ? "" : valueText(value));

function direction(entry, section) {
  const given = text(entry.direction).toLowerCase();
  if (given === "0" || given.startsWith("in")) return given.includes("out") ? "in_out" : "input";
  if (given === "1" || given === "output") return "output";
  if (given === "2") return "in_out";
  return section;
}

/** Columns of an answer of /v1/columns, whether a list or lists by direction. */
function entries(reply) {
  if (Array.isArray(reply)) return reply.map((entry) => [entry, ""]);
  const found = [];
  for (const [key, section] of [
    ["columns", ""],
    ["fields", ""],
    ["input", "input"],
    ["inputs", "input"],
    ["output", "output"],
    ["outputs", "output"],
  ]) {
    if (Array.isArray(reply?.[key])) found.push(...reply[key].map((entry) => [entry, section]));
  }
  return found;
}

/** A short description of the value a column takes, e.g. "9 digits, 2 decimals". */
function hint(column) {
  const { kind, width, scale, entries: count } = column;
  if (count > 1) return `up to ${count} codes of ${Math.floor(width / count)} characters`;
  if (column.date || kind.includes("date")) return "a date: YYYYMMDD or YYYY-MM-DD";
  if (kind.includes("digit") || kind === "number" || kind === "decimal") {
    const places = scale > 0 ? `, ${scale} after the point` : "";
    return `${width} digits${places}${kind.includes("signed") ? ", may be negative" : ""}`;
  }
  return width > 0 ? `${width} character${width === 1 ? "" : "s"}` : "";
}

export class Layout {
  constructor(reply) {
    // The claim's identifier: passed through unchanged, in no record.
    this.idColumn = text(reply?.id_column) || kIdColumn;
    this.inputs = [];
    this.amounts = new Set();
    this.labels = new Map([
      [this.idColumn, "Claim identifier"],
      ["return_code", "Return code"],
      ["outcome", "Outcome"],
      ["error", "Error"],
    ]);
    for (const [entry, section] of entries(reply)) {
      const name = text(entry.column ?? entry.name);
      if (!name) continue;
      const column = {
        name,
        record: text(entry.record),
        kind: text(entry.kind).toLowerCase(),
        width: Number(text(entry.width)) || 0,
        scale: Number(text(entry.scale ?? entry.decimals)) || 0,
        entries: Number(text(entry.entries)) || 1,
        direction: direction(entry, section),
        date: entry.date === true,
        choices: Array.isArray(entry.choices) ? entry.choices.map((c) => ({ code: text(c.code), meaning: text(c.meaning) })) : [],
        open: entry.open === true,
      };
      const meaning = text(entry.meaning ?? entry.description ?? entry.label ?? entry.title);
      column.label = meaning ? meaning.charAt(0).toUpperCase() + meaning.slice(1) : words(name);
      column.hint = hint(column);
      if (column.direction === "input") this.inputs.push(column);
      else if (column.kind.includes("digit")) this.amounts.add(name);
      if (!this.labels.has(name) || column.direction !== "input") this.labels.set(name, column.label);
    }
  }

  /** The input columns of a record, in layout order. */
  inputsOf(record) {
    return this.inputs.filter((column) => column.record === record);
  }

  /** Whether a figure of the answer is a number (an amount, a factor, a rate). */
  isAmount(name) {
    return this.amounts.has(name);
  }

  /** The words for a column or figure name. */
  label(name) {
    return this.labels.get(name) ?? words(name);
  }
}
