// kvpay._bulk.frame_text: the CSV text of a frame's columns of str (the
// tool's text of each value), joined in C: a field that holds a comma, a
// quote or a line break quoted, every field quoted in a frame of one column
// (so that no row is an empty line, which a reader skips). The module's
// Python joining of the same columns (kvpay/_frame.py) is the reference
// this gives the same bytes as.
#include <string>
#include <string_view>
#include <vector>

#include "formats/bulk_module.h"

namespace kvpay::python {
namespace {

bool needs_quotes(std::string_view text) {
  for (const char c : text)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Appends value (a str) as a CSV field, its lone surrogates kept as their
// own bytes as Python's "surrogatepass" keeps them; false on error.
bool append_field(std::string& out, PyObject* value, bool quote_all) {
  if (!PyUnicode_Check(value)) {
    PyErr_Format(PyExc_TypeError, "frame_text: a column holds %s, not str",
                 Py_TYPE(value)->tp_name);
    return false;
  }
  Py_ssize_t size;
  const char* text;
  if (PyUnicode_IS_COMPACT_ASCII(value)) {  // the common case: its bytes are its UTF-8
    text = static_cast<const char*>(PyUnicode_DATA(value));
    size = PyUnicode_GET_LENGTH(value);
  } else {
    text = PyUnicode_AsUTF8AndSize(value, &size);
  }
  PyObject* encoded = nullptr;
  if (text == nullptr) {
    PyErr_Clear();
    encoded = PyUnicode_AsEncodedString(value, "utf-8", "surrogatepass");
    if (encoded == nullptr) return false;
    text = PyBytes_AS_STRING(encoded);
    size = PyBytes_GET_SIZE(encoded);
  }
  const std::string_view view(text, static_cast<std::size_t>(size));
  if (quote_all || needs_quotes(view)) {
    append_quoted(out, view);
  } else {
    out += view;
  }
  Py_XDECREF(encoded);
  return true;
}

// frame_text(names, columns): bytes of the header (names joined by commas)
// and a row for each place of the columns (sequences of str, all as long).
PyObject* frame_text(PyObject*, PyObject* args) {
  PyObject *names, *columns;
  if (!PyArg_ParseTuple(args, "O!O!:frame_text", &PyList_Type, &names, &PyList_Type, &columns))
    return nullptr;
  const Py_ssize_t width = PyList_GET_SIZE(columns);
  if (width == 0 || PyList_GET_SIZE(names) != width) {
    PyErr_SetString(PyExc_ValueError, "frame_text: a name for each of one or more columns");
    return nullptr;
  }
  std::string out;
  for (Py_ssize_t c = 0; c < width; ++c) {
    Py_ssize_t size;
    const char* name = PyUnicode_AsUTF8AndSize(PyList_GET_ITEM(names, c), &size);
    if (name == nullptr) return nullptr;
    if (c > 0) out += ',';
    out.append(name, static_cast<std::size_t>(size));
  }
  out += '\n';
  // Each column as a list (a list stays as it is), and its items.
  std::vector<PyObject*> held;
  std::vector<PyObject**> items;
  Py_ssize_t rows = -1;
  bool ok = true;
  for (Py_ssize_t c = 0; ok && c < width; ++c) {
    PyObject* column = PySequence_Fast(PyList_GET_ITEM(columns, c), "frame_text: a column");
    if (column == nullptr) {
      ok = false;
      break;
    }
    held.push_back(column);
    items.push_back(PySequence_Fast_ITEMS(column));
    const Py_ssize_t length = PySequence_Fast_GET_SIZE(column);
    if (rows >= 0 && length != rows) {
      PyErr_SetString(PyExc_ValueError, "frame_text: columns of different lengths");
      ok = false;
    }
    rows = length;
  }
  const bool quote_all = width == 1;
  if (ok && rows > 0) out.reserve(out.size() + static_cast<std::size_t>(rows * width) * 6);
  for (Py_ssize_t r = 0; ok && r < rows; ++r) {
    for (Py_ssize_t c = 0; ok && c < width; ++c) {
      if (c > 0) out += ',';
      ok = append_field(out, items[static_cast<std::size_t>(c)][r], quote_all);
    }
    out += '\n';
  }
  for (PyObject* column : held) Py_DECREF(column);
  if (!ok) return nullptr;
  return PyBytes_FromStringAndSize(out.data(), static_cast<Py_ssize_t>(out.size()));
}

}  // namespace

PyMethodDef frame_text_method = {
    "frame_text", frame_text, METH_VARARGS,
    "frame_text(names, columns): the CSV text of columns of str under their names."};

}  // namespace kvpay::python
