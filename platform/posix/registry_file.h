// The registry on Linux: text files in the Registry Editor's export format.
// The file beside the program (its path with the extension ".reg") holds
// the defaults; the user's $XDG_CONFIG_HOME/parvonel/registry.reg (or
// ~/.config/...) is applied over it. Both are read afresh at every Refresh.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/posix/reg_format.h"
#include "platform/filesystem.h"
#include "platform/registry.h"

namespace parvonel::posix {

// The files read, in the order they are applied.
std::vector<std::string> RegistryFilePaths(const std::string& program_path);

class FileRegistry : public Registry {
 public:
  FileRegistry(FileSystem& fs, std::vector<std::string> paths);

  void Refresh() override;
  bool KeyExists(RegistryRoot root, const std::string& key) override;
  std::optional<RegistryValue> Value(RegistryRoot root, const std::string& key,
                                     const std::string& name) override;

 private:
  FileSystem& fs_;
  std::vector<std::string> paths_;
  reg_format::Tree tree_;  // what the last Refresh read
};

}  // namespace parvonel::posix
