// The example claims embedded in the service, offered in <select id="example">.
import { csvRows } from "./csv_text.js";
import { el } from "./dom.js";

/** The example claims as Maps of column texts, from the CSV file's rows. */
export async function loadExamples(path) {
  const response = await fetch(path);
  if (!response.ok) throw new Error(`${path}: the service answered ${response.status}`);
  const [header, ...rows] = csvRows(await response.text());
  return rows
    .filter((row) => row.length > 1 || row[0] !== "")
    .map((row) => new Map(header.map((column, i) => [column, row[i] ?? ""])));
}

/** Fills the select with one option per example, named by its id. */
export function offerExamples(select, examples) {
  examples.forEach((example, i) => {
    select.append(el("option", { value: String(i) }, example.get("id") || `example ${i + 1}`));
  });
}
