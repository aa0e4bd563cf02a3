// Files and folders on Windows, over the Win32 file calls with ANSI paths.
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
  // The same through the wide-character calls, under the name itself.
  std::unique_ptr<OutputStream> CreateUtf8Named(const std::string& folder,
                                                const std::string& utf8_name) override;
  std::unique_ptr<NewFile> CreateNew(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  void CreateFolder(const std::string& path) override;
  // Programs are registered by ".exe" in their path only (the dispatch's
  // own test): no file is a program by its content here.
  bool IsProgramFile(const std::string& path) override;
  bool CreateExclusive(const std::string& path, const std::string& content) override;
  void Remove(const std::string& path) override;
  std::optional<std::int64_t> SecondsSinceWritten(const std::string& path) override;

 private:
  std::unique_ptr<OutputStream> CreateAt(const std::string& beside, const std::wstring& target,
                                         const std::string& path);
};

}  // namespace parvonel::win32
