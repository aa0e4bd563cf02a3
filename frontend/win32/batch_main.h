// Batch mode of the Windows program: parvonel.exe is a window program, so
// it has no console of its own; batch mode writes to the console that
// started it (or to wherever its output was redirected).
#pragma once

#include <string>
#include <vector>

namespace parvonel::win32 {

// True when the first argument is --batch, --help or --version.
bool IsBatchCommandLine(const std::vector<std::string>& args);

// Runs batch mode (frontend/batch) with `args` as SplitArguments gave
// them; returns its exit status.
int RunBatchOnConsole(const std::vector<std::string>& args);

}  // namespace parvonel::win32
