// The settings file: a Windows profile file (sections in square brackets,
// key=value lines).
#pragma once

#include <string>

namespace parvonel {

class Profile {
 public:
  virtual ~Profile() = default;
  // The value of `key` in `section` of the file at `path`, or `fallback`
  // when the file, the section or the key is missing. At most 2047 bytes.
  virtual std::string ReadString(const std::string& path, const std::string& section,
                                 const std::string& key, const std::string& fallback) = 0;
  // Writes `value` as `key` of `section`, creating the file, the section or
  // the key when missing and keeping every other line byte for byte.
  // Throws PlatformError "Unable to write to PATH" on failure.
  virtual void WriteString(const std::string& path, const std::string& section,
                           const std::string& key, const std::string& value) = 0;
};

}  // namespace parvonel
