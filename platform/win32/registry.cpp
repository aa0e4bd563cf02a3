/*
 * Looks up registry keys and values, read only, under the current user's root or the classes root.
 * KeyExists and Value both open the key through OpenKey, which closes it on every way out, so no
 * handle outlives a call. Value then reads with a buffer that grows until the data fits.
 */
#include "platform/win32/registry.h"

#include <windows.h>

#include "base/error.h"
#include "platform/win32/error_text.h"

namespace parvonel::win32 {

namespace {

HKEY RootKey(RegistryRoot root) {
  return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
}

// An open key, closed when it goes out of scope; null when the key does
// not exist.
class OpenKey {
 public:
  OpenKey(RegistryRoot root, const std::string& path) {
    // c_str() ends at the first NUL, so a path holding one would open a different, shorter key.
    if (path.find('\0') != std::string::npos) return;
    if (RegOpenKeyExA(RootKey(root), path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

bool Win32Registry::KeyExists(RegistryRoot root, const std::string& key) {
  return OpenKey(root, key).get() != nullptr;
}

std::optional<RegistryValue> Win32Registry::Value(RegistryRoot root, const std::string& key,
                                                  const std::string& name) {
  const OpenKey open(root, key);
  if (!open.get() || name.find('\0') != std::string::npos) return std::nullopt;
  // The value may change between the size query and the read; ask again
  // while it grows.
  for (DWORD size = 256;;) {
    RegistryValue value;
    value.data.resize(size);
    DWORD type = REG_NONE;
    DWORD got = size;
    const LONG rc = RegQueryValueExA(open.get(), name.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(value.data.data()), &got);
    if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (rc == ERROR_MORE_DATA) {
      // A 700-byte value fails at 256 with `got` at 700, and the second pass fits. Doubling makes
      // sure the buffer grows even when the reported size is no larger.
      size = got > size ? got : size * 2;
      continue;
    }
    if (rc != ERROR_SUCCESS) {
      throw PlatformError("Cannot read the registry value '" + name + "': " +
                          SystemReason(static_cast<unsigned long>(rc)));
    }
    value.type = type;
    // Cuts the buffer to the bytes delivered; a terminating NUL stored with a string stays in the
    // data.
    value.data.resize(got);
    return value;
  }
}

}  // namespace parvonel::win32
