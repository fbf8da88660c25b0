// Small helpers to build elements. Text always goes in as text, never as
// markup, so nothing the server or a file says can become part of the page.

/** An element with attributes and children (strings become text nodes). */
export function el(tag, attributes = {}, ...children) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value !== undefined && value !== null && value !== false) element.setAttribute(name, value);
  }
  element.append(...children.filter((child) => child !== undefined && child !== null));
  return element;
}

/** Replaces the children of an element. */
export function fill(element, ...children) {
  element.replaceChildren(...children.filter((child) => child !== undefined && child !== null));
}

/** A column or value name in words: "day_count" gives "Day count". */
export function words(name) {
  const spaced = String(name).replaceAll("_", " ");
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

/** A count as a person reads it, with thousands separators: 20000 gives "20,000". */
export function countText(count) {
  return Number(count).toLocaleString("en");
}

/** A description list of name and value pairs. */
export function definitionList(pairs, attributes = {}) {
  const list = el("dl", attributes);
  for (const [term, value, valueAttributes] of pairs) {
    list.append(el("dt", {}, term), el("dd", valueAttributes ?? {}, value));
  }
  return list;
}
