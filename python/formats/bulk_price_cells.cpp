// kvpay._bulk.price_cells: a frame's columns of text priced by the formats
// library's kvpay_formats_price_cells without the interpreter lock. Each
// str is read in place (its UTF-8), a block of rows at a time, so that the
// values of a block are all that is held beside the frame and its output.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/bulk_module.h"
#include "formats/kvpay_formats.h"

namespace kvpay::python {
namespace {

using PriceCells = decltype(&kvpay_formats_price_cells);
using FreeText = decltype(&kvpay_formats_free);

constexpr Py_ssize_t kBlockRows = 65536;

// A column: the items of a contiguous numpy array of objects.
struct Column {
  PyObject* const* items;
};

// The cells of rows [begin, end) of columns, column after column; the items
// read are held in held. Returns false for a str that has no UTF-8 (a lone
// surrogate), with no Python error set; a value that is not a str is blank.
bool block_cells(const std::vector<Column>& columns, Py_ssize_t begin, Py_ssize_t end,
                 std::vector<kvpay_formats_cell>& cells, std::vector<PyObject*>& held) {
  cells.clear();
  for (const Column& column : columns) {
    for (Py_ssize_t r = begin; r < end; ++r) {
      PyObject* value = column.items[r];
      kvpay_formats_cell cell{nullptr, 0};
      if (PyUnicode_Check(value)) {
        Py_ssize_t size;
        const char* text;
        if (PyUnicode_IS_COMPACT_ASCII(value)) {  // the common case: its bytes are its UTF-8
          text = static_cast<const char*>(PyUnicode_DATA(value));
          size = PyUnicode_GET_LENGTH(value);
        } else {
          text = PyUnicode_AsUTF8AndSize(value, &size);  // kept by the str itself
          if (text == nullptr) {
            PyErr_Clear();
            return false;
          }
        }
        Py_INCREF(value);
        held.push_back(value);
        cell = {text, static_cast<std::size_t>(size)};
      }
      cells.push_back(cell);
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
    PyObject* entry = Py_BuildValue("(nN)", first + static_cast<Py_ssize_t>(row),
                                    PyUnicode_DecodeUTF8(message, stop - message,
                                                         "surrogateescape"));
    if (entry == nullptr || PyList_Append(out, entry) < 0) {
      Py_XDECREF(entry);
      return false;
    }
    Py_DECREF(entry);
    text = stop + 1;
  }
  return true;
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
  if (!PyArg_ParseTuple(args, "KKO!O!nnw*:price_cells", &price_address, &free_address,
                        &PyList_Type, &names, &PyList_Type, &columns, &rows, &jobs, &priced))
    return nullptr;
  const auto price = reinterpret_cast<PriceCells>(static_cast<std::uintptr_t>(price_address));
  const auto free_text = reinterpret_cast<FreeText>(static_cast<std::uintptr_t>(free_address));
  const Py_ssize_t width = PyList_GET_SIZE(columns);
  std::vector<const char*> name_texts;
  std::vector<Column> items;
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
         PyArg_ParseTuple(PyList_GET_ITEM(columns, c), "Kn:price_cells column", &address,
                          &length);
    if (ok && (length != rows || (address == 0 && rows > 0))) {
      PyErr_SetString(PyExc_ValueError, "price_cells: a column of another length");
      ok = false;
    }
    if (ok) {
      name_texts.push_back(name);
      items.push_back({reinterpret_cast<PyObject* const*>(static_cast<std::uintptr_t>(address))});
    }
  }
  PyObject* errors = ok ? PyList_New(0) : nullptr;
  PyObject* out = nullptr;
  int status = 0;
  bool encodable = true;
  std::vector<kvpay_formats_cell> cells;
  std::vector<PyObject*> held;
  auto* lines = static_cast<char*>(priced.buf);
  for (Py_ssize_t begin = 0; errors != nullptr && begin < rows + (rows == 0);
       begin += kBlockRows) {
    const Py_ssize_t end = std::min(rows, begin + kBlockRows);
    encodable = block_cells(items, begin, end, cells, held);
    if (!encodable) break;
    char* text = nullptr;
    std::size_t size = 0;
    int block_status;
    Py_BEGIN_ALLOW_THREADS;
    block_status = price(name_texts.data(), name_texts.size(), cells.data(),
                         static_cast<std::size_t>(end - begin), static_cast<std::size_t>(jobs),
                         lines + begin * KVPAY_FORMATS_PRICED_LINE_SIZE, &text, &size);
    Py_END_ALLOW_THREADS;
    for (PyObject* value : held) Py_DECREF(value);
    held.clear();
    if (block_status == 2) {
      Py_SETREF(errors, PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(size), "replace"));
      status = 2;
    } else if (block_status < 0) {
      PyErr_SetString(block_status == -2 ? PyExc_MemoryError : PyExc_ValueError,
                      "price_cells: the formats library could not price the claims");
      Py_CLEAR(errors);
    } else if (!add_errors(errors, text, size, begin)) {
      Py_CLEAR(errors);
    } else {
      status = std::max(status, block_status);
    }
    free_text(text);
    if (status == 2) break;
  }
  for (PyObject* value : held) Py_DECREF(value);
  PyBuffer_Release(&priced);
  if (errors == nullptr) return nullptr;
  if (!encodable) {
    Py_DECREF(errors);
    Py_RETURN_NONE;
  }
  out = Py_BuildValue("(iN)", status, errors);
  return out;
}

}  // namespace

PyMethodDef price_cells_method = {
    "price_cells", price_cells, METH_VARARGS,
    "price_cells(price, free, names, columns, rows, jobs, priced): columns of str priced "
    "into records."};

}  // namespace kvpay::python
