"""The number of threads that price_many(), price_file() and price_frame()
take: 0 or None for one per core, else 1 to 1024 as the
tool's --jobs; anything else is refused before a thread is made."""
import os
import tempfile
import unittest

import kvpay
from test_agreement import EXAMPLES_CSV

try:
    import pandas as pd
except ImportError:
    pd = None

# A negative number would reach the library as an enormous unsigned one.
REFUSED = [(1025, ValueError), (-1, ValueError), (2 ** 64, ValueError), (1.5, TypeError),
           ("4", TypeError), (True, TypeError)]
MESSAGE = (r"^jobs: expected 0 or None \(one thread per core\) or a number of threads "
           r"from 1 to 1024, not ")


class Jobs(unittest.TestCase):
    def calls(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        output = os.path.join(folder.name, "priced.csv")
        calls = [("price_many", lambda jobs: kvpay.price_many([{}], jobs=jobs)),
                 ("price_file", lambda jobs: kvpay.price_file(EXAMPLES_CSV, output, jobs=jobs))]
        if pd is not None:
            frame = pd.DataFrame({"age": ["40"]})
            calls.append(("price_frame", lambda jobs: kvpay.price_frame(frame, jobs=jobs)))
        return calls

    def test_out_of_range_and_of_other_types_are_refused_saying_what_is_taken(self):
        for name, call in self.calls():
            for jobs, error in REFUSED:
                with self.subTest(call=name, jobs=jobs):
                    with self.assertRaisesRegex(error, MESSAGE):
                        call(jobs)

    def test_the_range_is_taken(self):
        for name, call in self.calls():
            for jobs in (0, None, 1, 1024):
                with self.subTest(call=name, jobs=jobs):
                    call(jobs)


if __name__ == "__main__":
    unittest.main()
