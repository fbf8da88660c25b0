// The layout description exported to C, Python and the tool.
#include <array>
#include <cstring>

#include "kvpay/kvpay.h"
#include "records/layout.h"

namespace kvpay::detail {
namespace {

// Copies kFields at compile time into an array of C structs, in the same order, and lends out
// pointers into that constant array by position or by name. Callers get a borrowed pointer and
// have nothing to free. The names below are indexed by the numeric value of Record, so their order
// must follow that enum.
constexpr const char* kRecordNames[] = {"claim", "result", "payment", "provider", "wage_index"};

constexpr kvpay_field describe(const Field& f) {
  return {kRecordNames[static_cast<int>(f.record)],
          f.name,
          f.column,
          static_cast<int>(f.record),
          f.offset,
          f.width,
          f.decimals,
          f.entries,
          static_cast<int>(f.kind),
          static_cast<int>(f.direction)};
}

constexpr auto describe_all() {
  std::array<kvpay_field, kFields.size()> out{};
  for (std::size_t i = 0; i < kFields.size(); ++i) out[i] = describe(kFields[i]);
  return out;
}

constexpr auto kDescription = describe_all();

}  // namespace
}  // namespace kvpay::detail

extern "C" size_t kvpay_field_count(void) { return kvpay::detail::kDescription.size(); }

extern "C" const kvpay_field* kvpay_field_at(size_t i) {
  return i < kvpay::detail::kDescription.size() ? &kvpay::detail::kDescription[i] : nullptr;
}

extern "C" const char* kvpay_version(void) { return KVPAY_VERSION_STRING; }

// Compares the field's name, not its column: "provider" with "effective_date" is found,
// "provider_effective_date" is not. An unknown pair gives null.
extern "C" const kvpay_field* kvpay_field_find(const char* record, const char* name) {
  if (record == nullptr || name == nullptr) return nullptr;
  for (const kvpay_field& f : kvpay::detail::kDescription)
    if (std::strcmp(f.record, record) == 0 && std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}
