/*
 * Runs the help click and the memo's load and save against a fake platform, whose files and window
 * are plain fields that a test sets up and then inspects. Help text passes from the file into the
 * memo, and the caption, the read-only and modified flags and the run state's two file names must
 * change with it or stay as they were. Handlers expected to fail run inside RunEvent, which then
 * returns false and leaves the message in the window's error list. The memo tests fix the line end
 * rule: loading turns every line end into CR LF, and saving writes the memo's text as it stands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/events.h"
#include "base/fixed_texts.h"
#include "tests/fake/fake_platform.h"
#include "handlers/help.h"

namespace parvonel {
namespace {

TEST(Help, LoadsTheHelpTextReadOnly) {
  fake::FakePlatform f;
  f.fs.files[f.HelpPath()] = "Help\r\nテキスト\r\n";
  // Both names start non-empty, so finding them empty later shows that the click cleared them.
  f.app->rs.EditFile = "/opt/parvonel/parvonel.ini";
  f.app->rs.TargetFile = "/tmp/a";
  EXPECT_TRUE(RunEvent(*f.app, [&] { Help2Click(*f.app); }));
  EXPECT_EQ(f.window.memo(), (std::vector<std::string>{"Help", "テキスト"}));
  EXPECT_TRUE(f.window.memo_read_only);
  EXPECT_FALSE(f.window.memo_modified);
  EXPECT_EQ(f.window.caption, "Parvonel 説明書  (Read Only)");
  EXPECT_TRUE(f.app->rs.EditFile.empty());
  EXPECT_TRUE(f.app->rs.TargetFile.empty());
  // Typing into the read-only memo is refused.
  f.window.UserTypes("x");
  EXPECT_FALSE(f.window.memo_modified);
}

// Declining to replace typed text is a message, not an error, so RunEvent still returns true. The
// help file exists here, so the memo is kept because of the modified flag.
TEST(Help, TypedChangesAreKeptButTheTargetIsCleared) {
  fake::FakePlatform f;
  f.fs.files[f.HelpPath()] = "Help\r\n";
  f.window.SetCaption("Parvonel  a.txt");
  f.window.UserTypes("typed");
  f.app->rs.EditFile = "/e";
  f.app->rs.TargetFile = "/tmp/a";
  EXPECT_TRUE(RunEvent(*f.app, [&] { Help2Click(*f.app); }));
  EXPECT_EQ(f.window.messages, (std::vector<std::string>{"Text Modified"}));
  EXPECT_EQ(f.window.memo(), (std::vector<std::string>{"typed"}));
  EXPECT_EQ(f.window.caption, "Parvonel  a.txt");
  EXPECT_TRUE(f.window.memo_modified);
  EXPECT_EQ(f.app->rs.EditFile, "/e");
  EXPECT_TRUE(f.app->rs.TargetFile.empty());
}

// Unlike the typed-text case, TargetFile survives here too, so a handler must not clear it before
// the file has been opened.
TEST(Help, MissingOrUnreadableHelpFileChangesNothing) {
  for (bool exists : {false, true}) {
    fake::FakePlatform f;
    if (exists) {
      f.fs.files[f.HelpPath()] = "Help\r\n";
      f.fs.unreadable.insert(f.HelpPath());
    }
    f.window.SetMemo({"before"});
    f.app->rs.EditFile = "/e";
    f.app->rs.TargetFile = "/tmp/a";
    EXPECT_FALSE(RunEvent(*f.app, [&] { Help2Click(*f.app); }));
    EXPECT_EQ(f.window.errors, (std::vector<std::string>{"Cannot open file " + f.HelpPath() + "."}));
    EXPECT_EQ(f.window.memo(), (std::vector<std::string>{"before"}));
    EXPECT_EQ(f.window.caption, "Form1");
    EXPECT_FALSE(f.window.memo_read_only);
    EXPECT_EQ(f.app->rs.EditFile, "/e");
    EXPECT_EQ(f.app->rs.TargetFile, "/tmp/a");
  }
}

TEST(MemoFile, LoadTurnsBareCrAndLfIntoCrLf) {
  struct Case {
    const char* name;
    // The case with a NUL passes its length, 7 bytes in and 8 out, because a plain literal would
    // end at the NUL.
    std::string file;
    std::string text;  // what the memo is given
  } cases[] = {
      {"CR LF kept", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"bare LF", "a\nb\n", "a\r\nb\r\n"},
      {"bare CR", "a\rb", "a\r\nb"},
      {"LF CR is two line ends", "a\n\rb", "a\r\n\r\nb"},
      {"CR CR LF", "a\r\r\nb", "a\r\n\r\nb"},
      {"CR at the very end", "a\r", "a\r\n"},
      {"no line end", "abc", "abc"},
      {"empty", "", ""},
      {"bytes kept, 0x1A and NUL included", std::string("\x82\xA0\0\x1A z\n", 7),
       std::string("\x82\xA0\0\x1A z\r\n", 8)},
  };
  for (const auto& c : cases) {
    fake::FakePlatform f;
    f.fs.files["/f"] = c.file;
    // Set beforehand so that the check below proves the load resets it.
    f.window.memo_modified = true;
    MemoLoadFile(*f.app, "/f");
    EXPECT_EQ(f.window.MemoText(), c.text) << c.name;
    EXPECT_FALSE(f.window.memo_modified) << c.name;
  }
}

TEST(MemoFile, CrLfAcrossTheReadBufferBoundary) {
  fake::FakePlatform f;
  // The CR is byte 65,536 and the LF opens the next 64 KiB block. Treating them separately would
  // give three lines; only the final bare LF may add a byte.
  std::string data(64 * 1024 - 1, 'x');
  data += "\r\ny\n";
  f.fs.files["/f"] = data;
  MemoLoadFile(*f.app, "/f");
  ASSERT_EQ(f.window.memo().size(), 2u);
  EXPECT_EQ(f.window.memo()[1], "y");
  EXPECT_EQ(f.window.MemoText().size(), data.size() + 1);
}

TEST(MemoFile, SaveWritesTheTextWhole) {
  struct Case {
    std::vector<std::string> lines;
    bool trailing;
    std::string file;
  } cases[] = {
      {{"[Program]", "DebugMode=1"}, true, "[Program]\r\nDebugMode=1\r\n"},
      {{"a", "b"}, false, "a\r\nb"},
      {{}, false, ""},
      {{"", ""}, true, "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    fake::FakePlatform f;
    // Longer than any expected result, so leftover bytes would show if the save did not replace
    // the whole file.
    f.fs.files["/s.ini"] = "old content that is longer";
    f.window.SetMemo(c.lines, c.trailing);
    MemoSaveFile(*f.app, "/s.ini");
    EXPECT_EQ(f.fs.files["/s.ini"], c.file);
  }
}

TEST(MemoFile, LoadThenSaveGivesTheSameBytesWithCrLf) {
  fake::FakePlatform f;
  f.fs.files["/s.ini"] = "[Program]\nShiftProg=/a b\r\nDebugMode=1\r";
  MemoLoadFile(*f.app, "/s.ini");
  MemoSaveFile(*f.app, "/s.ini");
  EXPECT_EQ(f.fs.files["/s.ini"], "[Program]\r\nShiftProg=/a b\r\nDebugMode=1\r\n");
}

TEST(MemoFile, ErrorTexts) {
  fake::FakePlatform f;
  f.fs.unwritable.insert("/ro/s.ini");
  EXPECT_FALSE(RunEvent(*f.app, [&] { MemoSaveFile(*f.app, "/ro/s.ini"); }));
  EXPECT_FALSE(RunEvent(*f.app, [&] { MemoLoadFile(*f.app, "/none.ini"); }));
  EXPECT_EQ(f.window.errors, (std::vector<std::string>{"Cannot create file /ro/s.ini: Permission denied.",
                                                       "Cannot open file /none.ini."}));
}

}  // namespace
}  // namespace parvonel
