// The settings file on Linux: the program's own reader and writer with
// the profile-file rules of app/settings.h.
#pragma once

#include "platform/profile.h"

namespace parvonel::posix {

class PosixProfile : public Profile {
 public:
  // A missing or unreadable file reads as empty: every key gives its
  // fallback.
  std::string ReadString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& fallback) override;
  // Rewrites the file in place (its owner, mode and links stay as they
  // are). Throws PlatformError "Unable to write to PATH: REASON" when the
  // file cannot be read back or written, and when the section, key or
  // value holds a CR, LF or NUL byte, which no line of the file can carry.
  void WriteString(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) override;
};

}  // namespace parvonel::posix
