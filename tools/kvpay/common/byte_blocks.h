// Sixteen bytes looked at together, for the readers' scans of rows and
// values and the writers' short fields: with SSE2, which every x86-64
// processor has, one instruction for each comparison of all sixteen;
// elsewhere a loop over the bytes with the same results. A comparison gives
// a flag per byte (all bits set or none); mask() gives bit i for byte i.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kvpay::cli {

// The bytes one at a time: the reference, and the blocks of any processor.
class PortableBytes16 {
 public:
  // The 16 bytes at p, every one of them readable.
  static PortableBytes16 load(const char* p) {
    PortableBytes16 b;
    std::memcpy(b.v_, p, 16);
    return b;
  }
  // Sixteen bytes c.
  static PortableBytes16 filled(char c) {
    PortableBytes16 b;
    std::memset(b.v_, static_cast<unsigned char>(c), 16);
    return b;
  }
  void store(char* p) const { std::memcpy(p, v_, 16); }
  // Flags: byte i equals c.
  PortableBytes16 equal(char c) const {
    return each([c](unsigned char x) { return x == static_cast<unsigned char>(c); });
  }
  // Flags: byte i lies in [lo, hi], as unsigned bytes.
  PortableBytes16 within(unsigned char lo, unsigned char hi) const {
    return each([lo, hi](unsigned char x) { return x >= lo && x <= hi; });
  }
  PortableBytes16 operator|(const PortableBytes16& o) const {
    PortableBytes16 b;
    for (int i = 0; i < 16; ++i) b.v_[i] = static_cast<unsigned char>(v_[i] | o.v_[i]);
    return b;
  }
  PortableBytes16 operator&(const PortableBytes16& o) const {
    PortableBytes16 b;
    for (int i = 0; i < 16; ++i) b.v_[i] = static_cast<unsigned char>(v_[i] & o.v_[i]);
    return b;
  }
  PortableBytes16 operator~() const {
    PortableBytes16 b;
    for (int i = 0; i < 16; ++i) b.v_[i] = static_cast<unsigned char>(~v_[i]);
    return b;
  }
  // Bit i: the top bit of byte i (for flags, whether it is set).
  std::uint32_t mask() const {
    std::uint32_t m = 0;
    for (int i = 0; i < 16; ++i) m |= static_cast<std::uint32_t>(v_[i] >> 7) << i;
    return m;
  }

 private:
  template <class Test>
  PortableBytes16 each(Test test) const {
    PortableBytes16 b;
    for (int i = 0; i < 16; ++i) b.v_[i] = test(v_[i]) ? 0xff : 0x00;
    return b;
  }
  unsigned char v_[16] = {};
};

#if defined(__SSE2__)
class Sse2Bytes16 {
 public:
  static Sse2Bytes16 load(const char* p) {
    return Sse2Bytes16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static Sse2Bytes16 filled(char c) { return Sse2Bytes16(_mm_set1_epi8(c)); }
  void store(char* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v_); }
  Sse2Bytes16 equal(char c) const { return Sse2Bytes16(_mm_cmpeq_epi8(v_, _mm_set1_epi8(c))); }
  // x - lo, as unsigned bytes, is at most hi - lo: the smaller of the two is
  // itself.
  Sse2Bytes16 within(unsigned char lo, unsigned char hi) const {
    const __m128i x = _mm_sub_epi8(v_, _mm_set1_epi8(static_cast<char>(lo)));
    return Sse2Bytes16(
        _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(static_cast<char>(hi - lo))), x));
  }
  Sse2Bytes16 operator|(const Sse2Bytes16& o) const { return Sse2Bytes16(_mm_or_si128(v_, o.v_)); }
  Sse2Bytes16 operator&(const Sse2Bytes16& o) const { return Sse2Bytes16(_mm_and_si128(v_, o.v_)); }
  Sse2Bytes16 operator~() const { return Sse2Bytes16(_mm_xor_si128(v_, _mm_set1_epi8(-1))); }
  std::uint32_t mask() const { return static_cast<std::uint32_t>(_mm_movemask_epi8(v_)); }
  Sse2Bytes16() : v_(_mm_setzero_si128()) {}

 private:
  explicit Sse2Bytes16(__m128i v) : v_(v) {}
  __m128i v_;
};
using Bytes16 = Sse2Bytes16;
#else
using Bytes16 = PortableBytes16;
#endif

// Copies n <= 16 bytes from src to dest, writing nothing past dest + n: by
// two overlapping loads and stores where n allows (a call to memcpy costs
// more than these few bytes). Most short fields take 1 to 7 bytes: the
// lengths are split at 4 first.
template <class Word>
inline void copy_both_ends(char* dest, const char* src, std::size_t n) {
  Word a, b;
  std::memcpy(&a, src, sizeof a);
  std::memcpy(&b, src + n - sizeof b, sizeof b);
  std::memcpy(dest, &a, sizeof a);
  std::memcpy(dest + n - sizeof b, &b, sizeof b);
}
inline void copy_short(char* dest, const char* src, std::size_t n) {
  if (n >= 4) {
    if (n >= 8)
      copy_both_ends<std::uint64_t>(dest, src, n);
    else
      copy_both_ends<std::uint32_t>(dest, src, n);
  } else if (n >= 2) {
    copy_both_ends<std::uint16_t>(dest, src, n);
  } else if (n == 1) {
    *dest = *src;
  }
}

// The first n bits of a mask of 16 bytes, 0 <= n <= 16.
inline std::uint32_t first_bits(std::size_t n) { return (std::uint32_t{1} << n) - 1; }

}  // namespace kvpay::cli
