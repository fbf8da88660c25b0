// kvpay._bulk.digit_field and digit_fields: digit fields of every priced
// record read into int64 arrays and masks of the blank ones, in C, one pass
// over the records (on several threads) with no Python object a row. The
// module's numpy reading of the same fields (kvpay/_priced.py) is the
// reference this gives the same values as.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "formats/bulk_module.h"

namespace kvpay::python {
namespace {

constexpr Py_ssize_t kAhead = 16;  // records fetched ahead of the one read

// A digit field of the records: where it lies in a line, and where its
// values go (a value and a blank flag for each record).
struct DigitField {
  Py_ssize_t offset;
  Py_ssize_t width;
  std::int64_t* values;
  unsigned char* blanks;
  Py_ssize_t wrong = -1;  // the first record whose field is neither digits nor blank
};

// Reads fields of records [begin, end) of line bytes each: a record at a
// time, each of its fields, so that each record is fetched once.
void read_fields(const unsigned char* bytes, Py_ssize_t line, Py_ssize_t begin, Py_ssize_t end,
                 std::vector<DigitField>& fields) {
  for (Py_ssize_t r = begin; r < end; ++r) {
    const unsigned char* record = bytes + r * line;
    // The records are read a line apart: fetching ahead keeps the loads
    // of several records in flight.
    if (r + kAhead < end) __builtin_prefetch(record + kAhead * line);
    for (DigitField& f : fields) {
      const unsigned char* cell = record + f.offset;
      // Unsigned, so that a field of other bytes, whose value is thrown
      // away, may wrap without harm; 18 digits always fit.
      std::uint64_t value = 0;
      bool digits = true, spaces = true;
      for (Py_ssize_t i = 0; i < f.width; ++i) {
        const unsigned digit = static_cast<unsigned>(cell[i]) - '0';
        digits = digits && digit <= 9;
        spaces = spaces && cell[i] == ' ';
        value = value * 10 + digit;
      }
      f.values[r] = spaces || !digits ? 0 : static_cast<std::int64_t>(value);
      f.blanks[r] = spaces;
      if (!digits && !spaces && f.wrong < 0) f.wrong = r;
    }
  }
}

// Reads fields of every record on up to threads threads (without the
// interpreter lock), each a run of records; each field's wrong is the
// first of all.
void read_all(const unsigned char* bytes, Py_ssize_t line, Py_ssize_t rows, Py_ssize_t threads,
              std::vector<DigitField>& fields) {
  constexpr Py_ssize_t kLeast = 16384;  // records below which a thread is not worth its start
  threads = std::max<Py_ssize_t>(1, std::min(threads, rows / kLeast));
  std::vector<std::vector<DigitField>> parts(static_cast<std::size_t>(threads), fields);
  std::vector<std::thread> workers;
  const Py_ssize_t share = (rows + threads - 1) / threads;
  for (Py_ssize_t t = 1; t < threads; ++t)
    workers.emplace_back(read_fields, bytes, line, t * share, std::min(rows, (t + 1) * share),
                         std::ref(parts[static_cast<std::size_t>(t)]));
  read_fields(bytes, line, 0, std::min(rows, share), parts[0]);
  for (std::thread& w : workers) w.join();
  for (std::size_t i = 0; i < fields.size(); ++i)
    for (const std::vector<DigitField>& part : parts)
      if (fields[i].wrong < 0) fields[i].wrong = part[i].wrong;
}

// digit_fields(data, line, fields, units, blank, threads): for each record
// of line bytes in data, each field (offset, width) of the list fields,
// field i's value into row i of units (int64, a row of a value for each
// record), or 0 with blank true where it is all spaces; read on threads
// threads. Returns the list of each field's first record that is neither,
// or -1.
PyObject* digit_fields(PyObject*, PyObject* args) {
  Py_buffer data, units, blank;
  Py_ssize_t line, threads;
  PyObject* places;
  if (!PyArg_ParseTuple(args, "y*nO!w*w*n:digit_fields", &data, &line, &PyList_Type, &places,
                        &units, &blank, &threads))
    return nullptr;
  const Py_ssize_t rows = line > 0 ? data.len / line : 0;
  const Py_ssize_t count = PyList_GET_SIZE(places);
  bool fits = line > 0 && data.len % line == 0 && threads > 0 &&
              units.len == count * rows * static_cast<Py_ssize_t>(sizeof(std::int64_t)) &&
              blank.len == count * rows;
  std::vector<DigitField> fields;
  for (Py_ssize_t i = 0; fits && i < count; ++i) {
    DigitField f{0, 0, static_cast<std::int64_t*>(units.buf) + i * rows,
                 static_cast<unsigned char*>(blank.buf) + i * rows};
    fits = PyArg_ParseTuple(PyList_GET_ITEM(places, i), "nn", &f.offset, &f.width) &&
           f.offset >= 0 && f.width > 0 && f.width <= 18 && f.offset + f.width <= line;
    fields.push_back(f);
  }
  if (fits) {
    Py_BEGIN_ALLOW_THREADS;
    read_all(static_cast<const unsigned char*>(data.buf), line, rows, threads, fields);
    Py_END_ALLOW_THREADS;
  }
  PyBuffer_Release(&data);
  PyBuffer_Release(&units);
  PyBuffer_Release(&blank);
  if (!fits) {
    PyErr_Clear();
    PyErr_SetString(PyExc_ValueError,
                    "digit_fields: fields of 1 to 18 bytes within records that fill data, "
                    "units an int64 and blank a byte for each field of each record");
    return nullptr;
  }
  PyObject* out = PyList_New(count);
  for (Py_ssize_t i = 0; out != nullptr && i < count; ++i) {
    PyObject* wrong = PyLong_FromSsize_t(fields[static_cast<std::size_t>(i)].wrong);
    if (wrong == nullptr)
      Py_CLEAR(out);
    else
      PyList_SET_ITEM(out, i, wrong);
  }
  return out;
}

// digit_field(data, line, offset, width, units, blank): digit_fields of one
// field on one thread, returning its first wrong record, or -1.
PyObject* digit_field(PyObject*, PyObject* args) {
  Py_buffer data, units, blank;
  Py_ssize_t line, offset, width;
  if (!PyArg_ParseTuple(args, "y*nnnw*w*:digit_field", &data, &line, &offset, &width, &units,
                        &blank))
    return nullptr;
  const Py_ssize_t rows = line > 0 ? data.len / line : 0;
  bool fits = line > 0 && data.len % line == 0 && offset >= 0 && width > 0 && width <= 18 &&
              offset + width <= line &&
              units.len == rows * static_cast<Py_ssize_t>(sizeof(std::int64_t)) &&
              blank.len == rows;
  std::vector<DigitField> fields{{offset, width, static_cast<std::int64_t*>(units.buf),
                                  static_cast<unsigned char*>(blank.buf)}};
  if (fits) read_fields(static_cast<const unsigned char*>(data.buf), line, 0, rows, fields);
  PyBuffer_Release(&data);
  PyBuffer_Release(&units);
  PyBuffer_Release(&blank);
  if (!fits) {
    PyErr_SetString(PyExc_ValueError,
                    "digit_field: a field of 1 to 18 bytes within records that fill data, "
                    "units an int64 and blank a byte for each record");
    return nullptr;
  }
  return PyLong_FromSsize_t(fields[0].wrong);
}

}  // namespace

PyMethodDef digit_field_method = {
    "digit_field", digit_field, METH_VARARGS,
    "digit_field(data, line, offset, width, units, blank): one digit field of each record."};

PyMethodDef digit_fields_method = {
    "digit_fields", digit_fields, METH_VARARGS,
    "digit_fields(data, line, fields, units, blank, threads): digit fields of each record."};

}  // namespace kvpay::python
