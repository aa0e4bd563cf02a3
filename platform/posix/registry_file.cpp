#include "platform/posix/registry_file.h"

#include <cstdlib>

#include "base/error.h"

namespace parvonel::posix {

namespace {

// A registry file is a few kilobytes; anything near this is not one, and
// reading it whole would only cost memory.
constexpr std::uint64_t kMaxRegistryFile = 16u << 20;

}  // namespace

std::vector<std::string> RegistryFilePaths(const std::string& program_path) {
  std::vector<std::string> paths;
  const std::size_t dot = program_path.rfind('.');
  const std::size_t slash = program_path.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    paths.push_back(program_path.substr(0, dot) + ".reg");
  } else {
    paths.push_back(program_path + ".reg");
  }
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG base
  // directory rules say.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config && config[0] == '/') {
    paths.push_back(std::string(config) + "/parvonel/registry.reg");
  } else if (home && *home) {
    paths.push_back(std::string(home) + "/.config/parvonel/registry.reg");
  }
  return paths;
}

FileRegistry::FileRegistry(FileSystem& fs, std::vector<std::string> paths)
    : fs_(fs), paths_(std::move(paths)) {}

// Every file is read and parsed before anything is applied, so a bad file
// leaves no half-imported registry behind.
void FileRegistry::Refresh() {
  tree_ = reg_format::Tree();
  std::vector<std::vector<reg_format::Op>> files;
  for (const std::string& path : paths_) {
    const std::optional<std::uint64_t> size = fs_.LookUpPlainFile(path);
    if (!size) {
      if (fs_.Exists(path)) throw PlatformError("Registry file " + path + " is not a plain file");
      continue;  // either file may be missing
    }
    if (*size > kMaxRegistryFile) throw PlatformError("Registry file " + path + " is too large");
    std::string bytes;
    try {
      std::unique_ptr<InputStream> in = fs_.OpenRead(path);
      char buf[65536];
      for (std::size_t n; (n = in->Read(buf, sizeof buf)) > 0;) {
        bytes.append(buf, n);
        if (bytes.size() > kMaxRegistryFile) throw PlatformError("the file is too large");
      }
    } catch (const PlatformError& e) {
      throw PlatformError("Cannot read the registry file " + path + ": " + e.what());
    }
    files.push_back(reg_format::Parse(bytes, path));
  }
  reg_format::Tree tree;
  for (const auto& ops : files) tree.Apply(ops);
  tree_ = std::move(tree);
}

bool FileRegistry::KeyExists(RegistryRoot root, const std::string& key) {
  return tree_.KeyExists(root, key);
}

std::optional<RegistryValue> FileRegistry::Value(RegistryRoot root, const std::string& key,
                                                 const std::string& name) {
  return tree_.Value(root, key, name);
}

}  // namespace parvonel::posix
