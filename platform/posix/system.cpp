#include "platform/posix/system.h"

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "platform/posix/desktop.h"

namespace parvonel::posix {

PosixSystem::PosixSystem(std::vector<std::string> args) : args_(std::move(args)) {}

std::string PosixSystem::ProgramPath() {
  if (!program_path_.empty()) return program_path_;
  char* real = ::realpath("/proc/self/exe", nullptr);
  if (!real) {
    throw PlatformError(std::string("Cannot find the program's own path: ") +
                        std::strerror(errno));
  }
  program_path_ = real;
  std::free(real);
  return program_path_;
}

std::string PosixSystem::Argument(int n) {
  if (n < 0 || static_cast<std::size_t>(n) >= args_.size()) return "";
  return args_[static_cast<std::size_t>(n)];
}

std::string PosixSystem::DesktopDir() { return XdgDesktopDir(); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace parvonel::posix
