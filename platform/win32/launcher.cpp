#include "platform/win32/launcher.h"

#include <shellapi.h>

#include <cstring>

#include "platform/win32/error_text.h"

namespace parvonel::win32 {

namespace {

constexpr std::size_t kBufferSize = 256;

}  // namespace

std::string InLaunchBuffer(const std::string& text) {
  char buf[kBufferSize] = {};
  std::strncpy(buf, text.c_str(), kBufferSize - 1);
  return buf;
}

bool Win32Launcher::StartDecoder(const LaunchRequest& request, std::string* reason) {
  char command[kBufferSize] = {};
  std::strncpy(command, request.command_line.c_str(), kBufferSize - 1);
  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    if (reason) *reason = SystemReason(GetLastError());
    return false;
  }
  // Never waited for: the handles are of no use to the program.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void Win32Launcher::OpenFolder(const std::string& path) {
  const std::string folder = InLaunchBuffer(path);
  ShellExecuteA(owner_, "open", folder.c_str(), "", folder.c_str(), SW_SHOW);
}

}  // namespace parvonel::win32
