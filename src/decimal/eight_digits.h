// Eight ASCII digits at a time: the conversions between an integer below
// 10^8 and its eight digits, computed on all digits at once in one 64-bit
// word instead of one digit after another.
//
// The word holds the digits as they lie in memory on a little-endian
// machine: the first (most significant) digit in the lowest byte. Other
// machines take the plain loop.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kvpay::detail {

inline constexpr std::uint64_t kEightZeros = 0x3030303030303030;  // "00000000"
inline constexpr std::uint64_t kEachByte = 0x0101010101010101;

// The bytes of the word w that are not ASCII digits, as the non-zero bytes
// of the result: a byte fails when its high nibble is not 3, or when adding
// 6 to it carries out of its low nibble (the nibble is above 9). A carry out
// of a byte goes only into the bytes above it in the word (after it in
// memory, on a little-endian machine), and only from a byte that fails
// anyway, so the result is zero exactly when all eight bytes are digits,
// and exact for every byte below the lowest that fails: a test of the low
// bytes alone (the result masked) is exact too.
constexpr std::uint64_t non_digits(std::uint64_t w) {
  constexpr std::uint64_t kHigh = 0xF0 * kEachByte;
  return ((w & kHigh) ^ kEightZeros) | (((w + 0x06 * kEachByte) & kHigh) ^ kEightZeros);
}

// True when each of the eight bytes of w is an ASCII digit.
constexpr bool eight_digits(std::uint64_t w) { return non_digits(w) == 0; }

// The integer of the 8 bytes at p, each an ASCII digit. Any other byte gives
// an unspecified value (the arithmetic wraps), never a fault.
inline std::uint32_t read_eight_digits(const char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    x -= kEightZeros;  // each byte its digit d0 ... d7
    // Each even byte becomes 10 * d(2k) + d(2k+1), a number of two digits.
    x = x * 10 + (x >> 8);
    // Bytes 0 and 4 hold the first pair of each half, bytes 2 and 6 the
    // second; one multiplication weighs each of the four pairs by its power
    // of 100 and sums them into the high half of the word.
    constexpr std::uint64_t kPairs = 0x000000FF000000FF;
    const std::uint64_t first_pairs = (x & kPairs) * (100 + (1000000ULL << 32));
    const std::uint64_t second_pairs = ((x >> 16) & kPairs) * (1 + (10000ULL << 32));
    return static_cast<std::uint32_t>((first_pairs + second_pairs) >> 32);
  } else {
    std::uint32_t n = 0;
    for (int i = 0; i < 8; ++i)
      n = n * 10 + (static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) - '0');
    return n;
  }
}

// Writes n (below 10^8) to p as 8 ASCII digits with leading zeros.
inline void write_eight_digits(char* p, std::uint32_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    // The number splits into halves, each half into pairs, each pair into
    // digits, every split done in all lanes of the word at once. Lanes
    // nearer the start of memory take the more significant part.
    // Halves, 32-bit lanes: abcd | efgh.
    std::uint64_t x = (n / 10000) | (static_cast<std::uint64_t>(n % 10000) << 32);
    // Pairs, 16-bit lanes: ab | cd | ef | gh. v * 10486 >> 20 is v / 100 for
    // every v below 10^4.
    const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007F;
    x = hundreds | ((x - hundreds * 100) << 16);
    // Digits, bytes: a | b | ... | h. v * 103 >> 10 is v / 10 for every v
    // below 100.
    const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000F;
    x = tens | ((x - tens * 10) << 8);
    x += kEightZeros;
    std::memcpy(p, &x, sizeof x);
  } else {
    for (int i = 7; i >= 0; --i, n /= 10) p[i] = static_cast<char>('0' + n % 10);
  }
}

// The three ASCII digits of every number below 1000: the factors of two
// decimals, written on every call, are copied from here. Each entry is
// padded to four bytes (a '0' after the digits), so that an entry lies at
// four times its number and a writer may copy all four bytes as one word
// where the byte after the three digits is written again afterwards.
inline constexpr auto kThreeDigits = [] {
  std::array<std::array<char, 4>, 1000> digits{};
  for (int n = 0; n < 1000; ++n)
    digits[n] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                 static_cast<char>('0' + n % 10), '0'};
  return digits;
}();

// Writes n (below 10^9) to p as 9 ASCII digits with leading zeros, as three
// whole words of the padded table of three, and '0' into the byte after
// them (p[9]): for a field that the caller knows is followed by a '0' or by
// bytes written afterwards.
inline void write_nine_digits_and_a_zero(char* p, std::uint32_t n) {
  const std::uint32_t thousands = n / 1000;
  std::memcpy(p, kThreeDigits[thousands / 1000].data(), 4);
  std::memcpy(p + 3, kThreeDigits[thousands % 1000].data(), 4);
  std::memcpy(p + 6, kThreeDigits[n % 1000].data(), 4);
}

// Writes n (below 10^width, width 1 to 4) to p as width ASCII digits with
// leading zeros: the four digits of n made in one 32-bit word as
// write_eight_digits makes eight, the last `width` of them stored.
inline void write_short_digits(char* p, int width, std::uint32_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    // Pairs, 16-bit lanes: ab | cd. v * 5243 >> 19 is v / 100 for every v
    // below 10^4.
    const std::uint32_t hundreds = (n * 5243) >> 19;
    std::uint32_t x = hundreds | ((n - hundreds * 100) << 16);
    // Digits, bytes: a | b | c | d.
    const std::uint32_t tens = ((x * 103) >> 10) & 0x000F000F;
    x = tens | ((x - tens * 10) << 8);
    x += static_cast<std::uint32_t>(kEightZeros);
    char four[4];
    std::memcpy(four, &x, sizeof four);
    std::memcpy(p, four + 4 - width, static_cast<std::size_t>(width));
  } else {
    for (int i = width - 1; i >= 0; --i, n /= 10) p[i] = static_cast<char>('0' + n % 10);
  }
}

}  // namespace kvpay::detail
