// A decimal held exactly as a whole number of its last decimal's units:
// "12.50" is 1250 at scale 2. One grammar for the decimal texts that the
// tool reads ([-]digits[.digits], digits on at least one side of the point)
// and one way of printing them, with no binary floating point anywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvpay::cli {

// The parts of a decimal text, as split_decimal found them.
struct DecimalParts {
  bool negative = false;
  std::string_view whole;     // the digits before the point (maybe none)
  std::string_view fraction;  // the digits after it (maybe none)
};

// Splits text as [-]digits[.digits] with digits on at least one side of the
// point; the minus sign only when `sign`. Returns false when the text is not
// of that form, leaving in parts the digits read before the first byte that
// does not belong.
bool split_decimal(std::string_view text, bool sign, DecimalParts& parts);

// What a reading of decimal text may take: a sign, and at most so many
// digits before the point, after it, and in all. The defaults hold any
// value whose units fit in 36 digits, as three aligned to one scale do.
struct DecimalLimits {
  bool sign = true;
  std::size_t whole = 18;
  std::size_t decimals = 18;
  std::size_t digits = 36;
};

enum class DecimalProblem {
  none,
  not_decimal,      // not of the form [-]digits[.digits]
  too_many_digits,  // beyond one of the limits (before any byte that does not belong)
};

// A text read: the value, or the problem and an unset value.
struct DecimalReading;

struct ScaledDecimal {
  __int128 units = 0;
  int scale = 0;  // decimals: units x 10^-scale

  // Reads text within limits: "-1.50" gives -150 at scale 2, ".5" 5 at 1,
  // "7." 7 at 0.
  static DecimalReading read(std::string_view text, const DecimalLimits& limits = {});

  // The units at a scale no smaller than this one's: 150 at 2 is 15000 at 4.
  __int128 units_at(int to) const;

  // units x 10^-scale as text: 201736 at 2 gives "2017.36", 1 at 2 "0.01",
  // -5 at 0 "-5".
  std::string text() const;
  // text() appended to out.
  void append_to(std::string& out) const;
};

struct DecimalReading {
  ScaledDecimal value;
  DecimalProblem problem = DecimalProblem::none;
  explicit operator bool() const { return problem == DecimalProblem::none; }
};

// ScaledDecimal{units, scale}.append_to(out) for a value of 64 bits, on the
// paths that write a figure of every row.
void append_scaled_text(std::string& out, long long units, int scale);
// ScaledDecimal{units, scale}.text().
std::string scaled_text(__int128 units, int scale);

}  // namespace kvpay::cli
