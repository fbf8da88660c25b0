// The explanation of a priced claim (/v1/explain): the factors with their
// sources, the area adjustment, the stay span by span with its chart, the
// outlier figures and the blend. Every figure is the server's text.
import { definitionList, el, fill, words } from "./dom.js";
import { NumberText, valueText } from "./json_text.js";
import { drawBlendChart, drawStayChart } from "./explain_charts.js";
import { stayByPass } from "./stay_days.js";
import { removeChart } from "./theme.js";

/** A value as explained: numbers as written, text in quotes so blanks show. */
export function shownValue(value) {
  return value instanceof NumberText || Array.isArray(value) ? valueText(value) : `"${valueText(value)}"`;
}

const isFactor = (name) => name.endsWith("_factor") || name === "area_index";
const valuesOf = (step) => Object.entries(step.values ?? {});

function factorRows(steps, layout) {
  const rows = [];
  for (const step of steps) {
    const values = valuesOf(step);
    const factors = values.filter(([name]) => isFactor(name));
    if (factors.length === 0 || step.step === "blend") continue;
    const others = values.filter(([name]) => !isFactor(name)).map(([name, value]) => `${words(name)} ${shownValue(value)}`);
    const source = [step.note, ...others].filter((part) => part).join("; ");
    for (const [name, value] of factors) {
      rows.push(el("tr", {}, el("th", { scope: "row" }, layout.label(name)), el("td", { class: "num" }, valueText(value)), el("td", {}, source)));
    }
  }
  return rows;
}

function figures(step, layout) {
  return step ? definitionList(valuesOf(step).map(([name, value]) => [layout.label(name), shownValue(value)])) : null;
}

/** One row per span of days, each pass followed by its total. */
function dayRows(passes) {
  const rows = [];
  const cell = (value) => el("td", { class: "num" }, valueText(value));
  for (const [pass, { spans, total }] of passes) {
    for (const span of spans) {
      rows.push(el("tr", {}, cell(pass), cell(span.days), cell(span.factor), cell(span.amount), cell(span.running_sum)));
    }
    if (total !== undefined) {
      rows.push(el("tr", { class: "total" }, el("th", { scope: "row", colspan: "3" }, `Pass ${pass} total`), el("td"), cell(total)));
    }
  }
  return rows;
}

function stepItems(steps) {
  return steps.map((step) =>
    el(
      "li",
      {},
      el("strong", {}, words(step.step)),
      step.note ? ` ${step.note}` : "",
      ...valuesOf(step).map(([name, value]) => el("span", { class: "step-value" }, `${words(name)} ${shownValue(value)}`)),
    ),
  );
}

export class ExplainView {
  constructor(root, layout) {
    this.root = root;
    this.layout = layout;
    this.part = (id) => root.querySelector(`#${id}`);
  }

  hide() {
    this.root.hidden = true;
    removeChart(this.part("stay-chart"));
    removeChart(this.part("blend-chart"));
  }

  /** Shows an explanation; a panel without steps to show is hidden. */
  show(explanation) {
    const steps = Array.isArray(explanation?.steps) ? explanation.steps : [];
    const find = (name) => steps.find((step) => step.step === name);
    const show = (id, visible) => {
      this.part(id).hidden = !visible;
    };
    this.root.hidden = false;

    const factors = factorRows(steps, this.layout);
    fill(this.part("factors").tBodies[0], ...factors);
    show("factors-panel", factors.length > 0);

    const area = [find("area_index"), find("area_base")].filter(Boolean);
    fill(this.part("area"), ...area.map((step) => figures(step, this.layout)));
    show("area-panel", area.length > 0);

    const passes = stayByPass(steps);
    const days = dayRows(passes);
    fill(this.part("days").tBodies[0], ...days);
    fill(this.part("stay-figures"), figures(find("day_rates"), this.layout), figures(find("stay_payment"), this.layout));
    show("stay-panel", days.length > 0);
    if (days.length > 0) drawStayChart(this.part("stay-chart"), passes);
    else removeChart(this.part("stay-chart"));

    const outlier = find("outlier");
    this.part("outlier-note").textContent = outlier?.note ?? "";
    fill(this.part("outlier"), valuesOf(outlier ?? {}).length ? figures(outlier, this.layout) : null);
    show("outlier-panel", Boolean(outlier));

    const blend = find("blend");
    fill(this.part("blend"), figures(blend, this.layout));
    show("blend-panel", Boolean(blend));
    if (blend) drawBlendChart(this.part("blend-chart"), blend.values, this.layout);
    else removeChart(this.part("blend-chart"));

    fill(this.part("steps"), ...stepItems(steps));
  }
}
