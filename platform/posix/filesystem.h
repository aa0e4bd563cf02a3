// Files and folders on Linux, straight over the POSIX calls.
#pragma once

#include "platform/filesystem.h"

namespace parvonel::posix {

// Every failure is a PlatformError that names the path and gives the
// system's reason. A path holding a NUL byte names no file: it is refused
// with a clear error before the system sees it.
class PosixFileSystem : public FileSystem {
 public:
  std::optional<std::uint64_t> LookUpPlainFile(const std::string& path) override;
  std::unique_ptr<InputStream> OpenRead(const std::string& path) override;
  std::unique_ptr<OutputStream> Create(const std::string& path) override;
  std::unique_ptr<NewFile> CreateNew(const NewFileSpec& spec) override;
  bool Exists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  void CreateFolder(const std::string& path) override;
  bool IsProgramFile(const std::string& path) override;
  void Remove(const std::string& path) override;
  std::optional<std::int64_t> SecondsSinceWritten(const std::string& path) override;
};

// The path as an error text shows it: a NUL byte written as "\0".
std::string PrintablePath(const std::string& path);

}  // namespace parvonel::posix
