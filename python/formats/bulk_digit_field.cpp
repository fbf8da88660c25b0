// kvpay._bulk.digit_field: one digit field of every priced record read
// into an int64 array and a mask of the blank ones, in C, one pass over the
// records with no Python object a row. The module's numpy reading of the
// same field (kvpay/_priced.py) is the reference this gives the same
// values as.
#include <cstdint>

#include "formats/bulk_module.h"

namespace kvpay::python {
namespace {

constexpr Py_ssize_t kAhead = 16;  // records fetched ahead of the one read

// digit_field(data, line, offset, width, units, blank): for each record of
// line bytes in data, the field of width bytes at offset: its digits' value
// into units (int64), or 0 with blank true where it is all spaces. Returns
// the first record whose field is neither, or -1.
PyObject* digit_field(PyObject*, PyObject* args) {
  Py_buffer data, units, blank;
  Py_ssize_t line, offset, width;
  if (!PyArg_ParseTuple(args, "y*nnnw*w*:digit_field", &data, &line, &offset, &width, &units,
                        &blank))
    return nullptr;
  const Py_ssize_t rows = line > 0 ? data.len / line : 0;
  Py_ssize_t wrong = -1;
  bool fits = line > 0 && data.len % line == 0 && offset >= 0 && width > 0 && width <= 18 &&
              offset + width <= line &&
              units.len == rows * static_cast<Py_ssize_t>(sizeof(std::int64_t)) &&
              blank.len == rows;
  if (fits) {
    const auto* bytes = static_cast<const unsigned char*>(data.buf);
    auto* values = static_cast<std::int64_t*>(units.buf);
    auto* blanks = static_cast<unsigned char*>(blank.buf);
    for (Py_ssize_t r = 0; r < rows; ++r) {
      const unsigned char* cell = bytes + r * line + offset;
      // The records are read a line apart: fetching ahead keeps the loads
      // of several records in flight.
      if (r + kAhead < rows) __builtin_prefetch(cell + kAhead * line);
      // Unsigned, so that a field of other bytes, whose value is thrown
      // away, may wrap without harm; 18 digits always fit.
      std::uint64_t value = 0;
      bool digits = true, spaces = true;
      for (Py_ssize_t i = 0; i < width; ++i) {
        const unsigned digit = static_cast<unsigned>(cell[i]) - '0';
        digits = digits && digit <= 9;
        spaces = spaces && cell[i] == ' ';
        value = value * 10 + digit;
      }
      values[r] = spaces || !digits ? 0 : static_cast<std::int64_t>(value);
      blanks[r] = spaces;
      if (!digits && !spaces && wrong < 0) wrong = r;
    }
  }
  PyBuffer_Release(&data);
  PyBuffer_Release(&units);
  PyBuffer_Release(&blank);
  if (!fits) {
    PyErr_SetString(PyExc_ValueError,
                    "digit_field: a field of 1 to 18 bytes within records that fill data, "
                    "units an int64 and blank a byte for each record");
    return nullptr;
  }
  return PyLong_FromSsize_t(wrong);
}

}  // namespace

PyMethodDef digit_field_method = {
    "digit_field", digit_field, METH_VARARGS,
    "digit_field(data, line, offset, width, units, blank): one digit field of each record."};

}  // namespace kvpay::python
