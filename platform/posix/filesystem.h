// Files and folders on Linux, straight over the POSIX calls.
#pragma once

#include "platform/filesystem.h"

namespace parvonel::posix {

// Every failure is a PlatformError that names the path and gives the
// system's reason. A path holding a NUL byte names no file: it is refused
// with a clear error before the system sees it.
class PosixFileSystem : public FileSystem {
 public:
  // Where CreateNew keeps a file until it is complete. kUnnamed: as a
  // file without a name in its folder (O_TMPFILE), given its name by a
  // link that fails rather than replace; a run that is killed leaves
  // nothing behind. Where the file system or the kernel has no such files,
  // or /proc is not mounted, it falls back to kTemporaryName: a hidden
  // file named after the process, renamed into place without replacing.
  enum class PendingFiles { kUnnamed, kTemporaryName };
  explicit PosixFileSystem(PendingFiles pending = PendingFiles::kUnnamed) : pending_(pending) {}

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

 private:
  PendingFiles pending_;
};

// Removes from `folder` the temporary files that a run of this program
// left when it was killed: named as CreateNew names them, owned by this
// user, still without permissions (a finished file has them), and of a
// process that is gone. A file that a mail merely named so has
// permissions and is left alone. Each folder is looked at once per run.
void RemoveStaleTemporaries(const std::string& folder);

// The path as an error text shows it: a NUL byte written as "\0".
std::string PrintablePath(const std::string& path);

}  // namespace parvonel::posix
