// "Price a file": the upload with its progress, the rows per return code as a
// bar chart and a table, the first row errors, and the priced file to save.
import { countText, el, fill } from "./dom.js";
import { BatchTally, kListedErrors, kRowError } from "./batch_rows.js";
import { pieces } from "./batch_pieces.js";
import { formatOf, lineCount, upload } from "./batch_upload.js";
import { parseJson } from "./json_text.js";
import { baseOptions, drawChart, themeColour } from "./theme.js";

const part = (root, id) => root.querySelector(`#${id}`);

function pricedName(name, format) {
  const base = name.replace(/\.[^.]*$/, "") || "claims";
  return `${base}.priced.${format === "csv" ? "csv" : "jsonl"}`;
}

/** Hands on bytes after the first line end. */
function withoutFirstLine(take) {
  let skipping = true;
  return (bytes) => {
    if (skipping) {
      const end = bytes.indexOf(10);
      if (end < 0) return;
      skipping = false;
      bytes = bytes.subarray(end + 1);
    }
    if (bytes.length > 0) take(bytes);
  };
}

/**
 * A message of the service about a batch, its place named in the file: the
 * service calls the body "<request>", and the header (line 1) and the first
 * piece's lines are the file's own; a later piece's other lines are named
 * by where the piece starts.
 */
function messageOfFile(message, name, piece) {
  return message.replace(/^<request>:(\d+):/, (_, line) =>
    line === "1" || piece.first ? `${name}:${line}:` : `${name}, the part from byte ${countText(piece.start)}, its line ${line}:`,
  );
}

/** The message of a refused batch. */
async function refusal(answer) {
  try {
    const message = parseJson(await answer.refusal.text()).error;
    if (message !== undefined) return String(message);
  } catch {
    // Not JSON: the status says what there is to say.
  }
  return `the service answered ${answer.status}`;
}

export class BatchView {
  constructor(root) {
    this.root = root;
    this.input = part(root, "upload");
    this.progress = part(root, "progress");
    this.status = part(root, "progress-text");
    this.download = part(root, "download");
    this.url = null;
    this.tally = null;
    this.input.addEventListener("change", () => {
      if (this.input.files.length > 0) this.price(this.input.files[0]);
    });
  }

  async price(file) {
    const format = await formatOf(file);
    const tally = new BatchTally(format);
    this.tally = tally;
    const decoder = new TextDecoder();
    const saved = [];
    let sent = 0;
    let expected = 0;
    lineCount(file).then((lines) => {
      expected = Math.max(lines - (format === "csv" ? 1 : 0), 0);
    });
    // Another file chosen meanwhile takes over the view.
    const current = () => this.tally === tally;
    const report = () => {
      if (!current()) return;
      const sentShare = file.size > 0 ? Math.min(sent / file.size, 1) : 1;
      const rowShare = expected > 0 ? Math.min(tally.rowCount / expected, 1) : 0;
      this.progress.value = Math.round(50 * sentShare + 50 * rowShare);
      this.status.textContent = `${countText(Math.min(sent, file.size))} of ${countText(file.size)} bytes sent, ${countText(tally.rowCount)} rows priced`;
    };
    const take = (bytes) => {
      saved.push(bytes);
      tally.read(decoder.decode(bytes, { stream: true }));
      report();
      this.showTally(tally);
    };
    this.reset();
    this.root.setAttribute("aria-busy", "true");
    // A file not priced whole shows an empty bar and its message as failed.
    const fail = (message) => {
      this.progress.value = 0;
      this.progress.dataset.state = "failed";
      this.status.dataset.state = "failed";
      this.status.textContent = `Not priced: ${message}`;
    };
    try {
      let type = "";
      for await (const piece of pieces(file, format)) {
        // The priced file has one header row: a later piece's is left out.
        const answer = await upload(piece.body, format, {
          onSent: (bytes) => {
            sent = piece.start + Math.max(0, bytes - (piece.body.size - (piece.end - piece.start)));
            report();
          },
          onBytes: type && format === "csv" ? withoutFirstLine(take) : take,
        });
        if (!current()) return;
        if (answer.status !== 200) {
          fail(messageOfFile(await refusal(answer), file.name, piece));
          return;
        }
        type = answer.type;
        sent = piece.end;
      }
      tally.read(decoder.decode(), true);
      this.progress.value = this.progress.max;
      this.status.textContent = `${file.name}: ${countText(tally.rowCount)} rows priced, ${countText(tally.counts.get(kRowError) ?? 0)} row errors`;
      this.showTally(tally);
      this.offer(new Blob(saved, { type: type.split(";")[0] }), pricedName(file.name, format));
    } catch (error) {
      if (current()) fail(`${file.name}: ${error.message}`);
    } finally {
      this.root.removeAttribute("aria-busy");
      this.root.dataset.batches = String(Number(this.root.dataset.batches ?? 0) + 1);
    }
  }

  reset() {
    this.download.hidden = true;
    if (this.url) URL.revokeObjectURL(this.url);
    this.url = null;
    this.progress.value = 0;
    delete this.progress.dataset.state;
    delete this.status.dataset.state;
    part(this.root, "batch-results").hidden = true;
  }

  offer(blob, name) {
    this.url = URL.createObjectURL(blob);
    this.download.href = this.url;
    this.download.download = name;
    this.download.textContent = `Save ${name} (${countText(blob.size)} bytes)`;
    this.download.hidden = false;
  }

  showTally(tally) {
    if (tally !== this.tally) return;
    part(this.root, "batch-results").hidden = false;
    const keys = tally.keys();
    const label = (key) => (key === kRowError ? key : `${key} ${tally.outcomes.get(key) ?? ""}`.trim());
    fill(
      part(this.root, "code-counts").tBodies[0],
      ...keys.map((key) => el("tr", {}, el("th", { scope: "row" }, label(key)), el("td", { class: "num", "data-code": key }, countText(tally.counts.get(key))))),
    );
    const errors = part(this.root, "row-errors");
    fill(errors, ...tally.errors.map(({ row, id, error }) => el("li", { "data-row": String(row) }, `Row ${countText(row)}${id ? `, id ${id}` : ""}: ${error}`)));
    const errorCount = tally.counts.get(kRowError) ?? 0;
    const listed = errorCount > kListedErrors ? `, the first ${countText(kListedErrors)} listed` : "";
    part(this.root, "row-errors-note").textContent =
      errorCount === 0
        ? "No row errors."
        : `${countText(errorCount)} row error${errorCount === 1 ? "" : "s"}${listed}. Row n is the file's n-th claim, the header row not counted; the id is the claim's own.`;
    this.drawCounts(keys, tally);
  }

  drawCounts(keys, tally) {
    const canvas = part(this.root, "codes-chart");
    const chart = window.Chart.getChart(canvas);
    if (chart) {
      chart.data.labels = keys;
      chart.data.datasets[0].data = keys.map((key) => tally.counts.get(key));
      chart.update("none");
      return;
    }
    drawChart(canvas, () => {
      const shown = tally.keys();
      const options = baseOptions();
      options.plugins.legend.display = false;
      options.indexAxis = "y";
      options.scales.x.beginAtZero = true;
      return {
        type: "bar",
        data: {
          // The bars are named by code; the table beside gives the words.
          labels: shown,
          datasets: [{ label: "Rows", data: shown.map((key) => tally.counts.get(key)), backgroundColor: themeColour("chart-1") }],
        },
        options,
      };
    });
  }
}
