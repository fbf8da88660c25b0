"""The web page in a real browser: headless Chromium driven by Selenium
against a `kvpay serve` started for the run on 127.0.0.1, every figure
compared with what `kvpay price` writes for the same claim.

Usage: page_test.py --kvpay KVPAY --examples DIR --outputs DIR --axe AXE_JS [TESTS] -- SERVER COMMAND...
Exit status 77 (skipped) when the browser, its driver or Selenium is missing.
"""
import argparse
import csv
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.parse
import urllib.request
from collections import Counter
from decimal import Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402
from tool import step_values  # noqa: E402

SKIPPED = 77
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ARGS = None
SERVER = BROWSER = PAGE = TOOL = None


def setUpModule():
    global SERVER, BROWSER, PAGE, TOOL
    from page import Page
    from served import Served
    from tool import Tool

    SERVER = Served(ARGS.server)
    try:
        BROWSER = browser.Browser()
    except Exception:
        SERVER.stop()
        raise
    PAGE = Page(BROWSER, SERVER.url)
    TOOL = Tool(ARGS.kvpay)


def tearDownModule():
    if BROWSER:
        BROWSER.quit()
    if SERVER:
        SERVER.stop()


def example_path(name):
    return os.path.abspath(os.path.join(ARGS.examples, name))


def example_rows():
    """The example claims as dicts of cell texts, in file order."""
    with open(example_path("claims.csv"), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def get(path):
    with urllib.request.urlopen(SERVER.url + path, timeout=browser.WAIT_SECONDS) as answer:
        return answer.headers, answer.read()


def input_columns():
    """The claim columns of the service's layout description, in its order."""
    _, body = get("/v1/columns")
    return [column["column"] for column in json.loads(body)["input"]]


def shown_stay():
    """The stay as the page shows it: the day table's rows as their cells'
    texts, and each dataset of the chart as its pass, its series, its points'
    (days, text) and, for bars, each bar's extent on the day axis."""
    rows = PAGE.driver.execute_script(
        "return [...document.querySelectorAll('#days tbody tr')].map(r => [...r.cells].map(c => c.textContent))")
    charted = PAGE.driver.execute_script(
        """const chart = Chart.getChart(document.getElementById('stay-chart'));
           if (!chart) return [];
           const x = chart.scales.x;
           return chart.data.datasets.map((d, i) => [d.pass, d.series, d.data.map(p => [p.days, p.text]),
             chart.getDatasetMeta(i).data.map(e => [x.getValueForPixel(e.x - e.width / 2),
                                                    x.getValueForPixel(e.x + e.width / 2)])]);""")
    return rows, charted


def span_of(days):
    """First and last day of a label such as "7" or "22-40"."""
    first, _, last = days.partition("-")
    return int(first), int(last or first)


def assert_stay_shown(test, stay):
    """The page shows the stay of `kvpay explain`'s table (stay_table): one
    table row for each of its lines and a total row for each pass; in the
    chart, for each pass one bar per line, standing over that line's days,
    and one running sum point per line."""
    rows, charted = shown_stay()
    test.assertEqual(PAGE.find("#stay-panel").is_displayed(), bool(stay))
    expected = []
    for pass_, (lines, total) in stay.items():
        expected += [[pass_, *line] for line in lines] + [[f"Pass {pass_} total", "", total]]
    test.assertEqual(rows, expected)
    series = {(pass_, name): points for pass_, name, points, _ in charted}
    test.assertEqual(sorted(series), sorted((p, name) for p in stay for name in ("amount", "running_sum")))
    for pass_, (lines, _) in stay.items():
        test.assertEqual(series[pass_, "amount"], [[days, amount] for days, _, amount, _ in lines])
        test.assertEqual(series[pass_, "running_sum"], [[days, running] for days, _, _, running in lines])
    # Each bar lies within its days and leaves the same gap as every other
    # bar: a span's bar stands over all its days, not over one of them.
    for pass_, name, points, bars in charted:
        if name != "amount":
            continue
        gaps = []
        for (days, _), (left, right) in zip(points, bars, strict=True):
            first, last = span_of(days)
            test.assertTrue(first - 0.5 <= left < right <= last + 0.5, (pass_, days, left, right))
            gaps.append((last - first + 1) - (right - left))
        test.assertLess(max(gaps) - min(gaps), 1e-6, (pass_, list(zip(points, gaps))))


class PageLoads(unittest.TestCase):
    def test_loads_without_console_error_under_its_policy(self):
        BROWSER.console_errors()
        PAGE.open()
        self.assertEqual(BROWSER.console_errors(), [])
        headers, _ = get("/")
        policy = headers.get("Content-Security-Policy", "")
        self.assertIn("default-src 'self'", policy)
        self.assertNotIn("unsafe-inline", policy)

    def test_assets_served_as_their_files(self):
        web = os.path.join(SOURCE, "web")
        cases = [("/", os.path.join(web, "index.html"), "text/html"),
                 ("/style.css", os.path.join(web, "style.css"), "text/css"),
                 ("/favicon.svg", os.path.join(web, "favicon.svg"), "image/svg+xml"),
                 ("/vendor/chart.min.js", "/usr/share/javascript/chart.js/chart.min.js", "text/javascript"),
                 ("/vendor/chart.js.LICENSE.txt", "/usr/share/doc/libjs-chart.js/copyright", "text/plain"),
                 ("/examples/claims.csv", example_path("claims.csv"), "text/csv")]
        cases += [(f"/js/{name}", os.path.join(web, "js", name), "text/javascript")
                  for name in sorted(os.listdir(os.path.join(web, "js")))]
        for path, file, media_type in cases:
            with self.subTest(path=path):
                headers, body = get(path)
                with open(file, "rb") as f:
                    self.assertEqual(body, f.read())
                self.assertEqual(headers.get_content_type(), media_type)

    def test_every_control_named_by_column_and_labelled(self):
        PAGE.open()
        names = [name for name, _ in PAGE.controls()]
        self.assertEqual(sorted(names), sorted(["id", *input_columns()]))
        grouped = PAGE.driver.execute_script(
            "return [...document.querySelectorAll('#claim-fields > fieldset')]"
            ".map(f => f.querySelectorAll('[name]').length)")
        _, body = get("/v1/columns")
        records = Counter(column["record"] for column in json.loads(body)["input"])
        self.assertEqual(grouped, [records["claim"] + 1, records["provider"], records["wage_index"]])
        unlabelled = PAGE.driver.execute_script(
            """return [...document.querySelectorAll('input:not([type=hidden]), select, button, textarea')]
                 .filter(c => c.labels === null ? !c.textContent.trim() :
                              c.labels.length === 0 && !c.getAttribute('aria-label') && !c.textContent.trim())
                 .map(c => c.id || c.name || c.outerHTML)""")
        self.assertEqual(unlabelled, [])

    def test_priced_with_the_keyboard_alone(self):
        from selenium.webdriver.common.keys import Keys

        PAGE.open()
        PAGE.find("#example").send_keys(Keys.ARROW_DOWN)
        first = example_rows()[0]
        PAGE.wait(lambda: dict(PAGE.controls())["id"] == first["id"], "the first example to load")
        active = PAGE.driver.switch_to.active_element
        PAGE.after_pricing(lambda: active.send_keys(Keys.TAB, Keys.ENTER))
        self.assertEqual(dict(PAGE.data_fields())["id"], first["id"])


def active():
    """The focused element, as its id (or name, or tag)."""
    return PAGE.driver.execute_script(
        "const e = document.activeElement; return e.id || e.name || e.getAttribute('aria-label') || e.tagName")


def controls_to_reach():
    """Every control a person may use now: shown, enabled, in the form, the
    result, the what-if or the file section."""
    return PAGE.driver.execute_script(
        """return [...document.querySelectorAll(
                 '#claim-form :is(input, select, button), #result button, #whatif button, #file input, #example')]
             .filter(e => !e.disabled && e.getClientRects().length > 0)
             .map(e => e.id || e.name || e.getAttribute('aria-label') || e.tagName);""")


class Keyboard(unittest.TestCase):
    """Every control is reached with Tab, in an order that follows the page,
    and the form, the copy buttons, the what-if and the upload work with
    the keyboard alone."""

    def keys(self, *keys):
        """Keys pressed where the focus is, as a person presses them."""
        from selenium.webdriver.common.action_chains import ActionChains

        ActionChains(PAGE.driver).send_keys(*keys).perform()

    def most_stops(self):
        return len(PAGE.find_all("input, select, button, a, summary, textarea, [tabindex]")) + 2

    def tab_stops(self):
        """The elements Tab reaches from the top of the page, in order, once round."""
        from selenium.webdriver.common.keys import Keys

        # The page's first focusable element: the link past the form.
        PAGE.driver.execute_script("document.querySelector('a.skip').focus()")
        stops = [active()]
        for _ in range(self.most_stops()):
            self.keys(Keys.TAB)
            if active() == stops[0]:
                break
            stops.append(active())
        # Tab leaves the page for the browser after its last element.
        return [stop for stop in stops if stop != "BODY"]

    def press_on(self, name, *keys):
        """Tabs on to a control and presses keys there."""
        from selenium.webdriver.common.keys import Keys

        for _ in range(self.most_stops()):
            if active() == name:
                break
            self.keys(Keys.TAB)
        self.assertEqual(active(), name)
        if keys:
            self.keys(*keys)

    def test_every_control_reached_and_used_with_the_keyboard(self):
        from selenium.webdriver.common.keys import Keys

        PAGE.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": SERVER.url, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        PAGE.open()
        by_name = {name: value for value, name in PAGE.examples()}
        PAGE.choose_example(by_name["outlier-12d"])
        PAGE.after_pricing(lambda: self.press_on("price", Keys.ENTER))
        self.press_on("in-day_count", Keys.END, Keys.BACKSPACE, Keys.BACKSPACE, "30")
        PAGE.after_pricing(lambda: self.keys(Keys.ENTER))
        self.assertEqual(dict(PAGE.controls())["day_count"], "30")
        self.assertEqual([e.get_attribute("data-changed") for e in PAGE.find_all("#whatif-values li")], ["day_count"])
        # A choice and a list of codes, with keys alone.
        self.press_on("in-exclusion_indicator")
        self.keys(Keys.END)
        self.assertNotEqual(dict(PAGE.controls())["exclusion_indicator"], "")
        self.press_on("Add a code to Principal code (entry 1) and secondary codes", Keys.ENTER)
        self.keys("9654")
        self.assertTrue(dict(PAGE.controls())["codes"].endswith("9654"), PAGE.controls())
        PAGE.after_pricing(lambda: self.press_on("price", Keys.ENTER))
        self.press_on("pin", Keys.ENTER)
        self.assertEqual(len(PAGE.find_all("#pins li")), 1)
        self.press_on("copy-json", Keys.ENTER)
        PAGE.wait(lambda: PAGE.find("#copy-status").text, "the copy to finish")
        stops = self.tab_stops()
        self.assertEqual([c for c in controls_to_reach() if c not in stops], [])
        self.assertEqual(stops.index("example") < stops.index("in-id") < stops.index("price") < stops.index("copy-json")
                         < stops.index("upload"), True, stops)
        self.press_on("Unpin Pinned 1", Keys.ENTER)
        self.assertEqual(PAGE.find_all("#pins li"), [])
        self.press_on("upload")
        before = PAGE.batches()
        PAGE.driver.switch_to.active_element.send_keys(example_path("claims.csv"))
        PAGE.wait(lambda: PAGE.batches() > before, "the file to be priced")
        self.assertTrue(PAGE.find("#download").is_displayed())


def described_columns():
    """The claim columns of the service's layout description, as given."""
    _, body = get("/v1/columns")
    return json.loads(body)["input"]


def shown_kinds():
    """For each column of the form: the tag of its named element, the
    codes and texts of its choices (a select's options, or a datalist's),
    whether it has a date picker, and for a list its entries' texts."""
    return PAGE.driver.execute_script(
        """return Object.fromEntries([...document.querySelectorAll('#claim-fields [name]')].map(c => {
             const field = c.closest('.field');
             const options = c.tagName === 'SELECT' ? [...c.options] : c.list ? [...c.list.options] : [];
             return [c.name, {tag: c.tagName.toLowerCase(), type: c.type,
                              choices: options.map(o => [o.value, o.label || o.text]),
                              picker: !!field.querySelector('input[type=date]'),
                              entries: [...field.querySelectorAll('.code-entries input')].map(e => e.value)}];
           }));""")


class FieldKinds(unittest.TestCase):
    """Each column's control suits its kind: its codes as choices with their
    meanings, a date typed or picked, a list of codes with add and remove;
    the claim sent is the one the same texts always gave."""

    def test_each_column_gets_the_control_of_its_kind(self):
        PAGE.open()
        shown = shown_kinds()
        for column in described_columns():
            name = column["column"]
            with self.subTest(column=name):
                kind = shown[name]
                choices = [[c["code"], f'{c["code"]}: {c["meaning"]}'] for c in column.get("choices", [])]
                if column["entries"] > 1:
                    self.assertEqual((kind["tag"], kind["type"], kind["entries"]), ("input", "hidden", []))
                elif choices and not column["open"]:
                    self.assertEqual((kind["tag"], kind["choices"]), ("select", [["", "Not given"], *choices]))
                elif choices:
                    self.assertEqual((kind["tag"], kind["type"], kind["choices"]), ("input", "text", choices))
                else:
                    self.assertEqual((kind["tag"], kind["type"], kind["choices"]), ("input", "text", []))
                self.assertEqual(kind["picker"], column["kind"] == "date")

    def test_dates_typed_in_the_tools_forms_or_picked(self):
        from selenium.webdriver.common.keys import Keys

        PAGE.open()
        picker = PAGE.find('#claim-fields .field:has([name="claim_date"]) input[type=date]')
        # (text typed, the picker's day; then the day picked, the text it
        # gives, or None where the text is no date and the picker stays empty)
        cases = [("20240315", "2024-03-15", "01022025", "20250102"),
                 ("2024-03-15", "2024-03-15", "12312023", "2023-12-31"),
                 ("2024-02-29", "2024-02-29", "02282023", "2023-02-28"),
                 ("2024031", "", None, "2024031"),
                 ("2024-13-01", "", None, "2024-13-01")]
        for typed, day, picked, written in cases:
            with self.subTest(typed=typed):
                PAGE.set_control("claim_date", typed)
                self.assertEqual(picker.get_property("value"), day)
                if picked is None:
                    self.assertEqual(dict(PAGE.controls())["claim_date"], written)
                    continue
                picker.click()
                picker.send_keys(Keys.HOME, picked[:2], picked[2:4], picked[4:])
                self.assertEqual(dict(PAGE.controls())["claim_date"], written)

    def test_codes_added_and_removed_price_as_the_tool_does(self):
        PAGE.open()
        by_name = {name: value for value, name in PAGE.examples()}
        row = next(r for r in example_rows() if r["id"] == "codes-C1-C2-C4")
        PAGE.choose_example(by_name["codes-C1-C2-C4"])
        codes = row["codes"].split(";")
        self.assertEqual(shown_kinds()["codes"]["entries"], codes)
        # Remove the second code, add one and type it.
        PAGE.find('#claim-fields [aria-label^="Remove code 2 of"]').click()
        adding = PAGE.find('#claim-fields .field:has([name="codes"]) .add-code')
        adding.click()
        PAGE.driver.switch_to.active_element.send_keys("9654")
        changed = [codes[0], *codes[2:], "9654"]
        self.assertEqual(dict(PAGE.controls())["codes"], ";".join(changed))
        self.assertEqual(shown_kinds()["codes"]["entries"], changed)
        PAGE.price()
        claim = {k: v for k, v in dict(row, codes=";".join(changed)).items() if v != ""}
        self.assertEqual(sorted(map(tuple, PAGE.data_fields())), sorted(TOOL.priced_pairs(claim)))
        # The list holds as many codes as the field does, no more.
        entries = next(c["entries"] for c in described_columns() if c["column"] == "codes")
        for _ in range(entries - len(changed)):
            adding.click()
        self.assertEqual(len(shown_kinds()["codes"]["entries"]), entries)
        self.assertFalse(adding.is_enabled())
        # Clear empties every kind of control, the lists too.
        PAGE.find("#clear").click()
        self.assertEqual([(name, value) for name, value in PAGE.controls() if value != ""], [])
        self.assertEqual([name for name, kind in shown_kinds().items() if kind["entries"]], [])

    def test_a_code_none_of_the_choices_is_kept_and_sent(self):
        PAGE.open()
        by_name = {name: value for value, name in PAGE.examples()}
        for row in example_rows():
            choices = {c["column"]: [x["code"] for x in c["choices"]] for c in described_columns()
                       if "choices" in c and not c["open"]}
            other = [name for name, codes in choices.items() if row[name] != "" and row[name] not in codes]
            if not other:
                continue
            with self.subTest(example=row["id"], columns=other):
                PAGE.choose_example(by_name[row["id"]])
                form = dict(PAGE.controls())
                self.assertEqual({name: form[name] for name in other}, {name: row[name] for name in other})
                PAGE.price()
                claim = {k: v for k, v in row.items() if v != ""}
                self.assertEqual(sorted(map(tuple, PAGE.data_fields())), sorted(TOOL.priced_pairs(claim)))
                break
        else:
            self.fail("no example has a code outside its column's choices")


class PricesOneClaim(unittest.TestCase):
    def test_each_example_priced_and_charted_as_the_tool_does(self):
        path = example_path("claims.csv")
        rows = example_rows()
        expected = TOOL.priced_rows(path)
        PAGE.open()
        examples = PAGE.examples()
        self.assertEqual([text for _, text in examples], [row["id"] for row in rows])
        second_passes = 0
        for number, ((value, name), row, priced) in enumerate(zip(examples, rows, expected), start=1):
            with self.subTest(example=name):
                PAGE.choose_example(value)
                form = dict(PAGE.controls())
                self.assertEqual({k: form.get(k, "") for k in row}, row)
                PAGE.price()
                self.assertEqual(sorted(map(tuple, PAGE.data_fields())), sorted(priced))
                stay = TOOL.stay(path, number)
                second_passes += "2" in stay
                assert_stay_shown(self, stay)
                steps = TOOL.steps(path, number)
                # The outlier figures as explained, and the blend's bar made of
                # the blend's own figures.
                outlier = step_values(steps, "outlier")
                self.assertEqual(PAGE.find("#outlier-panel").is_displayed(), outlier is not None)
                shown = PAGE.driver.execute_script(
                    "return [...document.querySelectorAll('#outlier dd')].map(e => e.textContent)")
                self.assertEqual(shown, list((outlier or {}).values()))
                blend = step_values(steps, "blend")
                self.assertEqual(PAGE.find("#blend-panel").is_displayed(), blend is not None)
                bar = [text for _, _, points in PAGE.chart_points("blend-chart") or [] for _, text in points]
                self.assertEqual(bool(bar), blend is not None)
                self.assertTrue(set(bar) <= set((blend or {}).values()), bar)
        self.assertGreater(second_passes, 0, "no example has a second pass")
        self.assertEqual(BROWSER.console_errors(), [])

    def test_every_day_of_long_stays_shown_as_explained(self):
        path = example_path("claims.csv")
        PAGE.open()
        examples = PAGE.examples()
        for day_count in ["22", "40", "365", "99999"]:
            for number, (value, name) in enumerate(examples, start=1):
                with self.subTest(example=name, day_count=day_count):
                    PAGE.choose_example(value)
                    PAGE.set_control("day_count", day_count)
                    PAGE.price()
                    assert_stay_shown(self, TOOL.stay(path, number, [f"day_count={day_count}"]))
        self.assertEqual(BROWSER.console_errors(), [])

    def test_refused_value_shown_beside_its_control(self):
        cases = [("day_count", "abc"), ("age", "4x"), ("charges", "12.345"), ("area_index", "1.2.3")]
        PAGE.open()
        value, _ = PAGE.examples()[0]
        base = example_rows()[0]
        for column, bad in cases:
            with self.subTest(column=column, value=bad):
                claim = {k: v for k, v in dict(base, **{column: bad}).items() if v != ""}
                message = TOOL.row_error(claim)
                self.assertIsNotNone(message, f"the tool reads {column}={bad!r}")
                PAGE.choose_example(value)
                PAGE.set_control(column, bad)
                PAGE.price()
                self.assertEqual(PAGE.visible_errors(), [[column, message]])
                self.assertEqual(PAGE.invalid_controls(), [column])
                self.assertEqual(PAGE.data_fields(), [])
                PAGE.set_control(column, base[column])
                PAGE.price()
                self.assertEqual((PAGE.visible_errors(), PAGE.invalid_controls()), ([], []))

    def test_copied_texts_are_the_tools_rows(self):
        PAGE.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": SERVER.url, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        rows = example_rows()
        PAGE.open()
        for (value, name), row in list(zip(PAGE.examples(), rows))[:: max(1, len(rows) // 6)]:
            claim = {k: v for k, v in row.items() if v != ""}
            for button, output_format in [("#copy-json", "jsonl"), ("#copy-csv", "csv")]:
                with self.subTest(example=name, button=button):
                    PAGE.choose_example(value)
                    PAGE.price()
                    PAGE.find(button).click()
                    PAGE.wait(lambda: PAGE.find("#copy-status").text, "the copy to finish")
                    copied = PAGE.driver.execute_async_script(
                        "navigator.clipboard.readText().then(arguments[0], e => arguments[0]('failed: ' + e))")
                    self.assertEqual(copied, TOOL.priced_line(claim, output_format))


def shown_answer():
    """The answer as a person reads it first: the payable amount (or None
    when not shown), the outcome line, the refusal, the sum's rows as
    (data-part, heading or label, text), and the figure groups as (heading,
    [data-field])."""
    return PAGE.driver.execute_script(
        """const shown = (e) => e && !e.hidden && e.getClientRects().length > 0;
           const payable = document.getElementById('payable');
           const refusal = document.getElementById('refusal');
           return [shown(payable) ? payable.textContent : null,
                   document.getElementById('outcome').textContent,
                   shown(refusal) ? refusal.textContent : null,
                   [...document.querySelectorAll('#payable-sum tr')].filter(shown)
                     .map(r => [r.querySelector('[data-part]')?.dataset.part ?? null, r.cells[0].textContent,
                                r.cells.length > 1 ? r.cells[1].textContent : null]),
                   [...document.querySelectorAll('#result-fields .figure-group')].map(g =>
                     [g.querySelector('h5').textContent, [...g.querySelectorAll('[data-field]')].map(e => e.dataset.field)])];""")


def refusing_step(steps):
    """The step that refused a rejected claim: the failed input edit, or else
    the step just before the result."""
    failed = [s for s in steps if s["step"] == "edit" and s["values"]["outcome"] == "fail"]
    if failed:
        return failed[0]
    return steps[[s["step"] for s in steps].index("result") - 1]


class AnswerFirst(unittest.TestCase):
    """The payable amount first, in large type, with the few figures that
    make it up adding up to it exactly; a rejected claim says which step
    refused it and why; the full grid grouped."""

    CALCULATED = ["stay_payment", "ratio_stay_payment", "treatment_payment", "outlier_payment"]
    GROUPS = ["Factors", "Rates", "Stay", "Outlier", "Blend", "The claim and the calculation"]

    def test_each_example_answered_first(self):
        path = example_path("claims.csv")
        PAGE.open()
        for number, ((value, name), priced) in enumerate(zip(PAGE.examples(), TOOL.priced_rows(path)), start=1):
            priced = dict(priced)
            with self.subTest(example=name):
                PAGE.choose_example(value)
                PAGE.price()
                payable, outcome, refusal, rows, groups = shown_answer()
                self.assertEqual(outcome, f'{priced["return_code"]} {priced["outcome"]}')
                steps = TOOL.steps(path, number)
                if "blended_total_payment" in priced:
                    self.check_sum(priced, payable, rows, step_values(steps, "blend"))
                    self.assertIsNone(refusal)
                    self.check_groups(groups, steps)
                else:
                    self.assertIsNone(payable)
                    self.assertEqual(rows, [])
                    step = refusing_step(steps)
                    self.assertIn(step["note"], refusal)
                    if step["step"] == "edit":
                        self.assertIn(f'edit {step["values"]["order"]} (code {step["values"]["code"]})', refusal)
                    else:
                        self.assertIn(step["values"]["field"], refusal)

    def check_sum(self, priced, payable, rows, blend):
        self.assertEqual(payable, priced["blended_total_payment"])
        # In large type, above the grid of every figure.
        size = PAGE.driver.execute_script(
            """const px = (e) => parseFloat(getComputedStyle(e).fontSize);
               const [payable, figure] = [document.getElementById('payable'),
                                          document.querySelector('#result-fields dd')];
               return [px(payable) / px(figure),
                       payable.getBoundingClientRect().bottom <= figure.getBoundingClientRect().top];""")
        self.assertGreaterEqual(size[0], 2)
        self.assertTrue(size[1])
        parts = [(part, text) for part, _, text in rows if part not in (None, "blended_total_payment")]
        self.assertEqual(rows[-1][0], "blended_total_payment")
        self.assertEqual(rows[-1][2], priced["blended_total_payment"])
        expected = [name for name in self.CALCULATED + ["facility_portion"] if Decimal(priced[name]) != 0]
        self.assertEqual(parts, [(name, priced[name]) for name in expected])
        self.assertEqual(sum(Decimal(text) for _, text in parts), Decimal(payable))
        # The blend's two parts, each headed with its share.
        headings = [label for part, label, _ in rows if part is None]
        wanted = [f"Calculated amounts × {blend['share']}"]
        if "facility_portion" in expected:
            wanted.append(f"Facility rate × {blend['facility_share']}")
        self.assertEqual(headings, wanted)

    def check_groups(self, groups, steps):
        titles = [title for title, _ in groups]
        self.assertEqual(titles, self.GROUPS)
        grouped = dict(groups)
        self.assertTrue(all(name in grouped["Factors"] for _, names in groups for name in names
                            if name.endswith("_factor")), groups)
        outlier = [name for name in step_values(steps, "outlier") or {} if any(name in n for _, n in groups)]
        self.assertTrue(set(outlier) <= set(grouped["Outlier"]), (outlier, grouped["Outlier"]))
        self.assertTrue({"facility_portion", "blended_total_payment"} <= set(grouped["Blend"]))


class StayChart(unittest.TestCase):
    def test_running_sum_drawn_over_the_bars(self):
        """Where a running sum point lies on a bar, the canvas shows the
        line's colour there, not the bar's."""
        PAGE.open()
        by_name = {name: value for value, name in PAGE.examples()}
        for name in ["neutral-25d", "outlier-12d", "factors-25d"]:
            with self.subTest(example=name):
                PAGE.choose_example(by_name[name])
                PAGE.price()
                seen = PAGE.driver.execute_script(
                    """const canvas = document.getElementById('stay-chart');
                       const chart = Chart.getChart(canvas);
                       const pixels = canvas.getContext('2d');
                       const ratio = canvas.width / chart.width;
                       const colour = (css) => { pixels.save(); pixels.fillStyle = css; const c = pixels.fillStyle; pixels.restore(); return c; };
                       const hex = ([r, g, b]) => '#' + [r, g, b].map(v => v.toString(16).padStart(2, '0')).join('');
                       const seen = [];
                       chart.data.datasets.forEach((dataset, i) => {
                         if (dataset.series !== 'running_sum') return;
                         const bars = chart.getDatasetMeta(i - 1).data;
                         chart.getDatasetMeta(i).data.forEach((point, j) => {
                           const bar = bars[j];
                           const top = Math.min(bar.y, bar.base), bottom = Math.max(bar.y, bar.base);
                           if (point.y <= top + 3 || point.y >= bottom - 3) return;
                           const data = pixels.getImageData(Math.round(point.x * ratio), Math.round(point.y * ratio), 1, 1).data;
                           seen.push([hex(data), colour(dataset.borderColor), colour(chart.data.datasets[i - 1].backgroundColor)]);
                         });
                       });
                       return seen;""")
                self.assertTrue(seen, "no running sum point lies on a bar")
                self.assertEqual([shown for shown, _, _ in seen], [line for _, line, _ in seen], seen)


def open_priced(example):
    """Opens the page and prices the example claim of that id."""
    PAGE.open()
    by_name = {name: value for value, name in PAGE.examples()}
    PAGE.choose_example(by_name[example])
    PAGE.price()


def draw_sweep(column, low, high, step):
    """Asks for the curve of the priced claim over a range of one input and
    waits until the page has shown the service's answer."""
    PAGE.driver.execute_script(
        """const [column, low, high, step] = arguments;
           const select = document.getElementById('sweep-column');
           select.value = column;
           select.dispatchEvent(new Event('change', {bubbles: true}));
           document.getElementById('sweep-from').value = low;
           document.getElementById('sweep-to').value = high;
           document.getElementById('sweep-step').value = step;""", column, low, high, step)

    def sweeps():
        return int(PAGE.driver.execute_script("return document.documentElement.dataset.sweeps || '0'"))

    before = sweeps()
    PAGE.find("#sweep-draw").click()
    PAGE.wait(lambda: sweeps() > before, "the curve to be priced")


class SweepCurve(unittest.TestCase):
    """The payment as a curve: one input of the priced claim over a range,
    one point of each figure per value the service priced, the claim
    marked, and the point under the pointer read out in the service's own
    texts."""

    def charted(self):
        """Each series of the chart as [(value, text)], and the claim's mark."""
        return PAGE.driver.execute_script(
            """const chart = Chart.getChart(document.getElementById('sweep-chart'));
               if (!chart) return null;
               const mark = chart.options.plugins.currentClaim;
               return [chart.data.datasets.map(d => [d.series, d.data.map(p => [p.value, p.text])]),
                       mark ? [mark.value, mark.text] : null];""")

    def hover(self, i):
        """Moves the pointer over the i-th value of the curve."""
        from selenium.webdriver.common.action_chains import ActionChains

        canvas = PAGE.find("#sweep-chart")
        dx, dy = PAGE.driver.execute_script(
            """const canvas = arguments[0];
               canvas.scrollIntoView({block: 'center'});
               const chart = Chart.getChart(canvas);
               const area = chart.chartArea;
               return [chart.getDatasetMeta(0).data[arguments[1]].x - canvas.clientWidth / 2,
                       (area.top + area.bottom) / 2 - canvas.clientHeight / 2];""", canvas, i)
        ActionChains(PAGE.driver).move_to_element_with_offset(canvas, round(dx), round(dy)).perform()

    def read_out(self):
        return dict(PAGE.driver.execute_script(
            "return [...document.querySelectorAll('#sweep-readout [data-sweep-field]')]"
            ".map(e => [e.dataset.sweepField, e.textContent])"))

    def test_each_point_and_the_hovered_amounts_are_the_services(self):
        BROWSER.console_errors()
        open_priced("outlier-3d")
        claim = dict(PAGE.controls())
        payable = PAGE.find("#payable").text
        for column, low, high, step in [("day_count", "1", "60", "1"), ("charges", "16000", "17000", "10"),
                                        ("area_index", "-1.5", "1.5", "0.25")]:
            with self.subTest(column=column):
                draw_sweep(column, low, high, step)
                expected = json.loads(TOOL.run("explain", "--json", "--id", "outlier-3d", "--sweep",
                                               f"{column}={low}..{high}:{step}", example_path("claims.csv")),
                                      parse_float=str, parse_int=str)["points"]
                values = sorted(expected, key=Decimal)
                charted, mark = self.charted()
                series = dict(charted)
                self.assertEqual([name for name, _ in charted],
                                 ["blended_total_payment", "stay_payment", "treatment_payment", "ratio_stay_payment",
                                  "outlier_payment", "facility_portion"])
                for name, points in series.items():
                    self.assertEqual(points, [[v, expected[v].get(name, "")] for v in values], name)
                self.assertEqual(mark, [claim[column], payable])
                payables = [expected[v].get("blended_total_payment") for v in values]
                bend = next(i for i in range(1, len(values)) if payables[i] != payables[i - 1])
                for i in sorted({0, bend, len(values) // 2, len(values) - 1}):
                    self.hover(i)
                    PAGE.wait(lambda: self.read_out().get(column) == values[i], f"point {values[i]} read out")
                    shown = self.read_out()
                    row = expected[values[i]]
                    self.assertEqual(shown["outcome"], f"{row['return_code']} {row['outcome']}")
                    for name in series:
                        self.assertEqual(shown[name], row.get(name, ""), (values[i], name))
        self.assertEqual(BROWSER.console_errors(), [])

    def test_the_slider_reads_out_each_point_from_the_keyboard(self):
        from selenium.webdriver.common.keys import Keys

        open_priced("factors-25d")
        draw_sweep("facility_ratio", "0", "0.2", "0.05")
        slider = PAGE.find("#sweep-point")
        slider.send_keys(Keys.RIGHT, Keys.RIGHT)
        PAGE.wait(lambda: self.read_out().get("facility_ratio") == "0.10", "the third point read out")

    def test_a_curve_the_service_refuses_says_why(self):
        open_priced("outlier-3d")
        for low, high, step, message in [("1", "60", "0", "STEP '0' must be above 0"),
                                         ("1", "20000", "1", "20000 values; a sweep takes at most 10000")]:
            with self.subTest(step=step, high=high):
                draw_sweep("day_count", low, high, step)
                self.assertEqual(PAGE.find("#sweep-status").text, f"Not priced: {message}")
                self.assertIsNone(self.charted())


def poppler(tool, *arguments):
    return subprocess.run([f"/usr/bin/{tool}", *arguments], capture_output=True, text=True, check=True,
                          timeout=60).stdout


class Printed(unittest.TestCase):
    """The page on paper: the answer, the claim's values, the factors, the
    stay and the charts, on few pages; no control, nothing to press."""

    CONTROL_TEXTS = ["Load an example claim", "Copy as JSON", "Copy as CSV row", "Price a file", "Every step"]
    KEPT = {"outlier-12d", "reject-55-area-index-date"}

    def test_each_example_printed_on_few_pages(self):
        path = example_path("claims.csv")
        PAGE.open()
        for number, ((value, name), priced) in enumerate(zip(PAGE.examples(), TOOL.priced_rows(path)), start=1):
            priced = dict(priced)
            with self.subTest(example=name), tempfile.TemporaryDirectory() as folder:
                PAGE.choose_example(value)
                PAGE.price()
                self.check_print_view()
                pdf = os.path.join(folder, "printed.pdf")
                with open(pdf, "wb") as f:
                    f.write(BROWSER.pdf())
                pages = int(re.search(r"^Pages:\s+(\d+)$", poppler("pdfinfo", pdf), re.M).group(1))
                first = poppler("pdftotext", "-f", "1", "-l", "1", pdf, "-")
                text = poppler("pdftotext", pdf, "-")
                self.assertIn(f'{priced["return_code"]} {priced["outcome"]}', first)
                self.assertEqual([t for t in self.CONTROL_TEXTS if t in text], [])
                charts = len(poppler("pdfimages", "-list", pdf).splitlines()) - 2
                if "blended_total_payment" in priced:
                    self.assertIn(priced["blended_total_payment"], first)
                # A claim priced a stay: its table and the charts (the stay's
                # and the blend's bar) fit three pages; a claim refused before
                # that, one page.
                if TOOL.stay(path, number):
                    self.assertLessEqual(pages, 3)
                    self.assertGreaterEqual(charts, 2)
                else:
                    self.assertEqual(pages, 1)
                if name in self.KEPT:
                    poppler("pdftoppm", "-r", "60", "-png", pdf, os.path.join(ARGS.outputs, f"print-{name}"))

    def check_print_view(self):
        """In print media: no control shown, and the claim's values listed as
        the form holds them."""
        BROWSER.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        try:
            controls, listed = PAGE.driver.execute_script(
                """const shown = (e) => e.getClientRects().length > 0;
                   return [[...document.querySelectorAll('input, select, button, textarea, summary')].filter(shown)
                             .map(e => e.id || e.name || e.tagName),
                           [...document.querySelectorAll('#claim-values dd')].filter(shown).map(e => e.textContent)];""")
        finally:
            BROWSER.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        self.assertEqual(controls, [])
        self.assertEqual(listed, [value for _, value in PAGE.controls() if value != ""])


class PhoneWidth(unittest.TestCase):
    def test_stay_chart_leaves_the_plot_room_on_a_phone(self):
        PAGE.open()
        by_name = {name: value for value, name in PAGE.examples()}
        BROWSER.driver.set_window_size(390, 900)
        try:
            for name in ["neutral-25d", "factors-25d", "outlier-12d"]:
                with self.subTest(example=name):
                    PAGE.choose_example(by_name[name])
                    PAGE.price()
                    width, height, plot_width, plot_height = PAGE.driver.execute_script(
                        """const chart = Chart.getChart(document.getElementById('stay-chart'));
                           const area = chart.chartArea;
                           return [chart.width, chart.height, area.right - area.left, area.bottom - area.top];""")
                    self.assertLessEqual(width, 390)
                    self.assertGreaterEqual(plot_width / width, 0.7, (width, plot_width))
                    self.assertGreaterEqual(plot_height / height, 0.55, (height, plot_height))
        finally:
            BROWSER.driver.set_window_size(1280, 900)


class SharedLink(unittest.TestCase):
    def test_link_reopens_the_same_claim(self):
        cases = ["outlier-12d", "ratio-9.9999", "codes-eight-categories", "dates-with-dashes, quoted id",
                 "reject-55-area-index-date"]
        PAGE.open()
        by_name = {name: value for value, name in PAGE.examples()}
        for name in cases:
            with self.subTest(example=name):
                PAGE.choose_example(by_name[name])
                PAGE.price()
                link = PAGE.driver.current_url
                seen = (PAGE.controls(), PAGE.data_fields(), PAGE.chart_points("stay-chart"))
                PAGE.open(link)
                PAGE.wait_pricings(1)
                self.assertEqual((PAGE.controls(), PAGE.data_fields(), PAGE.chart_points("stay-chart")), seen)


class PricesFile(unittest.TestCase):
    def files(self, folder):
        """The example files; one with more bad rows than the page lists; and,
        in both formats, one sent in several pieces whose ids hold quoted line
        ends, commas and quotes."""
        rows = example_rows()

        def write_csv(name, count, change):
            path = os.path.join(folder, name)
            with open(path, "w", newline="", encoding="utf-8") as f:
                writer = csv.DictWriter(f, fieldnames=list(rows[0]), lineterminator="\n")
                writer.writeheader()
                for i in range(count):
                    writer.writerow(change(i, dict(rows[i % len(rows)])))
            return path

        bad = write_csv("with bad rows.csv", 150,
                        lambda i, row: row if i % 5 == 4 else dict(row, day_count=f"{i}x"))
        # Rows of about 170 bytes: a few times the 256 KiB of rows in one piece.
        many = write_csv("many rows.csv", 6000,
                         lambda i, row: dict(row, id=f'{i} {row["id"]}\nsecond line, "quoted"'))
        many_jsonl = os.path.join(folder, "many rows.jsonl")
        with open(many, newline="", encoding="utf-8") as f, open(many_jsonl, "w", encoding="utf-8") as out:
            for row in csv.DictReader(f):
                out.write(json.dumps({k: v for k, v in row.items() if v != ""}) + "\n")
        return [example_path("claims.csv"), example_path("claims.jsonl"), bad, many, many_jsonl]

    def test_upload_saves_what_the_tool_writes(self):
        with tempfile.TemporaryDirectory() as folder:
            for path in self.files(folder):
                with self.subTest(file=os.path.basename(path)):
                    PAGE.open()
                    before = PAGE.batches()
                    PAGE.find("#upload").send_keys(path)
                    PAGE.wait(lambda: PAGE.batches() > before, "the file to be priced")
                    expected = TOOL.priced_file(path)
                    rows = TOOL.priced_rows(path)
                    tally = Counter(dict(r).get("return_code", "row error") if "error" not in dict(r) else "row error"
                                    for r in rows)
                    shown = PAGE.driver.execute_script(
                        "return [...document.querySelectorAll('#code-counts [data-code]')]"
                        ".map(e => [e.dataset.code, e.textContent])")
                    # Counts as a person reads them: with thousands separators.
                    self.assertEqual(dict(shown), {k: f"{v:,}" for k, v in tally.items()})
                    errors = [[str(n), dict(r)["error"]] for n, r in enumerate(rows, 1) if "error" in dict(r)]
                    listed = PAGE.driver.execute_script(
                        "return [...document.querySelectorAll('#row-errors li')]"
                        ".map(e => [e.dataset.row, e.textContent])")
                    self.assertEqual([row for row, _ in listed], [row for row, _ in errors[:100]])
                    # Each row error names its row, with thousands separators,
                    # and the claim's id as such; the note says what a row is.
                    ids = {n: dict(r).get("id") for n, r in enumerate(rows, 1)}
                    self.assertEqual([text for _, text in listed],
                                     [f"Row {int(n):,}" + (f", id {ids[int(n)]}" if ids[int(n)] else "") + f": {message}"
                                      for n, message in errors[:100]])
                    if errors:
                        self.assertIn("the header row not counted", PAGE.find("#row-errors-note").text)
                    self.assertEqual(PAGE.find("#progress-text").text,
                                     f"{os.path.basename(path)}: {len(rows):,} rows priced, {len(errors):,} row errors")
                    self.assertEqual(self.clipped_row_numbers(), [])
                    self.assertEqual(PAGE.find("#progress").get_property("value"),
                                     PAGE.find("#progress").get_property("max"))
                    link = PAGE.find("#download")
                    name = link.get_attribute("download")
                    link.click()
                    saved = PAGE.wait_file(BROWSER.downloads, name)
                    with open(saved, "rb") as f:
                        self.assertEqual(f.read(), expected)
                    os.remove(saved)

    def clipped_row_numbers(self):
        """The row errors whose text does not start inside the list's box, or
        that carry a list number beside them (which the list's own scroll box
        clips from 10 up)."""
        return PAGE.driver.execute_script(
            """const list = document.getElementById('row-errors');
               const box = list.getBoundingClientRect();
               return [...list.querySelectorAll('li')].filter(li => {
                 const range = document.createRange();
                 range.setStart(li.firstChild, 0);
                 range.setEnd(li.firstChild, li.textContent.indexOf(':'));
                 const text = range.getBoundingClientRect();
                 return getComputedStyle(li).listStyleType !== 'none' || text.left < box.left || text.right > box.right;
               }).map(li => li.dataset.row);""")

    def test_refused_file_named_as_chosen_with_an_empty_bar(self):
        cases = [("unknown columns.csv", "foo,bar\n1,2\n"), ("repeated column.csv", "id,day_count,day_count\n1,2,3\n")]
        with tempfile.TemporaryDirectory() as folder:
            for name, text in cases:
                with self.subTest(file=name):
                    path = os.path.join(folder, name)
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text)
                    request = urllib.request.Request(SERVER.url + "/v1/price", data=text.encode(),
                                                     headers={"Content-Type": "text/csv", "Accept": "text/csv"})
                    with self.assertRaises(urllib.error.HTTPError) as refused:
                        urllib.request.urlopen(request, timeout=browser.WAIT_SECONDS)
                    message = json.loads(refused.exception.read())["error"]
                    self.assertTrue(message.startswith("<request>:1:"), message)
                    PAGE.open()
                    before = PAGE.batches()
                    PAGE.find("#upload").send_keys(path)
                    PAGE.wait(lambda: PAGE.batches() > before, "the file to be refused")
                    status = PAGE.find("#progress-text")
                    self.assertEqual(status.text, "Not priced: " + message.replace("<request>", name, 1))
                    self.assertEqual(PAGE.find("#progress").get_property("value"), 0)
                    colours = PAGE.driver.execute_script(
                        """const style = getComputedStyle(document.documentElement);
                           const probe = document.createElement('span');
                           probe.style.color = style.getPropertyValue('--bad');
                           document.body.append(probe);
                           const bad = getComputedStyle(probe).color;
                           probe.remove();
                           return [bad, getComputedStyle(arguments[0]).color,
                                   getComputedStyle(document.getElementById('progress')).accentColor];""", status)
                    self.assertEqual(colours, [colours[0]] * 3)
                    self.assertFalse(PAGE.find("#download").is_displayed())
                    # The browser logs the refusal itself, and nothing else.
                    logged = [entry["message"] for entry in BROWSER.console_errors()]
                    self.assertEqual([m for m in logged if "/v1/price" not in m or "status of 422" not in m], [])


class ServiceGone(unittest.TestCase):
    """A service that stopped after the page was loaded: the page says so in
    words and offers nothing to copy."""

    def test_pricing_without_the_service_says_it_cannot_be_reached(self):
        from page import Page
        from served import Served

        gone = Served(ARGS.server)
        page = Page(BROWSER, gone.url)
        try:
            page.open()
            first, _ = page.examples()[0]
            page.choose_example(first)
            page.price()
            self.assertTrue(page.find("#copy-json").is_displayed())
        finally:
            gone.stop()
        page.price()
        outcome = page.find("#outcome").text
        self.assertEqual(outcome, "Not priced: the service could not be reached: is kvpay serve still running?")
        shown = [css for css in ["#copy-json", "#copy-csv", "#payable", "#payable-sum", "#explanation"]
                 if page.find(css).is_displayed()]
        self.assertEqual(shown, [])
        before = page.batches()
        page.find("#upload").send_keys(example_path("claims.csv"))
        page.wait(lambda: page.batches() > before, "the upload to fail")
        self.assertEqual(page.find("#progress-text").text,
                         "Not priced: claims.csv: the service could not be reached: is kvpay serve still running?")
        self.assertEqual(page.find("#progress").get_property("value"), 0)
        # A link with a pinned variant: the pin says why it has no figures,
        # and the claim is still tried.
        before = page.pricings()
        page.driver.execute_script("location.hash = arguments[0]",
                                   "id=a&day_count=3&pin=" + urllib.parse.quote("id=b&day_count=4"))
        page.wait(lambda: page.pricings() > before, "the linked claim to be tried")
        self.assertEqual(page.find("#outcome").text,
                         "Not priced: the service could not be reached: is kvpay serve still running?")
        self.assertEqual([li.get_attribute("textContent") for li in page.find_all("#pins li")],
                         ["Pinned 1: b, the service could not be reached: is kvpay serve still running? Unpin"])
        # The browser logs each request that got no answer: not the page's fault.
        BROWSER.console_errors()


def output_amounts():
    """The answer's numeric columns, from the service's layout description."""
    _, body = get("/v1/columns")
    return {column["column"] for column in json.loads(body)["output"] if "digits" in column["kind"]}


def difference(after, before):
    """after - before as the what-if table writes it: signed when not zero."""
    d = Decimal(after) - Decimal(before)
    return ("+" if d > 0 else "") + format(d, "f")


def shown_whatif():
    """The what-if table as shown: its headings and, per changed figure, the
    column and the cells' texts; None when no comparison is shown."""
    return PAGE.driver.execute_script(
        """const [section, table] = [document.getElementById('whatif'), document.getElementById('whatif-table')];
           if (section.hidden || table.hidden) return null;
           return [[...table.tHead.rows[0].cells].map(c => c.textContent),
                   [...table.tBodies[0].rows].filter(r => r.dataset.whatif)
                     .map(r => [r.dataset.whatif, ...[...r.cells].slice(1).map(c => c.textContent)])];""")


def stale():
    """Which of the result and the what-if are marked out of date, with their notes shown."""
    return PAGE.driver.execute_script(
        """return ['result', 'whatif'].filter(id => {
             const section = document.getElementById(id);
             const note = section.querySelector(':scope > .stale-note');
             return section.dataset.stale === 'true' && note.getClientRects().length > 0;
           });""")


class WhatIf(unittest.TestCase):
    """A claim priced after another is shown beside it, a row per changed
    figure with the exact difference; pinned results stay in the comparison
    and in the link."""

    def expected(self, claims, titles):
        """The table for claims priced by the tool (oldest first)."""
        answers = [dict(TOOL.priced_pairs(claim)) for claim in claims]
        names = []
        for answer in reversed(answers):
            names += [name for name in answer if name not in names]
        amounts = output_amounts()
        last = "Difference" if titles[0] == "Before" else f"Difference from {titles[0]}"
        rows = []
        for name in names:
            texts = [answer.get(name, "") for answer in answers]
            if len(set(texts)) == 1:
                continue
            numeric = name in amounts and texts[0] != "" and texts[-1] != ""
            rows.append([name, *texts, difference(texts[-1], texts[0]) if numeric else ""])
        return [["Figure", *titles, last], rows]

    def claim(self):
        return {name: value for name, value in PAGE.controls() if value != ""}

    def test_changes_priced_side_by_side_pinned_and_linked(self):
        PAGE.open()
        by_name = {name: value for value, name in PAGE.examples()}
        PAGE.choose_example(by_name["outlier-12d"])
        PAGE.price()
        self.assertIsNone(shown_whatif())
        priced = [self.claim()]
        # (what is done, the claims compared as indexes into priced, their titles)
        steps = [(lambda: PAGE.set_control("day_count", "30"), [0, 1], ["Before", "After"]),
                 (lambda: PAGE.set_control("charges", "90000.00"), [1, 2], ["Before", "After"]),
                 (lambda: (PAGE.find("#pin").click(), PAGE.set_control("area_index", "0.8500")), [2, 3],
                  ["Pinned 1", "After"]),
                 (lambda: PAGE.set_control("day_count", "3"), [2, 3, 4], ["Pinned 1", "Before", "After"]),
                 (lambda: PAGE.set_control("exclusion_indicator", "Y"), [2, 4, 5], ["Pinned 1", "Before", "After"])]
        for number, (change, compared, titles) in enumerate(steps, start=1):
            with self.subTest(step=number):
                change()
                self.assertEqual(stale(), ["result", "whatif"] if number > 1 else ["result"])
                PAGE.price()
                self.assertEqual(stale(), [])
                priced.append(self.claim())
                self.assertEqual(shown_whatif(), self.expected([priced[i] for i in compared], titles))
        with self.subTest(step="the link"):
            PAGE.set_control("exclusion_indicator", "N")
            PAGE.price()
            link = PAGE.driver.current_url
            PAGE.open(link)
            PAGE.wait_pricings(1)
            self.assertEqual(self.claim(), priced[4])
            self.assertEqual(shown_whatif(), self.expected([priced[2], priced[4]], ["Pinned 1", "After"]))
        with self.subTest(step="unpinned"):
            PAGE.find("#pins button").click()
            self.assertIsNone(shown_whatif())
            self.assertEqual(PAGE.find_all("#pins li"), [])
            self.assertNotIn("pin=", PAGE.driver.current_url)

    def test_differences_exact_on_the_services_texts(self):
        cases = [("710.00", "708.16"), ("0.05", "0.10"), ("-0.8500", "1.0000"), ("5.00", "5.00"), ("1", "1.50"),
                 ("99999999999999999999.99", "0.01"), ("0.1000", "-0.2000"), ("12", "x"), ("", "1.00")]
        PAGE.open()
        shown = PAGE.driver.execute_async_script(
            """const [cases, done] = arguments;
               import('/js/decimal_text.js').then(m => done(cases.map(([a, b]) => m.decimalDifference(a, b))));""",
            cases)
        numeric = re.compile(r"^[+-]?[0-9]+(\.[0-9]+)?$")
        self.assertEqual(shown, [difference(a, b) if numeric.match(a) and numeric.match(b) else "" for a, b in cases])


class ExamplePicker(unittest.TestCase):
    def test_names_the_example_only_while_the_form_holds_it(self):
        PAGE.open()
        placeholder = PAGE.driver.execute_script("return document.querySelector('#example option[value=\"\"]').text")
        (first, first_name), (second, second_name) = PAGE.examples()[:2]
        picked = lambda: PAGE.driver.execute_script(  # noqa: E731
            "const s = document.getElementById('example'); return s.options[s.selectedIndex].text")
        cases = [(first, first_name, lambda: PAGE.find('#claim-fields input[name="day_count"]').send_keys("0")),
                 (second, second_name, lambda: PAGE.find("#clear").click())]
        for value, name, change in cases:
            with self.subTest(example=name):
                PAGE.choose_example(value)
                self.assertEqual(picked(), name)
                change()
                self.assertEqual(picked(), placeholder)


# The rules of axe-core checked: every one of WCAG's levels A and AA.
AXE_LEVELS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"]


def axe_violations():
    """What axe-core finds on the page as it is now, as (rule, impact,
    [element, ...]) for each rule of levels A and AA broken. axe-core is
    given to this page by the test alone: the service never serves it."""
    with open(ARGS.axe, encoding="utf-8") as f:
        source = f.read()
    PAGE.driver.execute_script(source + "\nwindow.axe = axe;")
    found = PAGE.driver.execute_async_script(
        """const [levels, done] = arguments;
           axe.run(document, {runOnly: {type: 'tag', values: levels}, resultTypes: ['violations']})
             .then(r => done(r.violations.map(v => [v.id, v.impact, v.nodes.map(n => n.target.join(' '))])),
                   e => done([['axe failed', String(e), []]]));""", AXE_LEVELS)
    return [tuple(v) for v in found]


class Accessibility(unittest.TestCase):
    """axe-core finds no fault of levels A and AA in any view, light or dark."""

    def test_every_view_passes_axe_in_light_and_dark(self):
        by_name = {}

        def opened():
            PAGE.open()
            by_name.update({name: value for value, name in PAGE.examples()})

        def priced(name, *changes):
            def view():
                PAGE.choose_example(by_name[name])
                for column, value in changes:
                    PAGE.set_control(column, value)
                PAGE.price()
                # The explanation's list of every step, open.
                PAGE.driver.execute_script("document.querySelectorAll('details').forEach(d => d.open = true)")
            return view

        def compared():
            priced("outlier-12d")()
            PAGE.find("#pin").click()
            PAGE.set_control("day_count", "30")
            PAGE.price()
            PAGE.set_control("charges", "1.00")

        def file_priced():
            before = PAGE.batches()
            PAGE.find("#upload").send_keys(example_path("claims.csv"))
            PAGE.wait(lambda: PAGE.batches() > before, "the file to be priced")

        views = [("the form", opened),
                 ("one claim and its explanation", priced("outlier-12d")),
                 ("a rejected claim", priced("reject-55-area-index-date")),
                 ("a refused value", priced("outlier-12d", ("age", "4x"))),
                 ("what-if, pinned and out of date", compared),
                 ("file results", file_priced)]
        try:
            for view, make in views:
                make()
                for dark in (False, True):
                    with self.subTest(view=view, dark=dark):
                        BROWSER.scheme(dark)
                        self.assertEqual(axe_violations(), [])
        finally:
            BROWSER.scheme(False)


def overflow():
    """How many pixels the page is wider than the window."""
    return PAGE.driver.execute_script(
        "return document.documentElement.scrollWidth - document.documentElement.clientWidth")


class Screenshots(unittest.TestCase):
    def test_readable_at_phone_and_desktop_widths(self):
        from selenium.common.exceptions import TimeoutException

        open_priced("outlier-12d")
        # A pinned result and a longer stay beside it, in the what-if.
        PAGE.find("#pin").click()
        PAGE.set_control("day_count", "30")
        PAGE.price()
        self.assertIsNotNone(shown_whatif())
        draw_sweep("day_count", "1", "40", "1")
        PAGE.find("#upload").send_keys(example_path("claims.csv"))
        PAGE.wait(lambda: PAGE.batches() > 0, "the file to be priced")
        for width, dark in [(1280, False), (390, False), (1280, True), (390, True)]:
            with self.subTest(width=width, dark=dark):
                BROWSER.scheme(dark)
                BROWSER.screenshot(os.path.join(ARGS.outputs, f"page-{width}-{'dark' if dark else 'light'}.png"),
                                   width)
                BROWSER.driver.set_window_size(width, 900)
                # The charts are redrawn at the new width only after the
                # resize has been observed: a loaded machine measures the
                # old layout for a while, so the page is given time to fit.
                try:
                    PAGE.wait(lambda: overflow() <= 0, f"the page to fit in {width} px")
                except TimeoutException:
                    self.fail(f"the page is {overflow()} px wider than {width} px")
                finally:
                    BROWSER.driver.set_window_size(1280, 900)
        BROWSER.scheme(False)


def main():
    global ARGS
    # Everything after "--" is the server's command; unittest's own
    # arguments (test names, -k PATTERN) may come before it.
    split = sys.argv.index("--") if "--" in sys.argv else len(sys.argv)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kvpay", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--outputs", required=True)
    parser.add_argument("--axe", required=True, help="axe-core's axe.min.js, which the tests give the page")
    ARGS, rest = parser.parse_known_args(sys.argv[1:split])
    ARGS.server = sys.argv[split + 1:]
    if not ARGS.server:
        parser.error("the server's command is missing after --")
    lacking = browser.missing()
    if lacking:
        print(f"skipped: the browser tests need {lacking}", file=sys.stderr)
        return SKIPPED
    os.makedirs(ARGS.outputs, exist_ok=True)
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
