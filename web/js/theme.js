// Colours of the charts, read from the style sheet so that charts follow the
// light or dark scheme the page is shown in.
export function themeColour(name) {
  return getComputedStyle(document.documentElement).getPropertyValue(`--${name}`).trim();
}

/** Calls back whenever the colour scheme changes. */
export function onSchemeChange(callback) {
  window.matchMedia("(prefers-color-scheme: dark)").addEventListener("change", callback);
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

/** Removes the chart drawn on a canvas, if any. */
export function removeChart(canvas) {
  window.Chart.getChart(canvas)?.destroy();
}

/** Replaces the chart drawn on a canvas. */
export function drawChart(canvas, config) {
  removeChart(canvas);
  return new window.Chart(canvas, config);
}
