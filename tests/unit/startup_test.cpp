/*
 * Follows start-up from the command line to the window, then a dropped file and the close timer.
 * ShowUp reads the arguments and settings into the run state, makes the window visible and,
 * without a target file, loads the help text. RunEvent stands around it: an exception inside
 * becomes a false result and an entry in the window's errors. The fake window records what it is
 * told in order, so the tests can check sequence as well as outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/events.h"
#include "app/startup.h"
#include "base/fixed_texts.h"
#include "tests/fake/fake_platform.h"

namespace parvonel {
namespace {

// With DebugMode=2 start-up shows "Param1:" and the file it is about to
// process before anything else happens, which shows what it made of the
// command line.
TEST(CommandLine, Forms) {
  // A first argument that contains /m in either case is the switch, unless it names an existing
  // file; the target is then the second argument. So "x/Mode" switches and "/tmp/b" is the target,
  // while a missing "/mnt/a.txt" switches and leaves no target. Without the switch only the first
  // argument counts, and an empty one means no file even if a second follows.
  struct Case {
    const char* name;
    // Arguments only, without the program's own name in front.
    std::vector<std::string> args;
    std::string target;
    bool mail_mode;
    std::string existing = "";  // a file that exists for this case
  } cases[] = {
      {"no argument", {}, "", false},
      {"a file path keeps its letter case", {"/Home/User/Att.TXT"}, "/Home/User/Att.TXT", false},
      {"/m and a mail", {"/m", "/tmp/Mail.EML"}, "/tmp/Mail.EML", true},
      {"/M works as well", {"/M", "/tmp/Mail.eml"}, "/tmp/Mail.eml", true},
      {"/m alone", {"/m"}, "", true},
      {"/m inside a longer first argument", {"x/Mode", "/tmp/b"}, "/tmp/b", true},
      {"a path holding /m that names nothing is taken as the switch", {"/mnt/a.txt"}, "", true},
      {"an existing file whose path holds /m is the file", {"/mnt/a.txt"}, "/mnt/a.txt", false, "/mnt/a.txt"},
      {"/m still switches when the second argument exists", {"/m", "/mnt/a.txt"}, "/mnt/a.txt", true, "/mnt/a.txt"},
      {"a third argument is ignored", {"/m", "/a", "/b"}, "/a", true},
      {"a file named like a switch elsewhere", {"-m", "/x"}, "-m", false},
      {"an empty first argument", {"", "/x"}, "", false},
  };
  for (const auto& c : cases) {
    fake::FakePlatform f;
    f.system.args = c.args;
    if (!c.existing.empty()) f.fs.files[c.existing] = "x\r\n";
    f.fs.files[f.SettingsPath()] = "[Program]\r\nDebugMode=2\r\n";
    // Needed by the rows that end without a target, as they go on to load the help text.
    f.fs.files[f.HelpPath()] = "help\r\n";
    RunEvent(*f.app, [&] { ShowUp(*f.app); });
    // ASSERT, because front() on an empty list is undefined.
    ASSERT_FALSE(f.window.messages.empty()) << c.name;
    EXPECT_EQ(f.window.messages.front(), "Param1:" + c.target) << c.name;
    EXPECT_EQ(f.app->rs.MailMode, c.mail_mode) << c.name;
    EXPECT_EQ(f.app->rs.EncodingCode, 0) << c.name;
    // Without a file the help text is shown; with one it is not.
    const bool help_shown = f.window.caption == texts::kHelpCaption;
    // The help text depends on the target alone: "/m" without a file shows it too, although mail
    // mode is on.
    EXPECT_EQ(help_shown, c.target.empty()) << c.name;
  }
}

// The level is compared with its sign, so -2 stays as quiet as 0 and 1.
TEST(CommandLine, NoParam1MessageBelowDebugModeTwo) {
  for (const char* level : {"0", "1", "-2"}) {
    fake::FakePlatform f;
    f.fs.files[f.SettingsPath()] = std::string("[Program]\r\nDebugMode=") + level + "\r\n";
    f.fs.files[f.HelpPath()] = "help\r\n";
    RunEvent(*f.app, [&] { ShowUp(*f.app); });
    EXPECT_TRUE(f.window.messages.empty()) << level;
  }
}

TEST(StartUp, NoFileShowsTheWindowThenTheHelpText) {
  fake::FakePlatform f;
  f.fs.files[f.HelpPath()] = "Line one\r\nLine two\r\n";
  EXPECT_TRUE(RunEvent(*f.app, [&] { ShowUp(*f.app); }));
  // Comparing the whole list fixes the order and also rules out any other recorded event, such as
  // a second caption.
  const std::vector<std::string> expected = {"visible", std::string("caption: ") + texts::kHelpCaption};
  EXPECT_EQ(f.window.events, expected);
  EXPECT_EQ(f.window.memo(), (std::vector<std::string>{"Line one", "Line two"}));
  EXPECT_TRUE(f.window.memo_read_only);
  EXPECT_TRUE(f.app->rs.TargetFile.empty());
  EXPECT_FALSE(f.window.timer_enabled);
  // No decoder lookup without a file.
  EXPECT_EQ(f.registry.refreshes, 0);
  EXPECT_TRUE(f.launcher.started.empty());
}

// The window is made visible before the help file is opened, so a failed open leaves it on screen
// with its first lines and caption.
TEST(StartUp, MissingHelpFileKeepsTheInitialLinesAndCaption) {
  fake::FakePlatform f;
  ShowInitialLines(*f.app);
  // Copied before ShowUp runs, to be compared with the memo afterwards.
  const std::vector<std::string> initial = f.window.memo();
  EXPECT_FALSE(RunEvent(*f.app, [&] { ShowUp(*f.app); }));
  ASSERT_EQ(f.window.errors.size(), 1u);
  // The text shown to the user ends in a full stop.
  EXPECT_EQ(f.window.errors[0], "Cannot open file /opt/parvonel/parvonel.txt.");
  EXPECT_EQ(f.window.caption, "Form1");
  EXPECT_EQ(f.window.memo(), initial);
  EXPECT_TRUE(f.window.visible);
  EXPECT_FALSE(f.window.timer_enabled);
}

// The sequence every front end runs: the initial lines, then ShowUp, each
// an event of its own, so an error in ShowUp is shown in the error box and
// leaves the initial lines, and nothing escapes to the front end.
TEST(StartUp, RunStartUpShowsTheInitialLinesThenRunsShowUpAsAnEvent) {
  fake::FakePlatform f;
  f.window.SetMemo({"old"});
  ASSERT_NO_THROW(RunStartUp(*f.app));
  ASSERT_EQ(f.window.errors.size(), 1u);
  EXPECT_EQ(f.window.errors[0], "Cannot open file /opt/parvonel/parvonel.txt.");
  const std::vector<std::string> initial = {"", "", "", texts::kInitialLine1, texts::kInitialLine2};
  EXPECT_EQ(f.window.memo(), initial);
  EXPECT_TRUE(f.window.visible);

  // A second platform, because the first one already holds an error and the initial lines. This
  // one has a help file, whose text must replace the initial lines completely.
  fake::FakePlatform g;
  g.fs.files[g.HelpPath()] = "Line one\r\n";
  RunStartUp(*g.app);
  EXPECT_TRUE(g.window.errors.empty());
  EXPECT_EQ(g.window.memo(), (std::vector<std::string>{"Line one"}));
  EXPECT_TRUE(g.window.memo_read_only);
}

TEST(StartUp, InitialLines) {
  fake::FakePlatform f;
  // Shows that the initial lines replace what is in the memo and are not added to it.
  f.window.SetMemo({"old"});
  ShowInitialLines(*f.app);
  const std::vector<std::string> expected = {"", "", "", texts::kInitialLine1, texts::kInitialLine2};
  EXPECT_EQ(f.window.memo(), expected);
  EXPECT_FALSE(f.window.memo_modified);
  // Two ideographic spaces (U+3000) and four ASCII blanks lead the lines.
  EXPECT_EQ(f.window.memo()[3].substr(0, 6), "\xE3\x80\x80\xE3\x80\x80");
  // The fifth byte begins a multi-byte UTF-8 character, so the line has exactly four blanks in
  // front.
  EXPECT_EQ(f.window.memo()[4].substr(0, 5), "    \xE6");
}

// The long path has 6 + 300 + 8 = 314 bytes and must arrive whole. Neither path exists in the fake
// file system and RunEvent's result is not looked at, so only the stored path counts here.
TEST(Drop, PathAsDeliveredNeverCutAndCaseKept) {
  const std::string long_path = "/Data/" + std::string(300, 'N') + "/Att.TXT";
  for (const std::string& path : {std::string("/Home/U/Mail Part.B64"), long_path}) {
    fake::FakePlatform f;
    f.app->rs.EncodingCode = 16;
    RunEvent(*f.app, [&] { FormDropFile(*f.app, path); });
    EXPECT_EQ(f.app->rs.TargetFile, path);
  }
}

TEST(Drop, KeepsTheStartUpSettings) {
  fake::FakePlatform f;
  f.system.args = {"/m"};
  // The values differ from the defaults, so a drop that reset the run state would show up in the
  // checks below.
  f.fs.files[f.SettingsPath()] = "[Program]\r\nShiftProg=/d\r\nDebugMode=3\r\nAutoClose=0\r\n";
  f.fs.files[f.HelpPath()] = "help\r\n";
  RunEvent(*f.app, [&] { ShowUp(*f.app); });
  // A second event on the same app: it may change the target but must leave mail mode and the
  // settings alone.
  RunEvent(*f.app, [&] { FormDropFile(*f.app, "/x/y"); });
  EXPECT_TRUE(f.app->rs.MailMode);
  EXPECT_EQ(f.app->rs.ShiftProg, "/d");
  EXPECT_EQ(f.app->rs.DebugMode, 3);
  EXPECT_FALSE(f.app->rs.AutoClose);
}

// Any value other than 0 keeps the window open, a negative one included.
TEST(CloseTimer, ClosesOnlyWithDebugModeZero) {
  struct Case {
    std::int32_t debug_mode;
    bool closes;
  } cases[] = {{0, true}, {1, false}, {2, false}, {-1, false}};
  for (const auto& c : cases) {
    fake::FakePlatform f;
    f.app->rs.DebugMode = c.debug_mode;
    // Several ticks, since a timer can fire again: repeated calls must neither raise an error nor
    // close the window in a debug mode.
    for (int tick = 0; tick < 3; ++tick) Timer1Timer(*f.app);
    EXPECT_EQ(f.window.closed, c.closes) << c.debug_mode;
    EXPECT_TRUE(f.window.errors.empty());
  }
}

}  // namespace
}  // namespace parvonel
