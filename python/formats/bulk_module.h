// kvpay._bulk: the bulk of price_many and price_frame in C, a CPython
// extension module of two types, ClaimText (claims to the CSV text the
// formats library prices) and ResultDicts (its priced CSV rows to the dicts
// price() returns), and functions for price_frame: frame_text (a frame's
// columns of text to CSV text), digit_field (a digit field of priced
// records to integers), decimals (figures in their smallest unit to
// Decimals) price_cells (a frame's columns priced without CSV text) and
// text_column (a column of str and missing values as text).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace kvpay::python {

extern PyType_Spec claim_text_spec;
extern PyType_Spec result_dicts_spec;
extern PyMethodDef decimals_method;
extern PyMethodDef frame_text_method;
extern PyMethodDef digit_field_method;
extern PyMethodDef digit_fields_method;
extern PyMethodDef price_cells_method;
extern PyMethodDef text_column_method;

}  // namespace kvpay::python
