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

namespace {

bool NamesVariable(const char* entry, const char* name) {
  const std::size_t n = std::strlen(name);
  return _strnicmp(entry, name, n) == 0 && entry[n] == '=';
}

// This process's environment block with the extraction folder and the
// temporary file the program hands over, each set when not empty; an
// inherited temporary file is never passed on. Entries end in a NUL, the
// block in a second one.
std::string DecoderEnvironment(const std::string& extract_dir, const std::string& temp_file) {
  std::string block;
  if (char* env = GetEnvironmentStringsA()) {
    for (const char* e = env; *e; e += std::strlen(e) + 1) {
      if (!extract_dir.empty() && NamesVariable(e, "PARVONEL_EXTRACT_DIR")) continue;
      if (NamesVariable(e, "PARVONEL_TEMP_FILE")) continue;
      block.append(e);
      block.push_back('\0');
    }
    FreeEnvironmentStringsA(env);
  }
  if (!extract_dir.empty()) block.append("PARVONEL_EXTRACT_DIR=" + extract_dir).push_back('\0');
  if (!temp_file.empty()) block.append("PARVONEL_TEMP_FILE=" + temp_file).push_back('\0');
  block.push_back('\0');
  return block;
}

}  // namespace

bool Win32Launcher::StartDecoder(const LaunchRequest& request, std::string* reason) {
  char command[kBufferSize] = {};
  std::strncpy(command, request.command_line.c_str(), kBufferSize - 1);
  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  PROCESS_INFORMATION process = {};
  std::string environment = DecoderEnvironment(InLaunchBuffer(request.extract_dir), request.temp_file);
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, environment.data(), nullptr, &startup,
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
