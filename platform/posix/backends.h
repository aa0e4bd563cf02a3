// The Linux backends of everything but the window, built once for the
// running program. The window and batch mode each add their own Window
// (and batch mode wraps the launcher) to make the Platform.
#pragma once

#include <string>
#include <vector>

#include "platform/posix/filesystem.h"
#include "platform/posix/launcher.h"
#include "platform/posix/profile.h"
#include "platform/posix/registry_file.h"
#include "platform/posix/system.h"
#include "platform/posix/text_rules.h"

namespace parvonel::posix {

struct Backends {
  // `args[0]` is the program as started, `args[n]` argument n. Throws
  // PlatformError when the running program's path cannot be told; the
  // companion files are found from it.
  explicit Backends(std::vector<std::string> args);

  PosixSystem system;
  std::string program_path;
  PosixFileSystem fs;
  PosixProfile profile;
  FileRegistry registry;
  PosixLauncher launcher;
  PosixTextRules text;
};

}  // namespace parvonel::posix
