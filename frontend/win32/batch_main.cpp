#include "frontend/win32/batch_main.h"

#include <windows.h>

#include <cstdio>
#include <iostream>

#include "frontend/batch/batch.h"

namespace parvonel::win32 {

namespace {

bool HasHandle(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// Output that was redirected stays where it goes; otherwise the transcript
// and the memo go to the console of the program that started this one.
void UseParentConsole() {
  const bool out = HasHandle(STD_OUTPUT_HANDLE);
  const bool err = HasHandle(STD_ERROR_HANDLE);
  if (out && err) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!out) std::freopen("CONOUT$", "w", stdout);
  if (!err) std::freopen("CONOUT$", "w", stderr);
}

}  // namespace

int RefuseOnConsole(const std::wstring& text) {
  UseParentConsole();
  // The transcript is in the system's code page; the characters it lacks
  // show as "?".
  const int n = static_cast<int>(text.size());
  const int len = WideCharToMultiByte(CP_ACP, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(len), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), n, ansi.data(), len, nullptr, nullptr);
  std::cerr << "error: " << ansi << '\n';
  std::cerr.flush();
  return 1;
}

int RunBatchOnConsole(const std::vector<std::string>& args) {
  UseParentConsole();
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  const int status = batch::RunBatch(args.front(), rest, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return status;
}

}  // namespace parvonel::win32
