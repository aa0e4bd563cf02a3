#include "platform/posix/desktop.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "base/error.h"
#include "base/byte_rules.h"

namespace parvonel::posix {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  // A session without HOME (started by a service, say): the account's own.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  throw PlatformError("Cannot find the Desktop folder: no home folder is known");
}

// The value of XDG_DESKTOP_DIR in a user-dirs.dirs file, as the desktop's
// own tools write and read it: XDG_DESKTOP_DIR="$HOME/Desktop" or an
// absolute path, double-quoted, with backslash escapes; the last line
// wins. Empty when the file or the line is missing or unusable.
std::string DesktopFromUserDirs(const std::string& file, const std::string& home) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    std::string_view s = line;
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    constexpr std::string_view kName = "XDG_DESKTOP_DIR";
    if (s.substr(0, kName.size()) != kName) continue;
    s.remove_prefix(kName.size());
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    if (s.empty() || s.front() != '=') continue;
    s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    if (s.empty() || s.front() != '"') continue;
    s.remove_prefix(1);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '"') {
        closed = true;
        break;
      }
      if (s[i] == '\\' && i + 1 < s.size()) ++i;
      value += s[i];
    }
    if (!closed) continue;
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
      value = home + value.substr(5);
    } else if (value.empty() || value.front() != '/') {
      continue;  // only $HOME-relative and absolute paths are allowed
    }
    found = value;
  }
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  return found;
}

}  // namespace

std::string XdgDesktopDir() {
  const std::string home = HomeDir();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string config_dir = config && config[0] == '/' ? std::string(config) : home + "/.config";
  std::string desktop = DesktopFromUserDirs(config_dir + "/user-dirs.dirs", home);
  if (desktop.empty()) desktop = home + "/Desktop";
  // Servers and minimal systems have no Desktop folder; the home folder
  // keeps the extraction from failing there.
  return IsFolder(desktop) ? desktop : home;
}

}  // namespace parvonel::posix
