"""Priced files (CSV, JSON Lines or records, as `kvpay price` writes them)
read into a pandas DataFrame with the dtypes of price_frame()."""

import json
import os

_EXTENSIONS = {".csv": "csv", ".tsv": "csv", ".jsonl": "jsonl", ".ndjson": "jsonl",
               ".dat": "records"}


def _format_of(path, output_format):
    if output_format is not None:
        if output_format not in ("csv", "jsonl", "records"):
            raise ValueError("output_format: %r is not csv, jsonl or records" % (output_format,))
        return output_format
    extension = os.path.splitext(os.fsdecode(path))[1].lower()
    if extension not in _EXTENSIONS:
        raise ValueError("kvpay: cannot tell the format of %r from its name (.csv, .tsv, "
                         ".jsonl, .ndjson, .dat); say output_format=" % os.fsdecode(path))
    return _EXTENSIONS[extension]


def _merged(orders, ranks):
    """One column order that keeps the order of each row's keys; where rows
    leave it open, the order of ranks ({column: place}), columns it lacks
    (kept columns) right after id."""
    follows = {}
    for keys in orders:
        for key in keys:
            follows.setdefault(key, set())
        for before, after in zip(keys, keys[1:]):
            follows[before].add(after)
    waiting = {key: 0 for key in follows}
    for afters in follows.values():
        for after in afters:
            waiting[after] += 1
    first_seen = list(follows)
    kept_rank = ranks.get("id", -1) + 0.5

    def rank(key):
        return (ranks.get(key, kept_rank), first_seen.index(key))

    merged = []
    ready = [k for k, n in waiting.items() if n == 0]
    while ready:
        key = min(ready, key=rank)
        ready.remove(key)
        merged.append(key)
        for after in follows[key]:
            waiting[after] -= 1
            if waiting[after] == 0:
                ready.append(after)
    return merged


def _jsonl_columns(path, ranks):
    rows = []
    with open(path, "rb") as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            try:
                # Numbers as written, never through binary floating point.
                row = json.loads(line, parse_float=str, parse_int=str)
            except ValueError as e:
                raise ValueError("kvpay: %s:%d: %s" % (os.fsdecode(path), number, e)) from None
            if not isinstance(row, dict):
                raise ValueError("kvpay: %s:%d: not a JSON object" % (os.fsdecode(path), number))
            rows.append(row)
    names = _merged(dict.fromkeys(tuple(r) for r in rows), ranks)
    return {n: [r.get(n) for r in rows] for n in names}


def read_priced(pd, typing, path, figures, output_format, default_columns):
    fmt = _format_of(path, output_format)
    if fmt == "csv":
        tab = os.fsdecode(path).lower().endswith(".tsv")
        text = pd.read_csv(path, dtype=str, keep_default_na=False, na_filter=False,
                           sep="\t" if tab else ",", encoding="utf-8",
                           encoding_errors="surrogateescape")
        columns = {n: text[n].to_numpy() for n in text.columns}
    elif fmt == "jsonl":
        columns = _jsonl_columns(path, {n: place for place, n in enumerate(default_columns)})
    else:
        with open(path, "rb") as f:
            data = f.read().replace(b"\r\n", b"\n")
        columns = typing.read_records(pd, data, os.fsdecode(path))
    return typing.frame(pd, columns, figures)
