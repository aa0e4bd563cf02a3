#include "base/crlf_scan.h"

#include <bit>
#include <cstdint>

#include "base/byte_blocks.h"

namespace parvonel::crlf_scan {

#if defined(PARVONEL_AVX2_FORM)
std::size_t RunBytesAvx2Impl(const char* from, std::size_t avail, bool stops_on, char first, char third,
                             char marked, bool& saw_marked);
#endif

Run RunBytesGeneric(const char* from, std::size_t avail, Stops stops) {
  // 64 bytes at a time, a bit per CR and per LF. The run stops ahead of
  // the first stretch with a CR not followed by LF, an LF not preceded by
  // CR, or an empty line, and ends after its last LF.
  std::size_t good = 0;          // bytes of whole lines so far
  std::uint64_t cr_before = 0;   // the byte before the stretch is a CR
  std::uint64_t lf_before = 1;   // ... an LF (or the run's start)
  for (std::size_t at = 0; at + 64 <= avail; at += 64) {
    std::uint64_t cr, lf;
    LineEndBits(from + at, cr, lf);
    if (lf != ((cr << 1) | cr_before)) break;
    if ((cr & ((lf << 1) | lf_before)) != 0) break;
    if (stops.on) {
      // Each line that starts in the stretch is looked at by its first and
      // third bytes: most lines are longer than a few bytes, so this costs
      // less than a look at every byte. The third byte of a line is inside
      // the run whenever the line is, as no line in it is empty.
      std::uint64_t hit = 0;
      for (std::uint64_t starts = (lf << 1) | lf_before; starts != 0; starts &= starts - 1) {
        const std::size_t s = at + static_cast<std::size_t>(std::countr_zero(starts));
        if (from[s] == stops.first || (s + 2 < avail && from[s + 2] == stops.third)) {
          hit = starts & -starts;
          break;
        }
      }
      if (hit != 0) {
        // The run ends at the line end ahead of the line.
        const std::uint64_t ends_ahead = lf & (hit - 1);
        if (ends_ahead != 0) good = at + 64 - static_cast<std::size_t>(std::countl_zero(ends_ahead));
        break;
      }
    }
    if (lf != 0) good = at + 64 - static_cast<std::size_t>(std::countl_zero(lf));
    cr_before = cr >> 63;
    lf_before = lf >> 63;
  }
  return {good, true};
}

bool HasAvx2Form() {
#if defined(PARVONEL_AVX2_FORM)
  return true;
#else
  return false;
#endif
}

bool MachineHasAvx2() {
#if defined(PARVONEL_AVX2_FORM)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

Run RunBytesAvx2(const char* from, std::size_t avail, Stops stops) {
#if defined(PARVONEL_AVX2_FORM)
  bool saw_marked = false;
  const std::size_t bytes =
      RunBytesAvx2Impl(from, avail, stops.on, stops.first, stops.third, stops.marked, saw_marked);
  return {bytes, saw_marked};
#else
  return RunBytesGeneric(from, avail, stops);
#endif
}

Run RunBytes(const char* from, std::size_t avail, Stops stops) {
  if (MachineHasAvx2()) return RunBytesAvx2(from, avail, stops);
  return RunBytesGeneric(from, avail, stops);
}

}  // namespace parvonel::crlf_scan
