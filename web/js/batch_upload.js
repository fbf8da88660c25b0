// Sends a batch to /v1/price and hands on the priced bytes as they arrive. XMLHttpRequest reports both the bytes sent and the answer received
// so far; the answer is read as single bytes (charset x-user-defined), so the
// saved file is byte for byte what the service wrote.
import { kUnreachable } from "./api.js";

/** The batch formats by file extension, and the media type of each. */
export const kMediaTypes = { csv: "text/csv", jsonl: "application/x-ndjson" };
const kExtensions = { csv: "csv", jsonl: "jsonl", ndjson: "jsonl" };

/** The format of a file: by extension, else JSON Lines when it starts with '{'. */
export async function formatOf(file) {
  const extension = file.name.split(".").pop().toLowerCase();
  if (kExtensions[extension]) return kExtensions[extension];
  const start = new TextDecoder().decode(await file.slice(0, 64).arrayBuffer());
  return start.trimStart().startsWith("{") ? "jsonl" : "csv";
}

/** The number of lines of a file, read in pieces. */
export async function lineCount(file) {
  let lines = 0;
  let lastByte = 10;
  const reader = file.stream().getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    for (const byte of value) if (byte === 10) lines++;
    if (value.length > 0) lastByte = value[value.length - 1];
  }
  return lines + (lastByte === 10 ? 0 : 1);
}

function bytesOf(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
  return bytes;
}

/**
 * Posts a body (a Blob) as a batch. Calls onSent(bytesSent) and, when the
 * service prices it, onBytes(Uint8Array) for each new piece of the answer;
 * resolves with the status, the answer's media type and a refusal's body.
 */
export function upload(body, format, { onSent, onBytes }) {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    let seen = 0;
    const refused = [];
    // A refusal's body is kept for its message and never handed on as rows.
    const take = () => {
      const text = request.responseText;
      if (text.length > seen) {
        const bytes = bytesOf(text.slice(seen));
        if (request.status === 200) onBytes(bytes);
        else refused.push(bytes);
        seen = text.length;
      }
    };
    request.open("POST", "/v1/price");
    request.setRequestHeader("Content-Type", kMediaTypes[format]);
    request.setRequestHeader("Accept", kMediaTypes[format]);
    request.overrideMimeType("text/plain; charset=x-user-defined");
    request.upload.onprogress = (event) => onSent(event.loaded);
    request.onprogress = take;
    request.onload = () => {
      take();
      resolve({
        status: request.status,
        type: request.getResponseHeader("Content-Type") ?? kMediaTypes[format],
        refusal: new Blob(refused),
      });
    };
    request.onerror = () => reject(new Error(kUnreachable));
    request.onabort = () => reject(new Error("the upload was stopped"));
    request.send(body);
  });
}
