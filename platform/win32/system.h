// The running program on Windows: its path from the system, its command
// line split as the program's rules say, and the shell's Desktop folder.
#pragma once

#include <string>
#include <vector>

#include "platform/system.h"

namespace parvonel::win32 {

// The command line split into arguments: blanks (and other control bytes)
// separate them; double quotes group blanks into one argument and are
// themselves dropped. No backslash escapes: "C:\My Files\" is C:\My Files\.
// Element 0 is the program as started.
std::vector<std::string> SplitArguments(const std::string& command_line);

class Win32System : public System {
 public:
  // `args[n]` is argument n (args[0], the program as started, is not used:
  // the program's path comes from the system).
  explicit Win32System(std::vector<std::string> args);

  // GetModuleFileNameA of the running program. Throws PlatformError when
  // the system cannot tell it.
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
