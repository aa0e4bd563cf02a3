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

bool IsBatchCommandLine(const std::vector<std::string>& args) {
  if (args.size() < 2) return false;
  return args[1] == "--batch" || args[1] == "--help" || args[1] == "--version";
}

int RunBatchOnConsole(const std::vector<std::string>& args) {
  UseParentConsole();
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (rest.front() == "--batch") rest.erase(rest.begin());
  const int status = batch::RunBatch(args.front(), rest, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return status;
}

}  // namespace parvonel::win32
