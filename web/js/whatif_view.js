// What-if side by side: each claim priced after another is shown beside the
// one before (and beside every pinned variant) in #whatif, a row per figure
// that changed, with the difference of the latest from the first. A result
// whose claim has been changed since is marked out of date until it is
// priced again.
import { el, fill } from "./dom.js";
import { valueText } from "./json_text.js";
import { kPayable } from "./payable_sum.js";
import { changedFigures, changedValues } from "./whatif_compare.js";

export class WhatIfView {
  /**
   * root: the #whatif section; layout: the column labels and kinds;
   * marked: the elements that carry data-stale with the what-if itself;
   * pinButton: the button that pins the latest result; onPins: called
   * whenever the pinned variants change.
   */
  constructor(root, layout, { marked, pinButton, onPins }) {
    this.root = root;
    this.layout = layout;
    this.marked = [root, ...marked];
    this.pinButton = pinButton;
    this.onPins = onPins;
    pinButton.addEventListener("click", () => this.pinCurrent());
    this.pins = [];
    this.previous = null;
    this.current = null;
    this.part = (id) => root.querySelector(`#${id}`);
  }

  /** A claim priced: { values: [[column, text]], answer }; the one before becomes the old result. */
  priced(variant) {
    if (this.current) this.previous = this.current;
    this.current = variant;
    this.setStale(false);
    this.draw();
  }

  /** A claim that could not be priced: nothing to compare until one is. */
  failed() {
    if (this.current) this.previous = this.current;
    this.current = null;
    this.setStale(false);
    this.draw();
  }

  /** Forgets the results (the pinned ones stay). */
  forget() {
    this.previous = this.current = null;
    this.setStale(false);
    this.draw();
  }

  /** Marks the shown results as out of date (the claim changed) or as current. */
  setStale(stale) {
    for (const element of this.marked) {
      if (stale && this.current) element.dataset.stale = "true";
      else delete element.dataset.stale;
    }
  }

  pinCurrent() {
    if (!this.current || this.pins.includes(this.current)) return;
    this.pins.push(this.current);
    this.pinsChanged();
  }

  unpin(variant) {
    this.pins = this.pins.filter((pinned) => pinned !== variant);
    this.pinsChanged();
  }

  /** Pinned variants, as a link keeps them: their claim values. */
  pinnedValues() {
    return this.pins.map((pinned) => pinned.values);
  }

  /** Pins variants already priced (from a link), replacing any pinned before. */
  restorePins(variants) {
    this.pins = [...variants];
    this.pinsChanged();
  }

  pinsChanged() {
    this.draw();
    this.onPins();
  }

  /** The variants compared, oldest first, each with its heading. */
  compared() {
    const named = this.pins.map((variant, i) => ({ variant, title: `Pinned ${i + 1}` }));
    if (this.previous && !this.pins.includes(this.previous)) named.push({ variant: this.previous, title: "Before" });
    if (this.current) named.push({ variant: this.current, title: "After" });
    return named;
  }

  draw() {
    const pinned = this.pins.includes(this.current);
    this.pinButton.disabled = !this.current || pinned;
    this.pinButton.textContent = pinned ? "Pinned" : "Pin this result";
    this.drawPins();
    const named = this.compared();
    const shown = this.current !== null && named.length > 1;
    this.root.hidden = !shown && this.pins.length === 0;
    this.part("whatif-table").hidden = !shown;
    this.part("whatif-values").hidden = !shown;
    if (!shown) return;
    const first = named[0];
    const rows = changedFigures(
      named.map(({ variant }) => variant.answer),
      (name) => this.layout.isAmount(name),
    );
    const table = this.part("whatif-table");
    fill(
      table.tHead,
      el(
        "tr",
        {},
        el("th", { scope: "col" }, "Figure"),
        ...named.map(({ title }) => el("th", { scope: "col", class: "num" }, title)),
        el("th", { scope: "col", class: "num" }, first.title === "Before" ? "Difference" : `Difference from ${first.title}`),
      ),
    );
    const figure = ({ name, texts, difference }) =>
      el(
        "tr",
        { "data-whatif": name },
        el("th", { scope: "row" }, this.layout.label(name), " ", el("code", {}, name)),
        ...texts.map((text) => el("td", { class: "num" }, text)),
        el("td", { class: "num difference" }, difference),
      );
    const none = el("tr", {}, el("td", { colspan: String(named.length + 2) }, "No figure changed."));
    fill(table.tBodies[0], ...(rows.length > 0 ? rows.map(figure) : [none]));
    const changes = changedValues(first.variant.values, this.current.values);
    fill(
      this.part("whatif-values"),
      el("h4", {}, `The claim changed from ${first.title === "Before" ? "the one before" : first.title}`),
      changes.length === 0
        ? el("p", {}, "No claim value changed.")
        : el(
            "ul",
            {},
            ...changes.map(([name, before, after]) =>
              el("li", { "data-changed": name }, `${this.layout.label(name)} (${name}): ${before || "empty"} → ${after || "empty"}`),
            ),
          ),
    );
  }

  drawPins() {
    fill(
      this.part("pins"),
      ...this.pins.map((variant, i) =>
        el(
          "li",
          {},
          `Pinned ${i + 1}: ${this.summary(variant)} `,
          this.unpinButton(variant, i),
        ),
      ),
    );
  }

  /** A pinned variant in a few words: its claim's id and what it pays or why not. */
  summary({ values, answer }) {
    const id = values.find(([name]) => name === this.layout.idColumn)?.[1] ?? "a claim";
    const payable = valueText(answer[kPayable]);
    return `${id}, ${payable ? `payable ${payable}` : valueText(answer.outcome ?? answer.error)}`;
  }

  unpinButton(variant, i) {
    const button = el("button", { type: "button", class: "unpin", "aria-label": `Unpin Pinned ${i + 1}` }, "Unpin");
    button.addEventListener("click", () => this.unpin(variant));
    return button;
  }
}
