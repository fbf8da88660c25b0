// kvpay._bulk: the bulk of price_many in C, a CPython extension module of
// two types: ClaimText (claims to the CSV text the formats library prices)
// and ResultDicts (its priced CSV rows to the dicts price() returns).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace kvpay::python {

extern PyType_Spec claim_text_spec;
extern PyType_Spec result_dicts_spec;

}  // namespace kvpay::python
