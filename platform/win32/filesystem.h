// Files and folders on Windows, over the Win32 file calls with paths in the
// system's code page; a new file may take a name the code page cannot hold.
#pragma once

#include "platform/filesystem.h"

namespace parvonel::win32 {

// Every failure is a PlatformError that names the path and gives the
// system's reason. A path holding a NUL byte names no file.
class Win32FileSystem : public FileSystem {
 public:
  // Found only for a plain file without the hidden or system attribute.
  std::optional<std::uint64_t> LookUpPlainFile(const std::string& path) override;
  std::unique_ptr<InputStream> OpenRead(const std::string& path) override;
  std::unique_ptr<OutputStream> Create(const std::string& path) override;
  // A temporary file is hidden and marked as a system file until it is
  // complete; one so marked of a process that has ended is a leftover.
  std::unique_ptr<NewFile> CreateNew(const NewFileSpec& spec) override;
  std::string FreePath(const NewFileSpec& spec) override;
  // The long name of a file reached through its short name.
  std::string Utf8NameOf(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  void CreateFolder(const std::string& path) override;
  // Programs are registered by ".exe" in their path only (the dispatch's
  // own test): no file is a program by its content here.
  bool IsProgramFile(const std::string& path) override;
  void Remove(const std::string& path) override;
  std::optional<std::int64_t> SecondsSinceWritten(const std::string& path) override;
};

// Removes from `folder` the temporary files that a run of this program
// left when it was killed: named as CreateNew names them, still marked as
// unfinished (hidden and system), and of a process that has ended or
// started after the file was last written (Windows gives an ended
// process's id to new ones). A file that a process still writes is also
// held open without sharing, so it could not be removed anyway. Each
// folder is looked at once per run.
void RemoveStaleTemporaries(const std::string& folder);

// Marks a file this process took over (moved to a temporary file's name)
// as unfinished, as CreateNew marks the files it writes: should the process
// be killed, RemoveStaleTemporaries removes it, and never while the process
// runs. The file is dated now, after the process started: the times it
// brings along are older.
void MarkUnfinished(const std::string& path);

}  // namespace parvonel::win32
