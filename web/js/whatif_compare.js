// What changed between priced variants of a claim: the figures whose text
// differs, each with the difference of the latest from the first variant,
// and the claim values that differ. Pure functions over the service's
// texts; the view draws them.
import { decimalDifference } from "./decimal_text.js";
import { valueText } from "./json_text.js";

/** Every name of the answers, the latest answer's order first. */
function namesOf(answers) {
  const names = [];
  for (const answer of [...answers].reverse()) {
    for (const name of Object.keys(answer)) if (!names.includes(name)) names.push(name);
  }
  return names;
}

/**
 * The rows of the comparison of answers (oldest first, latest last): one per
 * figure whose text is not the same in all of them, as { name, texts,
 * difference }; texts holds "" where an answer has no such figure, and
 * difference is latest − first for figures numeric(name) says are amounts
 * (empty where either is missing).
 */
export function changedFigures(answers, numeric) {
  const rows = [];
  for (const name of namesOf(answers)) {
    const texts = answers.map((answer) => valueText(answer[name]));
    if (texts.every((text) => text === texts[0])) continue;
    const [first, latest] = [texts[0], texts[texts.length - 1]];
    const difference = numeric(name) && first !== "" && latest !== "" ? decimalDifference(latest, first) : "";
    rows.push({ name, texts, difference });
  }
  return rows;
}

/** The claim values that differ between two lists of [column, text]: [[column, before, after]]. */
export function changedValues(before, after) {
  const [old, now] = [new Map(before), new Map(after)];
  const names = [...now.keys(), ...[...old.keys()].filter((name) => !now.has(name))];
  return names.filter((name) => (old.get(name) ?? "") !== (now.get(name) ?? "")).map((name) => [name, old.get(name) ?? "", now.get(name) ?? ""]);
}
