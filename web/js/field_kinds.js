// The control of a claim column by the kind of value it takes: a choice
// among the codes of a closed list (indicators, the blend), a text with the
// codes of an open list offered, a date typed in the tool's forms or picked
// from a calendar, a list of codes with add and remove, or plain text.
// Whatever the kind, one element named by the column holds the column's
// text exactly as the claim and the link carry it.
import { el } from "./dom.js";

/** The kind of control a column gets. */
export function kindOf(column) {
  if (column.entries > 1) return "list";
  if (column.choices.length > 0) return column.open ? "suggested" : "choice";
  if (column.kind === "date") return "date";
  return "text";
}

/**
 * The control of a column: { parts, named, focus, set(text) }: parts go in
 * the field after its label, named is the element holding the column's text
 * (its value), focus the element to focus, set shows a text.
 */
export function controlOf(column, attributes) {
  const build = { list: codeList, choice, suggested, date, text }[kindOf(column)];
  return build(column, attributes);
}

const textInput = (attributes) => el("input", { type: "text", autocomplete: "off", spellcheck: "false", ...attributes });

function text(column, attributes) {
  const input = textInput({ ...attributes, inputmode: column.kind.includes("digit") ? "decimal" : undefined });
  return { parts: [input], named: input, focus: input, set: (value) => (input.value = value) };
}

/** A code's words in a list: "Y: the higher factor". */
const choiceText = ({ code, meaning }) => `${code}: ${meaning}`;

function suggested(column, attributes) {
  const listId = `${attributes.id}-codes`;
  const input = textInput({ ...attributes, list: listId });
  const list = el("datalist", { id: listId }, ...column.choices.map((c) => el("option", { value: c.code, label: choiceText(c) })));
  return { parts: [input, list], named: input, focus: input, set: (value) => (input.value = value) };
}

/**
 * A select of the codes and "not given"; a text that is none of them (from
 * an example or a link) is kept as an option of its own, so that it is sent
 * as it is.
 */
function choice(column, attributes) {
  const select = el(
    "select",
    attributes,
    el("option", { value: "" }, "Not given"),
    ...column.choices.map((c) => el("option", { value: c.code }, choiceText(c))),
  );
  const set = (value) => {
    select.querySelectorAll("option[data-other]").forEach((option) => option.remove());
    if (![...select.options].some((option) => option.value === value)) {
      select.append(el("option", { value, "data-other": "" }, `${value === "" ? "blank" : value}: none of the codes above`));
    }
    select.value = value;
  };
  return { parts: [select], named: select, focus: select, set };
}

const kDateForms = /^([0-9]{4})-?([0-9]{2})-?([0-9]{2})$/;

/**
 * The tool's date forms (YYYYMMDD, YYYY-MM-DD) typed, or a day picked from
 * the calendar beside: a picked day is written in the form the text already
 * has (YYYYMMDD when it has none).
 */
function date(column, attributes) {
  const input = textInput(attributes);
  const picker = el("input", { type: "date", class: "date-picker", "aria-label": `${column.label}, from a calendar` });
  const show = () => {
    const match = kDateForms.exec(input.value);
    picker.value = match ? `${match[1]}-${match[2]}-${match[3]}` : "";
  };
  input.addEventListener("input", show);
  picker.addEventListener("input", (event) => {
    event.stopPropagation();
    if (picker.value === "") return;
    input.value = input.value.includes("-") ? picker.value : picker.value.replaceAll("-", "");
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
  const set = (value) => {
    input.value = value;
    show();
  };
  return { parts: [el("div", { class: "date-pair" }, input, picker)], named: input, focus: input, set };
}

/**
 * A list of code entries, each with its remove button, and a button that
 * adds one; the column's text is the entries joined by ";", each entry as
 * typed, so that a text read into the list is given back unchanged.
 */
function codeList(column, attributes) {
  const named = el("input", { type: "hidden", id: attributes.id, name: attributes.name });
  const entries = el("ol", { class: "code-entries" });
  const add = el("button", { type: "button", class: "add-code", "aria-label": `Add a code to ${column.label}` }, "Add a code");
  const inputs = () => [...entries.querySelectorAll("input")];
  const changed = () => {
    named.value = inputs().map((input) => input.value).join(";");
    add.disabled = inputs().length >= column.entries;
  };
  const entry = (value) => {
    const number = entries.children.length + 1;
    const input = textInput({ "aria-label": `${column.label}, code ${number}`, "aria-describedby": attributes["aria-describedby"] });
    input.value = value;
    input.addEventListener("input", changed);
    const remove = el("button", { type: "button", class: "remove-code", "aria-label": `Remove code ${number} of ${column.label}` }, "Remove");
    remove.addEventListener("click", () => {
      const next = item.nextElementSibling?.querySelector("input") ?? item.previousElementSibling?.querySelector("input") ?? add;
      item.remove();
      renumber();
      changed();
      named.dispatchEvent(new Event("input", { bubbles: true }));
      next.focus();
    });
    const item = el("li", {}, input, remove);
    entries.append(item);
    return input;
  };
  const renumber = () => {
    [...entries.children].forEach((item, i) => {
      item.querySelector("input").setAttribute("aria-label", `${column.label}, code ${i + 1}`);
      item.querySelector("button").setAttribute("aria-label", `Remove code ${i + 1} of ${column.label}`);
    });
  };
  add.addEventListener("click", () => {
    entry("").focus();
    changed();
  });
  const set = (value) => {
    entries.replaceChildren();
    for (const code of value === "" ? [] : value.split(";")) entry(code);
    changed();
  };
  const parts = [named, entries, add];
  return { parts, named, focus: { focus: () => (inputs()[0] ?? add).focus() }, set, group: true };
}
