"""The ratio factor: (1 + facility ratio) ** 0.5150, rounded half up to cents.

0.5150 is 103/200, so for x = (B / 10**4) ** (103/200) and a rounding
boundary t = (2k + 1) / 200 the test x >= t is the same as
x**200 >= t**200, that is

    B**103 * 200**200 >= (2k + 1)**200 * 10**412,

which Python integers decide exactly. A high-precision decimal estimate
picks the candidate; the exact test then settles it.
"""

from decimal import Decimal, localcontext
from functools import lru_cache

_TWO_HUNDRED_POW = 200 ** 200
_TEN_POW = 10 ** 412


def _at_or_above_boundary(base, k):
    """True when (base / 10**4) ** 0.515 >= (2k + 1) / 200."""
    return base ** 103 * _TWO_HUNDRED_POW >= (2 * k + 1) ** 200 * _TEN_POW


@lru_cache(maxsize=None)
def ratio_factor_cents(base):
    """Correctly rounded 100 * (base / 10**4) ** 0.515, base in 1..10**6."""
    if base <= 0:
        raise ValueError("base must be positive")
    with localcontext() as ctx:
        ctx.prec = 60
        estimate = (Decimal(base) / Decimal(10000)) ** Decimal("0.515")
        cents = int((estimate * 100 + Decimal("0.5")).to_integral_value(rounding="ROUND_FLOOR"))
    while _at_or_above_boundary(base, cents):
        cents += 1
    while cents > 0 and not _at_or_above_boundary(base, cents - 1):
        cents -= 1
    return cents


def boundary_bases():
    """Every base 10000..109999 next to which the rounded factor changes.

    Yields (base, cents) with base the smallest base whose factor is cents.
    """
    previous = ratio_factor_cents(10000)
    for cents in range(previous + 1, ratio_factor_cents(109999) + 1):
        # Smallest base with x >= (2(cents-1)+1)/200: bisection on the
        # exact test.
        lo, hi = 10000, 109999
        while lo < hi:
            mid = (lo + hi) // 2
            if _at_or_above_boundary(mid, cents - 1):
                hi = mid
            else:
                lo = mid + 1
        yield lo, cents
