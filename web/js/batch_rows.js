// Reads the rows of a priced file as they arrive (CSV with its header, or
// JSON Lines) and keeps the tally: rows per return code and the first row
// errors.
import { CsvRows } from "./csv_text.js";
import { parseJson, valueText } from "./json_text.js";

/** How many row errors are listed; the tally counts them all. */
export const kListedErrors = 100;

/** The label under which rows that could not be read are counted. */
export const kRowError = "row error";

class JsonLinesRows {
  constructor() {
    this.rest = "";
  }
  rows(text, last) {
    const lines = (this.rest + text).split("\n");
    this.rest = last ? "" : lines.pop();
    return lines.filter((line) => line.trim() !== "").map((line) => {
      try {
        return parseJson(line);
      } catch {
        return { error: "the service wrote a row that is not JSON" };
      }
    });
  }
}

class CsvOutputRows {
  constructor() {
    this.reader = new CsvRows();
    this.header = null;
  }
  rows(text, last) {
    const rows = this.reader.push(text);
    if (last) rows.push(...this.reader.end());
    if (this.header === null && rows.length > 0) this.header = rows.shift();
    return rows.map((cells) => Object.fromEntries(this.header.map((name, i) => [name, cells[i] ?? ""])));
  }
}

export class BatchTally {
  constructor(format) {
    this.reader = format === "csv" ? new CsvOutputRows() : new JsonLinesRows();
    this.rowCount = 0;
    this.counts = new Map();
    this.outcomes = new Map();
    this.errors = [];
  }

  /** Reads more of the priced file's text; last is true for its end. */
  read(text, last = false) {
    for (const row of this.reader.rows(text, last)) {
      this.rowCount++;
      const error = valueText(row.error);
      const key = error ? kRowError : valueText(row.return_code);
      this.counts.set(key, (this.counts.get(key) ?? 0) + 1);
      if (!error && !this.outcomes.has(key)) this.outcomes.set(key, valueText(row.outcome));
      if (error && this.errors.length < kListedErrors) {
        this.errors.push({ row: this.rowCount, id: valueText(row.id), error });
      }
    }
  }

  /** Return codes in order, row errors last. */
  keys() {
    return [...this.counts.keys()].sort((a, b) => (a === kRowError) - (b === kRowError) || a.localeCompare(b));
  }
}
