// kvpay._bulk.decimals: a column of figures given as integers in their
// smallest unit (an int64 array, as price_frame reads priced records) made
// into decimal.Decimal objects at their scale, in C, with no Python object
// a row on the way in. The module's Python making of the same Decimals
// (kvpay/_priced.py) is the reference this gives the same values as.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/bulk_module.h"
#include "formats/bulk_value_cache.h"

namespace kvpay::python {
namespace {

// The text of units / 10**scale with exactly scale decimals ("-0.05").
std::string_view figure_text(std::int64_t units, int scale, char (&buffer)[48]) {
  char* end = buffer + sizeof buffer;
  char* at = end;
  // The magnitude as unsigned, so that the most negative int64 has one too.
  std::uint64_t left =
      units < 0 ? ~static_cast<std::uint64_t>(units) + 1 : static_cast<std::uint64_t>(units);
  for (int place = 0; left != 0 || place <= scale; ++place) {
    if (place == scale && scale > 0) *--at = '.';
    *--at = static_cast<char>('0' + left % 10);
    left /= 10;
  }
  if (units < 0) *--at = '-';
  return std::string_view(at, static_cast<std::size_t>(end - at));
}

// decimals(units, missing, scale, make_decimal): a list of the Decimal of
// each figure (make_decimal of its text), None where missing[n] is true.
// units: a buffer of int64, missing: a buffer of as many bytes (bools).
PyObject* decimals(PyObject*, PyObject* args) {
  Py_buffer units, missing;
  int scale;
  PyObject* make_decimal;
  if (!PyArg_ParseTuple(args, "y*y*iO:decimals", &units, &missing, &scale, &make_decimal))
    return nullptr;
  PyObject* out = nullptr;
  const Py_ssize_t count = units.len / static_cast<Py_ssize_t>(sizeof(std::int64_t));
  if (units.len % static_cast<Py_ssize_t>(sizeof(std::int64_t)) != 0 || missing.len != count) {
    PyErr_SetString(PyExc_ValueError, "decimals: units are int64, missing a byte for each");
  } else if (scale < 0 || scale > 18) {
    PyErr_SetString(PyExc_ValueError, "decimals: a scale from 0 to 18");
  } else {
    out = PyList_New(count);
  }
  const auto* values = static_cast<const std::int64_t*>(units.buf);
  const auto* absent = static_cast<const unsigned char*>(missing.buf);
  ValueCache cache;
  const auto make = [make_decimal](std::string_view text) {
    return made_from_text(make_decimal, text);
  };
  for (Py_ssize_t n = 0; out != nullptr && n < count; ++n) {
    PyObject* value;
    if (absent[n]) {
      value = Py_None;
      Py_INCREF(value);
    } else {
      char buffer[48];
      value = cache.get(figure_text(values[n], scale, buffer), make);
    }
    if (value == nullptr) {
      Py_CLEAR(out);
    } else {
      PyList_SET_ITEM(out, n, value);
    }
  }
  PyBuffer_Release(&units);
  PyBuffer_Release(&missing);
  return out;
}

}  // namespace

PyMethodDef decimals_method = {
    "decimals", decimals, METH_VARARGS,
    "decimals(units, missing, scale, make_decimal): the Decimal of each figure, None where "
    "missing."};

}  // namespace kvpay::python
