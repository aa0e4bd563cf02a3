/*
 * Gives the program its own path, its arguments and the Desktop folder as byte strings in the
 * system's code page. Wide text passes through AnsiPathOf, which tries an exact conversion first
 * and the short path name second. ProgramArguments splits the command line and converts each
 * piece; Win32System keeps a finished argument list and answers from it by index. The program's
 * path is looked up on first use and then kept.
 */
#include "platform/win32/system.h"

#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <type_traits>

#include "base/error.h"
#include "platform/win32/error_text.h"
#include "platform/win32/text_rules.h"

namespace parvonel::win32 {

namespace {

template <typename Char>
bool IsBlank(Char c) {
  // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and count
  // as blanks. NUL is no blank and stays in the argument.
  return c != 0 && static_cast<std::make_unsigned_t<Char>>(c) <= ' ';
}

// Works alike on bytes and UTF-16. A quote only toggles the grouping, so a "b c"d gives a and b
// cd, a pair of quotes alone gives an empty argument, and an unclosed quote runs to the end.
template <typename Text>
std::vector<Text> Split(const Text& command_line) {
  std::vector<Text> args;
  std::size_t i = 0;
  const std::size_t n = command_line.size();
  for (;;) {
    while (i < n && IsBlank(command_line[i])) ++i;
    if (i >= n) break;
    Text arg;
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

// `wide` in the system's code page when every character has its own form
// there: no best-fit look-alike (é for e), no default character.
std::optional<std::string> ExactlyInAnsi(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n = static_cast<int>(wide.size());
  BOOL lossy = FALSE;
  const int len =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0, nullptr, &lossy);
  if (len <= 0 || lossy) return std::nullopt;
  std::string out(static_cast<std::size_t>(len), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, out.data(), len, nullptr, &lossy);
  if (lossy) return std::nullopt;
  return out;
}

std::string HresultText(const char* what, HRESULT hr) {
  return std::string(what) + ": " + SystemReason(static_cast<unsigned long>(hr));
}

}  // namespace

std::vector<std::string> SplitArguments(const std::string& command_line) {
  return Split(command_line);
}

std::optional<std::string> AnsiPathOf(const std::wstring& path) {
  if (std::optional<std::string> exact = ExactlyInAnsi(path)) return exact;
  // With no buffer the call returns the size including the final NUL, and 0 when it fails, as for
  // an argument that names no existing file.
  const DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring short_path(n, L'\0');
  const DWORD got = GetShortPathNameW(path.c_str(), short_path.data(), n);
  // Success returns the length without the NUL, so a 12-character name gives n = 13 and got = 12.
  // A result of n or more means the name grew between the two calls.
  if (got == 0 || got >= n) return std::nullopt;
  short_path.resize(got);
  return ExactlyInAnsi(short_path);
}

std::vector<std::string> ProgramArguments(const std::wstring& command_line,
                                          std::wstring* unusable) {
  std::vector<std::string> args;
  for (const std::wstring& arg : Split(command_line)) {
    std::optional<std::string> ansi = AnsiPathOf(arg);
    if (!ansi) {
      // Argument 0, the program as started, is never used.
      if (unusable && unusable->empty() && !args.empty()) *unusable = arg;
      // The placeholder keeps later arguments at their own index, and no Windows file name can
      // hold a question mark.
      ansi = std::string(arg.size(), '?');
    }
    args.push_back(*ansi);
  }
  return args;
}

std::wstring UnusableNameText(const std::wstring& name) {
  return L"Cannot open file " + name +
         L": its name has characters that this system's code page cannot hold, and Windows "
         L"gives it no short name. Rename the file and try again.";
}

Win32System::Win32System(std::vector<std::string> args) : args_(std::move(args)) {}

std::string Win32System::ProgramPath() {
  if (!program_path_.empty()) return program_path_;
  // The companion files' paths are made from this one: a folder that the
  // code page cannot hold (a user name in another script) is reached
  // through its short name.
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) FailWithLastError("Cannot find the program's own path", "");
    // A truncated path returns the full buffer size, so only a smaller result is complete;
    // otherwise the buffer doubles, from 260 to 520 and on.
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  std::optional<std::string> path = AnsiPathOf(buf);
  if (!path) {
    throw PlatformError("The program's folder has a name this system's code page cannot hold; "
                        "install it into another folder");
  }
  program_path_ = *path;
  return program_path_;
}

std::string Win32System::Argument(int n) {
  // Testing for n below 1 first keeps a negative number from turning into a huge index in the
  // cast. Argument 0 also reads as empty.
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
    // The allocator is a plain COM pointer, so it has to be released by hand before the throw.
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
  // Equal sizes mean no separator was found, so the folder is the current one. For C:\a\b.exe the
  // sizes are 10 and 5, and the first 4 characters, C:\a, are returned.
  if (name.size() == path.size()) return ".";
  return path.substr(0, path.size() - name.size() - 1);
}

}  // namespace parvonel::win32
