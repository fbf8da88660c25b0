#!/usr/bin/env python3
"""Keeps the tool's folders layered as tools/kvpay/README.md says: each file
includes only its own folder, the folders its row of the table allows, and
the public headers of libkvpay (kvpay/...). The table itself must have no
cycle, so that the folders can be built and read from the bottom up.

Usage: layering_check.py TOOL_SOURCE_DIR
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ROW = re.compile(r"^\| `([^`]+)` \|.*\| ([^|]*) \|$")


def allowed_table(readme):
    """{folder or file: set of folders it may include}, from the table whose
    header is "| Folder | What it holds | May include |"."""
    table, inside = {}, False
    for line in readme.splitlines():
        if line.startswith("| Folder | What it holds | May include |"):
            inside = True
            continue
        if inside and line.startswith("|---"):
            continue
        if inside:
            m = ROW.match(line)
            if not m:
                break
            table[m.group(1).rstrip("/")] = {n.rstrip("/") for n in re.findall(r"`([^`]+)`", m.group(2))}
    return table


def cycle(table):
    """A folder that can reach itself through the table, or None."""
    state = {}

    def visit(node):
        state[node] = "open"
        for nxt in table.get(node, ()):
            if state.get(nxt) == "open" or (nxt not in state and visit(nxt)):
                return True
        state[node] = "done"
        return False

    for node in table:
        if node not in state and visit(node):
            return node
    return None


def problems(root):
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        table = allowed_table(f.read())
    if not table:
        return ["README.md: no table of which folder may include which"]
    out = []
    looped = cycle(table)
    if looped:
        out.append(f"README.md: the folders include each other in a cycle through {looped}/")
    for dirpath, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            owner = rel.split(os.sep)[0] if os.sep in rel else rel
            if owner not in table:
                out.append(f"{rel}: its folder has no row in the README's table")
                continue
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for header in INCLUDE.findall(text):
                top = header.split("/")[0] if "/" in header else None
                if top is None:
                    out.append(f"{rel}: includes \"{header}\" without its folder")
                elif top not in ("kvpay", owner) and top not in table[owner]:
                    out.append(f"{rel}: includes \"{header}\"; {owner} may not include {top}/")
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = problems(sys.argv[1])
    for p in found:
        print(p, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
