// Sixteen bytes looked at all at once with the compiler's generic vectors
// (the machine's own vector instructions, whatever the machine): the line
// reader's search for line ends and the case-insensitive search use them.
#pragma once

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

}  // namespace parvonel
