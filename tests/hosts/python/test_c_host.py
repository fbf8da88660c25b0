"""The C host and the Python module, given the same claim, report the same
figures: the module's named fields make the records the C host builds by
hand, and its decoding reads them as the C host prints them."""
import os
import subprocess
import unittest
from decimal import Decimal

import kvpay

# The claim that examples/c/price_claim.c fills in.
C_HOST_CLAIM = {
    "claim_date": "20240301", "status_code": "01", "age": "070", "group_code": "424",
    "day_count": "00012", "outlier_indicator": "N", "treatment_count": "002",
    "charges": "20000.00", "codes": "2900;30789", "provider_effective_date": "20230101",
    "region_code": "02", "exclusion_indicator": "N", "first_day_indicator": "Y",
    "blend_indicator": "4", "facility_rate": "450.00", "region_factor": "1.050",
    "facility_ratio": "0.8500", "cost_ratio": "0.750", "wage_index_effective_date": "20230701",
    "area_index": "-1.0234",
}


class CHost(unittest.TestCase):
    def test_c_host_prints_what_price_returns(self):
        host = os.environ.get("KVPAY_C_HOST")
        if not host:
            self.skipTest("KVPAY_C_HOST is not set (the examples are not built)")
        lines = subprocess.run([host], check=True, stdout=subprocess.PIPE,
                               text=True).stdout.splitlines()
        expected = kvpay.price(C_HOST_CLAIM)
        self.assertEqual(lines[1], "return code %s: %s" % (expected["return_code"],
                                                           expected["outcome"]))
        printed = dict(line.split() for line in lines[2:])
        self.assertEqual(set(printed), set(expected) - {"outcome"})
        for column, text in printed.items():
            value = expected[column]
            with self.subTest(column=column):
                self.assertEqual(Decimal(text) if isinstance(value, Decimal) else text, value)


if __name__ == "__main__":
    unittest.main()
