#include "platform/win32/filesystem.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "base/error.h"
#include "base/paths.h"
#include "platform/win32/error_text.h"
#include "platform/win32/text_rules.h"

namespace parvonel::win32 {

namespace {

bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// A temporary file is hidden, and marked as a system file while it is
// written: a file of its name that lacks the mark is a finished one (a mail
// may name a part so) and is never taken for the leftover of a killed run.
// The mark goes as the file is completed.
constexpr DWORD kUnfinished = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Clears the marks of the closed temporary file `temp`; false with the last
// error set when it cannot.
bool MarkFinished(const std::string& temp) {
  return SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
}

// Writes all `n` bytes to `h`, in pieces WriteFile takes; `path` names the
// file in the error.
void WriteAll(HANDLE h, const char* data, std::size_t n, const std::string& path) {
  while (n > 0) {
    const DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD put = 0;
    if (!WriteFile(h, data, chunk, &put, nullptr)) FailWithLastError("Cannot write file", path);
    data += put;
    n -= put;
  }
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
  HandleOutput(HANDLE h, std::string temp, std::string path)
      : h_(h), temp_(std::move(temp)), path_(std::move(path)) {}
  ~HandleOutput() override {
    if (h_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(h_);
    if (!temp_.empty()) DeleteFileA(temp_.c_str());
  }

  void Write(const char* data, std::size_t n) override {
    if (h_ == INVALID_HANDLE_VALUE) throw PlatformError("Cannot write file " + path_ + ": it is closed");
    WriteAll(h_, data, n, path_);
  }

  void Close() override {
    if (h_ == INVALID_HANDLE_VALUE) return;
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    const std::string temp = std::move(temp_);
    temp_.clear();
    if (!CloseHandle(h)) FailAndDelete(temp);
    if (!temp.empty() && !MarkFinished(temp)) FailAndDelete(temp);
    // Moving replaces what stands under the final name, a symbolic link or
    // other reparse point included, and never writes through it.
    if (!temp.empty() && !MoveFileExA(temp.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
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
  std::string path_;
};

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  if (path.empty() || HasNul(path)) return false;
  return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, data) != 0;
}

// The file itself, never what a reparse point at `path` leads to.
HANDLE OpenExisting(const std::string& path, DWORD disposition) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     disposition, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Whether a plain file the user may write stands under the path a new file
// is to take (false: nothing does). Anything else is refused: a symbolic
// link, junction or other reparse point is never written through, and a
// folder or device is never replaced.
bool CheckReplaceable(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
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
  const HANDLE h = OpenExisting(path, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) FailWithLastError("Cannot create file", path);
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  if (type != FILE_TYPE_DISK) throw PlatformError("Cannot create file " + path + ": not a plain file");
  return true;
}

// The folder part of `path` with its separator. A separator byte may be
// the second byte of a double-byte character, which is no separator.
std::string FolderOf(const std::string& path) {
  return path.substr(0, path.size() - AfterLastSeparator(path, "\\/:").size());
}

std::int64_t Ticks(const FILETIME& t) {
  return (static_cast<std::int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// False when the process `pid` that last wrote a file at `made` has ended:
// no process has the id, the one that has it has exited, or it started
// after the file was written (Windows gives an ended process's id to new
// ones).
bool ProcessLives(DWORD pid, std::int64_t made) {
  const HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!h) return GetLastError() != ERROR_INVALID_PARAMETER;  // denied: it runs
  DWORD code = 0;
  FILETIME created, exited, kernel, user;
  bool lives = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  if (lives && GetProcessTimes(h, &created, &exited, &kernel, &user) &&
      Ticks(created) > made) {
    lives = false;
  }
  CloseHandle(h);
  return lives;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& folder) {
  static std::set<std::string> swept;
  if (!swept.insert(folder).second) return;
  const std::wstring wide_folder = AnsiToWide(folder);
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW((wide_folder + L".parvonel-*.part").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const long pid = TemporaryFileProcess(WideToUtf8(found.cFileName));
    if (pid <= 0 || static_cast<DWORD>(pid) == GetCurrentProcessId()) continue;
    const DWORD a = found.dwFileAttributes;
    if ((a & FILE_ATTRIBUTE_SYSTEM) == 0 || (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      continue;
    }
    // The later of the two times: a file moved here keeps the creation
    // time it had, and not every file system lets it be changed (Wine's
    // do not), while the last write is dated by whoever marked the file.
    const std::int64_t made = std::max(Ticks(found.ftCreationTime), Ticks(found.ftLastWriteTime));
    if (ProcessLives(static_cast<DWORD>(pid), made)) continue;
    DeleteFileW((wide_folder + found.cFileName).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

void MarkUnfinished(const std::string& path) {
  const HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SetFileTime(h, &now, nullptr, &now);
    CloseHandle(h);
  }
  // The mark comes last: a sweep that sees it sees the new times too.
  SetFileAttributesA(path.c_str(), kUnfinished);
}

namespace {

// A temporary file beside `path`, created new (CREATE_NEW): it can be no
// link and no file that someone else holds. INVALID_HANDLE_VALUE with the
// last error set when it cannot be made.
HANDLE CreateTemporary(const std::string& path, std::string* temp) {
  static unsigned counter = 0;
  const std::string folder = FolderOf(path);
  RemoveStaleTemporaries(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = folder + ".parvonel-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter) + ".part";
    const HANDLE h = CreateFileA(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 kUnfinished | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
  const bool present = CheckReplaceable(path);
  std::string temp;
  HANDLE h = CreateTemporary(path, &temp);
  if (h == INVALID_HANDLE_VALUE) {
    // A folder the user may not add to but whose file he may write (a
    // program installed by the administrator with a writable companion
    // file): that file is written in place, still never through a link.
    if (!present || GetLastError() != ERROR_ACCESS_DENIED) {
      FailWithLastError("Cannot create file", path);
    }
    h = OpenExisting(path, TRUNCATE_EXISTING);
    if (h == INVALID_HANDLE_VALUE) FailWithLastError("Cannot create file", path);
    return std::make_unique<HandleOutput>(h, std::string(), path);
  }
  return std::make_unique<HandleOutput>(h, temp, path);
}

namespace {

// A file that replaces nothing: written under a temporary name, then moved
// to its name or the first free numbered one, "name (1).ext" and so on. A
// move without MOVEFILE_REPLACE_EXISTING fails where anything stands. The
// final name is wide, so that it may be one the code page cannot hold;
// `shown` is the name in the code page, for messages.
class NewHandleFile : public NewFile {
 public:
  NewHandleFile(HANDLE h, std::string temp, std::string folder, std::string shown,
                std::wstring name, OnClash on_clash)
      : h_(h),
        temp_(std::move(temp)),
        folder_(std::move(folder)),
        shown_(std::move(shown)),
        name_(std::move(name)),
        on_clash_(on_clash) {}
  ~NewHandleFile() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    if (!temp_.empty()) DeleteTemporary();
  }

  void Write(const char* data, std::size_t n) override {
    if (h_ == INVALID_HANDLE_VALUE) throw PlatformError("Cannot write file " + Path() + ": it is closed");
    WriteAll(h_, data, n, Path());
  }

  void Close() override {
    if (h_ == INVALID_HANDLE_VALUE) return;
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h) || !MarkFinished(temp_)) FailWithLastError("Cannot write file", Path());
    const std::wstring wide_folder = AnsiToWide(folder_);
    const std::wstring wide_temp = AnsiToWide(temp_);
    const unsigned tries = on_clash_ == OnClash::kGiveUp ? 1 : kMostNumbers;
    for (unsigned n = 0; n < tries; ++n) {
      const std::wstring candidate = wide_folder + Utf8ToWide(NumberedName(WideToUtf8(name_), n));
      if (MoveFileExW(wide_temp.c_str(), candidate.c_str(), 0)) {
        temp_.clear();
        taken_ = folder_ + NumberedName(shown_, n);
        return;
      }
      const DWORD code = GetLastError();
      const std::string shown = folder_ + NumberedName(shown_, n);
      if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS && code != ERROR_ACCESS_DENIED) {
        FailWithLastError("Cannot write file", shown);
      }
      // Access is denied for a folder standing at the name, but also for a
      // name the folder refuses altogether: only the first stands aside.
      if (code == ERROR_ACCESS_DENIED && GetFileAttributesW(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(code);
        FailWithLastError("Cannot write file", shown);
      }
    }
    if (on_clash_ == OnClash::kGiveUp) {
      DeleteTemporary();
      return;
    }
    SetLastError(ERROR_FILE_EXISTS);
    FailWithLastError("Cannot write file", Path());
  }

  const std::string& PathTaken() const override { return taken_; }

 private:
  static constexpr unsigned kMostNumbers = 100000;
  std::string Path() const { return folder_ + shown_; }
  void DeleteTemporary() {
    DeleteFileA(temp_.c_str());
    temp_.clear();
  }

  HANDLE h_;
  std::string temp_;
  std::string folder_;
  std::string shown_;
  std::wstring name_;
  OnClash on_clash_;
  std::string taken_;
};

// The folder of a new file in the code page, its name as the code page
// shows it, and its real name.
struct NewName {
  std::string folder;
  std::string shown;
  std::wstring name;
};

NewName NewNameOf(const NewFileSpec& spec) {
  NewName n;
  n.folder = FolderOf(spec.path);
  n.shown = spec.path.substr(n.folder.size());
  n.name = spec.utf8_name.empty() ? AnsiToWide(n.shown) : Utf8ToWide(spec.utf8_name);
  return n;
}

}  // namespace

std::unique_ptr<NewFile> Win32FileSystem::CreateNew(const NewFileSpec& spec) {
  if (HasNul(spec.path) || HasNul(spec.utf8_name)) FailNul("Cannot create file", spec.path);
  NewName n = NewNameOf(spec);
  if (n.name.empty() || n.name.find_first_of(L"\\/:") != std::wstring::npos) {
    SetLastError(ERROR_INVALID_NAME);
    FailWithLastError("Cannot create file", spec.path);
  }
  std::string temp;
  const HANDLE h = CreateTemporary(spec.path, &temp);
  if (h == INVALID_HANDLE_VALUE) FailWithLastError("Cannot create file", spec.path);
  return std::make_unique<NewHandleFile>(h, temp, std::move(n.folder), std::move(n.shown),
                                         std::move(n.name), spec.on_clash);
}

std::string Win32FileSystem::FreePath(const NewFileSpec& spec) {
  const NewName n = NewNameOf(spec);
  const std::wstring wide_folder = AnsiToWide(n.folder);
  const std::string real = WideToUtf8(n.name);
  unsigned number = 0;
  if (spec.on_clash == OnClash::kNumber) {
    while (GetFileAttributesW((wide_folder + Utf8ToWide(NumberedName(real, number))).c_str()) !=
           INVALID_FILE_ATTRIBUTES) {
      ++number;
    }
  }
  return n.folder + NumberedName(n.shown, number);
}

std::string Win32FileSystem::Utf8NameOf(const std::string& path) {
  if (path.empty() || HasNul(path)) return std::string();
  const std::wstring wide = AnsiToWide(path);
  const DWORD n = GetLongPathNameW(wide.c_str(), nullptr, 0);
  if (n == 0) return std::string();
  std::wstring long_path(n, L'\0');
  const DWORD got = GetLongPathNameW(wide.c_str(), long_path.data(), n);
  if (got == 0 || got >= n) return std::string();
  long_path.resize(got);
  const std::size_t cut = long_path.find_last_of(L"\\/:");
  const std::string name = WideToUtf8(cut == std::wstring::npos ? long_path : long_path.substr(cut + 1));
  // A name the code page holds is the one the path gives, or one the user
  // chose to give in its short form.
  if (name.empty() || Win32TextRules().CodePageHolds(name)) return std::string();
  return name;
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
  const std::int64_t age = (Ticks(now) - Ticks(data.ftLastWriteTime)) / 10000000;
  return age < 0 ? 0 : age;
}

}  // namespace parvonel::win32

