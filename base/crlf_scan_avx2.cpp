// The AVX2 form of the CR LF run scan. This file alone is built for AVX2,
// and it uses nothing but the compiler's vectors and builtins, so no
// function built for AVX2 can stand in for a shared one that a machine
// without it would then run.
#include <cstddef>
#include <cstdint>

namespace parvonel::crlf_scan {

namespace {

using Block32 = char __attribute__((vector_size(32)));

// One bit a byte of the 32 bytes at `at` that equal `byte`, the first lowest.
inline std::uint32_t Equal32(const char* at, char byte) {
  Block32 bytes;
  __builtin_memcpy(&bytes, at, sizeof bytes);
  return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(bytes == byte));
}

}  // namespace

// `saw_marked` is set when a stretch the run takes bytes from holds
// `marked`.
std::size_t RunBytesAvx2Impl(const char* from, std::size_t avail, bool stops_on, char first, char third,
                             char marked, bool& saw_marked) {
  std::uint64_t marks = 0;
  std::size_t good = 0;
  std::uint64_t cr_before = 0;
  std::uint64_t lf_before = 1;
  for (std::size_t at = 0; at + 64 <= avail; at += 64) {
    const char* const stretch = from + at;
    const auto bits = [stretch](char byte) {
      return static_cast<std::uint64_t>(Equal32(stretch, byte)) |
             (static_cast<std::uint64_t>(Equal32(stretch + 32, byte)) << 32);
    };
    const std::uint64_t cr = bits('\r');
    const std::uint64_t lf = bits('\n');
    if (lf != ((cr << 1) | cr_before)) break;
    if ((cr & ((lf << 1) | lf_before)) != 0) break;
    marks |= bits(marked);
    if (stops_on) {
      const std::uint64_t starts = (lf << 1) | lf_before;
      std::uint64_t hit = starts & (bits(first) | (bits(third) >> 2));
      // A line that starts at one of the last two bytes has its third byte
      // past the stretch.
      for (unsigned s = 62; s < 64; ++s) {
        if (((starts >> s) & 1) != 0 && at + s + 2 < avail && from[at + s + 2] == third) hit |= std::uint64_t{1} << s;
      }
      if (hit != 0) {
        const std::uint64_t ends_ahead = lf & ((hit & -hit) - 1);
        if (ends_ahead != 0) good = at + 64 - static_cast<std::size_t>(__builtin_clzll(ends_ahead));
        break;
      }
    }
    if (lf != 0) good = at + 64 - static_cast<std::size_t>(__builtin_clzll(lf));
    cr_before = cr >> 63;
    lf_before = lf >> 63;
  }
  saw_marked = marks != 0;
  return good;
}

}  // namespace parvonel::crlf_scan
