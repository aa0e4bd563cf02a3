#include "platform/win32/launcher.h"

#include <shellapi.h>

#include "platform/win32/error_text.h"

namespace parvonel::win32 {

namespace {

// CreateProcessW's own limit, the terminating zero included.
constexpr std::size_t kMostCommandChars = 32767;

}  // namespace

std::wstring WideFromAnsi(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = static_cast<int>(text.size());
  const int len = MultiByteToWideChar(CP_ACP, 0, text.data(), n, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(len), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), n, wide.data(), len);
  return wide;
}

// The command line reaches the process whole, through the wide API, whose
// limit is far beyond any path: the decoder gets exactly the command the
// transcript shows. A line beyond even that limit is refused, never cut.
bool Win32Launcher::StartDecoder(const LaunchRequest& request, std::string* reason) {
  std::wstring command = WideFromAnsi(request.command_line);
  if (command.size() + 1 > kMostCommandChars) {
    if (reason) {
      *reason = "The command line has " + std::to_string(command.size()) +
                " characters; Windows starts a program with at most " +
                std::to_string(kMostCommandChars - 1);
    }
    return false;
  }
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    if (reason) *reason = SystemReason(GetLastError());
    return false;
  }
  // Never waited for: the handles are of no use to the program.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void Win32Launcher::OpenFolder(const std::string& path) {
  const std::wstring folder = WideFromAnsi(path);
  ShellExecuteW(owner_, L"open", folder.c_str(), L"", folder.c_str(), SW_SHOW);
}

}  // namespace parvonel::win32
