#include "platform/win32/profile.h"

#include <windows.h>

#include <cstdint>

#include "base/error.h"
#include "base/settings.h"

namespace parvonel::win32 {

namespace {

bool HasLineBreakOrNul(const std::string& s) {
  return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Settings are a few short lines; a huge file would cost its size in
// memory and seconds at every read. Throws past the limit, which the
// registry file shares.
void CheckSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return;
  const std::uint64_t size =
      (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (size > kMaxSettingsFile) throw PlatformError("Settings file " + path + " is too large");
}

}  // namespace

std::string Win32Profile::ReadString(const std::string& path, const std::string& section,
                                     const std::string& key, const std::string& fallback) {
  if (HasLineBreakOrNul(path) || HasLineBreakOrNul(section) || HasLineBreakOrNul(key)) {
    return fallback;
  }
  CheckSize(path);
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
  CheckSize(path);
  // The system's writer would write through a symbolic link or junction
  // standing in the file's place, wherever it leads.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    throw PlatformError("Unable to write to " + path +
                        ": a symbolic link or other reparse point stands in its place");
  }
  if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str())) {
    throw failure;
  }
}

}  // namespace parvonel::win32
