// The registry, read only, as a store of keys and values. The rules that
// the decoder discovery relies on (the current key, the root switch, the
// string and integer reads with their error texts) are built over this in
// decoders/registry_reader.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace parvonel {

enum class RegistryRoot { CurrentUser, ClassesRoot };

// Value types as the registry numbers them.
enum RegistryType : std::uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
  kRegQword = 11,
};

struct RegistryValue {
  std::uint32_t type = kRegNone;
  // The value's bytes as stored. Strings are in the system's code page and
  // may or may not end in a zero byte.
  std::string data;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Reads the registry afresh; the discovery calls it once at its start.
  // Throws PlatformError when the registry cannot be read.
  virtual void Refresh() = 0;
  // `key` is an absolute path below the root without a leading backslash,
  // parts separated by backslashes, matched regardless of letter case.
  virtual bool KeyExists(RegistryRoot root, const std::string& key) = 0;
  // The value `name` ("" for the default value) of an existing key.
  virtual std::optional<RegistryValue> Value(RegistryRoot root, const std::string& key,
                                             const std::string& name) = 0;
};

}  // namespace parvonel
