#!/usr/bin/env python3
"""Compare the library's KVPAY042 with the reference, byte for byte.

Each generated claim is priced by the reference and by the shared library
(through ctypes). Every record is passed inside a buffer with guard bytes
before and after it; after the call every byte of every buffer, guards
included, must be what the reference says (input records and the reserved
record unchanged). Some calls pass a null record address and must return
-1 and touch nothing.

Exits 0 when nothing differs, 1 on any difference, 2 on a usage error.
Replay one claim with --only INDEX (same --seed) to see its fields.
"""

import argparse
import ctypes
import glob
import os
import random
import sys
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import fields as F  # noqa: E402
import generate  # noqa: E402
import reference as R  # noqa: E402

GUARD = 16
ARGUMENTS = ("claim", "result", "payment", "reserved", "provider", "wage_index")
NULL_EVERY = 97  # every so many claims, one call with a null record
SHOWN_FIELDS = 16  # differing fields shown per claim
CODES = {b"00", b"02", b"53", b"54", b"55", b"56", b"57", b"58", b"59", b"61"}


def find_library(path):
    if path:
        return path
    candidates = []
    for build in ("build-oracle", "build"):
        candidates += sorted(glob.glob(os.path.join(HERE, "..", "..", build, "src",
                                                    "libkvpay.so*")))
    if not candidates:
        sys.exit("differential: no libkvpay.so found; pass --library")
    return candidates[0]


def load(path):
    lib = ctypes.CDLL(path)
    lib.KVPAY042.argtypes = [ctypes.c_void_p] * 6
    lib.KVPAY042.restype = ctypes.c_int
    return lib


class Guarded:
    """A record inside a ctypes buffer with guard bytes on both sides."""

    def __init__(self, data, guard_before, guard_after):
        self.initial = guard_before + data + guard_after
        self.buffer = (ctypes.c_char * len(self.initial)).from_buffer_copy(self.initial)
        self.size = len(data)

    @property
    def address(self):
        return ctypes.addressof(self.buffer) + GUARD

    def contents(self):
        return bytes(self.buffer)


# Guard bytes are never bytes the routine writes (digits, blank, the version
# text), so an overrun cannot go unseen by writing what was already there.
GUARD_BYTES = bytes(b for b in range(256) if b not in b"0123456789 C.pqrstuvwxy")


def _guards(seed, index, name):
    rng = random.Random(f"guards:{seed}:{index}:{name}")
    return (bytes(rng.choice(GUARD_BYTES) for _ in range(GUARD)),
            bytes(rng.choice(GUARD_BYTES) for _ in range(GUARD)))


def call_library(lib, case, seed, index, null_record=None):
    """Run the library; returns (return value, {argument: buffer bytes},
    {argument: expected initial bytes})."""
    data = dict(zip(ARGUMENTS, (case.claim, case.result, case.payment, case.reserved,
                                case.provider, case.wage)))
    buffers = {}
    for name, value in data.items():
        if value is not None:
            buffers[name] = Guarded(value, *_guards(seed, index, name))
    addresses = []
    for name in ARGUMENTS:
        if name == null_record or name not in buffers:
            addresses.append(None)
        else:
            addresses.append(buffers[name].address)
    rv = lib.KVPAY042(*addresses)
    return rv, {n: b.contents() for n, b in buffers.items()}, \
        {n: b.initial for n, b in buffers.items()}


def expected_buffers(case, initial):
    result, payment = R.kvpay042(case.claim, case.result, case.payment, case.provider,
                                 case.wage)
    out = dict(initial)
    out["result"] = initial["result"][:GUARD] + result + initial["result"][GUARD + len(result):]
    out["payment"] = initial["payment"][:GUARD] + payment + \
        initial["payment"][GUARD + len(payment):]
    return out


def _where(name, offset, size):
    """Readable name of byte offset (of the guarded buffer) of an argument."""
    if offset < GUARD:
        return f"{name}.<guard before>"
    if offset >= GUARD + size:
        return f"{name}.<guard after>"
    if name == "reserved":
        return "reserved"
    table = F.RECORDS[name][0]
    field = F.field_at(table, offset - GUARD)
    return f"{name}.{field.name}" if field else f"{name}.<unused byte {offset - GUARD}>"


def differences(got, want, sizes):
    """[(location, library bytes, reference bytes)], one entry per field."""
    found = []
    for name in ARGUMENTS:
        if name not in want:
            continue
        a, b = got[name], want[name]
        groups = {}
        for i in range(len(b)):
            if a[i] != b[i]:
                groups.setdefault(_where(name, i, sizes[name]), []).append(i)
        for where, offsets in groups.items():
            if where.endswith(">") or where == "reserved":
                lo, hi = offsets[0], offsets[-1] + 1
            else:
                field = F.RECORDS[name][0][where.split(".", 1)[1]]
                lo, hi = GUARD + field.offset, GUARD + field.offset + field.width
            found.append((where, a[lo:hi], b[lo:hi]))
    return found


def describe(case):
    """The input fields of a case, one per line."""
    lines = [f"  scenario {case.scenario}",
             f"  result.return_code on entry {case.result[:2]!r}"]
    for name, record in (("claim", case.claim), ("provider", case.provider),
                         ("wage_index", case.wage)):
        for field in F.RECORDS[name][0].values():
            lines.append(f"  {name}.{field.name} = {F.get(record, field)!r}")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--library", help="path of libkvpay.so (default: found in the build)")
    parser.add_argument("--count", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--only", type=int, help="run only claim INDEX and show its fields")
    parser.add_argument("--report", type=int, default=8, help="claims to show in detail")
    args = parser.parse_args()

    lib = load(find_library(args.library))
    indexes = [args.only] if args.only is not None else range(args.count)
    failed, shown = 0, 0
    by_field, by_code = Counter(), Counter()
    for index in indexes:
        case = generate.case(args.seed, index)
        null_record = None
        if index % NULL_EVERY == NULL_EVERY - 1:
            null_record = ("claim", "result", "payment", "provider",
                           "wage_index")[index // NULL_EVERY % 5]
        rv, got, initial = call_library(lib, case, args.seed, index, null_record)
        sizes = {n: len(b) - 2 * GUARD for n, b in initial.items()}
        if null_record:
            want, want_rv = initial, -1
        else:
            want, want_rv = expected_buffers(case, initial), 0
            code = want["result"][GUARD:GUARD + 2]
            by_code[code.decode() if code in CODES else "other"] += 1
        diffs = differences(got, want, sizes)
        if rv != want_rv:
            diffs.insert(0, ("return value", str(rv).encode(), str(want_rv).encode()))
        if not diffs and args.only is None:
            continue
        failed += bool(diffs)
        for where, _, _ in diffs:
            by_field[where] += 1
        if shown < args.report or args.only is not None:
            shown += 1
            status = "DIFFERS" if diffs else "same"
            print(f"claim {index} (seed {args.seed}){' null ' + null_record if null_record else ''}:"
                  f" {status}")
            print(describe(case))
            for where, a, b in diffs[:SHOWN_FIELDS]:
                print(f"  ! {where}: library {a!r}  reference {b!r}")
            if len(diffs) > SHOWN_FIELDS:
                print(f"  ! ... and {len(diffs) - SHOWN_FIELDS} more fields")
            print()

    total = len(indexes)
    print(f"{total} claims, {failed} differing; expected return codes: "
          + ", ".join(f"{k}={v}" for k, v in sorted(by_code.items())))
    if by_field:
        print("differing fields (claims):")
        for where, n in by_field.most_common():
            print(f"  {where}: {n}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
