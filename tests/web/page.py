"""The page as a person sees it: what the tests read and do through the browser."""
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from browser import WAIT_SECONDS


class Page:
    def __init__(self, browser, url):
        self.browser = browser
        self.driver = browser.driver
        self.url = url

    def wait(self, condition, what):
        return WebDriverWait(self.driver, WAIT_SECONDS, poll_frequency=0.02).until(
            lambda _: condition(), message=f"waited {WAIT_SECONDS} s for {what}")

    def open(self, url=None):
        # A blank page first, so that an address differing only in its
        # fragment loads the page afresh.
        self.driver.get("about:blank")
        self.driver.get(url or self.url + "/")
        self.wait(lambda: self.driver.execute_script("return document.documentElement.dataset.ready") == "true",
                  "the page to start")

    def find(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def find_all(self, css):
        return self.driver.find_elements(By.CSS_SELECTOR, css)

    def pricings(self):
        return int(self.driver.execute_script("return document.documentElement.dataset.pricings || '0'"))

    def after_pricing(self, action):
        """Does what starts a pricing and waits until the page has shown it."""
        before = self.pricings()
        action()
        self.wait(lambda: self.pricings() > before, "the claim to be priced")

    def wait_pricings(self, count):
        self.wait(lambda: self.pricings() >= count, "the claim to be priced")

    def examples(self):
        return [tuple(pair) for pair in self.driver.execute_script(
            "return [...document.querySelectorAll('#example option')].filter(o => o.value).map(o => [o.value, o.text])")]

    def choose_example(self, value):
        """Chooses an example as the select does on a person's choice, in one round trip."""
        self.driver.execute_script(
            """const select = document.getElementById('example');
               select.value = arguments[0];
               select.dispatchEvent(new Event('change', {bubbles: true}));""", value)

    def price(self):
        """Presses Price and waits until the page has shown the answer, in one round trip."""
        self.driver.execute_async_script(
            """const done = arguments[0];
               const root = document.documentElement;
               const before = root.dataset.pricings;
               document.getElementById('price').click();
               const poll = () => root.dataset.pricings !== before ? done() : setTimeout(poll, 2);
               poll();""")

    def controls(self):
        """Name and text of every column of the claim form, in order: the
        element named by the column holds its text, whatever its kind."""
        return [tuple(pair) for pair in self.driver.execute_script(
            "return [...document.querySelectorAll('#claim-fields [name]')].map(c => [c.name, c.value])")]

    def set_control(self, name, value):
        """Gives a column a text as a person would: typed, or chosen where the column is a choice."""
        from selenium.webdriver.support.ui import Select

        control = self.find(f'#claim-fields [name="{name}"]')
        if control.tag_name == "select":
            Select(control).select_by_value(value)
            return
        control.clear()
        if value:
            control.send_keys(value)

    def data_fields(self):
        """(column, text) of every element marked data-field, in page order."""
        return self.driver.execute_script(
            "return [...document.querySelectorAll('[data-field]')].map(e => [e.dataset.field, e.textContent])")

    def chart_points(self, canvas_id):
        """Each dataset of a chart as its pass, series and points' (x, text)."""
        return self.driver.execute_script(
            """const chart = Chart.getChart(document.getElementById(arguments[0]));
               if (!chart) return null;
               return chart.data.datasets.map(d => [d.pass, d.series, d.data.map(p => [p.x, p.text])]);""",
            canvas_id)

    def visible_errors(self):
        """(column, text) of every shown data-error-for element."""
        return self.driver.execute_script(
            "return [...document.querySelectorAll('[data-error-for]')].filter(e => !e.hidden)"
            ".map(e => [e.dataset.errorFor, e.textContent])")

    def invalid_controls(self):
        return [c.get_attribute("name") for c in self.find_all('#claim-fields input[aria-invalid="true"]')]

    def batches(self):
        return int(self.find("#file").get_attribute("data-batches") or "0")

    def wait_file(self, folder, name, deadline=WAIT_SECONDS):
        import os
        path = os.path.join(folder, name)
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
                return path
            time.sleep(0.05)
        raise AssertionError(f"{name} was not saved within {deadline} s")
