# Type hints of kvpay.dask (the code itself is untyped).
from types import ModuleType
from typing import Any

from . import Figures, Floats, Jobs, Names

def dask_dataframe() -> ModuleType: ...
def price(ddf: Any, *, keep: Names = None, columns: Names = None, figures: Figures = "decimal",
          jobs: Jobs = None, floats: Floats = None) -> Any: ...
