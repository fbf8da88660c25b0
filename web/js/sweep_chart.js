// The payment as a curve: the payable amount and the parts of the blend at
// every value of one input, as the service priced them. Positions are
// plotted from the service's texts; every point keeps its text, which the
// tooltip and the read-out show.
import { kBlendParts } from "./explain_charts.js";
import { valueText } from "./json_text.js";
import { kPayable } from "./payable_sum.js";
import { baseOptions, drawChart, themeColour } from "./theme.js";

/** The figures plotted, the payable amount first. */
export const kSweepSeries = [kPayable, ...kBlendParts];

/**
 * The points of a /v1/sweep answer in the order of their values along the
 * axis: [{ value, row }]. (An object's keys that look like whole numbers
 * come first in JavaScript, whatever the order the service wrote them in.)
 */
export function sweepPoints(answer) {
  const points = Object.entries(answer?.points ?? {}).map(([value, row]) => ({ value, row }));
  return points.sort((a, b) => Number(a.value) - Number(b.value));
}

/**
 * Draws the curve. points: of sweepPoints; current: { value, text } of the
 * priced claim (its value of the column and its payable amount), marked by
 * a line across the chart, or null; onPoint(i) is called with the index of
 * the point under the pointer; labelOf(name) gives the words for a figure.
 */
export function drawSweepChart(canvas, { points, label, current, onPoint, labelOf }) {
  return drawChart(canvas, () => sweepChart(points, label, current, onPoint, labelOf));
}

function sweepChart(points, label, current, onPoint, labelOf) {
  const datasets = kSweepSeries.map((name, i) => {
    const colour = i === 0 ? themeColour("text") : themeColour(`chart-${i}`);
    return {
      type: "line",
      label: labelOf(name),
      series: name,
      data: points.map(({ value, row }) => {
        const text = valueText(row[name]);
        // A rejected claim has no figures: a gap in the line.
        return { x: Number(value), y: text === "" ? null : Number(text), text, value };
      }),
      borderColor: colour,
      backgroundColor: colour,
      borderWidth: i === 0 ? 3 : 1.5,
      pointRadius: points.length > 80 ? 0 : 2,
      spanGaps: false,
    };
  });
  const options = baseOptions();
  const text = themeColour("text");
  options.interaction = { mode: "index", intersect: false, axis: "x" };
  options.scales.x = { ...options.scales.x, type: "linear", title: { display: true, text: label, color: text } };
  options.scales.y.title = { display: true, text: "Amount", color: text };
  options.plugins.tooltip.callbacks.title = (items) => `${label} ${items[0]?.raw.value ?? ""}`;
  options.plugins.currentClaim = current ? { ...current, colour: themeColour("accent") } : false;
  options.onHover = (_, active) => {
    if (active.length > 0) onPoint(active[0].index);
  };
  return { type: "line", data: { datasets }, options, plugins: [kCurrentClaim] };
}

/** A dashed line at the priced claim's value, with its payable amount as the service wrote it. */
const kCurrentClaim = {
  id: "currentClaim",
  afterDatasetsDraw(chart, _, mark) {
    if (!mark || mark.value === undefined) return;
    const x = chart.scales.x.getPixelForValue(Number(mark.value));
    const { top, bottom, left, right } = chart.chartArea;
    if (!(x >= left && x <= right)) return;
    const context = chart.ctx;
    context.save();
    context.strokeStyle = mark.colour;
    context.fillStyle = mark.colour;
    context.setLineDash([4, 3]);
    context.beginPath();
    context.moveTo(x, top);
    context.lineTo(x, bottom);
    context.stroke();
    context.textAlign = x > (left + right) / 2 ? "right" : "left";
    context.fillText(` This claim: ${mark.text} `, x, top + 12);
    context.restore();
  },
};
