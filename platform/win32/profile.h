// The settings file on Windows: the system's profile-file functions.
#pragma once

#include "platform/profile.h"

namespace parvonel::win32 {

class Win32Profile : public Profile {
 public:
  // GetPrivateProfileStringA with a 2048-byte buffer. A file over the size
  // limit of the settings file throws PlatformError.
  std::string ReadString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& fallback) override;
  // WritePrivateProfileStringA. Throws PlatformError "Unable to write to
  // PATH" when it fails, and when the section, key or value holds a CR, LF
  // or NUL byte, which no line of the file can carry. Refuses a file over
  // the size limit, and a symbolic link or other reparse point standing in
  // the file's place (never written through).
  void WriteString(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) override;
};

}  // namespace parvonel::win32
