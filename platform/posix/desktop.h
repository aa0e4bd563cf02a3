// The user's Desktop folder on Linux.
#pragma once

#include <string>

namespace parvonel::posix {

// XDG_DESKTOP_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (with $HOME
// expanded), else $HOME/Desktop; the home folder where that folder does
// not exist. Throws PlatformError when not even a home folder is known.
std::string XdgDesktopDir();

}  // namespace parvonel::posix
