// The priced claim, the answer first: the payable amount with the outcome,
// coloured by whether the claim was calculated, the sum of the figures that
// make it up, or the step that refused the claim; then every field of the
// answer in groups, each in an element marked data-field="COLUMN" holding
// exactly the answer's text.
import { el, fill } from "./dom.js";
import { groupFigures } from "./figure_groups.js";
import { valueText } from "./json_text.js";
import { kPayable, refusalText, sumRows } from "./payable_sum.js";

/** Fields shown in the outcome line rather than in the list of fields. */
const kOutcomeFields = ["return_code", "outcome"];

export class ResultView {
  constructor(root, layout, codes) {
    this.root = root;
    this.layout = layout;
    this.codes = codes;
    this.part = (id) => root.querySelector(`#${id}`);
  }

  /** Whether a return code stands for a calculated claim. */
  calculated(code, outcome) {
    const known = this.codes.get(code);
    return known !== undefined ? known : !outcome.startsWith("rejected");
  }

  /** Shows an answer of /v1/price, with the claim's explanation when there is one. */
  show(answer, explanation) {
    const code = valueText(answer.return_code);
    const outcome = valueText(answer.outcome);
    const calculated = this.calculated(code, outcome);
    const payable = answer[kPayable] !== undefined;
    this.part("outcome").className = `outcome ${calculated ? "calculated" : "rejected"}`;
    fill(
      this.part("outcome"),
      el("span", { class: "code", "data-field": "return_code" }, code),
      " ",
      el("span", { "data-field": "outcome" }, outcome),
    );
    this.part("payable-line").hidden = !payable;
    this.part("payable").textContent = payable ? valueText(answer[kPayable]) : "";
    this.part("payable-sum").hidden = !payable;
    fill(this.part("payable-sum").tBodies[0], ...(payable ? sumRows(answer, explanation, this.layout) : []));
    const refusal = calculated ? "" : refusalText(explanation, this.layout);
    this.part("refusal").textContent = refusal;
    this.part("refusal").hidden = refusal === "";
    this.part("copy-actions").hidden = false;
    const names = Object.keys(answer).filter((name) => !kOutcomeFields.includes(name));
    fill(
      this.part("result-fields"),
      ...groupFigures(names).map(({ title, names: grouped }) =>
        el(
          "section",
          { class: "figure-group" },
          el("h5", {}, title),
          el(
            "dl",
            { class: "figures" },
            ...grouped.map((name) =>
              el("div", { class: "figure" }, el("dt", {}, this.layout.label(name)), el("dd", { "data-field": name }, valueText(answer[name]))),
            ),
          ),
        ),
      ),
    );
    this.root.hidden = false;
  }

  /** A message instead of a result (a refusal or a failed request): nothing to copy. */
  showMessage(message) {
    this.part("outcome").className = "outcome failed";
    fill(this.part("outcome"), message);
    this.part("payable-line").hidden = true;
    this.part("payable-sum").hidden = true;
    this.part("refusal").hidden = true;
    this.part("copy-actions").hidden = true;
    this.part("copy-text").hidden = true;
    fill(this.part("result-fields"));
    this.root.hidden = false;
  }
}
