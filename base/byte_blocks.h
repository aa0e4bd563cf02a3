// Sixteen bytes looked at all at once with the compiler's generic vectors
// (the machine's own vector instructions, whatever the machine): the line
// reader's search for line ends and the case-insensitive search use them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace parvonel {

using Block = char __attribute__((vector_size(16)));

inline Block LoadBlock(const char* at) {
  Block bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// One bit a byte of a comparison's result, the first byte lowest.
inline std::uint32_t BitPerByte(Block hit) {
#if defined(__SSE2__)
  return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb128(hit));
#else
  std::uint32_t bits = 0;
  for (int k = 0; k < 16; ++k) bits |= static_cast<std::uint32_t>(hit[k] & 1) << k;
  return bits;
#endif
}

// A bit for each CR and each LF of the 64 bytes at `at`, the first byte
// lowest: the line reader's and the run scan's look at line ends.
inline void LineEndBits(const char* at, std::uint64_t& cr, std::uint64_t& lf) {
  cr = lf = 0;
  for (int k = 0; k < 4; ++k) {
    const Block bytes = LoadBlock(at + 16 * k);
    cr |= static_cast<std::uint64_t>(BitPerByte(bytes == '\r')) << (16 * k);
    lf |= static_cast<std::uint64_t>(BitPerByte(bytes == '\n')) << (16 * k);
  }
}

// The first `a` or `b` in [from, to), or `to`, sixteen bytes at a time.
inline __attribute__((always_inline)) const char* FindEither(const char* from, const char* to, char a, char b) {
  for (; to - from >= 16; from += 16) {
    const Block bytes = LoadBlock(from);
    const Block hit = (bytes == a) | (bytes == b);
#if defined(__SSE2__)
    // One bit a byte: the first hit is the lowest bit.
    if (const int mask = __builtin_ia32_pmovmskb128(hit); mask != 0) return from + std::countr_zero(unsigned(mask));
    continue;
#endif
    std::uint64_t low = 0, high = 0;
    std::memcpy(&low, &hit, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&hit) + 8, 8);
    if ((low | high) == 0) continue;
    if constexpr (std::endian::native == std::endian::little) {
      // A hit is a byte of ones; the lowest one is the first.
      return from + (low != 0 ? std::countr_zero(low) : 64 + std::countr_zero(high)) / 8;
    }
    break;
  }
  while (from < to && *from != a && *from != b) ++from;
  return from;
}

}  // namespace parvonel
