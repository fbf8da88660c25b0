// kvpay._bulk.ClaimText: claims given as dicts turned into the CSV text the
// formats library prices, in C for the common claim (a dict of str values
// that need no quotes, or None), through the module's Python writer of one
// claim's row (kvpay/_many.py, Claims.row) for every other claim, so that
// both give the same bytes.
#include "formats/bulk_module.h"

#include <string>
#include <string_view>
#include <vector>

namespace kvpay::python {
namespace {

struct ClaimText {
  PyObject_HEAD PyObject* places;  // {column name: its place in the row, "id": -1}
  PyObject* row;                   // row(position, claim) -> (id, row's text): the Python writer
  PyObject* header;                // bytes: the header line, without its LF
  Py_ssize_t columns;
};

void claim_text_dealloc(ClaimText* self) {
  Py_XDECREF(self->places);
  Py_XDECREF(self->row);
  Py_XDECREF(self->header);
  PyTypeObject* type = Py_TYPE(self);
  type->tp_free(reinterpret_cast<PyObject*>(self));
  Py_DECREF(type);  // a heap type: each instance holds a reference to it
}

// ClaimText(columns, row): the input columns in the row's order, and the
// Python writer of one claim's row, row(position, claim) -> (id, text).
int claim_text_init(ClaimText* self, PyObject* args, PyObject* kwargs) {
  PyObject *columns, *row;
  static const char* keywords[] = {"columns", "row", nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O!O:ClaimText", const_cast<char**>(keywords),
                                   &PyTuple_Type, &columns, &row))
    return -1;
  if (self->places != nullptr) {
    PyErr_SetString(PyExc_RuntimeError, "ClaimText: already set up");
    return -1;
  }
  self->places = PyDict_New();
  if (self->places == nullptr) return -1;
  std::string header;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(columns); ++i) {
    PyObject* name = PyTuple_GET_ITEM(columns, i);
    Py_ssize_t size;
    const char* text = PyUnicode_Check(name) ? PyUnicode_AsUTF8AndSize(name, &size) : nullptr;
    if (text == nullptr) {
      if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "ClaimText: columns are str");
      return -1;
    }
    if (i > 0) header += ',';
    header.append(text, static_cast<std::size_t>(size));
    PyObject* place = PyLong_FromSsize_t(i);
    if (place == nullptr || PyDict_SetItem(self->places, name, place) != 0) {
      Py_XDECREF(place);
      return -1;
    }
    Py_DECREF(place);
  }
  PyObject* minus_one = PyLong_FromLong(-1);
  if (minus_one == nullptr || PyDict_SetItemString(self->places, "id", minus_one) != 0) {
    Py_XDECREF(minus_one);
    return -1;
  }
  Py_DECREF(minus_one);
  self->header = PyBytes_FromStringAndSize(header.data(), static_cast<Py_ssize_t>(header.size()));
  if (self->header == nullptr) return -1;
  Py_INCREF(row);
  self->row = row;
  self->columns = PyTuple_GET_SIZE(columns);
  return 0;
}

// A value the row takes as it is: text with no byte that needs quotes.
bool plain(std::string_view text) {
  for (const char c : text)
    if (c == ',' || c == '"' || c == '\n' || c == '\r') return false;
  return true;
}

// The row of a claim that is a dict of plain str (or None) under known
// names: its values in fields (empty for blank) and its id (a borrowed
// reference, or null when the claim has none). False when the claim needs
// the Python writer; an error is left set only when Python itself failed.
bool common_row(ClaimText* self, PyObject* claim, std::vector<std::string_view>& fields,
                PyObject*& ident) {
  if (!PyDict_CheckExact(claim)) return false;
  fields.assign(static_cast<std::size_t>(self->columns), std::string_view());
  ident = nullptr;
  Py_ssize_t at = 0;
  PyObject *key, *value;
  while (PyDict_Next(claim, &at, &key, &value)) {
    if (!PyUnicode_CheckExact(key)) return false;
    PyObject* place = PyDict_GetItemWithError(self->places, key);
    if (place == nullptr) return false;  // an unknown name: the Python writer says so
    const Py_ssize_t n = PyLong_AsSsize_t(place);
    if (n < 0) {
      if (value != Py_None && !PyUnicode_CheckExact(value)) return false;
      ident = value;
      continue;
    }
    if (value == Py_None) continue;
    if (!PyUnicode_CheckExact(value)) return false;
    Py_ssize_t size;
    const char* text = PyUnicode_AsUTF8AndSize(value, &size);
    if (text == nullptr) {
      // A lone surrogate: the Python writer keeps its bytes for the
      // library to refuse.
      PyErr_Clear();
      return false;
    }
    const std::string_view view(text, static_cast<std::size_t>(size));
    if (!plain(view)) return false;
    fields[static_cast<std::size_t>(n)] = view;
  }
  return true;
}

// ClaimText.text(claims, first, no_id): (ids, text) of a list of claims:
// the CSV text (bytes: header, then a row a claim) and the id of each
// (no_id for a claim without one). What the Python writer raises for a
// claim, with the claim's position from first, is raised.
PyObject* claim_text_text(ClaimText* self, PyObject* args) {
  PyObject *claims, *no_id;
  Py_ssize_t first;
  if (self->places == nullptr) {
    PyErr_SetString(PyExc_RuntimeError, "ClaimText: not set up");
    return nullptr;
  }
  if (!PyArg_ParseTuple(args, "O!nO:text", &PyList_Type, &claims, &first, &no_id)) return nullptr;
  std::string text(PyBytes_AS_STRING(self->header),
                   static_cast<std::size_t>(PyBytes_GET_SIZE(self->header)));
  text += '\n';
  // Room for rows of a common length, so that the text seldom moves.
  text.reserve(text.size() + 192 * static_cast<std::size_t>(PyList_GET_SIZE(claims)));
  PyObject* ids = PyList_New(PyList_GET_SIZE(claims));
  if (ids == nullptr) return nullptr;
  std::vector<std::string_view> fields;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(claims); ++i) {
    PyObject* claim = PyList_GET_ITEM(claims, i);
    PyObject* ident = nullptr;
    if (common_row(self, claim, fields, ident)) {
      for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f > 0) text += ',';
        text += fields[f];
      }
      text += '\n';
      ident = ident == nullptr ? no_id : ident;
      Py_INCREF(ident);
      PyList_SET_ITEM(ids, i, ident);
      continue;
    }
    PyObject* row =
        PyErr_Occurred() ? nullptr : PyObject_CallFunction(self->row, "nO", first + i, claim);
    PyObject* line = nullptr;
    if (row != nullptr && PyTuple_Check(row) && PyTuple_GET_SIZE(row) == 2) {
      line = PyUnicode_AsEncodedString(PyTuple_GET_ITEM(row, 1), "utf-8", "surrogatepass");
    } else if (row != nullptr) {
      PyErr_SetString(PyExc_RuntimeError, "ClaimText: row() gives (id, text)");
    }
    if (line == nullptr) {
      Py_XDECREF(row);
      Py_DECREF(ids);
      return nullptr;
    }
    text.append(PyBytes_AS_STRING(line), static_cast<std::size_t>(PyBytes_GET_SIZE(line)));
    text += '\n';
    Py_DECREF(line);
    ident = PyTuple_GET_ITEM(row, 0);
    Py_INCREF(ident);
    PyList_SET_ITEM(ids, i, ident);
    Py_DECREF(row);
  }
  PyObject* bytes = PyBytes_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  if (bytes == nullptr) {
    Py_DECREF(ids);
    return nullptr;
  }
  return Py_BuildValue("(NN)", ids, bytes);
}

PyMethodDef claim_text_methods[] = {
    {"text", reinterpret_cast<PyCFunction>(claim_text_text), METH_VARARGS,
     "text(claims, first, no_id): (ids, CSV text) of a list of claims."},
    {nullptr, nullptr, 0, nullptr}};

PyType_Slot claim_text_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(claim_text_dealloc)},
    {Py_tp_init, reinterpret_cast<void*>(claim_text_init)},
    {Py_tp_new, reinterpret_cast<void*>(PyType_GenericNew)},
    {Py_tp_methods, claim_text_methods},
    {Py_tp_doc, const_cast<char*>("Claims turned into the CSV text the formats library prices.")},
    {0, nullptr}};

}  // namespace

PyType_Spec claim_text_spec = {"kvpay._bulk.ClaimText", sizeof(ClaimText), 0, Py_TPFLAGS_DEFAULT,
                               claim_text_slots};

}  // namespace kvpay::python
