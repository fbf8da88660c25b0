// Constant sets of 7-character codes as hash tables without collisions,
// built at compile time from the listed codes.
//
// Each code's key (code_key.h) sits in the slot that the top bits of
// key * multiplier pick, with its place in the list. The multiplier is the
// first of a fixed sequence that gives every code a slot of its own, so a
// key is listed exactly when its slot holds it: one multiplication, one load
// and one comparison. An empty slot holds a key that no 7 characters have.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "factors/code_key.h"

namespace kvpay::detail {

template <std::size_t N, int Bits>
class CodeSlots {
  static_assert(Bits >= 1 && Bits <= 6, "the slots are tracked in one 64-bit word");
  static constexpr std::size_t kSlots = std::size_t{1} << Bits;
  static_assert(N <= kSlots);
  static constexpr CodeKey kNoCode = ~CodeKey{0};
  static_assert(kNoCode > kKeyMask);

 public:
  // keys: the listed codes' keys, all different (else no table is built).
  explicit constexpr CodeSlots(const std::array<CodeKey, N>& keys)
      : multiplier_(find_multiplier(keys)) {
    key_.fill(kNoCode);
    entry_.fill(0);
    if (multiplier_ == 0) return;
    for (std::size_t i = 0; i < N; ++i) {
      key_[slot(keys[i], multiplier_)] = keys[i];
      entry_[slot(keys[i], multiplier_)] = static_cast<std::uint8_t>(i + 1);
    }
  }

  // False when the keys are not all different or no multiplier was found.
  constexpr bool built() const { return multiplier_ != 0; }

  // The 1-based place of key in the list, or 0 when it is not listed.
  constexpr int find(CodeKey key) const {
    const unsigned s = slot(key, multiplier_);
    return key_[s] == key ? entry_[s] : 0;
  }
  constexpr bool contains(CodeKey key) const { return key_[slot(key, multiplier_)] == key; }

 private:
  static constexpr unsigned slot(CodeKey key, std::uint64_t multiplier) {
    return static_cast<unsigned>((key * multiplier) >> (64 - Bits));
  }
  static constexpr bool apart(const std::array<CodeKey, N>& keys, std::uint64_t multiplier) {
    std::uint64_t taken = 0;
    for (CodeKey k : keys) {
      const std::uint64_t bit = std::uint64_t{1} << slot(k, multiplier);
      if (taken & bit) return false;
      taken |= bit;
    }
    return true;
  }
  static constexpr std::uint64_t find_multiplier(const std::array<CodeKey, N>& keys) {
    for (std::size_t i = 0; i < N; ++i)
      for (std::size_t j = i + 1; j < N; ++j)
        if (keys[i] == keys[j]) return 0;
    std::uint64_t m = 0x9E3779B97F4A7C15;
    for (int tries = 0; tries < 100000; ++tries, m = m * 6364136223846793005 + 1442695040888963407)
      if (apart(keys, m | 1)) return m | 1;
    return 0;
  }

  std::uint64_t multiplier_;
  std::array<CodeKey, kSlots> key_{};
  std::array<std::uint8_t, kSlots> entry_{};
};

// The same for a longer list: the codes are first spread over 2^BucketBits
// buckets by the top bits of key * multiplier, and each bucket has its own
// displacement, chosen at compile time (largest bucket first), which moves
// all its codes to free slots among the 2^SlotBits. A lookup is one
// multiplication, two loads and one comparison. The value of a code is a
// number 1 to 255 given with it; a key not listed finds 0.
template <std::size_t N, int SlotBits, int BucketBits>
class DisplacedCodeSlots {
  static constexpr std::size_t kSlots = std::size_t{1} << SlotBits;
  static constexpr std::size_t kBuckets = std::size_t{1} << BucketBits;
  static_assert(SlotBits <= 8 && BucketBits + SlotBits <= 64 && N <= kSlots);
  static constexpr CodeKey kNoCode = ~CodeKey{0};
  static_assert(kNoCode > kKeyMask);

 public:
  // keys: all different; values: 1 to 255.
  constexpr DisplacedCodeSlots(const std::array<CodeKey, N>& keys,
                               const std::array<std::uint8_t, N>& values) {
    for (std::size_t i = 0; i < N; ++i)
      for (std::size_t j = i + 1; j < N; ++j)
        if (keys[i] == keys[j]) return;
    for (std::size_t i = 0; i < N; ++i)
      if (values[i] == 0) return;
    std::uint64_t m = 0x9E3779B97F4A7C15;
    for (int tries = 0; tries < 1000; ++tries, m = m * 6364136223846793005 + 1442695040888963407)
      if (place(keys, values, m | 1)) {
        multiplier_ = m | 1;
        return;
      }
  }

  // False when the keys are not all different, a value is 0, or no
  // multiplier let every bucket find free slots.
  constexpr bool built() const { return multiplier_ != 0; }

  constexpr int find(CodeKey key) const {
    const std::uint64_t h = key * multiplier_;
    const unsigned s = slot(h, displacement_[bucket(h)]);
    // (A mask, not a branch: found or not follows no pattern.)
    return value_[s] & (0 - int{key_[s] == key});
  }

 private:
  static constexpr std::size_t bucket(std::uint64_t h) { return h >> (64 - BucketBits); }
  static constexpr unsigned slot(std::uint64_t h, std::uint8_t displacement) {
    return static_cast<unsigned>(((h >> (64 - BucketBits - SlotBits)) ^ displacement) &
                                 (kSlots - 1));
  }

  constexpr bool place(const std::array<CodeKey, N>& keys,
                       const std::array<std::uint8_t, N>& values, std::uint64_t m) {
    key_.fill(kNoCode);
    value_.fill(0);
    displacement_.fill(0);
    std::array<std::size_t, kBuckets> size{};
    for (CodeKey k : keys) ++size[bucket(k * m)];
    for (std::size_t n = N; n > 0; --n)
      for (std::size_t b = 0; b < kBuckets; ++b)
        if (size[b] == n && !place_bucket(keys, values, m, b)) return false;
    return true;
  }

  // Finds a displacement that puts every code of bucket b in a free slot of
  // its own, and puts them there.
  constexpr bool place_bucket(const std::array<CodeKey, N>& keys,
                              const std::array<std::uint8_t, N>& values, std::uint64_t m,
                              std::size_t b) {
    for (unsigned d = 0; d < kSlots; ++d) {
      bool fits = true;
      for (std::size_t i = 0; i < N && fits; ++i) {
        if (bucket(keys[i] * m) != b) continue;
        const unsigned s = slot(keys[i] * m, static_cast<std::uint8_t>(d));
        if (key_[s] != kNoCode) {
          fits = false;
          break;
        }
        key_[s] = keys[i];  // held while the bucket's other codes are tried
      }
      if (fits) {
        displacement_[b] = static_cast<std::uint8_t>(d);
        for (std::size_t i = 0; i < N; ++i)
          if (bucket(keys[i] * m) == b) value_[slot(keys[i] * m, displacement_[b])] = values[i];
        return true;
      }
      // Undo the codes of this bucket placed on this try.
      for (std::size_t i = 0; i < N; ++i)
        if (bucket(keys[i] * m) == b) {
          const unsigned s = slot(keys[i] * m, static_cast<std::uint8_t>(d));
          if (key_[s] == keys[i]) key_[s] = kNoCode;
        }
    }
    return false;
  }

  std::uint64_t multiplier_ = 0;
  std::array<std::uint8_t, kBuckets> displacement_{};
  std::array<CodeKey, kSlots> key_{};
  std::array<std::uint8_t, kSlots> value_{};
};

}  // namespace kvpay::detail
