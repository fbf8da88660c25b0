// Splits CSV text (RFC 4180: quoted cells, doubled quotes, CRLF or LF) into
// rows of cells. Text may arrive in pieces, as from a streamed answer; a row
// is given out once its end has arrived.
export class CsvRows {
  constructor() {
    this.cell = "";
    this.row = [];
    this.quoted = false;
    this.afterQuote = false;
    this.started = false;
  }

  /** Adds text; returns the rows completed by it. */
  push(text) {
    const rows = [];
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      this.started = true;
      if (this.quoted) {
        if (c === '"') {
          this.quoted = false;
          this.afterQuote = true;
        } else {
          this.cell += c;
        }
      } else if (c === '"') {
        // A doubled quote inside a quoted cell stands for one quote.
        if (this.afterQuote) this.cell += '"';
        this.quoted = true;
        this.afterQuote = false;
      } else if (c === ",") {
        this.row.push(this.cell);
        this.cell = "";
        this.afterQuote = false;
      } else if (c === "\n") {
        if (this.cell.endsWith("\r") && !this.afterQuote) this.cell = this.cell.slice(0, -1);
        this.row.push(this.cell);
        rows.push(this.row);
        this.cell = "";
        this.row = [];
        this.afterQuote = false;
        this.started = false;
      } else {
        this.cell += c;
        this.afterQuote = false;
      }
    }
    return rows;
  }

  /** Ends the text; returns a last row that had no line end. */
  end() {
    if (!this.started) return [];
    this.row.push(this.cell);
    const rows = [this.row];
    this.cell = "";
    this.row = [];
    this.started = false;
    return rows;
  }
}

/** All rows of a complete CSV text. */
export function csvRows(text) {
  const reader = new CsvRows();
  return [...reader.push(text), ...reader.end()];
}
