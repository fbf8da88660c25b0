// The objects of texts a column has just had, for the _bulk module's types:
// one text made into an object once, not once a row.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/bulk_module.h"

namespace kvpay::python {

// A str of text read as Latin-1 (each byte one character), as the module
// reads the formats library's output; null with an exception set on error.
inline PyObject* latin1(std::string_view text) {
  return PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

// make (a callable such as a decimal context's create_decimal) called with
// the str of text; a new reference, or null with an exception set.
inline PyObject* made_from_text(PyObject* make, std::string_view text) {
  PyObject* value = latin1(text);
  if (value == nullptr) return nullptr;
  PyObject* made = PyObject_CallOneArg(make, value);
  Py_DECREF(value);
  return made;
}

// Figures and texts repeat from row to row (factors, codes, outcomes): each
// column keeps the objects of the texts it saw last, one in each of its
// slots (chosen by the text's hash), so that a repeated text costs a
// lookup, not a new object. Decimals and str are immutable, so sharing one
// between rows changes no value. A column whose texts seldom repeat
// (amounts) stops looking for a while after a run of lookups that found
// little, then tries again.
class ValueCache {
 public:
  ValueCache() = default;
  ValueCache(const ValueCache&) = delete;
  ValueCache& operator=(const ValueCache&) = delete;
  ~ValueCache() {
    for (Slot& slot : slots_) Py_XDECREF(slot.value);
  }

  // A new reference to the object of text, made by make (a new reference,
  // or null with an exception set) when the slot holds another; null on
  // error.
  template <typename Make>
  PyObject* get(std::string_view text, Make make) {
    if (++lookups_ == kWindow) {
      // Looking again after a pause, or after a window that found enough.
      looking_ = !looking_ || hits_ * 8 >= kWindow;
      lookups_ = hits_ = 0;
    }
    if (!looking_) return make(text);
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    Slot& slot = slots_[hash % kSlots];
    if (slot.value != nullptr && slot.hash == hash && slot.text == text) {
      ++hits_;
      Py_INCREF(slot.value);
      return slot.value;
    }
    PyObject* value = make(text);
    if (value == nullptr) return nullptr;
    // make may run Python code, and with it another thread's lookups in
    // this slot: whatever the slot holds by now is replaced.
    PyObject* old = slot.value;
    Py_INCREF(value);
    slot.value = value;
    slot.hash = hash;
    slot.text.assign(text);
    Py_XDECREF(old);
    return value;
  }

 private:
  static constexpr std::size_t kSlots = 128;
  static constexpr std::size_t kWindow = 4096;  // lookups between decisions
  bool looking_ = true;
  std::size_t lookups_ = 0;
  std::size_t hits_ = 0;
  struct Slot {
    std::uint64_t hash = 0;
    std::string text;
    PyObject* value = nullptr;
  };
  std::array<Slot, kSlots> slots_{};
};

}  // namespace kvpay::python
