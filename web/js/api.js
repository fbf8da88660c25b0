// Requests to the pricing service that serves this page.
import { parseJson } from "./json_text.js";

/** An answer: its status, its text, and its JSON value when it has one. */
async function answer(response) {
  const text = await response.text();
  let value = null;
  if ((response.headers.get("Content-Type") ?? "").startsWith("application/json")) {
    try {
      value = parseJson(text);
    } catch {
      value = null;
    }
  }
  return { status: response.status, text, value };
}

/** The message of a request that got no answer at all (the browser's own, such as "Failed to fetch", says little). */
export const kUnreachable = "the service could not be reached: is kvpay serve still running?";

/** fetch, with a request that got no answer reported in words. */
async function request(path, init) {
  try {
    return await fetch(path, init);
  } catch {
    throw new Error(kUnreachable);
  }
}

export async function getJson(path) {
  return answer(await request(path, { headers: { Accept: "application/json" } }));
}

/** Sends one claim (an object of column texts) as JSON. */
export async function postClaim(path, claim) {
  return answer(
    await request(path, {
      method: "POST",
      headers: { "Content-Type": "application/json", Accept: "application/json" },
      body: JSON.stringify(claim),
    }),
  );
}

/** Prices one claim as a batch of one row, written in the given format. */
export async function priceAsBatch(claim, accept) {
  const response = await request("/v1/price", {
    method: "POST",
    headers: { "Content-Type": "application/x-ndjson", Accept: accept },
    body: JSON.stringify(claim) + "\n",
  });
  return { status: response.status, text: await response.text() };
}

/** The text of an error answer, for a person. */
export function errorText(reply) {
  const message = reply.value?.error;
  return message ? String(message) : `the service answered ${reply.status}`;
}
