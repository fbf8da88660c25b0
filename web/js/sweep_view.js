// The payment as a curve: after a claim is priced, one of its inputs taken
// over a range, every point priced by the service (/v1/sweep), the payable
// amount and its parts plotted with the claim marked. The point under the
// pointer, or the one the slider chooses, is read out with its exact
// amounts (data-sweep-field="COLUMN"), the service's texts.
import { errorText, postClaim } from "./api.js";
import { el, fill } from "./dom.js";
import { valueText } from "./json_text.js";
import { kPayable } from "./payable_sum.js";
import { drawSweepChart, kSweepSeries, sweepPoints } from "./sweep_chart.js";
import { removeChart } from "./theme.js";

/** The inputs offered, each with a range to start from. */
export const kSweepInputs = [
  { column: "day_count", from: "1", to: "60", step: "1" },
  { column: "charges", from: "0", to: "40000", step: "100" },
  { column: "area_index", from: "0.5", to: "1.5", step: "0.01" },
  { column: "age", from: "1", to: "110", step: "1" },
  { column: "treatment_count", from: "0", to: "30", step: "1" },
  { column: "facility_ratio", from: "0", to: "1", step: "0.01" },
];

export class SweepView {
  constructor(root, layout) {
    this.root = root;
    this.layout = layout;
    this.part = (id) => root.querySelector(`#${id}`);
    this.claim = null;
    this.points = [];
    const offered = kSweepInputs.filter(({ column }) => layout.inputs.some((input) => input.name === column));
    fill(this.part("sweep-column"), ...offered.map(({ column }) => el("option", { value: column }, layout.label(column))));
    this.part("sweep-column").addEventListener("change", () => this.chooseRange());
    this.part("sweep-form").addEventListener("submit", (event) => {
      event.preventDefault();
      this.draw();
    });
    this.part("sweep-point").addEventListener("input", () => this.readOut(Number(this.part("sweep-point").value)));
    this.chooseRange();
  }

  /** The range offered for the chosen input. */
  chooseRange() {
    const chosen = kSweepInputs.find(({ column }) => column === this.part("sweep-column").value);
    if (!chosen) return;
    this.part("sweep-from").value = chosen.from;
    this.part("sweep-to").value = chosen.to;
    this.part("sweep-step").value = chosen.step;
  }

  /** Offers the curve of a priced claim (its column texts) and its answer of /v1/price. */
  show(claim, answer) {
    this.claim = claim;
    this.payable = valueText(answer?.[kPayable]);
    this.clear("");
    this.root.hidden = false;
  }

  hide() {
    this.claim = null;
    this.clear("");
    this.root.hidden = true;
  }

  clear(status) {
    removeChart(this.part("sweep-chart"));
    this.points = [];
    this.part("sweep-status").textContent = status;
    this.part("sweep-pick").hidden = true;
    delete this.root.dataset.drawn;
    fill(this.part("sweep-readout"));
  }

  async draw() {
    if (!this.claim) return;
    const column = this.part("sweep-column").value;
    const body = { claim: this.claim, column, from: this.part("sweep-from").value.trim(), to: this.part("sweep-to").value.trim() };
    const step = this.part("sweep-step").value.trim();
    if (step !== "") body.step = step;
    const claim = this.claim;
    this.clear("Pricing the curve…");
    try {
      const reply = await postClaim("/v1/sweep", body);
      if (claim !== this.claim) return;
      if (reply.status !== 200 || !reply.value) {
        this.part("sweep-status").textContent = `Not priced: ${errorText(reply)}`;
        return;
      }
      this.points = sweepPoints(reply.value);
      const label = this.layout.label(column);
      const value = valueText(claim[column]);
      const current = value !== "" && this.payable !== "" ? { value, text: this.payable } : null;
      drawSweepChart(this.part("sweep-chart"), {
        points: this.points,
        label,
        current,
        onPoint: (i) => this.readOut(i),
        labelOf: (name) => this.layout.label(name),
      });
      const slider = this.part("sweep-point");
      slider.max = String(this.points.length - 1);
      slider.value = "0";
      this.part("sweep-pick").hidden = false;
      this.root.dataset.drawn = "true";
      this.part("sweep-status").textContent = `${this.points.length.toLocaleString("en")} points of ${label.toLowerCase()} priced`;
      this.readOut(0);
    } catch (error) {
      if (claim === this.claim) this.part("sweep-status").textContent = `Not priced: ${error.message}`;
    } finally {
      const root = document.documentElement;
      root.dataset.sweeps = String(Number(root.dataset.sweeps ?? 0) + 1);
    }
  }

  /** Shows the exact amounts of point i. */
  readOut(i) {
    const point = this.points[i];
    if (!point) return;
    this.part("sweep-point").value = String(i);
    const column = this.part("sweep-column").value;
    const pairs = [
      [this.layout.label(column), point.value, column],
      [this.layout.label("outcome"), `${valueText(point.row.return_code)} ${valueText(point.row.outcome)}`, "outcome"],
      ...kSweepSeries.map((name) => [this.layout.label(name), valueText(point.row[name]), name]),
    ];
    fill(
      this.part("sweep-readout"),
      ...pairs.map(([term, text, name]) => el("div", { class: "figure" }, el("dt", {}, term), el("dd", { "data-sweep-field": name }, text))),
    );
  }
}
