// The system's reason for a failed call, as error texts show it.
#pragma once

#include <string>

namespace parvonel::win32 {

// The text of a system error code (GetLastError, a registry result), in the
// system's code page, without the trailing line end; "error N" when the
// system has no text for it.
std::string SystemReason(unsigned long code);

// "WHAT PATH: REASON" for the last error of the calling thread.
[[noreturn]] void FailWithLastError(const char* what, const std::string& path);

}  // namespace parvonel::win32
