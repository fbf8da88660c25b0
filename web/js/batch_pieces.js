// Cuts a file of claims into pieces of whole rows, each sent as a batch of
// its own; a CSV piece starts with the file's header row.
//
// Why pieces: Chromium reads an HTTP/1.1 answer only once the request's body
// has been sent, while the service, whose memory stays bounded, stops reading
// a batch's body when its answer is not being read. A body of one piece stays
// far below the 2 MiB the service reads ahead of its pricing, so it is always
// read whole and its answer never waits on a body that waits on the answer.

/** Bytes of rows in one piece, at most (a longer row makes a piece alone). */
export const kPieceBytes = 256 * 1024;

const kNewline = 10;
const kQuote = 34;

/**
 * The offset just after the first (or last) row end in bytes that begin at
 * the start of a row, or -1. In CSV a line end inside quotes ends no row.
 */
export function rowEnd(bytes, csv, first) {
  let quoted = false;
  let end = -1;
  for (let i = 0; i < bytes.length; i++) {
    const byte = bytes[i];
    if (byte === kQuote && csv) {
      quoted = !quoted;
    } else if (byte === kNewline && !quoted) {
      end = i + 1;
      if (first) break;
    }
  }
  return end;
}

/** The end of the rows from `at` that fill a piece (first: of one row). */
async function pieceEnd(file, at, csv, first) {
  for (let size = first ? 4096 : kPieceBytes; ; size *= 2) {
    const bytes = new Uint8Array(await file.slice(at, at + size).arrayBuffer());
    if (at + bytes.length >= file.size) {
      const end = rowEnd(bytes, csv, first);
      return first && end > 0 ? at + end : file.size;
    }
    const end = rowEnd(bytes, csv, first);
    if (end > 0) return at + end;
  }
}

/**
 * The pieces of a file in order: { body, rows: [start, end) of the file,
 * first: whether it is the first piece }.
 * There is always one piece, if only of the header or of nothing.
 */
export async function* pieces(file, format) {
  const csv = format === "csv";
  const headerEnd = csv && file.size > 0 ? await pieceEnd(file, 0, true, true) : 0;
  const header = file.slice(0, headerEnd);
  let at = headerEnd;
  do {
    const end = at < file.size ? await pieceEnd(file, at, csv, false) : at;
    yield { body: new Blob([header, file.slice(at, end)]), start: at, end, first: at === headerEnd };
    at = end;
  } while (at < file.size);
}
