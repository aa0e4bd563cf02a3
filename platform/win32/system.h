// The running program on Windows: its path from the system, its command
// line split as the program's rules say, and the shell's Desktop folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace parvonel::win32 {

// The command line split into arguments: blanks (and other control bytes)
// separate them; double quotes group blanks into one argument and are
// themselves dropped. No backslash escapes: "C:\My Files\" is C:\My Files\.
// Element 0 is the program as started.
std::vector<std::string> SplitArguments(const std::string& command_line);

// A path in the system's code page, for the program's byte-string routines:
// the path itself when the code page holds every character of it, else its
// short (8.3) form when the volume gives one that it holds; nullopt when
// neither (the file is then out of the program's reach).
std::optional<std::string> AnsiPathOf(const std::wstring& path);

// The program's arguments from its wide command line (GetCommandLineW),
// split as SplitArguments splits, each through AnsiPathOf. The first
// argument after the program's own that cannot be held goes to `*unusable`
// (left empty when all can); such an argument stands in the result as
// question marks.
std::vector<std::string> ProgramArguments(const std::wstring& command_line,
                                          std::wstring* unusable);

// The message for a file whose name AnsiPathOf cannot give.
std::wstring UnusableNameText(const std::wstring& name);

class Win32System : public System {
 public:
  // `args[n]` is argument n (args[0], the program as started, is not used:
  // the program's path comes from the system).
  explicit Win32System(std::vector<std::string> args);

  // GetModuleFileNameW of the running program, through AnsiPathOf. Throws
  // PlatformError when the system cannot tell it or the code page cannot
  // hold it.
  std::string ProgramPath() override;
  std::string Argument(int n) override;
  // The shell's CSIDL_DESKTOPDIRECTORY through its task allocator. A
  // failure of the allocator or of the folder look-up throws their
  // reason; an item list that gives no path throws the assertion failure.
  std::string DesktopDir() override;
  // parvonel-extract.exe: a fresh install with no archiver registered
  // decodes all the same.
  std::string LastResortDecoder() override { return "parvonel-extract.exe"; }

 private:
  std::vector<std::string> args_;
  std::string program_path_;
};

// The folder part of `path`, without its final "\".
std::string FolderOf(const std::string& path);

}  // namespace parvonel::win32
