// kvpay._bulk.price_cells: a frame's columns of text priced by the formats
// library's kvpay_formats_price_cells without the interpreter lock. The
// library's workers read each str's UTF-8 in place through the reader
// below, a chunk of rows each, so that the objects are read on all cores
// and no copy of the values is made.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/bulk_module.h"
#include "formats/kvpay_formats.h"

namespace kvpay::python {
namespace {

using PriceCells = decltype(&kvpay_formats_price_cells);
using FreeText = decltype(&kvpay_formats_free);

// The columns' items: contiguous numpy arrays of objects that the module
// made and no one else holds, so that they stay as they are during the call.
// utf8_made: every str of them that is not ASCII has made its UTF-8, under
// the interpreter lock, so that no thread is still writing it.
struct Columns {
  std::vector<PyObject* const*> items;
  bool utf8_made = false;
};

// The reader of kvpay_formats_price_cells, run without the interpreter lock:
// it reads the objects and makes none. A str is given as its bytes when it
// is ASCII, else as the UTF-8 it holds once utf8_made; before that it is
// not given (1), and make_utf8 must run first. A value that is not a str is blank (the module gives
// no other but for a missing value).
int read_cells(void* context, std::size_t column, std::size_t begin, std::size_t end,
               kvpay_formats_cell* cells) {
  const auto& columns = *static_cast<const Columns*>(context);
  PyObject* const* items = columns.items[column];
  for (std::size_t r = begin; r < end; ++r, ++cells) {
    PyObject* value = items[r];
    if (!PyUnicode_Check(value)) {
      *cells = {nullptr, 0};
    } else if (PyUnicode_IS_COMPACT_ASCII(value)) {
      *cells = {static_cast<const char*>(PyUnicode_DATA(value)),
                static_cast<std::size_t>(PyUnicode_GET_LENGTH(value))};
    } else {
      // Every str, compact or not (as one of a subclass is), begins with
      // the fields of a compact one, its UTF-8 among them.
      const auto* compact = reinterpret_cast<const PyCompactUnicodeObject*>(value);
      if (!columns.utf8_made || compact->utf8 == nullptr) return 1;
      *cells = {compact->utf8, static_cast<std::size_t>(compact->utf8_length)};
    }
  }
  return 0;
}

// Has each str of columns that is not ASCII make its UTF-8 (which it then
// holds); false for one that has none (a lone surrogate), with no error set.
bool make_utf8(const Columns& columns, Py_ssize_t rows) {
  for (PyObject* const* items : columns.items) {
    for (Py_ssize_t r = 0; r < rows; ++r) {
      PyObject* value = items[r];
      if (!PyUnicode_Check(value) || PyUnicode_IS_COMPACT_ASCII(value)) continue;
      if (PyUnicode_AsUTF8AndSize(value, nullptr) == nullptr) {
        PyErr_Clear();
        return false;
      }
    }
  }
  return true;
}

// Appends (row, message) for each "ROW\tMESSAGE\0" of text, rows counted
// from first; false on error.
bool add_errors(PyObject* out, const char* text, std::size_t size, Py_ssize_t first) {
  const char* end = text + size;
  while (text < end) {
    char* tab;
    const unsigned long long row = std::strtoull(text, &tab, 10);
    const char* message = tab + 1;
    const char* stop = message;
    while (stop < end && *stop != '\0') ++stop;
    PyObject* entry =
        Py_BuildValue("(nN)", first + static_cast<Py_ssize_t>(row),
                      PyUnicode_DecodeUTF8(message, stop - message, "surrogateescape"));
    if (entry == nullptr || PyList_Append(out, entry) < 0) {
      Py_XDECREF(entry);
      return false;
    }
    Py_DECREF(entry);
    text = stop + 1;
  }
  return true;
}

// (status, found) of what kvpay_formats_price_cells gave (its text, size
// bytes, freed here): found the list of (row, message) of the rows that
// could not be read, or for status 2 the reason as a str; null on error.
PyObject* call_result(int status, char* text, std::size_t size, FreeText free_text) {
  PyObject* found = nullptr;
  if (status == 2) {
    found = PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(size), "replace");
  } else if (status == 0 || status == 1) {
    found = PyList_New(0);
    if (found != nullptr && !add_errors(found, text, size, 0)) Py_CLEAR(found);
  } else {
    PyErr_SetString(status == -2 ? PyExc_MemoryError : PyExc_ValueError,
                    "price_cells: the formats library could not price the claims");
  }
  free_text(text);
  return found == nullptr ? nullptr : Py_BuildValue("(iN)", status, found);
}

// price_cells(price, free, names, columns, rows, jobs, priced): columns
// given as (address, length) of contiguous numpy arrays of objects, priced
// into the writable buffer priced (rows priced lines). Returns the status
// (0, 1 or 2) and the list of (row, message) of the rows that could not be
// read (for 2, the reason as a str); None when a str has no UTF-8.
PyObject* price_cells(PyObject*, PyObject* args) {
  unsigned long long price_address, free_address;
  PyObject *names, *columns;
  Py_ssize_t rows, jobs;
  Py_buffer priced;
  if (!PyArg_ParseTuple(args, "KKO!O!nnw*:price_cells", &price_address, &free_address, &PyList_Type,
                        &names, &PyList_Type, &columns, &rows, &jobs, &priced))
    return nullptr;
  const auto price = reinterpret_cast<PriceCells>(static_cast<std::uintptr_t>(price_address));
  const auto free_text = reinterpret_cast<FreeText>(static_cast<std::uintptr_t>(free_address));
  const Py_ssize_t width = PyList_GET_SIZE(columns);
  std::vector<const char*> name_texts;
  Columns items;
  bool ok = price_address != 0 && free_address != 0 && rows >= 0 && jobs >= 0 &&
            PyList_GET_SIZE(names) == width &&
            priced.len == rows * static_cast<Py_ssize_t>(KVPAY_FORMATS_PRICED_LINE_SIZE);
  if (!ok)
    PyErr_SetString(PyExc_ValueError,
                    "price_cells: a name for each column, a priced line for each row");
  for (Py_ssize_t c = 0; ok && c < width; ++c) {
    const char* name = PyUnicode_AsUTF8(PyList_GET_ITEM(names, c));
    unsigned long long address;
    Py_ssize_t length;
    ok = name != nullptr &&
         PyArg_ParseTuple(PyList_GET_ITEM(columns, c), "Kn:price_cells column", &address, &length);
    if (ok && (length != rows || (address == 0 && rows > 0))) {
      PyErr_SetString(PyExc_ValueError, "price_cells: a column of another length");
      ok = false;
    }
    if (ok) {
      name_texts.push_back(name);
      items.items.push_back(
          reinterpret_cast<PyObject* const*>(static_cast<std::uintptr_t>(address)));
    }
  }
  PyObject* out = nullptr;
  // Once as the strs are; where one had to make its UTF-8 first, again.
  for (int attempt = 0; ok && out == nullptr && attempt < 2; ++attempt) {
    if (attempt == 1 && !(items.utf8_made = make_utf8(items, rows))) {
      Py_INCREF(Py_None);
      out = Py_None;
      break;
    }
    char* text = nullptr;
    std::size_t size = 0;
    int status;
    Py_BEGIN_ALLOW_THREADS;
    status =
        price(name_texts.data(), name_texts.size(), static_cast<std::size_t>(rows), read_cells,
              &items, static_cast<std::size_t>(jobs), static_cast<char*>(priced.buf), &text, &size);
    Py_END_ALLOW_THREADS;
    if (status == 3 && attempt == 0) continue;
    if (status == 3) {  // no value is left without its UTF-8: not to be had
      PyErr_SetString(PyExc_RuntimeError, "price_cells: a str's UTF-8 could not be read");
      break;
    }
    out = call_result(status, text, size, free_text);
    ok = out != nullptr;
  }
  PyBuffer_Release(&priced);
  return out;
}

}  // namespace

PyMethodDef price_cells_method = {
    "price_cells", price_cells, METH_VARARGS,
    "price_cells(price, free, names, columns, rows, jobs, priced): columns of str priced "
    "into records."};

}  // namespace kvpay::python
