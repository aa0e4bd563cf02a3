// The running program on Linux: its real path and its arguments.
#pragma once

#include <string>
#include <vector>

#include "platform/system.h"

namespace parvonel::posix {

class PosixSystem : public System {
 public:
  // `args[0]` is the program as started, `args[n]` argument n.
  explicit PosixSystem(std::vector<std::string> args);

  // The real path of /proc/self/exe. Throws PlatformError when the system
  // cannot tell it.
  std::string ProgramPath() override;
  std::string Argument(int n) override;
  // XDG_DESKTOP_DIR, see platform/posix/desktop.h.
  std::string DesktopDir() override;
  // Beside the program when its folder can be written; otherwise
  // $XDG_CONFIG_HOME/parvonel/parvonel (settings) or
  // $XDG_CACHE_HOME/parvonel/parvonel (temporary files), the folder made
  // when it is missing.
  std::string WrittenCompanionBase(Written kind) override;
  std::string LastResortDecoder() override { return std::string(); }

 private:
  std::vector<std::string> args_;
  std::string program_path_;
};

// The folder part of `path`, without its final "/" ("/" for a file in the
// root folder, "." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace parvonel::posix
