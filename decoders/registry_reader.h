// The registry as the decoder discovery reads it: a root, at most one
// current key, and string and integer reads with fixed error texts. Built
// over the read-only store of platform/registry.h.
//
// Rules the discovery relies on:
// - Opening a key that does not exist fails and leaves the previously
//   opened key current; switching the root closes the current key.
// - ReadString: "" when no key is current or the value does not exist;
//   a value that is neither a plain nor an expandable string throws
//   "Invalid data type for 'NAME'". The text ends at its first zero byte;
//   an expandable string is not expanded.
// - ReadInteger: the value must exist and be a 32-bit integer. A missing
//   value (also with no key current), or one of more than 4 bytes, throws
//   "Failed to get data for 'NAME'"; one of at most 4 bytes of another type
//   throws "Invalid data type for 'NAME'".
// NAME is the name as the caller gave it, empty for the default value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/registry.h"

namespace parvonel {

class RegistryReader {
 public:
  // Opens the registry on the root HKEY_CURRENT_USER with no key current.
  explicit RegistryReader(Registry& registry) : registry_(registry) {}

  void SetRoot(RegistryRoot root);
  // `path` is absolute below the root; a leading backslash is allowed.
  // Never creates a key. Returns false, keeping the current key, when the
  // key does not exist.
  bool OpenKey(const std::string& path);
  void CloseKey() { current_.reset(); }

  std::string ReadString(const std::string& name);
  std::int32_t ReadInteger(const std::string& name);

 private:
  Registry& registry_;
  RegistryRoot root_ = RegistryRoot::CurrentUser;
  std::optional<std::string> current_;
};

}  // namespace parvonel
