// The explanation's charts. Each point keeps the server's text beside the
// position it is plotted at; labels and tooltips show that text.
import { valueText } from "./json_text.js";
import { baseOptions, drawChart, themeColour } from "./theme.js";

/** Figures of the blend that make up the blended total, bottom to top. */
export const kBlendParts = ["stay_payment", "treatment_payment", "ratio_stay_payment", "outlier_payment", "facility_portion"];

const point = (x, text) => ({ x, y: Number(text), text });

/** Width in CSS pixels from which a chart has room for its axes' titles. */
const kWideChart = 480;

/**
 * Each span of days as a bar over its days (a span of several days as high
 * as its amount per day, so that every bar's area is its amount), the
 * passes stacked, and each pass's running sum as a line through the span's
 * last day. Each point keeps its span's label (days) and the server's text.
 * passes: the Map of stayByPass.
 */
export function drawStayChart(canvas, passes) {
  return drawChart(canvas, () => stayChart(passes));
}

function stayChart(passes) {
  const datasets = [];
  let colour = 1;
  let lastDay = 0;
  for (const [pass, { spans }] of passes) {
    const amount = spans.map((span) => {
      const count = span.last - span.first + 1;
      const text = valueText(span.amount);
      return { x: (span.first + span.last) / 2, y: Number(text) / count, text, days: span.days, span: count };
    });
    const sum = spans.map((span) => ({ ...point(span.last, valueText(span.running_sum)), days: span.days }));
    lastDay = Math.max(lastDay, ...spans.map((span) => span.last));
    const [amountColour, sumColour] = [themeColour(`chart-${colour}`), themeColour(`chart-${colour + 1}`)];
    colour += 2;
    // The lines drawn over the bars (a lower order is drawn later).
    datasets.push(
      { type: "bar", label: `Pass ${pass}: day amount`, pass, series: "amount", data: amount, backgroundColor: amountColour, yAxisID: "y", order: 1 },
      { type: "line", label: `Pass ${pass}: running sum`, pass, series: "running_sum", data: sum, borderColor: sumColour, backgroundColor: sumColour, yAxisID: "sum", order: 0 },
    );
  }
  const options = baseOptions();
  const text = themeColour("text");
  // On a narrow chart (a phone) the plot keeps the width: the legend names
  // the two value axes, whose titles and ticks would take a third of it.
  const wide = ({ chart }) => chart.width >= kWideChart;
  const tickFont = ({ chart }) => ({ size: chart.width >= kWideChart ? 12 : 10 });
  // Day n's bar spans n - 0.5 to n + 0.5; ticks on whole days only.
  options.scales.x = {
    ...options.scales.x,
    type: "linear",
    offset: false,
    min: 0.5,
    max: lastDay + 0.5,
    ticks: { ...options.scales.x.ticks, precision: 0, includeBounds: false, font: tickFont },
    title: { display: true, text: "Day", color: text },
  };
  options.scales.y.title = { display: wide, text: "Day amount", color: text };
  options.scales.y.ticks = { ...options.scales.y.ticks, font: tickFont };
  options.scales.sum = { ...options.scales.y, position: "right", title: { display: wide, text: "Running sum", color: text }, grid: { drawOnChartArea: false } };
  // The passes' amounts of a day add up to what the day adds to the stay.
  options.scales.x.stacked = true;
  options.scales.y.stacked = true;
  options.plugins.legend.labels.sort = (a, b) => a.datasetIndex - b.datasetIndex;
  // The legend says which axis each series is read on, as the axes' titles
  // are left out on a narrow chart.
  options.plugins.legend.labels.generateLabels = (chart) =>
    window.Chart.defaults.plugins.legend.labels.generateLabels(chart).map((item) => {
      const side = chart.data.datasets[item.datasetIndex].yAxisID === "sum" ? "right" : "left";
      return { ...item, text: `${item.text} (${side} axis)` };
    });
  options.plugins.tooltip.callbacks.title = (items) => {
    const days = items[0]?.raw.days ?? "";
    return days.includes("-") ? `Days ${days}` : `Day ${days}`;
  };
  return { type: "bar", data: { datasets }, options, plugins: [kSpanBars] };
}

/**
 * Widens the bar of a span of several days over all its days, leaving the
 * same gap as between the bars of single days. Drawn stacked, a span's bar
 * stands at its middle day.
 */
const kSpanBars = {
  id: "spanBars",
  afterDatasetUpdate(chart, { index, meta }) {
    if (meta.type !== "bar") return;
    const points = chart.data.datasets[index].data;
    const day = Math.abs(chart.scales.x.getPixelForValue(1) - chart.scales.x.getPixelForValue(0));
    meta.data.forEach((bar, i) => {
      bar.width += ((points[i]?.span ?? 1) - 1) * day;
    });
  },
};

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
