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

// A file made by FileSystem::CreateNew. Its name is settled by Close().
class NewFile : public OutputStream {
 public:
  // The path the file took when Close() put it in place; empty before.
  virtual const std::string& PathTaken() const = 0;
};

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
  // Creates a file that replaces nothing: it takes `path` when nothing,
  // file, folder or link, stands there at Close(), else the first free
  // NumberedName (base/paths.h) of it: "name (1).ext", "name (2).ext", ...
  // Written under a temporary name beside it, with the rules of Create();
  // the file appears only when complete, and a failure at any point (also
  // a folder or link put at the name meanwhile) leaves no temporary file.
  // Temporary files of an earlier run that was killed are removed from the
  // folder the first time this run creates a file there. Throws
  // PlatformError.
  virtual std::unique_ptr<NewFile> CreateNew(const std::string& path) = 0;
  // True when something, file, folder or link (also one that leads
  // nowhere), exists at `path`.
  virtual bool Exists(const std::string& path) = 0;
  // True when `path` is an existing folder.
  virtual bool FolderExists(const std::string& path) = 0;
  // Creates one folder; its parent must exist. Throws PlatformError.
  virtual void CreateFolder(const std::string& path) = 0;
  // Creates a small file holding `content`, only when nothing at all stands
  // at `path`: true when this call created it, false when something was
  // there already. The test and the creation are one step, so of two
  // processes trying at once exactly one gets true. Throws PlatformError.
  virtual bool CreateExclusive(const std::string& path, const std::string& content) = 0;
  // Removes the file at `path`; nothing when there is none. Throws
  // PlatformError when one is there and cannot be removed.
  virtual void Remove(const std::string& path) = 0;
  // Seconds since the file at `path` was last written (never negative), or
  // nothing when there is no file.
  virtual std::optional<std::int64_t> SecondsSinceWritten(const std::string& path) = 0;
  // True when `path` names a program of this system that the user may
  // register by dropping it (on Linux: a regular, executable file that
  // begins with the ELF magic or with "#!").
  virtual bool IsProgramFile(const std::string& path) = 0;
};

}  // namespace parvonel
