#include "platform/win32/profile.h"

#include <windows.h>

#include "base/error.h"

namespace parvonel::win32 {

namespace {

bool HasLineBreakOrNul(const std::string& s) {
  return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

std::string Win32Profile::ReadString(const std::string& path, const std::string& section,
                                     const std::string& key, const std::string& fallback) {
  if (HasLineBreakOrNul(path) || HasLineBreakOrNul(section) || HasLineBreakOrNul(key)) {
    return fallback;
  }
  char buf[2048];
  const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(), buf,
                                           sizeof buf, path.c_str());
  return std::string(buf, n);
}

void Win32Profile::WriteString(const std::string& path, const std::string& section,
                               const std::string& key, const std::string& value) {
  const PlatformError failure("Unable to write to " + path);
  // The system's writer would put a line break into the file as it is,
  // ending the value early and leaving the rest as a line of its own; a NUL
  // would silently cut the value.
  for (const std::string* part : {&path, &section, &key, &value}) {
    if (HasLineBreakOrNul(*part)) throw failure;
  }
  if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str())) {
    throw failure;
  }
}

}  // namespace parvonel::win32
