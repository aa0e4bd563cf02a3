// Batch mode of the Windows program: parvonel.exe is a window program, so
// it has no console of its own; batch mode writes to the console that
// started it (or to wherever its output was redirected).
#pragma once

#include <string>
#include <vector>

namespace parvonel::win32 {

// Runs batch mode (frontend/batch) with `args` as SplitArguments gave
// them; returns its exit status.
int RunBatchOnConsole(const std::vector<std::string>& args);

// Batch mode's refusal: "error: TEXT" on the console, exit status 1.
int RefuseOnConsole(const std::wstring& text);

}  // namespace parvonel::win32
