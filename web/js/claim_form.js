// The claim form: one labelled control per input column, named by its
// column, grouped by record; the server's refusals shown beside the control.
import { el, fill } from "./dom.js";
import { controlOf } from "./field_kinds.js";
import { kInputRecords } from "./layout.js";

export class ClaimForm {
  constructor(container, layout) {
    this.controls = new Map();
    this.errors = new Map();
    this.lists = new Set();
    const groups = kInputRecords.map(({ record, title }) => {
      const columns = layout.inputsOf(record);
      if (record === "claim") {
        const id = layout.idColumn;
        columns.unshift({ name: id, label: layout.label(id), hint: "any text, returned as it is", kind: "text", entries: 1, choices: [] });
      }
      if (columns.length === 0) return null;
      return el("fieldset", { class: "record" }, el("legend", {}, title), ...columns.map((column) => this.field(column)));
    });
    fill(container, ...groups);
  }

  field(column) {
    const id = `in-${column.name}`;
    const hintId = `${id}-hint`;
    const errorId = `${id}-error`;
    const control = controlOf(column, { id, name: column.name, "aria-describedby": `${hintId} ${errorId}` });
    const error = el("p", { id: errorId, class: "field-error", "data-error-for": column.name, hidden: "" });
    this.controls.set(column.name, control);
    this.errors.set(column.name, error);
    if (column.entries > 1) this.lists.add(column.name);
    const hint = el("small", { id: hintId, class: "hint" }, column.hint ? `${column.name}: ${column.hint}` : column.name);
    if (control.group) return el("fieldset", { class: "field code-list" }, el("legend", {}, column.label), ...control.parts, hint, error);
    return el("div", { class: "field" }, el("label", { for: id }, column.label), ...control.parts, hint, error);
  }

  /** Column texts of the form, in form order; empty controls are left out. */
  values() {
    const values = [];
    for (const [name, control] of this.controls) {
      if (control.named.value !== "") values.push([name, control.named.value]);
    }
    return values;
  }

  /** The claim as the service reads it: code lists as lists of codes. */
  claim() {
    return this.claimOf(this.values());
  }

  /** The claim for a list of [column, text] pairs, as claim() gives it for a form holding them. */
  claimOf(values) {
    const claim = {};
    for (const [name, value] of values) {
      claim[name] = this.lists.has(name)
        ? value
            .split(";")
            .map((code) => code.trim())
            .filter((code) => code !== "")
        : value;
    }
    return claim;
  }

  /** Sets every control from a map of column texts; others are emptied. */
  setValues(values) {
    this.clearErrors();
    for (const [name, control] of this.controls) control.set(values.get(name) ?? "");
  }

  clearErrors() {
    for (const [name, error] of this.errors) {
      error.hidden = true;
      error.textContent = "";
      this.controls.get(name).named.removeAttribute("aria-invalid");
    }
  }

  /** Shows a refusal beside its control; false when no control has that name. */
  showError(name, message) {
    const error = this.errors.get(name);
    if (!error) return false;
    error.textContent = message;
    error.hidden = false;
    const control = this.controls.get(name);
    control.named.setAttribute("aria-invalid", "true");
    control.focus.focus();
    return true;
  }
}
