/*
 * Turns Windows error codes into readable reasons and throws them as a PlatformError that names
 * the failed action and path.
 */
#include "platform/win32/error_text.h"

#include <windows.h>

#include "base/error.h"
#include "base/byte_rules.h"

namespace parvonel::win32 {

std::string SystemReason(unsigned long code) {
  char buf[512] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 code, 0, buf, sizeof buf, nullptr);
  std::string text(buf, n);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                           text.back() == '.')) {
    text.pop_back();
  }
  // A failed FormatMessageA returns 0, which leaves the text empty.
  if (text.empty()) text = "error " + IntToStr(static_cast<long long>(code));
  return text;
}

void FailWithLastError(const char* what, const std::string& path) {
  // Read first, since building the message makes further system calls that may replace the last
  // error.
  const DWORD code = GetLastError();
  throw PlatformError(std::string(what) + " " + path + ": " + SystemReason(code));
}

}  // namespace parvonel::win32
