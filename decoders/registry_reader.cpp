/*
 * Looks keys and values up in the store on each call, keeping between calls just a root and the
 * current key's path, which OpenKey sets and both reads use.
 */
#include "decoders/registry_reader.h"

#include "base/error.h"

namespace parvonel {

void RegistryReader::SetRoot(RegistryRoot root) {
  // The stored path does not include its root, so if kept it would be looked up under the new one.
  CloseKey();
  root_ = root;
}

bool RegistryReader::OpenKey(const std::string& path) {
  const std::string key = !path.empty() && path.front() == '\\' ? path.substr(1) : path;
  if (!registry_.KeyExists(root_, key)) return false;
  current_ = key;
  return true;
}

std::string RegistryReader::ReadString(const std::string& name) {
  if (!current_) return std::string();
  const std::optional<RegistryValue> v = registry_.Value(root_, *current_, name);
  if (!v) return std::string();
  if (v->type != kRegSz && v->type != kRegExpandSz) {
    throw PlatformError("Invalid data type for '" + name + "'");
  }
  return v->data.substr(0, v->data.find('\0'));
}

std::int32_t RegistryReader::ReadInteger(const std::string& name) {
  std::optional<RegistryValue> v;
  if (current_) v = registry_.Value(root_, *current_, name);
  // Checking the size before the type also keeps the shift below at 24 bits or less.
  if (!v || v->data.size() > 4) throw PlatformError("Failed to get data for '" + name + "'");
  if (v->type != kRegDword) throw PlatformError("Invalid data type for '" + name + "'");
  // Little-endian, as the registry stores a 32-bit integer; a shorter value
  // reads as its bytes with zeros above them.
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < v->data.size(); ++i) {
    // Without the unsigned char step, a byte like 0xFF could sign-extend and set all higher bits.
    u |= static_cast<std::uint32_t>(static_cast<unsigned char>(v->data[i])) << (8 * i);
  }
  return static_cast<std::int32_t>(u);
}

}  // namespace parvonel
