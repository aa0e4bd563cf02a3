// Files and folders as the program's routines use them. Every failure
// throws PlatformError with a text for the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/stream.h"

namespace parvonel {

// What FileSystem::CreateNew does when something, file, folder or link
// (also one that leads nowhere), stands at the name the new file is to take.
enum class OnClash {
  // The file takes the first free NumberedName (base/paths.h) instead:
  // "name (1).ext", "name (2).ext", ... A file for the user.
  kNumber,
  // The file is not put in place, and PathTaken() stays empty: a mark that
  // of several processes trying at once exactly one sets. Where files have
  // permissions, only its owner may read it.
  kGiveUp,
};

// A file for FileSystem::CreateNew to make.
struct NewFileSpec {
  NewFileSpec(std::string path_in, OnClash on_clash_in = OnClash::kNumber,
              std::string utf8_name_in = std::string())
      : path(std::move(path_in)), on_clash(on_clash_in), utf8_name(std::move(utf8_name_in)) {}

  // Where, in the system's code page.
  std::string path;
  OnClash on_clash;
  // The file's own name in UTF-8 where the system's code page cannot hold
  // it (on Windows): the file takes this name in the folder of `path`, whose
  // name is then only the code page's form of it, for messages. Empty: the
  // name `path` gives.
  std::string utf8_name;
};

// A file made by FileSystem::CreateNew. Its name is settled by Close().
class NewFile : public OutputStream {
 public:
  // The path the file took when Close() put it in place, as messages show
  // it (with a NewFileSpec::utf8_name, in the code page's form); empty
  // before, and after a Close() that gave up (OnClash::kGiveUp).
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
  // Creates a file that replaces nothing: it takes its path when nothing
  // stands there at Close(), else what `spec.on_clash` says. Written under
  // a temporary name beside it, with the rules of Create(); the file
  // appears only when complete, and a failure at any point (also a folder
  // or link put at the name meanwhile) leaves no temporary file. Temporary
  // files of an earlier run that was killed are removed from the folder
  // the first time this run creates a file there. Throws PlatformError.
  virtual std::unique_ptr<NewFile> CreateNew(const NewFileSpec& spec) = 0;
  // The path CreateNew(spec) would give the file if nothing changed
  // meanwhile, as PathTaken() would show it. This one is for a system whose
  // paths hold every name and end their folder at the last "/".
  virtual std::string FreePath(const NewFileSpec& spec);
  // The name of the file at `path`, in UTF-8, when the system's code page
  // cannot hold it and `path` reaches the file by another name (on
  // Windows, its short name); empty otherwise, as on Linux, where paths
  // hold every name.
  virtual std::string Utf8NameOf(const std::string& path);
  // True when something, file, folder or link (also one that leads
  // nowhere), exists at `path`.
  virtual bool Exists(const std::string& path) = 0;
  // True when `path` is an existing folder.
  virtual bool FolderExists(const std::string& path) = 0;
  // Creates one folder; its parent must exist. Throws PlatformError.
  virtual void CreateFolder(const std::string& path) = 0;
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
