// The Windows backends of everything but the window, built once for the
// running program. The window and batch mode each add their own Window to
// make the Platform.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/filesystem.h"
#include "platform/win32/launcher.h"
#include "platform/win32/profile.h"
#include "platform/win32/registry.h"
#include "platform/win32/system.h"
#include "platform/win32/text_rules.h"

namespace parvonel::win32 {

struct Backends {
  // `args[n]` is argument n, as SplitArguments gives them.
  explicit Backends(std::vector<std::string> args) : system(std::move(args)) {}

  Win32System system;
  Win32FileSystem fs;
  Win32Profile profile;
  Win32Registry registry;
  Win32Launcher launcher;
  Win32TextRules text;
};

}  // namespace parvonel::win32
