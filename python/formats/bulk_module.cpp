// kvpay._bulk's module object: its types and its functions.
#include "formats/bulk_module.h"

namespace {

// The entries are copied from globals of other files when the library loads, before PyInit__bulk
// runs; the null entry ends the table, since Python reads it without a count.
PyMethodDef functions[] = {kvpay::python::decimals_method,    kvpay::python::frame_text_method,
                           kvpay::python::digit_field_method, kvpay::python::digit_fields_method,
                           kvpay::python::price_cells_method, kvpay::python::text_column_method,
                           {nullptr, nullptr, 0, nullptr}};

// The -1 says the module keeps its state in globals, so it does not support sub-interpreters.
PyModuleDef module_def = {PyModuleDef_HEAD_INIT,
                          "kvpay._bulk",
                          "Claims to CSV text, priced rows to dicts, figures to Decimals, in C.",
                          -1,
                          functions,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr};

// Adds the type that described gives to module under its short name;
// false on error.
bool add_type(PyObject* module, PyType_Spec& described, const char* name) {
  PyObject* type = PyType_FromSpec(&described);
  if (type == nullptr) return false;
  // PyModule_AddObject takes over the reference to type only when it succeeds, so it is released
  // here on failure alone.
  if (PyModule_AddObject(module, name, type) < 0) {
    Py_DECREF(type);
    return false;
  }
  return true;
}

}  // namespace

PyMODINIT_FUNC PyInit__bulk(void) {
  PyObject* module = PyModule_Create(&module_def);
  if (module == nullptr) return nullptr;
  if (!add_type(module, kvpay::python::claim_text_spec, "ClaimText") ||
      !add_type(module, kvpay::python::result_dicts_spec, "ResultDicts")) {
    // Dropping the module also drops a ClaimText already added when ResultDicts fails; the Python
    // error stays set for the import to raise.
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}
