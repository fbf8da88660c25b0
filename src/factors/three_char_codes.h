// Three-character fields (group codes, ages) as integers, and tables over
// the thousand three-digit values that answer a question about such a field
// in one load.
//
// A table is built at compile time by asking the question's own definition
// (a scan or search of the listed data) about each of "000" to "999", so it
// cannot disagree with that definition; a field with a byte other than a
// digit is answered by the definition itself.
#pragma once

#include <array>
#include <cstdint>

namespace kvpay::detail {

// The 3 bytes at p as one integer, first byte highest, so that the integers
// order as the fields do byte by byte.
constexpr std::uint32_t three_char_key(const char* p) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[2]));
}

inline constexpr unsigned kThreeDigitValues = 1000;
inline constexpr unsigned kNotThreeDigits = kThreeDigitValues;

// What each byte adds to the number in each of the three places: its digit
// times 100, 10 or 1, or kThreeDigitValues when it is not a digit, so that
// the sum for three bytes is their number exactly when it is below 1000.
inline constexpr auto kPlaceValues = [] {
  std::array<std::array<std::uint16_t, 256>, 3> v{};
  constexpr unsigned kWeight[3] = {100, 10, 1};
  for (int place = 0; place < 3; ++place)
    for (unsigned b = 0; b < 256; ++b)
      v[place][b] = static_cast<std::uint16_t>(b >= '0' && b <= '9' ? (b - '0') * kWeight[place]
                                                                    : kThreeDigitValues);
  return v;
}();

// The number 0 to 999 that the 3 bytes at p spell when all are digits,
// otherwise kNotThreeDigits.
constexpr unsigned three_digit_number(const char* p) {
  const unsigned n = kPlaceValues[0][static_cast<unsigned char>(p[0])] +
                     kPlaceValues[1][static_cast<unsigned char>(p[1])] +
                     kPlaceValues[2][static_cast<unsigned char>(p[2])];
  return n < kThreeDigitValues ? n : kNotThreeDigits;
}

// The three digits of n (0 to 999).
struct ThreeDigits {
  char bytes[3];
  constexpr explicit ThreeDigits(unsigned n)
      : bytes{static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
              static_cast<char>('0' + n % 10)} {}
};

// The set of three-digit values for which pred(bytes) holds, as a bitmap.
class ThreeDigitSet {
 public:
  template <class Pred>
  static constexpr ThreeDigitSet of(Pred pred) {
    ThreeDigitSet s;
    for (unsigned n = 0; n < kThreeDigitValues; ++n)
      if (pred(ThreeDigits(n).bytes)) s.words_[n / 64] |= std::uint64_t{1} << (n % 64);
    return s;
  }
  // n: 0 to 999.
  constexpr bool contains(unsigned n) const { return (words_[n / 64] >> (n % 64)) & 1; }

 private:
  std::array<std::uint64_t, (kThreeDigitValues + 63) / 64> words_{};
};

// The value f(bytes) for each three-digit value, indexed by the number.
template <class T, class F>
constexpr std::array<T, kThreeDigitValues> three_digit_table(F f) {
  std::array<T, kThreeDigitValues> t{};
  for (unsigned n = 0; n < kThreeDigitValues; ++n) t[n] = static_cast<T>(f(ThreeDigits(n).bytes));
  return t;
}

}  // namespace kvpay::detail
