// Files and folders as the program's routines use them. Every failure
// throws PlatformError with a text for the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/stream.h"

namespace parvonel {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Looks up a plain file by path: its size when it is one, nothing when it
  // does not exist or is no plain file (a folder, a device, a pipe, ...).
  virtual std::optional<std::uint64_t> LookUpPlainFile(const std::string& path) = 0;
  // Opens a file for reading; throws PlatformError with the system's reason.
  virtual std::unique_ptr<InputStream> OpenRead(const std::string& path) = 0;
  // Creates a file for writing, replacing a plain file of that name.
  // The bytes written appear under `path` only when the stream's Close()
  // succeeds; a stream destroyed before that leaves whatever stood there
  // untouched and no partial file under `path`. Nothing is ever written
  // through a symbolic link (or a reparse point): one standing at `path` is
  // refused with a clear error, as are a folder, a device and a pipe.
  // Throws PlatformError.
  virtual std::unique_ptr<OutputStream> Create(const std::string& path) = 0;
  // Create for a file in `folder` (a path in the system's code page, ending
  // in its separator) whose name `utf8_name` the code page cannot hold.
  // Linux paths are UTF-8: there it is Create of the joined path.
  virtual std::unique_ptr<OutputStream> CreateUtf8Named(const std::string& folder,
                                                        const std::string& utf8_name) {
    return Create(folder + utf8_name);
  }
  // True when something, file or folder, exists at `path`.
  virtual bool Exists(const std::string& path) = 0;
  // True when `path` is an existing folder.
  virtual bool FolderExists(const std::string& path) = 0;
  // Creates one folder; its parent must exist. Throws PlatformError.
  virtual void CreateFolder(const std::string& path) = 0;
  // True when `path` names a program of this system that the user may
  // register by dropping it (on Linux: a regular, executable file that
  // begins with the ELF magic or with "#!").
  virtual bool IsProgramFile(const std::string& path) = 0;
};

}  // namespace parvonel
