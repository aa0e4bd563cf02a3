#include "platform/win32/system.h"

#include <windows.h>
#include <shlobj.h>

#include "base/error.h"
#include "platform/win32/error_text.h"
#include "platform/win32/text_rules.h"

namespace parvonel::win32 {

namespace {

bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

std::string HresultText(const char* what, HRESULT hr) {
  return std::string(what) + ": " + SystemReason(static_cast<unsigned long>(hr));
}

}  // namespace

std::vector<std::string> SplitArguments(const std::string& command_line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = command_line.size();
  for (;;) {
    while (i < n && IsBlank(command_line[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    for (; i < n && (quoted || !IsBlank(command_line[i])); ++i) {
      if (command_line[i] == '"') {
        quoted = !quoted;
      } else {
        arg.push_back(command_line[i]);
      }
    }
    args.push_back(arg);
  }
  return args;
}

Win32System::Win32System(std::vector<std::string> args) : args_(std::move(args)) {}

std::string Win32System::ProgramPath() {
  if (!program_path_.empty()) return program_path_;
  std::string buf(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) FailWithLastError("Cannot find the program's own path", "");
    if (n < buf.size()) {
      program_path_.assign(buf.data(), n);
      return program_path_;
    }
    buf.resize(buf.size() * 2);
  }
}

std::string Win32System::Argument(int n) {
  if (n < 1 || static_cast<std::size_t>(n) >= args_.size()) return "";
  return args_[static_cast<std::size_t>(n)];
}

std::string Win32System::DesktopDir() {
  IMalloc* malloc = nullptr;
  HRESULT hr = CoGetMalloc(1, &malloc);
  if (FAILED(hr)) throw PlatformError(HresultText("Cannot get the shell's allocator", hr));
  LPITEMIDLIST items = nullptr;
  hr = SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &items);
  if (FAILED(hr)) {
    malloc->Release();
    throw PlatformError(HresultText("Cannot find the Desktop folder", hr));
  }
  char path[MAX_PATH + 1] = {};
  const BOOL ok = SHGetPathFromIDListA(items, path);
  // The item list is freed whether or not it gave a path.
  malloc->Free(items);
  malloc->Release();
  if (!ok) throw PlatformError("Assertion failure (Unit1, line 196)");
  return path;
}

std::string FolderOf(const std::string& path) {
  const std::string name = AfterLastSeparator(path, "\\");
  if (name.size() == path.size()) return ".";
  return path.substr(0, path.size() - name.size() - 1);
}

}  // namespace parvonel::win32
