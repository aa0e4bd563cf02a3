// The Desktop folder as the desktop's own tools find it, in a home folder
// made up for the test.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/desktop.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;

// Checks which folder posix::XdgDesktopDir returns by writing a user-dirs.dirs file into a
// temporary home folder and comparing the answer with a path below that home. ScopedEnv sets or
// removes a variable for the length of a scope, and its destructor puts the old state back. The
// environment belongs to the whole process, so the guards have to stand before the call under test
// and end before the next case sets its own.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied at once, because the setenv or unsetenv below may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  // Holds the pointer, not the text, so the name must outlive the guard; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DesktopFolder, FromUserDirsElseDesktopElseHome) {
  struct Case {
    const char* what;
    std::optional<std::string> user_dirs;  // written to $XDG_CONFIG_HOME/user-dirs.dirs; "@" is the home
    std::vector<std::string> folders;      // made below the home folder
    std::string expected;                  // below the home folder
  };
  // An empty `expected` stands for the home folder itself. A valid entry whose folder is missing
  // gives the home folder even though Desktop exists, while an ignored line counts as no entry and
  // gives Desktop.
  const Case cases[] = {
      {"as the tools write it",
       "# This file is written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
       {"Schreibtisch", "Desktop"},
       "/Schreibtisch"},
      {"an absolute path", "XDG_DESKTOP_DIR=\"@/elsewhere/desk\"\n", {"elsewhere/desk"}, "/elsewhere/desk"},
      {"blanks, escapes and a trailing separator", "  XDG_DESKTOP_DIR = \"$HOME/My \\\"Desk\\\"/\"\n",
       {"My \"Desk\""}, "/My \"Desk\""},
      {"the last line wins", "XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n", {"A", "B"}, "/B"},
      {"the home folder itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", {"Desktop"}, ""},
      {"named folder missing: home", "XDG_DESKTOP_DIR=\"$HOME/Gone\"\n", {"Desktop"}, ""},
      {"relative path ignored", "XDG_DESKTOP_DIR=\"Desk\"\n", {"Desk", "Desktop"}, "/Desktop"},
      {"unquoted value ignored", "XDG_DESKTOP_DIR=$HOME/Desk\n", {"Desk", "Desktop"}, "/Desktop"},
      {"other lines only", "XDG_DESKTOP_DIRS=\"$HOME/Desk\"\n#XDG_DESKTOP_DIR=\"$HOME/Desk\"\n",
       {"Desk", "Desktop"}, "/Desktop"},
      {"no file, a Desktop folder", std::nullopt, {"Desktop"}, "/Desktop"},
      {"no file, no Desktop folder", std::nullopt, {}, ""},
  };
  // The second round leaves XDG_CONFIG_HOME unset and puts the file into .config below the home
  // folder, the default place.
  for (const bool config_set : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (config_set ? "" : ", XDG_CONFIG_HOME unset"));
      std::string tmpl = (fs::temp_directory_path() / "parvonel-home-XXXXXX").string();
      const std::string home = mkdtemp(tmpl.data());
      const std::string config = config_set ? home + "/cfg" : home + "/.config";
      fs::create_directories(config);
      for (const std::string& f : c.folders) fs::create_directories(home + "/" + f);
      if (c.user_dirs) {
        std::string text = *c.user_dirs;
        // Turns "@/elsewhere/desk" into an absolute path below this run's home.
        for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, home);
        std::ofstream(config + "/user-dirs.dirs") << text;
      }
      ScopedEnv h("HOME", home);
      ScopedEnv x("XDG_CONFIG_HOME", config_set ? std::optional<std::string>(config) : std::nullopt);
      EXPECT_EQ(posix::XdgDesktopDir(), home + c.expected);
      fs::remove_all(home);
    }
  }
}

// A session started without HOME still finds the account's home folder.
TEST(DesktopFolder, WithoutHomeTheAccountsOwn) {
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  const std::string home = pw->pw_dir;
  std::string tmpl = (fs::temp_directory_path() / "parvonel-cfg-XXXXXX").string();
  const std::string config = mkdtemp(tmpl.data());
  {
    ScopedEnv h("HOME", std::nullopt);
    ScopedEnv x("XDG_CONFIG_HOME", config);
    // The expected value depends on whether this account really has a Desktop folder; the
    // account's home is looked at, not changed.
    EXPECT_EQ(posix::XdgDesktopDir(), fs::is_directory(home + "/Desktop") ? home + "/Desktop" : home);
  }
  fs::remove_all(config);
}

}  // namespace
}  // namespace parvonel
