#include "platform/posix/registry_file.h"

#include <cstdlib>

// Scaffolding until the registry file reader lands: a registry without
// keys, so that the archiver and the file classes are not found.
namespace parvonel::posix {

std::vector<std::string> RegistryFilePaths(const std::string& program_path) {
  std::vector<std::string> paths;
  const std::size_t dot = program_path.rfind('.');
  const std::size_t slash = program_path.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    paths.push_back(program_path.substr(0, dot) + ".reg");
  } else {
    paths.push_back(program_path + ".reg");
  }
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config && *config) {
    paths.push_back(std::string(config) + "/parvonel/registry.reg");
  } else if (home && *home) {
    paths.push_back(std::string(home) + "/.config/parvonel/registry.reg");
  }
  return paths;
}

FileRegistry::FileRegistry(FileSystem& fs, std::vector<std::string> paths)
    : fs_(fs), paths_(std::move(paths)) {}

void FileRegistry::Refresh() {}
bool FileRegistry::KeyExists(RegistryRoot, const std::string&) { return false; }
std::optional<RegistryValue> FileRegistry::Value(RegistryRoot, const std::string&,
                                                 const std::string&) {
  return std::nullopt;
}

}  // namespace parvonel::posix
