// The priced claim: the outcome, coloured by whether the claim was
// calculated, and every field of the answer in an element marked
// data-field="COLUMN" holding exactly the answer's text.
import { el, fill } from "./dom.js";
import { valueText } from "./json_text.js";

/** Fields shown in the outcome line rather than in the list of fields. */
const kOutcomeFields = ["return_code", "outcome"];

export class ResultView {
  constructor(root, layout, codes) {
    this.root = root;
    this.layout = layout;
    this.codes = codes;
    this.outcome = root.querySelector("#outcome");
    this.fields = root.querySelector("#result-fields");
  }

  /** Whether a return code stands for a calculated claim. */
  calculated(code, outcome) {
    const known = this.codes.get(code);
    return known !== undefined ? known : !outcome.startsWith("rejected");
  }

  show(answer) {
    const code = valueText(answer.return_code);
    const outcome = valueText(answer.outcome);
    this.outcome.className = `outcome ${this.calculated(code, outcome) ? "calculated" : "rejected"}`;
    fill(
      this.outcome,
      el("span", { class: "code", "data-field": "return_code" }, code),
      " ",
      el("span", { "data-field": "outcome" }, outcome),
    );
    const names = Object.keys(answer).filter((name) => !kOutcomeFields.includes(name));
    fill(
      this.fields,
      ...names.map((name) =>
        el("div", { class: "figure" }, el("dt", {}, this.layout.label(name)), el("dd", { "data-field": name }, valueText(answer[name]))),
      ),
    );
    this.root.hidden = false;
  }

  /** A message instead of a result (a refusal or a failed request). */
  showMessage(message) {
    this.outcome.className = "outcome failed";
    fill(this.outcome, message);
    fill(this.fields);
    this.root.hidden = false;
  }
}
