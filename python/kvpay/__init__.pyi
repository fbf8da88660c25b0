# Type hints of the module's public names (the code itself is untyped).
import os
from decimal import Decimal
from types import ModuleType
from typing import (Any, Dict, Iterable, List, Literal, Mapping, NamedTuple, Optional, Sequence,
                    Tuple, Union)

from . import dask as dask

__version__: str
__all__: List[str]

Value = Union[str, int, Decimal, Sequence[str], None, Any]
"""A claim's value: text, a whole number, a Decimal, a datetime.date, a list of codes."""
Output = Union[str, Decimal]
Path = Union[str, bytes, os.PathLike]
Jobs = Optional[int]
Figures = Literal["decimal", "scaled", "float"]
Names = Union[str, Sequence[str], None]
Floats = Union[int, Mapping[str, int], None]

class Field(NamedTuple):
    record: str
    name: str
    column: str
    offset: int
    width: int
    decimals: int
    entries: int
    kind: str
    direction: str

class ReturnCode(NamedTuple):
    code: str
    name: str
    outcome: str
    calculated: bool

class LibraryError(ImportError): ...

LIBRARY_PATH: str
FIELDS: Tuple[Field, ...]
RETURN_CODES: Dict[str, ReturnCode]
RECORD_SIZES: Dict[str, int]

def calc_version() -> str: ...
def outcome(code: str) -> Optional[str]: ...
def call(claim: bytes, provider: bytes, wage_index: bytes) -> Tuple[bytes, bytes]: ...
def encode(fields: Mapping[str, Value]) -> Tuple[bytes, bytes, bytes]: ...
def decode(result: bytes, payment: bytes) -> Dict[str, Output]: ...
def price(fields: Mapping[str, Value]) -> Dict[str, Output]: ...
def price_many(claims: Iterable[Mapping[str, Value]], jobs: Jobs = 0) -> List[Dict[str, Output]]: ...
def price_file(path: Path, output: Path, input_format: Optional[str] = None,
               output_format: Optional[str] = None, jobs: Jobs = 0) -> int: ...
def price_frame(df: Any, *, keep: Names = None, columns: Names = None, figures: Figures = "decimal",
                jobs: Jobs = None, floats: Floats = None) -> Any: ...
def read_priced(path: Path, *, figures: Figures = "decimal",
                output_format: Optional[str] = None) -> Any: ...
def __getattr__(name: str) -> ModuleType: ...
