"""Claims priced in bulk through the formats library: named values become
CSV rows of the tool's text for them, the library converts, prices (on all
cores, without the interpreter lock) and writes CSV rows, and these become
the dicts that price() returns. The claims' text and the dicts are made in
C by the _bulk extension where it was built for this interpreter, else here
in Python, the same bytes and values either way."""

import concurrent.futures
import csv
import ctypes
import decimal
import itertools

from . import _encode

try:
    from . import _bulk
except ImportError:  # an interpreter the extension was not built for, or none built
    _bulk = None

_CSV = 0  # kvpay_formats_format
_BATCH = 16384  # claims per call of the formats library

_NO_ID = object()


class Claims:
    """The CSV text of a run of claims and what the output rows need back."""

    def __init__(self, inputs):
        self._inputs = inputs
        self.columns = tuple(f.column for f in inputs)
        self._names = frozenset(self.columns) | {"id"}
        self._blanks = ("",) * len(self.columns)
        self._commas = len(self.columns) - 1
        self.header = ",".join(self.columns)

    def numbered_row(self, n, fields):
        """row(fields), a claim's error beginning with its place n."""
        try:
            return self.row(fields)
        except (TypeError, ValueError) as e:
            raise type(e)("claim %d: %s" % (n, e)) from None

    def text(self, claims, first):
        """(ids, CSV text as bytes) of a list of claims, the first at place
        first. A lone surrogate keeps bytes of its own (which no field
        takes), so that it is refused as the claim's error, not the whole
        text's."""
        ids, lines = [], []
        for n, fields in enumerate(claims, first):
            ident, line = self.numbered_row(n, fields)
            ids.append(ident)
            lines.append(line)
        text = "\n".join(itertools.chain((self.header,), lines)) + "\n"
        return ids, text.encode("utf-8", "surrogatepass")

    def row(self, fields):
        """The CSV row of one claim, and its id as the tool reports it (or
        _NO_ID). Raises TypeError or ValueError for a claim that cannot be
        written as text."""
        if not isinstance(fields, dict):
            _encode.check_mapping(fields)
        _encode.check_names(fields, self._names)
        ident = _encode.identifier(fields["id"]) if "id" in fields else _NO_ID
        try:
            # The common case: every value a str (or absent) that needs no quotes.
            line = ",".join(map(fields.get, self.columns, self._blanks))
        except TypeError:
            line = None
        if line is None or line.count(",") != self._commas or '"' in line or "\n" in line \
                or "\r" in line:
            line = ",".join(quoted(_encode.value_text(f, fields.get(f.column)))
                            for f in self._inputs)
        return ident, line


def quoted(text):
    """text as a CSV field: quoted when it needs to be."""
    if any(c in text for c in ',"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


class Results:
    """Output CSV rows back into the dicts price() returns: in C where the
    extension is there and in_c is true, else in Python."""

    def __init__(self, header, return_codes, outputs, in_c=True):
        columns = header.split(",")
        if columns[:4] != ["id", "return_code", "outcome", "error"]:
            raise RuntimeError("kvpay: unexpected output columns from the formats library")
        self._names = columns[4:]
        text = {f.column for f in outputs if f.kind not in ("digits", "signed_digits")}
        # Runs of neighbouring columns of one kind, so that a row is decoded a
        # slice at a time: (start, stop, digits?) over the row's fields.
        self._runs = []
        for digits, group in itertools.groupby(enumerate(self._names, 4),
                                               key=lambda c: c[1] not in text):
            group = list(group)
            self._runs.append((group[0][0], group[-1][0] + 1, digits))
        self._calculated = {c for c, rc in return_codes.items() if rc.calculated}
        self._width = len(columns)
        # Decimals made through a context of our own, with room for every
        # digit of the widest field (so nothing is ever rounded): the same
        # values as decimal.Decimal(text), without looking up the thread's
        # context for each.
        context = decimal.Context(prec=max(f.width for f in outputs),
                                  traps=[decimal.InvalidOperation])
        self._decimal = context.create_decimal
        self._reader = None
        if in_c and _bulk is not None:
            self._reader = _bulk.ResultDicts(
                tuple(self._names), tuple(c not in text for c in self._names),
                tuple(self._calculated), self._decimal)

    def rows(self, data, ids, first=None):
        """The dict of each output row of data (bytes: the header line, then
        the rows), ids[n] the id of row n. A row's error raises ValueError,
        its message beginning "claim N: " (N from first) unless first is
        None."""
        if self._reader is not None:
            return self._reader.rows(data, ids, -1 if first is None else first, _NO_ID)
        out = []
        for n, (line, ident) in enumerate(zip(data.decode("latin-1").split("\n")[1:], ids)):
            try:
                out.append(self.result(line, ident))
            except ValueError as e:
                if first is None:
                    raise
                raise ValueError("claim %d: %s" % (first + n, e)) from None
        return out

    def result(self, line, ident):
        """The dict of one output row; raises ValueError for a row error."""
        parts = line.split(",")
        if len(parts) != self._width or '"' in line:
            parts = next(csv.reader([line]))
        code, outcome, error = parts[1], parts[2], parts[3]
        if error:
            raise ValueError(error)
        out = {} if ident is _NO_ID else {"id": ident}
        out["return_code"] = code
        out["outcome"] = outcome
        if code in self._calculated:
            values = []
            for start, stop, digits in self._runs:
                values += map(self._decimal, parts[start:stop]) if digits else parts[start:stop]
            out.update(zip(self._names, values))
        else:
            for start, stop, digits in self._runs:
                for name, value in zip(self._names[start - 4:stop - 4], parts[start:stop]):
                    if value:
                        out[name] = self._decimal(value) if digits else value
        return out


MAX_JOBS = 1024  # as the tool's --jobs


def threads(jobs):
    """jobs as the formats library takes it: 0 for 0 or None (one thread
    per core); TypeError or ValueError for anything but those or a whole
    number from 1 to MAX_JOBS (a negative one would otherwise reach the
    library as an enormous unsigned one)."""
    if jobs is None or (type(jobs) is int and jobs == 0):
        return 0
    if isinstance(jobs, bool) or not isinstance(jobs, int):
        raise TypeError("jobs: expected 0 or None (one thread per core) or a number of threads "
                        "from 1 to %d, not %s" % (MAX_JOBS, type(jobs).__name__))
    if not 1 <= jobs <= MAX_JOBS:
        raise ValueError("jobs: expected 0 or None (one thread per core) or a number of threads "
                         "from 1 to %d, not %d" % (MAX_JOBS, jobs))
    return jobs


def price_buffer(lib, text, jobs, output_format=_CSV):
    """(status, output bytes) of the formats library for CSV input text
    (bytes), priced on jobs threads (0: one per core) into output_format
    (a kvpay_formats_format); ctypes leaves the interpreter lock free
    meanwhile. Status 0: every row priced, 1: some rows
    could not be read, 2: the input cannot be used (the output is the
    reason). Raises MemoryError when memory ran out."""
    out = ctypes.c_void_p()
    size = ctypes.c_size_t()
    status = lib.kvpay_formats_price_buffer(text, len(text), _CSV, output_format, jobs,
                                            ctypes.byref(out), ctypes.byref(size))
    try:
        data = ctypes.string_at(out, size.value) if out.value else b""
    finally:
        lib.kvpay_formats_free(out)
    if status == -2:
        raise MemoryError("kvpay: out of memory while pricing")
    return status, data


class Pricer:
    """Claims priced through the formats library lib."""

    def __init__(self, lib, inputs, outputs, return_codes, records_size, in_c=True):
        self._lib = lib
        self._in_c = in_c
        self._records_size = records_size
        self._claims = Claims(inputs)
        # The same text made in C, through the Python writer for the claims
        # it does not take as they are.
        self._claim_text = self._claims.text
        if in_c and _bulk is not None:
            in_c = _bulk.ClaimText(self._claims.columns, self._claims.numbered_row)
            self._claim_text = lambda claims, first: in_c.text(claims, first, _NO_ID)
        self._outputs = outputs
        self._return_codes = return_codes
        self._results = None

    def _price(self, text, jobs):
        """The library's CSV output (bytes, its header first) for CSV input
        text (bytes), priced on jobs threads (0: one per core)."""
        status, data = price_buffer(self._lib, text, jobs)
        if status not in (0, 1):
            raise RuntimeError("kvpay: the formats library refused the claims (%d): %s"
                               % (status, data.decode("latin-1")))
        if self._results is None:
            header = data[:data.find(b"\n")].decode("latin-1")
            self._results = Results(header, self._return_codes, self._outputs, self._in_c)
        return data

    def _one_text(self, fields):
        """(id, CSV text) of one claim; its error without a place."""
        ident, line = self._claims.row(fields)
        text = "%s\n%s\n" % (self._claims.header, line)
        return ident, text.encode("utf-8", "surrogatepass")

    def one(self, fields):
        """What price() returns for one claim."""
        ident, text = self._one_text(fields)
        rows = self._price(text, 1)  # which sets self._results up
        return self._results.rows(rows, [ident])[0]

    def records(self, fields):
        """The claim's input records as one bytes object."""
        _, text = self._one_text(fields)
        records = ctypes.create_string_buffer(self._records_size)
        error = ctypes.c_void_p()
        status = self._lib.kvpay_formats_claim_records(text, len(text), _CSV, records,
                                                       ctypes.byref(error))
        try:
            reason = ctypes.string_at(error).decode("latin-1") if error.value else ""
        finally:
            self._lib.kvpay_formats_free(error)
        if status == 1:
            raise ValueError(reason)
        if status != 0:
            raise RuntimeError("kvpay: the formats library refused the claim (%d): %s"
                               % (status, reason))
        return records.raw

    def many(self, claims, jobs):
        """What price() returns for each claim, in order; an error names the
        claim's position."""
        jobs = threads(jobs)
        out = []

        def read_back(ids, future):
            rows = future.result()  # which sets self._results up
            out.extend(self._results.rows(rows, ids, len(out)))

        # While the library prices one batch, the next is written and the one
        # before read back.
        with concurrent.futures.ThreadPoolExecutor(1) as pricer:
            pending = None
            claims = iter(claims)
            written = 0
            while True:
                batch = list(itertools.islice(claims, _BATCH))
                ids, text = self._claim_text(batch, written)
                written += len(batch)
                if pending is not None:
                    read_back(*pending)
                    pending = None
                if not ids:
                    return out
                pending = (ids, pricer.submit(self._price, text, jobs))
