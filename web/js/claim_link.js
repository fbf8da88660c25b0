// The claim in the page's address: the fragment holds column=value pairs,
// so that a link reopens the claim as it was. The fragment never leaves the
// browser.

/** The fragment for a list of [column, text] pairs. */
export function fragmentOf(values) {
  return new URLSearchParams(values).toString();
}

/** The column texts a fragment holds ("#a=1&b=2"), as a Map. */
export function valuesOf(hash) {
  return new Map(new URLSearchParams(hash.replace(/^#/, "")));
}
