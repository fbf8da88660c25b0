// The explanation's charts. Each point keeps the server's text beside the
// position it is plotted at; labels and tooltips show that text.
import { valueText } from "./json_text.js";
import { baseOptions, drawChart, themeColour } from "./theme.js";

/** Figures of the blend that make up the blended total, bottom to top. */
export const kBlendParts = ["stay_payment", "treatment_payment", "ratio_stay_payment", "outlier_payment", "facility_portion"];

const point = (x, text) => ({ x, y: Number(text), text });

/** Each day's amount (bars) and the running sum (lines), for each pass. */
export function drawStayChart(canvas, passes) {
  return drawChart(canvas, () => stayChart(passes));
}

function stayChart(passes) {
  const datasets = [];
  let colour = 1;
  const labels = new Set();
  for (const [pass, days] of passes) {
    days.forEach((day) => labels.add(valueText(day.day)));
    const amount = days.map((day) => point(valueText(day.day), valueText(day.amount)));
    const sum = days.map((day) => point(valueText(day.day), valueText(day.running_sum)));
    const [amountColour, sumColour] = [themeColour(`chart-${colour}`), themeColour(`chart-${colour + 1}`)];
    colour += 2;
    datasets.push(
      { type: "bar", label: `Pass ${pass}: day amount`, pass, series: "amount", data: amount, backgroundColor: amountColour, yAxisID: "y" },
      { type: "line", label: `Pass ${pass}: running sum`, pass, series: "running_sum", data: sum, borderColor: sumColour, backgroundColor: sumColour, yAxisID: "sum" },
    );
  }
  const options = baseOptions();
  options.scales.x.title = { display: true, text: "Day", color: themeColour("text") };
  options.scales.y.title = { display: true, text: "Day amount", color: themeColour("text") };
  options.scales.sum = { ...options.scales.y, position: "right", title: { display: true, text: "Running sum", color: themeColour("text") }, grid: { drawOnChartArea: false } };
  return { type: "bar", data: { labels: [...labels], datasets }, options };
}

/** The blended total's parts as one stacked bar. */
export function drawBlendChart(canvas, values, layout) {
  return drawChart(canvas, () => blendChart(values, layout));
}

function blendChart(values, layout) {
  const parts = kBlendParts.filter((name) => values[name] !== undefined);
  const datasets = parts.map((name, i) => ({
    label: layout.label(name),
    data: [{ x: Number(valueText(values[name])), y: "Blended total", text: valueText(values[name]) }],
    backgroundColor: themeColour(`chart-${i + 1}`),
  }));
  const options = baseOptions();
  const share = (name) => valueText(values[name] ?? "");
  options.plugins.title = {
    display: true,
    color: themeColour("text"),
    text: `calculated amounts × ${share("share")}, facility rate × ${share("facility_share")}`,
  };
  options.plugins.legend.position = "bottom";
  options.indexAxis = "y";
  options.scales.x.stacked = true;
  options.scales.y.stacked = true;
  return { type: "bar", data: { labels: ["Blended total"], datasets }, options };
}
