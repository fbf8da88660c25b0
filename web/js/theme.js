// Colours of the charts, read from the style sheet so that charts follow the
// light or dark scheme the page is shown in; every chart is drawn again when
// the scheme changes.
export function themeColour(name) {
  return getComputedStyle(document.documentElement).getPropertyValue(`--${name}`).trim();
}

/** Options shared by the charts: colours of text and grid, exact tooltips. */
export function baseOptions() {
  const text = themeColour("text");
  const grid = themeColour("grid");
  const axis = { ticks: { color: text }, grid: { color: grid } };
  return {
    responsive: true,
    maintainAspectRatio: false,
    animation: false,
    scales: { x: { ...axis }, y: { ...axis } },
    plugins: {
      legend: { labels: { color: text } },
      // A point's label shows the server's text, not the plotted approximation.
      tooltip: {
        callbacks: {
          label: (item) => `${item.dataset.label}: ${item.raw?.text ?? item.formattedValue}`,
        },
      },
    },
  };
}

/** How each drawn canvas's chart is configured, to draw it again. */
const configs = new Map();

/** Removes the chart drawn on a canvas, if any. */
export function removeChart(canvas) {
  window.Chart.getChart(canvas)?.destroy();
  configs.delete(canvas);
}

/** Draws a chart on a canvas from a function giving its configuration. */
export function drawChart(canvas, configure) {
  window.Chart.getChart(canvas)?.destroy();
  configs.set(canvas, configure);
  return new window.Chart(canvas, configure());
}

window.matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => {
  for (const [canvas, configure] of configs) drawChart(canvas, configure);
});
