"""What the command-line tool writes for the same claims: the expected texts
of the browser tests."""
import json
import re
import subprocess


def _text_pairs(line):
    """A JSON object as (key, text) pairs in order, numbers as written."""
    return json.loads(line, object_pairs_hook=lambda pairs: pairs, parse_float=str, parse_int=str,
                      parse_constant=str)


class Tool:
    def __init__(self, kvpay):
        self.kvpay = kvpay

    def run(self, *arguments, stdin=None):
        done = subprocess.run([self.kvpay, *arguments], input=stdin, capture_output=True, timeout=60)
        if done.returncode not in (0, 1):
            raise RuntimeError(f"kvpay {' '.join(arguments)}: exit {done.returncode}: {done.stderr.decode()}")
        return done.stdout

    def priced_file(self, path):
        """The bytes `kvpay price` writes for a file, in its own format."""
        return self.run("price", "-q", path)

    def priced_rows(self, path):
        """Each row of `kvpay price --output-format jsonl` as (key, text) pairs."""
        out = self.run("price", "-q", "--output-format", "jsonl", path)
        return [_text_pairs(line) for line in out.decode().splitlines()]

    def priced_line(self, claim, output_format):
        """The row the tool writes for one claim (a dict of texts), without the CSV header."""
        out = self.run("price", "-q", "--input-format", "jsonl", "--output-format", output_format, "-",
                       stdin=(json.dumps(claim) + "\n").encode()).decode()
        return out.splitlines()[-1]

    def priced_pairs(self, claim):
        """The row the tool writes for one claim (a dict of texts) as (key, text) pairs."""
        return _text_pairs(self.priced_line(claim, "jsonl"))

    def row_error(self, claim):
        """The tool's message for a claim it cannot read, or None."""
        out = self.run("price", "-q", "--input-format", "jsonl", "--output-format", "jsonl", "-",
                       stdin=(json.dumps(claim) + "\n").encode())
        return dict(_text_pairs(out.decode())).get("error")

    def steps(self, path, row):
        """The steps of `kvpay explain --json` for a row, values as their texts."""
        explained = json.loads(self.run("explain", "--json", "--row", str(row), path), parse_float=str,
                               parse_int=str)
        return explained["steps"]

    def stay(self, path, row, changes=()):
        """The stay as `kvpay explain` shows it for a row, with the changes
        (COLUMN=VALUE) made: see stay_table."""
        sets = [argument for change in changes for argument in ("--set", change)]
        return stay_table(self.run("explain", "--row", str(row), *sets, path).decode())


def stay_table(text):
    """The "Stay, day by day" table of an explanation's text, pass by pass:
    {pass: ([(days, factor, amount, running sum)], pass total)}, every cell
    as the text shows it; {} when the claim was priced no stay."""
    lines = text.splitlines()
    if "Stay, day by day" not in lines:
        return {}
    start = lines.index("Stay, day by day")
    passes = re.findall(r"pass (\d+) amount", lines[start + 1])
    rows = {p: [] for p in passes}
    for line in lines[start + 2:]:
        cells = line.split()
        if cells[:2] == ["pass", "total"]:
            return {p: (rows[p], total) for p, total in zip(passes, cells[2:], strict=True)}
        days, factor, *figures = cells
        for p, amount, running in zip(passes, figures[::2], figures[1::2], strict=True):
            rows[p].append((days, factor, amount, running))
    raise ValueError(f"no pass total after the stay table: {text}")


def step_values(steps, name):
    """The values of the first step of that name, or None."""
    return next((step["values"] for step in steps if step["step"] == name), None)
