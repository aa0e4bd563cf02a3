// The registry on Windows, read only, through RegOpenKeyExA and
// RegQueryValueExA.
#pragma once

#include "platform/registry.h"

namespace parvonel::win32 {

class Win32Registry : public Registry {
 public:
  // The system's registry is always current: nothing to read ahead.
  void Refresh() override {}
  bool KeyExists(RegistryRoot root, const std::string& key) override;
  // Nothing when the key or the value does not exist; any other failure
  // of the system throws PlatformError with its reason.
  std::optional<RegistryValue> Value(RegistryRoot root, const std::string& key,
                                     const std::string& name) override;
};

}  // namespace parvonel::win32
