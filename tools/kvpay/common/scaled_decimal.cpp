#include "common/scaled_decimal.h"

#include <cstring>
#include <limits>

namespace kvpay::cli {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* digits_end(const char* p, const char* end) {
  while (p != end && is_digit(*p)) ++p;
  return p;
}

// Writes the magnitude m at `scale` decimals backwards, ending at end, and
// returns where it starts: the digits from the last, the point, and at least
// one digit before it.
template <class Unsigned>
char* put_backwards(char* end, Unsigned m, std::size_t scale, bool negative) {
  char* p = end;
  for (std::size_t i = 0; i < scale; ++i, m /= 10) *--p = static_cast<char>('0' + m % 10);
  if (scale > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m > 0);
  if (negative) *--p = '-';
  return p;
}

// Appends the magnitude with its sign; room is enough for its digits, its
// point, the zeros before it and the sign.
template <class Unsigned>
void append_magnitude(std::string& out, Unsigned m, int scale, bool negative, std::size_t room) {
  const std::size_t s = scale > 0 ? static_cast<std::size_t>(scale) : 0;
  const std::size_t start = out.size();
  out.resize(start + room + s);
  char* const end = out.data() + out.size();
  const char* const p = put_backwards(end, m, s, negative);
  const std::size_t size = static_cast<std::size_t>(end - p);
  std::memmove(out.data() + start, p, size);
  out.resize(start + size);
}

}  // namespace

bool split_decimal(std::string_view text, bool sign, DecimalParts& parts) {
  // One pass: numbers are a few bytes.
  const char* p = text.data();
  const char* const end = p + text.size();
  parts = {};
  parts.negative = sign && p != end && *p == '-';
  if (parts.negative) ++p;
  const char* const whole = p;
  p = digits_end(p, end);
  parts.whole = {whole, static_cast<std::size_t>(p - whole)};
  if (p != end && *p == '.') {
    const char* const fraction = ++p;
    p = digits_end(p, end);
    parts.fraction = {fraction, static_cast<std::size_t>(p - fraction)};
  }
  return p == end && !(parts.whole.empty() && parts.fraction.empty());
}

DecimalReading ScaledDecimal::read(std::string_view text, const DecimalLimits& limits) {
  DecimalParts parts;
  const bool decimal = split_decimal(text, limits.sign, parts);
  // A limit passed before a byte that does not belong is the first problem.
  // (38 digits always fit in the units.)
  const std::size_t whole = parts.whole.size(), decimals = parts.fraction.size();
  if (whole > limits.whole || decimals > limits.decimals || whole + decimals > limits.digits ||
      whole + decimals > 38)
    return {{}, DecimalProblem::too_many_digits};
  if (!decimal) return {{}, DecimalProblem::not_decimal};
  ScaledDecimal d;
  for (char c : parts.whole) d.units = d.units * 10 + (c - '0');
  for (char c : parts.fraction) d.units = d.units * 10 + (c - '0');
  if (parts.negative) d.units = -d.units;
  d.scale = static_cast<int>(decimals);
  return {d, DecimalProblem::none};
}

__int128 ScaledDecimal::units_at(int to) const {
  __int128 u = units;
  for (int s = scale; s < to; ++s) u *= 10;
  return u;
}

void append_scaled_text(std::string& out, long long units, int scale) {
  // The magnitude, without overflow for the most negative value; 21 bytes
  // hold the most digits a long long has, a sign and a point.
  const unsigned long long m = units < 0 ? 0ULL - static_cast<unsigned long long>(units)
                                         : static_cast<unsigned long long>(units);
  append_magnitude(out, m, scale, units < 0, 21);
}

void ScaledDecimal::append_to(std::string& out) const {
  if (units >= std::numeric_limits<long long>::min() &&
      units <= std::numeric_limits<long long>::max())
    return append_scaled_text(out, static_cast<long long>(units), scale);
  const unsigned __int128 m = units < 0 ? static_cast<unsigned __int128>(-(units + 1)) + 1
                                        : static_cast<unsigned __int128>(units);
  append_magnitude(out, m, scale, units < 0, 41);  // 39 digits, a sign and a point
}

std::string ScaledDecimal::text() const {
  std::string out;
  append_to(out);
  return out;
}

std::string scaled_text(__int128 units, int scale) { return ScaledDecimal{units, scale}.text(); }

}  // namespace kvpay::cli
