#include "platform/win32/filesystem.h"

#include <windows.h>

#include <string>

#include "base/error.h"
#include "base/paths.h"
#include "platform/win32/error_text.h"
#include "platform/win32/text_rules.h"

namespace parvonel::win32 {

namespace {

bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

std::wstring AnsiToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = static_cast<int>(text.size());
  const int len = MultiByteToWideChar(CP_ACP, 0, text.data(), n, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(len > 0 ? len : 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), n, out.data(), len);
  return out;
}

[[noreturn]] void FailNul(const char* what, const std::string& path) {
  throw PlatformError(std::string(what) + " " + path.c_str() + ": the path holds a NUL byte");
}

class HandleInput : public InputStream {
 public:
  HandleInput(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~HandleInput() override { CloseHandle(h_); }

  std::size_t Read(char* buf, std::size_t n) override {
    const DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD got = 0;
    if (!ReadFile(h_, buf, want, &got, nullptr)) FailWithLastError("Cannot read file", path_);
    return got;
  }

 private:
  HANDLE h_;
  std::string path_;
};

// A new file written under a temporary name in the folder of its final
// path and moved into place by Close(): until then nothing stands under the
// final name, and a stream destroyed without Close() (an error ended the
// event) deletes its temporary file, so a failed write never leaves a
// partial file where the user expects the whole one.
class HandleOutput : public OutputStream {
 public:
  // `target` is the final path itself, `path` as the messages show it.
  HandleOutput(HANDLE h, std::string temp, std::wstring target, std::string path)
      : h_(h), temp_(std::move(temp)), target_(std::move(target)), path_(std::move(path)) {}
  ~HandleOutput() override {
    if (h_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(h_);
    if (!temp_.empty()) DeleteFileA(temp_.c_str());
  }

  void Write(const char* data, std::size_t n) override {
    if (h_ == INVALID_HANDLE_VALUE) throw PlatformError("Cannot write file " + path_ + ": it is closed");
    while (n > 0) {
      const DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
      DWORD put = 0;
      if (!WriteFile(h_, data, chunk, &put, nullptr)) FailWithLastError("Cannot write file", path_);
      data += put;
      n -= put;
    }
  }

  void Close() override {
    if (h_ == INVALID_HANDLE_VALUE) return;
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    const std::string temp = std::move(temp_);
    temp_.clear();
    if (!CloseHandle(h)) FailAndDelete(temp);
    // Moving replaces what stands under the final name, a symbolic link or
    // other reparse point included, and never writes through it.
    if (!temp.empty() &&
        !MoveFileExW(AnsiToWide(temp).c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      FailAndDelete(temp);
    }
  }

 private:
  [[noreturn]] void FailAndDelete(const std::string& temp) {
    const DWORD code = GetLastError();
    if (!temp.empty()) DeleteFileA(temp.c_str());
    SetLastError(code);
    FailWithLastError("Cannot write file", path_);
  }

  HANDLE h_;
  std::string temp_;  // empty when the file is written in place
  std::wstring target_;
  std::string path_;
};

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  if (path.empty() || HasNul(path)) return false;
  return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, data) != 0;
}

// The file itself, never what a reparse point at `path` leads to.
HANDLE OpenExisting(const std::wstring& path, DWORD disposition) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     disposition, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Whether a plain file the user may write stands under the path a new file
// is to take (false: nothing does). Anything else is refused: a symbolic
// link, junction or other reparse point is never written through, and a
// folder or device is never replaced.
bool CheckReplaceable(const std::wstring& target, const std::string& path) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return false;
    FailWithLastError("Cannot create file", path);
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    throw PlatformError("Cannot create file " + path +
                        ": a symbolic link or other reparse point stands in its place");
  }
  // A read-only file is not replaced, as Windows would not write it in
  // place (said here, too, for a system that lets an administrator do so).
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    FailWithLastError("Cannot create file", path);
  }
  // A file the user may not write (locked by another program, denied by
  // its permissions) stays as it is, as it would with a write in place.
  const HANDLE h = OpenExisting(target, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) FailWithLastError("Cannot create file", path);
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  if (type != FILE_TYPE_DISK) throw PlatformError("Cannot create file " + path + ": not a plain file");
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A temporary file beside `path`, created new (CREATE_NEW): it can be no
// link and no file that someone else holds. INVALID_HANDLE_VALUE with the
// last error set when it cannot be made.
HANDLE CreateTemporary(const std::string& path, std::string* temp) {
  static unsigned counter = 0;
  const std::string folder = FolderOf(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = folder + ".parvonel-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter) + ".part";
    const HANDLE h = CreateFileA(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

std::optional<std::uint64_t> Win32FileSystem::LookUpPlainFile(const std::string& path) {
  // No wildcard look-up: a "*" in the path names no file.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!Attributes(path, &data)) return std::nullopt;
  const DWORD not_plain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  if (data.dwFileAttributes & not_plain) return std::nullopt;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::unique_ptr<InputStream> Win32FileSystem::OpenRead(const std::string& path) {
  if (HasNul(path)) FailNul("Cannot open file", path);
  // Others may read the file meanwhile, but not change it.
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) FailWithLastError("Cannot open file", path);
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    throw PlatformError("Cannot open file " + path + ": not a plain file");
  }
  return std::make_unique<HandleInput>(h, path);
}

std::unique_ptr<OutputStream> Win32FileSystem::Create(const std::string& path) {
  if (HasNul(path)) FailNul("Cannot create file", path);
  return CreateAt(path, AnsiToWide(path), path);
}

std::unique_ptr<OutputStream> Win32FileSystem::CreateUtf8Named(const std::string& folder,
                                                               const std::string& utf8_name) {
  const std::string shown = folder + utf8_name;
  if (HasNul(shown)) FailNul("Cannot create file", shown);
  // The file name as the code page shows it, for the messages.
  std::string path = folder;
  path += ConvertCodePage(utf8_name, CP_UTF8, CP_ACP, "_");
  return CreateAt(folder, AnsiToWide(folder) + Utf8ToWide(utf8_name), path);
}

// A new file at `target`, its temporary file in the folder of `beside` (a
// path in the code page), `path` naming it in messages.
std::unique_ptr<OutputStream> Win32FileSystem::CreateAt(const std::string& beside,
                                                        const std::wstring& target,
                                                        const std::string& path) {
  const bool present = CheckReplaceable(target, path);
  std::string temp;
  HANDLE h = CreateTemporary(beside, &temp);
  if (h == INVALID_HANDLE_VALUE) {
    // A folder the user may not add to but whose file he may write (a
    // program installed by the administrator with a writable companion
    // file): that file is written in place, still never through a link.
    if (!present || GetLastError() != ERROR_ACCESS_DENIED) {
      FailWithLastError("Cannot create file", path);
    }
    h = OpenExisting(target, TRUNCATE_EXISTING);
    if (h == INVALID_HANDLE_VALUE) FailWithLastError("Cannot create file", path);
    return std::make_unique<HandleOutput>(h, std::string(), target, path);
  }
  return std::make_unique<HandleOutput>(h, temp, target, path);
}

namespace {

// A file that replaces nothing: written under a temporary name, then moved
// to the first free name of `path`, "name (1).ext" and so on. A move
// without MOVEFILE_REPLACE_EXISTING fails where anything stands.
class NewHandleFile : public NewFile {
 public:
  NewHandleFile(HANDLE h, std::string temp, std::string path)
      : h_(h), temp_(std::move(temp)), path_(std::move(path)) {}
  ~NewHandleFile() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    if (!temp_.empty()) DeleteFileA(temp_.c_str());
  }

  void Write(const char* data, std::size_t n) override {
    if (h_ == INVALID_HANDLE_VALUE) throw PlatformError("Cannot write file " + path_ + ": it is closed");
    while (n > 0) {
      const DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
      DWORD put = 0;
      if (!WriteFile(h_, data, chunk, &put, nullptr)) FailWithLastError("Cannot write file", path_);
      data += put;
      n -= put;
    }
  }

  void Close() override {
    if (h_ == INVALID_HANDLE_VALUE) return;
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h)) FailWithLastError("Cannot write file", path_);
    const std::string folder = FolderOf(path_);
    const std::string name = path_.substr(folder.size());
    for (unsigned n = 0; n < 100000; ++n) {
      const std::string candidate = folder + NumberedName(name, n);
      if (MoveFileExA(temp_.c_str(), candidate.c_str(), 0)) {
        temp_.clear();
        taken_ = candidate;
        return;
      }
      const DWORD code = GetLastError();
      if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS && code != ERROR_ACCESS_DENIED) {
        FailWithLastError("Cannot write file", candidate);
      }
      // Access is denied for a folder standing at the name, but also for a
      // name the folder refuses altogether: only the first stands aside.
      if (code == ERROR_ACCESS_DENIED && GetFileAttributesA(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(code);
        FailWithLastError("Cannot write file", candidate);
      }
    }
    SetLastError(ERROR_FILE_EXISTS);
    FailWithLastError("Cannot write file", path_);
  }

  const std::string& PathTaken() const override { return taken_; }

 private:
  HANDLE h_;
  std::string temp_;
  std::string path_;
  std::string taken_;
};

}  // namespace

std::unique_ptr<NewFile> Win32FileSystem::CreateNew(const std::string& path) {
  if (HasNul(path)) FailNul("Cannot create file", path);
  std::string temp;
  const HANDLE h = CreateTemporary(path, &temp);
  if (h == INVALID_HANDLE_VALUE) FailWithLastError("Cannot create file", path);
  return std::make_unique<NewHandleFile>(h, temp, path);
}

bool Win32FileSystem::Exists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return Attributes(path, &data);
}

bool Win32FileSystem::FolderExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return Attributes(path, &data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

void Win32FileSystem::CreateFolder(const std::string& path) {
  if (HasNul(path)) FailNul("Cannot create folder", path);
  if (!CreateDirectoryA(path.c_str(), nullptr)) FailWithLastError("Cannot create folder", path);
}

bool Win32FileSystem::IsProgramFile(const std::string&) { return false; }

bool Win32FileSystem::CreateExclusive(const std::string& path, const std::string& content) {
  if (HasNul(path)) FailNul("Cannot create file", path);
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return false;
    FailWithLastError("Cannot create file", path);
  }
  HandleOutput out(h, std::string(), path);
  out.Write(content.data(), content.size());
  out.Close();
  return true;
}

void Win32FileSystem::Remove(const std::string& path) {
  if (HasNul(path)) FailNul("Cannot remove file", path);
  if (!DeleteFileA(path.c_str())) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      FailWithLastError("Cannot remove file", path);
    }
  }
}

std::optional<std::int64_t> Win32FileSystem::SecondsSinceWritten(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!Attributes(path, &data)) return std::nullopt;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<std::int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const std::int64_t age = (ticks(now) - ticks(data.ftLastWriteTime)) / 10000000;
  return age < 0 ? 0 : age;
}

}  // namespace parvonel::win32

