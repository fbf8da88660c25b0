// A small arbitrary-precision unsigned integer for exact checks of powers:
// multiplication, powers and comparison are all the tests need.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

namespace kvpay::test {

// Zero is the empty vector, and the top limb of a value is nonzero, so each number has one
// representation. That lets ordering compare limb counts first and equality compare the vectors
// directly.
class BigUnsigned {
 public:
  BigUnsigned() = default;
  explicit BigUnsigned(unsigned __int128 n) {
    while (n != 0) {
      limbs_.push_back(static_cast<std::uint64_t>(n));
      n >>= 64;
    }
  }

  friend BigUnsigned operator*(const BigUnsigned& a, const BigUnsigned& b) {
    BigUnsigned p;
    if (a.limbs_.empty() || b.limbs_.empty()) return p;
    p.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      unsigned __int128 carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
        // Cannot overflow: with every term at its largest, (2^64 - 1)^2 + 2 * (2^64 - 1) is
        // exactly 2^128 - 1.
        const unsigned __int128 t =
            static_cast<unsigned __int128>(a.limbs_[i]) * b.limbs_[j] + p.limbs_[i + j] + carry;
        p.limbs_[i + j] = static_cast<std::uint64_t>(t);
        carry = t >> 64;
      }
      // Earlier rows stopped one limb lower, so this slot is still zero and can be assigned.
      p.limbs_[i + b.limbs_.size()] = static_cast<std::uint64_t>(carry);
    }
    // The product may need one limb fewer than was allotted: 2 * 3 fills one of its two.
    p.trim();
    return p;
  }

  friend std::strong_ordering operator<=>(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() <=> b.limbs_.size();
    for (std::size_t i = a.limbs_.size(); i-- > 0;)
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    return std::strong_ordering::equal;
  }
  friend bool operator==(const BigUnsigned& a, const BigUnsigned& b) = default;

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint64_t> limbs_;  // least significant first, no leading zero limbs
};

// base^n by repeated squaring.
inline BigUnsigned power_of(BigUnsigned base, unsigned n) {
  BigUnsigned result(1);
  while (n != 0) {
    if (n & 1) result = result * base;
    n >>= 1;
    // Skipped after the last bit, when the square would be the largest and go unused.
    if (n != 0) base = base * base;
  }
  return result;
}

}  // namespace kvpay::test
