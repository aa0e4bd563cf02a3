#include "platform/win32/filesystem.h"

#include <windows.h>

#include "base/error.h"
#include "platform/win32/error_text.h"

namespace parvonel::win32 {

namespace {

bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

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

class HandleOutput : public OutputStream {
 public:
  HandleOutput(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~HandleOutput() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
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
  }

 private:
  HANDLE h_;
  std::string path_;
};

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  if (path.empty() || HasNul(path)) return false;
  return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, data) != 0;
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
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) FailWithLastError("Cannot create file", path);
  return std::make_unique<HandleOutput>(h, path);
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

}  // namespace parvonel::win32
