// kvpay._bulk.ResultDicts: the CSV rows the formats library writes for
// priced claims turned into the dicts kvpay.price_many() returns, in C: one
// dict a row, figures as decimal.Decimal made from their text, one call each.
// The module's Python reading of the same rows (kvpay/_many.py, Results)
// is the reference this one gives the same values as, and what runs in an
// interpreter this module was not built for.
#include "formats/bulk_module.h"
#include "formats/bulk_value_cache.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kvpay::python {
namespace {

// The fields of one CSV row as the formats library writes it: split at
// commas, a quoted field's doubled quotes made one. Quoted fields' text
// lives in scratch.
bool split_row(std::string_view line, std::vector<std::string_view>& fields,
               std::vector<std::string>& scratch) {
  fields.clear();
  if (line.find('"') == std::string_view::npos) {
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma - start));
      if (comma == std::string_view::npos) return true;
      start = comma + 1;
    }
  }
  scratch.clear();
  scratch.reserve(line.size());  // no reallocation: fields point into these strings
  std::size_t at = 0;
  while (true) {
    if (at < line.size() && line[at] == '"') {
      std::string& text = scratch.emplace_back();
      for (++at;; ++at) {
        if (at >= line.size()) return false;  // a quote left open
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            text += '"';
            ++at;
          } else {
            ++at;
            break;
          }
        } else {
          text += line[at];
        }
      }
      fields.push_back(text);
      if (at == line.size()) return true;
      if (line[at] != ',') return false;
      ++at;
    } else {
      const std::size_t comma = line.find(',', at);
      fields.push_back(line.substr(at, comma - at));
      if (comma == std::string_view::npos) return true;
      at = comma + 1;
    }
  }
}

// One column after id, return_code, outcome and error.
struct Column {
  PyObject* name = nullptr;  // the dict's key
  bool digits = false;       // a figure: a Decimal, else text
  ValueCache cache;
};

struct ResultDicts {
  PyObject_HEAD std::vector<Column>* columns;
  std::vector<std::string>* calculated;  // return codes whose rows have every figure
  PyObject* make_decimal;                // Decimal from text (a context's create_decimal)
  PyObject* keys[3];                     // "id", "return_code", "outcome"
  ValueCache* codes;
  ValueCache* outcomes;
};

constexpr std::size_t kLeading = 4;  // id, return_code, outcome, error

void reader_dealloc(ResultDicts* self) {
  if (self->columns != nullptr) {
    for (Column& c : *self->columns) Py_XDECREF(c.name);
  }
  delete self->columns;
  delete self->calculated;
  delete self->codes;
  delete self->outcomes;
  Py_XDECREF(self->make_decimal);
  for (PyObject* key : self->keys) Py_XDECREF(key);
  PyTypeObject* type = Py_TYPE(self);
  type->tp_free(reinterpret_cast<PyObject*>(self));
  Py_DECREF(type);  // a heap type: each instance holds a reference to it
}

// ResultDicts(names, digits, calculated, make_decimal): the columns after the
// leading four, whether each is a figure, the return codes of calculated
// claims, and the callable that makes a Decimal of a figure's text.
int reader_init(ResultDicts* self, PyObject* args, PyObject* kwargs) {
  PyObject *names, *digits, *calculated, *make_decimal;
  static const char* keywords[] = {"names", "digits", "calculated", "make_decimal", nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O!O!OO:ResultDicts", const_cast<char**>(keywords),
                                   &PyTuple_Type, &names, &PyTuple_Type, &digits, &calculated,
                                   &make_decimal))
    return -1;
  if (PyTuple_GET_SIZE(names) != PyTuple_GET_SIZE(digits)) {
    PyErr_SetString(PyExc_ValueError, "ResultDicts: names and digits differ in length");
    return -1;
  }
  if (self->columns != nullptr) {
    PyErr_SetString(PyExc_RuntimeError, "ResultDicts: already set up");
    return -1;
  }
  self->columns = new std::vector<Column>(static_cast<std::size_t>(PyTuple_GET_SIZE(names)));
  self->calculated = new std::vector<std::string>();
  self->codes = new ValueCache();
  self->outcomes = new ValueCache();
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(names); ++i) {
    PyObject* name = PyTuple_GET_ITEM(names, i);
    if (!PyUnicode_Check(name)) {
      PyErr_SetString(PyExc_TypeError, "ResultDicts: names are str");
      return -1;
    }
    Py_INCREF(name);
    PyUnicode_InternInPlace(&name);
    Column& column = (*self->columns)[static_cast<std::size_t>(i)];
    column.name = name;
    column.digits = PyObject_IsTrue(PyTuple_GET_ITEM(digits, i)) == 1;
  }
  PyObject* iterator = PyObject_GetIter(calculated);
  if (iterator == nullptr) return -1;
  while (PyObject* code = PyIter_Next(iterator)) {
    const char* text = PyUnicode_Check(code) ? PyUnicode_AsUTF8(code) : nullptr;
    if (text != nullptr) self->calculated->emplace_back(text);
    Py_DECREF(code);
    if (text == nullptr) {
      Py_DECREF(iterator);
      if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "ResultDicts: return codes are str");
      return -1;
    }
  }
  Py_DECREF(iterator);
  if (PyErr_Occurred()) return -1;
  Py_INCREF(make_decimal);
  self->make_decimal = make_decimal;
  const char* keys[] = {"id", "return_code", "outcome"};
  for (int i = 0; i < 3; ++i) {
    self->keys[i] = PyUnicode_InternFromString(keys[i]);
    if (self->keys[i] == nullptr) return -1;
  }
  return 0;
}

bool is_calculated(const ResultDicts* self, std::string_view code) {
  for (const std::string& c : *self->calculated)
    if (c == code) return true;
  return false;
}

// Sets dict[key] to value and drops the reference to value; false (with
// the exception set) when value is null or the dict refuses.
bool put(PyObject* dict, PyObject* key, PyObject* value) {
  if (value == nullptr) return false;
  const int status = PyDict_SetItem(dict, key, value);
  Py_DECREF(value);
  return status == 0;
}

// The dict of one row, or null with an exception set.
PyObject* row_dict(ResultDicts* self, const std::vector<std::string_view>& fields, PyObject* ident,
                   PyObject* no_id, Py_ssize_t position) {
  if (fields.size() != kLeading + self->columns->size()) {
    PyErr_Format(PyExc_RuntimeError, "kvpay: claim %zd: an output row of %zu columns, not %zu",
                 position, fields.size(), kLeading + self->columns->size());
    return nullptr;
  }
  if (!fields[3].empty()) {
    PyObject* error = latin1(fields[3]);
    if (error == nullptr) return nullptr;
    if (position < 0) {
      PyErr_SetObject(PyExc_ValueError, error);
    } else {
      PyErr_Format(PyExc_ValueError, "claim %zd: %U", position, error);
    }
    Py_DECREF(error);
    return nullptr;
  }
  PyObject* out = _PyDict_NewPresized(static_cast<Py_ssize_t>(fields.size()));
  if (out == nullptr) return nullptr;
  const auto make_decimal = [self](std::string_view text) {
    return made_from_text(self->make_decimal, text);
  };
  bool ok = ident == no_id || PyDict_SetItem(out, self->keys[0], ident) == 0;
  ok = ok && put(out, self->keys[1], self->codes->get(fields[1], latin1));
  ok = ok && put(out, self->keys[2], self->outcomes->get(fields[2], latin1));
  const bool calculated = is_calculated(self, fields[1]);
  for (std::size_t i = 0; ok && i < self->columns->size(); ++i) {
    Column& column = (*self->columns)[i];
    const std::string_view text = fields[kLeading + i];
    if (!calculated && text.empty()) continue;
    ok = column.digits ? put(out, column.name, column.cache.get(text, make_decimal))
                       : put(out, column.name, column.cache.get(text, latin1));
  }
  if (!ok) {
    Py_DECREF(out);
    return nullptr;
  }
  return out;
}

// ResultDicts.rows(data, ids, first, no_id): the dict of each CSV row of data
// (bytes: a header line, then rows ending in LF), ids[n] the id of row n (no_id for
// none), appended to a new list. A row that carries an error raises
// ValueError("claim N: error"), N counted from first, or ValueError(error)
// when first is -1.
PyObject* reader_rows(ResultDicts* self, PyObject* args) {
  Py_buffer data;
  PyObject *ids, *no_id;
  Py_ssize_t first;
  if (self->columns == nullptr) {
    PyErr_SetString(PyExc_RuntimeError, "ResultDicts: not set up");
    return nullptr;
  }
  if (!PyArg_ParseTuple(args, "y*O!nO:rows", &data, &PyList_Type, &ids, &first, &no_id))
    return nullptr;
  const std::string_view text(static_cast<const char*>(data.buf),
                              static_cast<std::size_t>(data.len));
  PyObject* out = PyList_New(0);
  std::vector<std::string_view> fields;
  std::vector<std::string> scratch;
  std::size_t start = text.find('\n');  // the rows after the header
  start = start == std::string_view::npos ? text.size() : start + 1;
  Py_ssize_t n = 0;
  while (out != nullptr && start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    PyObject* row = nullptr;
    if (n >= PyList_GET_SIZE(ids)) {
      PyErr_SetString(PyExc_RuntimeError, "kvpay: more output rows than claims");
    } else if (!split_row(line, fields, scratch)) {
      PyErr_Format(PyExc_RuntimeError, "kvpay: claim %zd: an output row that is not CSV",
                   first + n);
    } else {
      row = row_dict(self, fields, PyList_GET_ITEM(ids, n), no_id, first + n);
    }
    if (row == nullptr || PyList_Append(out, row) != 0) Py_CLEAR(out);
    Py_XDECREF(row);
    ++n;
  }
  PyBuffer_Release(&data);
  if (out != nullptr && n != PyList_GET_SIZE(ids)) {
    PyErr_SetString(PyExc_RuntimeError, "kvpay: fewer output rows than claims");
    Py_CLEAR(out);
  }
  return out;
}

PyMethodDef reader_methods[] = {
    {"rows", reinterpret_cast<PyCFunction>(reader_rows), METH_VARARGS,
     "rows(data, ids, first, no_id): the dict of each priced CSV row of data."},
    {nullptr, nullptr, 0, nullptr}};

PyType_Slot reader_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(reader_dealloc)},
    {Py_tp_init, reinterpret_cast<void*>(reader_init)},
    {Py_tp_new, reinterpret_cast<void*>(PyType_GenericNew)},
    {Py_tp_methods, reader_methods},
    {Py_tp_doc, const_cast<char*>("Priced CSV rows read into the dicts price() returns.")},
    {0, nullptr}};

}  // namespace

PyType_Spec result_dicts_spec = {"kvpay._bulk.ResultDicts", sizeof(ResultDicts), 0,
                                 Py_TPFLAGS_DEFAULT, reader_slots};

}  // namespace kvpay::python
