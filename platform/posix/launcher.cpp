#include "platform/posix/launcher.h"

// Scaffolding until the launcher lands: nothing is started.
namespace parvonel::posix {

std::vector<std::string> SplitCommandLine(const std::string& command) { return {command}; }

PosixLauncher::PosixLauncher(std::string program_dir) : program_dir_(std::move(program_dir)) {}

bool PosixLauncher::StartDecoder(const LaunchRequest&, std::string* reason) {
  if (reason) *reason = "the launcher is not built yet";
  return false;
}

void PosixLauncher::OpenFolder(const std::string&) {}

}  // namespace parvonel::posix
