// Starting decoders and opening folders on Linux: posix_spawn from an
// argument vector, never a shell; not waited for, and no zombie left.
#pragma once

#include <string>
#include <vector>

#include "platform/launcher.h"

namespace parvonel::posix {

// The decoder's command split by the Windows command-line rules: a program
// path, possibly in double quotes, then arguments, with the usual
// backslash-and-quote rules.
std::vector<std::string> SplitCommandLine(const std::string& command);

class PosixLauncher : public Launcher {
 public:
  // `program_dir`: the running program's folder, searched first for a
  // command that names a program without a folder.
  explicit PosixLauncher(std::string program_dir);

  bool StartDecoder(const LaunchRequest& request, std::string* reason) override;
  void OpenFolder(const std::string& path) override;

 private:
  std::string program_dir_;
};

}  // namespace parvonel::posix
