"""Headless Chromium driven by Selenium, with a profile and a download folder
of its own that are removed afterwards."""
import os
import shutil
import tempfile

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
# The longest wait for the browser or the page: it bounds a hang and is
# never reached otherwise, however slow or loaded the machine.
WAIT_SECONDS = 120
# What reads the printed page: its page count, text, images and pages as PNGs.
POPPLER = ["/usr/bin/pdfinfo", "/usr/bin/pdftotext", "/usr/bin/pdfimages", "/usr/bin/pdftoppm"]


def missing():
    """What the browser tests need and this machine lacks, in words; or None."""
    lacking = [f"{path} (Debian package {package})" for path, package in
               [(CHROMIUM, "chromium"), (CHROMEDRIVER, "chromium-driver"), *((p, "poppler-utils") for p in POPPLER)]
               if not os.access(path, os.X_OK)]
    try:
        import selenium  # noqa: F401
    except ImportError:
        lacking.append("the selenium module (Debian package python3-selenium, for /usr/bin/python3)")
    return ", ".join(lacking) or None


class Browser:
    def __init__(self):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.home = tempfile.mkdtemp(prefix="kvpay-web-test-")
        self.downloads = os.path.join(self.home, "downloads")
        os.mkdir(self.downloads)
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                         "--no-first-run", "--disable-extensions", "--disable-background-networking",
                         f"--user-data-dir={os.path.join(self.home, 'profile')}", "--window-size=1280,900"]:
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        options.add_experimental_option("prefs", {"download.default_directory": self.downloads,
                                                  "download.prompt_for_download": False})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_page_load_timeout(WAIT_SECONDS)
        self.driver.set_script_timeout(WAIT_SECONDS)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})

    def console_errors(self):
        """Console messages of level SEVERE since the last call."""
        return [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def scheme(self, dark):
        """Shows the page in the dark or light scheme, once it has been drawn so."""
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})
        self.driver.execute_async_script(
            """const [dark, done] = arguments;
               const drawn = () => requestAnimationFrame(() => requestAnimationFrame(done));
               const query = matchMedia('(prefers-color-scheme: dark)');
               if (query.matches === dark) drawn(); else query.addEventListener('change', drawn, {once: true});""",
            dark)

    def screenshot(self, path, width):
        """The whole page at a given width, as a PNG."""
        self.driver.set_window_size(width, 900)
        height = self.driver.execute_script("return document.documentElement.scrollHeight")
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        try:
            self.driver.save_screenshot(path)
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
            self.driver.set_window_size(1280, 900)

    def pdf(self):
        """The page printed as Chromium prints it (Letter, the page's own
        print style), as the bytes of a PDF."""
        import base64
        from selenium.webdriver.common.print_page_options import PrintOptions

        return base64.b64decode(self.driver.print_page(PrintOptions()))

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.home, ignore_errors=True)
