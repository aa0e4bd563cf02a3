// The scan behind TextFile's runs of CR LF lines (see CrLfLinesAhead): how
// many bytes from `from` are whole lines that end with CR LF and are not
// empty, 64 bytes at a time, ended ahead of the first line whose first
// byte is `first` or whose third byte is `third` when `stops` is set.
// Machines with AVX2 take a form that looks at 32 bytes an instruction
// and at every line's first and third byte at once; the two give the same
// answer for every input.
#pragma once

#include <cstddef>

namespace parvonel::crlf_scan {

struct Stops {
  bool on = false;
  char first = 0;
  char third = 0;
  // A byte the caller looks for in the run afterwards (a marker's first).
  char marked = 0;
};

struct Run {
  std::size_t bytes = 0;
  // False only when the run surely holds no `marked` byte, so that the
  // caller need not look; the general form always says true.
  bool may_hold_marked = true;
};

Run RunBytes(const char* from, std::size_t avail, Stops stops);

// Each form on its own, for the tests that hold them side by side. The
// AVX2 form exists only where the build has it (HasAvx2Form), and may run
// only where the machine has AVX2 (MachineHasAvx2).
Run RunBytesGeneric(const char* from, std::size_t avail, Stops stops);
bool HasAvx2Form();
bool MachineHasAvx2();
Run RunBytesAvx2(const char* from, std::size_t avail, Stops stops);

}  // namespace parvonel::crlf_scan
