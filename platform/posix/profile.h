// The settings file on Linux: the program's own reader and writer with
// the profile-file rules of base/settings.h.
#pragma once

#include "platform/profile.h"

namespace parvonel::posix {

class PosixProfile : public Profile {
 public:
  // A missing or unreadable file reads as empty: every key gives its
  // fallback. A file larger than kMaxSettingsFile throws PlatformError
  // "Settings file PATH is too large".
  std::string ReadString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& fallback) override;
  // Replaces the file with its new content, as FileSystem::Create does:
  // complete or not at all, its mode kept, never written through a
  // symbolic link. Throws PlatformError "Unable to write to PATH: REASON"
  // when the file cannot be read back or written, when a link stands at
  // PATH, and when the section, key or value holds a CR, LF or NUL byte,
  // which no line of the file can carry; "Settings file PATH is too
  // large" past the size limit.
  void WriteString(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) override;
};

}  // namespace parvonel::posix
