/*
 * Holds one claim as fixed-width records and runs the pricing routine on them. The setters look a
 * field up by record and field name in the library's layout table, check that the value fits, and
 * write into the member array that record() selects. price() then passes those arrays to KVPAY042,
 * and return_code() reads the answer from the result record. A misuse of a setter ends the
 * process, so no claim goes on half filled.
 */
#include "claim_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kvpay::bench {
namespace {

[[noreturn]] void fail(std::string_view what, std::string_view record, std::string_view name) {
  std::fprintf(stderr, "claim_records: %.*s: %.*s.%.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(record.size()), record.data(),
               static_cast<int>(name.size()), name.data());
  std::abort();
}

const kvpay_field& field(std::string_view record, std::string_view name) {
  // The lookup takes C strings and a string_view need not end in a null, hence the copies.
  const std::string r(record), n(name);
  if (const kvpay_field* f = kvpay_field_find(r.c_str(), n.c_str())) return *f;
  fail("no such field", record, name);
}

}  // namespace

ClaimRecords::ClaimRecords() {
  claim_.fill(' ');
  result_.fill(' ');
  payment_.fill(' ');
  provider_.fill(' ');
  wage_index_.fill(' ');
}

char* ClaimRecords::record(int record_id) {
  switch (record_id) {
    case KVPAY_CLAIM_RECORD:
      return claim_.data();
    case KVPAY_RESULT_RECORD:
      return result_.data();
    case KVPAY_PAYMENT_RECORD:
      return payment_.data();
    case KVPAY_PROVIDER_RECORD:
      return provider_.data();
    case KVPAY_WAGE_INDEX_RECORD:
      return wage_index_.data();
  }
  std::abort();
}

ClaimRecords& ClaimRecords::set(std::string_view record_name, std::string_view name,
                                std::string_view text) {
  const kvpay_field& f = field(record_name, name);
  if (text.size() > static_cast<std::size_t>(f.width)) fail("text too long for", record_name, name);
  char* p = record(f.record_id) + f.offset;
  // Blanks the whole field first, so that a shorter text leaves no tail of an earlier value; an
  // empty text clears the field.
  std::memset(p, ' ', f.width);
  std::memcpy(p, text.data(), text.size());
  return *this;
}

ClaimRecords& ClaimRecords::set_number(std::string_view record_name, std::string_view name,
                                       std::int64_t units) {
  const kvpay_field& f = field(record_name, name);
  // A signed field holds a value of zero or more as plain digits too.
  if ((f.kind != KVPAY_DIGITS && f.kind != KVPAY_SIGNED_DIGITS) || units < 0)
    fail("not a digit value of zero or more for", record_name, name);
  std::string text = std::to_string(units);
  if (text.size() > static_cast<std::size_t>(f.width))
    fail("too many digits for", record_name, name);
  // Left-pads with zeros: 400 in a field five wide becomes 00400. The width check above keeps this
  // subtraction from wrapping around.
  text.insert(0, f.width - text.size(), '0');
  std::memcpy(record(f.record_id) + f.offset, text.data(), text.size());
  return *this;
}

ClaimRecords& ClaimRecords::set_codes(std::string_view name,
                                      const std::vector<std::string_view>& codes) {
  const kvpay_field& f = field("claim", name);
  const int entry_width = f.width / f.entries;
  if (codes.size() > static_cast<std::size_t>(f.entries)) fail("too many codes for", "claim", name);
  char* p = record(f.record_id) + f.offset;
  // Clears every entry, so a shorter list leaves no old codes behind and an empty list blanks the
  // field. With entries five wide, 4019 and 317 start at bytes 0 and 5.
  std::memset(p, ' ', f.width);
  for (std::string_view code : codes) {
    if (code.size() > static_cast<std::size_t>(entry_width))
      fail("code too long for", "claim", name);
    std::memcpy(p, code.data(), code.size());
    p += entry_width;
  }
  return *this;
}

int ClaimRecords::price() {
  // Looked up on the first call only, which keeps the search by name out of repeated, timed calls.
  // Only the return code is reset here; other result and payment bytes stay as the last call left
  // them.
  static const kvpay_field& rc = field("result", "return_code");
  std::memcpy(result_.data() + rc.offset, "00", 2);
  return KVPAY042(claim_.data(), result_.data(), payment_.data(), nullptr, provider_.data(),
                  wage_index_.data());
}

std::string_view ClaimRecords::return_code() const {
  static const kvpay_field& rc = field("result", "return_code");
  // The view points into this object, so the next price() changes what it shows.
  return {result_.data() + rc.offset, static_cast<std::size_t>(rc.width)};
}

std::string ClaimRecords::input_line() const {
  std::string line(claim_.begin(), claim_.end());
  line.append(provider_.begin(), provider_.end());
  line.append(wage_index_.begin(), wage_index_.end());
  return line;
}

bool ClaimRecords::read_input_line(std::string_view line) {
  // Only the length is checked, not the content. The copies below must follow the order in which
  // input_line() appends the records; the result and payment records keep their old bytes.
  if (line.size() != kInputLineSize) return false;
  const char* p = line.data();
  std::memcpy(claim_.data(), p, claim_.size());
  std::memcpy(provider_.data(), p + claim_.size(), provider_.size());
  std::memcpy(wage_index_.data(), p + claim_.size() + provider_.size(), wage_index_.size());
  return true;
}

}  // namespace kvpay::bench
