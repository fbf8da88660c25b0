// kvpay._bulk.text_column: a column of objects that are all str or missing
// copied as the tool's text of each, "" for a missing one, in one pass in
// C; the module's numpy and pandas making of the same (kvpay/_frame.py) is
// the reference this gives the same column as, and what a column of any
// other object takes.
#include <cmath>
#include <cstdint>

#include "formats/bulk_module.h"

namespace kvpay::python {
namespace {

// Whether value is missing as pandas has it: None, a float NaN, or one of
// missing (pandas' NA and NaT).
bool is_missing(PyObject* value, PyObject* missing) {
  if (value == Py_None) return true;
  if (PyFloat_CheckExact(value)) return std::isnan(PyFloat_AS_DOUBLE(value));
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(missing); ++i)
    if (value == PyTuple_GET_ITEM(missing, i)) return true;
  return false;
}

// text_column(values, out, count, missing, empty): values and out are the
// addresses of contiguous numpy arrays of count objects; out (made by the
// caller, of None) gets each str of values, empty for a missing value.
// Returns False, at the first value that is neither, and out is then not
// all written.
PyObject* text_column(PyObject*, PyObject* args) {
  unsigned long long values_address, out_address;
  Py_ssize_t count;
  PyObject *missing, *empty;
  if (!PyArg_ParseTuple(args, "KKnO!U:text_column", &values_address, &out_address, &count,
                        &PyTuple_Type, &missing, &empty))
    return nullptr;
  if (count < 0 || (count > 0 && (values_address == 0 || out_address == 0))) {
    PyErr_SetString(PyExc_ValueError, "text_column: arrays of count objects");
    return nullptr;
  }
  auto* const* values =
      reinterpret_cast<PyObject* const*>(static_cast<std::uintptr_t>(values_address));
  auto** out = reinterpret_cast<PyObject**>(static_cast<std::uintptr_t>(out_address));
  for (Py_ssize_t r = 0; r < count; ++r) {
    PyObject* value = values[r];
    if (!PyUnicode_CheckExact(value)) {
      if (!is_missing(value, missing)) Py_RETURN_FALSE;
      value = empty;
    }
    Py_INCREF(value);
    Py_SETREF(out[r], value);
  }
  Py_RETURN_TRUE;
}

}  // namespace

PyMethodDef text_column_method = {
    "text_column", text_column, METH_VARARGS,
    "text_column(values, out, count, missing, empty): a column of str and missing values as "
    "text."};

}  // namespace kvpay::python
