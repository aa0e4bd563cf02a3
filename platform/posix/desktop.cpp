#include "platform/posix/desktop.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/error.h"

// Scaffolding until the XDG look-up lands: $HOME/Desktop or $HOME.
namespace parvonel::posix {

std::string XdgDesktopDir() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw PlatformError("Cannot find the Desktop folder: HOME is not set");
  const std::string desktop = std::string(home) + "/Desktop";
  struct stat st {};
  if (stat(desktop.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return desktop;
  return home;
}

}  // namespace parvonel::posix
