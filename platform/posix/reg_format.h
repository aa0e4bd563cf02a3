// Registry files in the Registry Editor's export format, read and applied
// to an in-memory registry. Pure: bytes in, keys and values out.
//
// Accepted: the header "Windows Registry Editor Version 5.00" or
// "REGEDIT4"; key lines [HKEY_CURRENT_USER\...] and [HKEY_CLASSES_ROOT\...]
// (also HKCU, HKCR), and [-KEY] to delete a key with its subkeys; keys of
// the other roots (HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG) are
// read and ignored, since the program reads none, and so are the values
// that follow them or a deletion of a key; value lines @=... and
// "name"=... with "text" (escapes \\ and \"), dword:, hex:, hex(N): and -
// (delete); hex lists continued on the next line after a trailing
// backslash; ; comments. Files in UTF-8 with or without a byte-order mark,
// or in UTF-16LE with a byte-order mark.
//
// Text becomes UTF-8, the system's code page: a UTF-16 file as a whole,
// and the string types written as hex (hex(1), hex(2), hex(7)) of a
// version-5 file, which hold UTF-16LE. In a REGEDIT4 file their bytes are
// taken as they stand. Strings are stored with their terminating zero, as
// the registry holds them.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace parvonel::reg_format {

// One statement of a registry file, in file order. Statements under the
// roots that the program never reads are not listed.
struct Op {
  enum Kind { kAddKey, kDeleteKey, kSetValue, kDeleteValue } kind = kAddKey;
  RegistryRoot root = RegistryRoot::CurrentUser;
  std::string key;   // path below the root as written; Tree normalises it
  std::string name;  // value name, "" for the default value
  RegistryValue value;
  std::size_t line = 0;  // 1-based line where the statement begins
};

// Reads a whole registry file. `file_name` is used in error texts only.
// Throws PlatformError "Registry file FILE, line N: REASON" for a line it
// cannot read.
std::vector<Op> Parse(std::string_view bytes, const std::string& file_name);

// Registry files applied one over another, as the Registry Editor imports a
// file over an existing registry: keys and values add to or replace what is
// there, deletions remove it. Key paths and value names match regardless
// of letter case (A to Z); empty parts of a key path are ignored.
class Tree {
 public:
  void Apply(const std::vector<Op>& ops);
  bool KeyExists(RegistryRoot root, const std::string& key) const;
  std::optional<RegistryValue> Value(RegistryRoot root, const std::string& key,
                                     const std::string& name) const;

 private:
  struct Key {
    std::map<std::string, RegistryValue> values;  // lower-cased name -> value
  };
  using Keys = std::map<std::string, Key>;  // normalised path -> key
  Keys& Of(RegistryRoot root) { return root == RegistryRoot::CurrentUser ? user_ : classes_; }
  const Keys& Of(RegistryRoot root) const {
    return root == RegistryRoot::CurrentUser ? user_ : classes_;
  }
  Keys user_;
  Keys classes_;
};

// The lower-cased key path with empty parts dropped: "Software\\A\" and
// "\software\a" both give "software\a".
std::string NormaliseKey(std::string_view key);

}  // namespace parvonel::reg_format
