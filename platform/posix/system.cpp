/*
 * Finds the running program's real path and, from it, the base path for the files it writes.
 * WrittenCompanionBase asks ProgramPath for the path and tests its folder through FolderOf; if
 * that folder cannot be written, it turns to a per-user folder from XdgHome and has MakeFolders
 * create it. The path is resolved once and then kept in the object.
 */
#include "platform/posix/system.h"

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "base/error.h"
#include "platform/posix/desktop.h"

namespace parvonel::posix {

PosixSystem::PosixSystem(std::vector<std::string> args) : args_(std::move(args)) {}

std::string PosixSystem::ProgramPath() {
  // A failed lookup stores nothing, so the next call tries again.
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
  // The sign test must come first: cast to size_t, a negative n would become a huge index.
  if (n < 0 || static_cast<std::size_t>(n) >= args_.size()) return "";
  return args_[static_cast<std::size_t>(n)];
}

std::string PosixSystem::DesktopDir() { return XdgDesktopDir(); }

namespace {

// $VAR when it holds an absolute path, else $HOME/fallback.
std::string XdgHome(const char* var, const char* fallback) {
  const char* value = std::getenv(var);
  if (value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    throw PlatformError(std::string("Cannot find a folder for the program's files: neither ") +
                        var + " nor HOME is set");
  }
  return std::string(home) + "/" + fallback;
}

// Makes `path` and the folders above it that are missing, as far as it
// can: where it cannot, reading finds nothing there and writing fails
// with an error that names the file.
void MakeFolders(const std::string& path) {
  // Starting at 1 skips the empty prefix before a leading "/"; "/a/b" makes "/a" at 2, then "/a/b"
  // at 4, parents first.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    (void)::mkdir(path.substr(0, at).c_str(), 0700);
  }
}

}  // namespace

std::string PosixSystem::WrittenCompanionBase(Written kind) {
  const std::string program = ProgramPath();
  if (::access(FolderOf(program).c_str(), W_OK) == 0) return program;
  const std::string folder = kind == Written::kSettings ? XdgHome("XDG_CONFIG_HOME", ".config")
                                                        : XdgHome("XDG_CACHE_HOME", ".cache");
  const std::string own = folder + "/parvonel";
  MakeFolders(own);
  // For /usr/bin/parvonel this gives FOLDER/parvonel/parvonel.
  return own + "/" + program.substr(program.rfind('/') + 1);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the substr below would give an empty string instead of the root.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace parvonel::posix
