// The answer first: the figures that make up the payable amount, as a short
// sum, and for a rejected claim the step that refused it. Every figure is the
// service's text; the page adds nothing up itself.
import { el, words } from "./dom.js";
import { valueText } from "./json_text.js";

/** The calculated amounts that the blend takes its share of. */
export const kCalculatedParts = ["stay_payment", "ratio_stay_payment", "treatment_payment", "outlier_payment"];

/** The facility rate's part of the blend. */
export const kFacilityPart = "facility_portion";

/** The payable amount: the total after the blend. */
export const kPayable = "blended_total_payment";

/** Whether an amount's text is zero ("0.00", "-0.00"): such a part is left out. */
const isZero = (text) => /^[+-]?0*(\.0*)?$/.test(text) && text !== "";

const steps = (explanation) => (Array.isArray(explanation?.steps) ? explanation.steps : []);

/**
 * The rows of the sum: for each part of the blend a heading row (with its
 * share, from the explanation's blend step when there is one) and a row per
 * amount that is not zero; then the payable amount. Rows of amounts are
 * marked data-part="COLUMN".
 */
export function sumRows(answer, explanation, layout) {
  const blend = steps(explanation).find((step) => step.step === "blend")?.values ?? {};
  const share = (name) => (blend[name] === undefined ? "" : ` × ${valueText(blend[name])}`);
  const part = (name) => el("tr", {}, el("th", { scope: "row" }, layout.label(name)), el("td", { class: "num", "data-part": name }, valueText(answer[name])));
  const group = (title, names) => {
    const shown = names.filter((name) => answer[name] !== undefined && !isZero(valueText(answer[name])));
    if (shown.length === 0) return [];
    return [el("tr", { class: "part" }, el("th", { scope: "rowgroup", colspan: "2" }, title)), ...shown.map(part)];
  };
  return [
    ...group(`Calculated amounts${share("share")}`, kCalculatedParts),
    ...group(`Facility rate${share("facility_share")}`, [kFacilityPart]),
    el("tr", { class: "total" }, el("th", { scope: "row" }, "Payable"), el("td", { class: "num", "data-part": kPayable }, valueText(answer[kPayable]))),
  ];
}

/**
 * Which step refused a rejected claim and why, in words: the failed input
 * edit, or the step just before the result (a number that could not be
 * read, an amount too large for its field). Empty when the explanation
 * names none.
 */
export function refusalText(explanation, layout) {
  const all = steps(explanation);
  const failed = all.find((step) => step.step === "edit" && valueText(step.values?.outcome) === "fail");
  if (failed) {
    const { order, code } = failed.values;
    return `Refused by input edit ${valueText(order)} (code ${valueText(code)}), which checks: ${failed.note}`;
  }
  const result = all.findIndex((step) => step.step === "result");
  const refusing = result > 0 ? all[result - 1] : undefined;
  if (!refusing || refusing.step === "blend" || refusing.step === "edit") return "";
  const field = valueText(refusing.values?.field ?? "");
  const where = field ? `: ${layout.label(field)} (${field})` : "";
  return `Refused at the step "${words(refusing.step)}": ${refusing.note}${where}`;
}
