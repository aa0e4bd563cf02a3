#include "platform/win32/launcher.h"

#include <shellapi.h>

#include <cwchar>

#include "platform/win32/error_text.h"

namespace parvonel::win32 {

namespace {

// CreateProcessW's own limit, the terminating zero included.
constexpr std::size_t kMostCommandChars = 32767;

bool NamesVariable(const wchar_t* entry, const wchar_t* name) {
  const std::size_t n = wcslen(name);
  return _wcsnicmp(entry, name, n) == 0 && entry[n] == L'=';
}

}  // namespace

std::wstring WideFromAnsi(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = static_cast<int>(text.size());
  const int len = MultiByteToWideChar(CP_ACP, 0, text.data(), n, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(len), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), n, wide.data(), len);
  return wide;
}

namespace {

// This process's environment block with the extraction folder and the
// temporary file the program hands over (with the mail's name), each set
// when not empty; an inherited temporary file or mail name is never passed
// on. Entries end in a NUL, the block in a second one.
std::wstring DecoderEnvironment(const LaunchRequest& request) {
  const std::string& extract_dir = request.extract_dir;
  const std::string& temp_file = request.temp_file;
  std::wstring block;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* e = env; *e; e += wcslen(e) + 1) {
      if (!extract_dir.empty() && NamesVariable(e, L"PARVONEL_EXTRACT_DIR")) continue;
      if (NamesVariable(e, L"PARVONEL_TEMP_FILE") || NamesVariable(e, L"PARVONEL_MAIL_NAME")) continue;
      block.append(e);
      block.push_back(L'\0');
    }
    FreeEnvironmentStringsW(env);
  }
  if (!extract_dir.empty()) {
    block += L"PARVONEL_EXTRACT_DIR=" + WideFromAnsi(extract_dir);
    block.push_back(L'\0');
  }
  if (!temp_file.empty()) {
    block += L"PARVONEL_TEMP_FILE=" + WideFromAnsi(temp_file);
    block.push_back(L'\0');
    if (!request.mail_name.empty()) {
      block += L"PARVONEL_MAIL_NAME=" + WideFromAnsi(request.mail_name);
      block.push_back(L'\0');
    }
  }
  block.push_back(L'\0');
  return block;
}

}  // namespace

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
  std::wstring environment = DecoderEnvironment(request);
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), nullptr, &startup, &process)) {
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
