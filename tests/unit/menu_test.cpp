/*
 * Runs menu commands over a fake platform and checks what they leave in its window, files,
 * launcher and run state. Decode commands are judged by the first message, which carries the
 * forced code, and by the program started. The settings commands are tied together by EditFile:
 * loading the settings file fills it and saving depends on it, so a save that is to reach the disk
 * needs the load first. File errors raised inside RUN_EVENT are read back from the window's error
 * list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fixed_texts.h"
#include "base/version.h"
#include "tests/fake/fake_platform.h"
#include "tests/unit/dispatch_support.h"
#include "handlers/menu.h"

namespace parvonel {
namespace {

const std::string kTarget = "/data/att.txt";
const std::string kIni = "/opt/parvonel/parvonel.ini";

// A file is on show and the user's own decoder is the only one known. At
// debug level 2 the envelope writer's first message is the code it got.
void Prepare(fake::FakePlatform& f) {
  f.fs.files[kTarget] = "QUJD\r\n";
  RunState& rs = f.app->rs;
  rs.TargetFile = kTarget;
  rs.ShiftProg = "/usr/bin/dec";
  rs.DebugMode = 2;
}

// The placeholder keeps front() from being called on an empty list, which is undefined, and lets a
// command that stopped early show up as a readable mismatch.
std::string CodeGiven(const fake::FakePlatform& f) {
  return f.window.messages.empty() ? "(DecodeAs not called)" : f.window.messages.front();
}

// For Uu-encode and BinHex the first memo line of at least 5 bytes decides. With "abcd" ahead of
// "begin 644 a" the 4-byte line is passed over and the begin line gives -8; with "abcde" ahead,
// that line is chosen, the begin line no longer counts and the code stays -3. Base64 gives -1 even
// over a begin line.
TEST(DecodeCommands, ForcedCodeFromTheCommandAndTheFirstMemoLineLongerThan4Bytes) {
  using Command = void (*)(App&);
  struct Case {
    const char* name;
    Command command;
    std::vector<std::string> memo;
    std::string code;
  } cases[] = {
      {"Base64", Base641Click, {"begin 644 a"}, "-1"},
      {"Quoted-printable", QuotedPrintable1Click, {}, "-2"},
      {"Archive", Archive1Click, {"(This file"}, "-9"},
      {"Uu-encode, empty memo", UuEncode1Click, {}, "-3"},
      {"Uu-encode, every line 4 bytes or shorter", UuEncode1Click, {"abc", "", "abcd"}, "-3"},
      {"Uu-encode, a 4-byte line is passed over", UuEncode1Click, {"abcd", "begin 644 a"}, "-8"},
      {"Uu-encode, a 5-byte line is the chosen line", UuEncode1Click, {"abcde", "begin 644 a"},
       "-3"},
      {"Uu-encode, three double-byte characters count as 6 bytes", UuEncode1Click,
       {"\x82\xa0\x82\xa2\x82\xa4", "begin 644 a"}, "-3"},
      {"Uu-encode, begin in capitals", UuEncode1Click, {"BEGIN 644 a"}, "-3"},
      {"Uu-encode, begin after a blank", UuEncode1Click, {" begin 644 a"}, "-3"},
      {"Uu-encode, begin line after empty lines", UuEncode1Click, {"", "", "begin 644 a.bin"},
       "-8"},
      {"BinHex, header line", BinHex1Click,
       {"(This file must be converted with BinHex 4.0)"}, "-7"},
      {"BinHex, header with a small t", BinHex1Click,
       {"(this file must be converted with BinHex 4.0)"}, "-4"},
      {"BinHex, empty memo", BinHex1Click, {}, "-4"},
      {"BinHex, every line 4 bytes or shorter", BinHex1Click, {"(Thi"}, "-4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh platform for each case, since CodeGiven reads the first message and one from an
    // earlier case would still be in front.
    fake::FakePlatform f;
    Prepare(f);
    f.window.SetMemo(c.memo);
    c.command(*f.app);
    EXPECT_EQ(CodeGiven(f), c.code);
  }
}

TEST(DecodeCommands, TheUsersTypingCountsForTheChosenLine) {
  fake::FakePlatform f;
  Prepare(f);
  // SetMemo is not used here, so without this typed line the code would be -3, as for the empty
  // memo in the table above.
  f.window.UserTypes("begin 644 typed.bin");
  UuEncode1Click(*f.app);
  EXPECT_EQ(CodeGiven(f), "-8");
}

TEST(DecodeCommands, WithoutATargetOnlyArchiveGoesOn) {
  using Command = void (*)(App&);
  struct Case {
    const char* name;
    Command command;
    bool goes_on;
  } cases[] = {
      {"Base64", Base641Click, false},       {"Quoted-printable", QuotedPrintable1Click, false},
      {"Uu-encode", UuEncode1Click, false},  {"BinHex", BinHex1Click, false},
      {"Archive", Archive1Click, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    Prepare(f);
    f.app->rs.TargetFile.clear();  // after Help or IniFile
    // Tells the two outcomes apart: the command that goes on empties it, while those that stop
    // must leave it, because saving depends on it.
    f.app->rs.EditFile = kIni;     // the settings view
    f.window.SetMemo({"begin 644 a.bin"});
    c.command(*f.app);
    // The decoders are chosen in every case.
    EXPECT_EQ(f.app->rs.DecodeProg, "/usr/bin/dec");
    if (c.goes_on) {
      EXPECT_EQ(CodeGiven(f), "-9");
      EXPECT_TRUE(f.app->rs.EditFile.empty());
      ASSERT_EQ(f.launcher.started.size(), 1u);
      // Ends in a blank because the empty target adds nothing after the program.
      EXPECT_EQ(f.launcher.started[0].command_line, "/usr/bin/dec ");
    } else {
      EXPECT_TRUE(f.window.messages.empty());
      EXPECT_EQ(f.app->rs.EditFile, kIni);  // the settings can still be saved
      EXPECT_TRUE(f.launcher.started.empty());
    }
    EXPECT_FALSE(f.window.timer_enabled);
  }
}

TEST(DecodeCommands, ShiftHeldAtTheCommandPicksTheShiftOrder) {
  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift);
    fake::FakePlatform f;
    Prepare(f);
    f.app->rs.ArchiverProg = "/usr/bin/archiver";
    // Starting from the archiver shows that the command chooses again: with Shift the result must
    // be ShiftProg, which a reused DecodeProg could not give.
    f.app->rs.DecodeProg = "/usr/bin/archiver";  // as the dispatch chose it without Shift
    f.window.shift = shift;
    Archive1Click(*f.app);
    ASSERT_EQ(f.launcher.started.size(), 1u);
    EXPECT_EQ(f.launcher.started[0].decoder_command,
              shift ? "/usr/bin/dec" : "/usr/bin/archiver");
  }
}

TEST(IniFile, MissingSettingsFileIsReportedAndTheViewStays) {
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "a folder at the path" : "nothing at the path");
    fake::FakePlatform f;
    if (folder) f.fs.folders.insert(kIni);
    f.window.SetMemo({"preview"});
    f.window.caption = "Parvonel  att.txt";
    f.app->rs.TargetFile = kTarget;
    f.app->rs.EditFile = "";
    IniFile1Click(*f.app);
    EXPECT_EQ(f.window.messages, std::vector<std::string>{kIni + " does not exist."});
    EXPECT_EQ(f.window.memo(), std::vector<std::string>{"preview"});
    EXPECT_EQ(f.window.caption, "Parvonel  att.txt");
    EXPECT_TRUE(f.app->rs.EditFile.empty());
    // The target is dropped although the preview stays on show, so afterwards the decode commands
    // other than Archive stop without decoding.
    EXPECT_TRUE(f.app->rs.TargetFile.empty());
  }
}

// The memo's file loading and saving are built elsewhere; these tests run
// once they are.
TEST(IniFile, LoadsTheSettingsOverTypedChangesForEditing) {
  fake::FakePlatform f;
  f.system.program_path = "/opt/Parvonel/Parvonel";
  const std::string ini = "/opt/Parvonel/Parvonel.ini";
  f.fs.files[ini] = "[Program]\r\nDebugMode=1\r\n";
  f.window.SetMemo({"help"});
  // Both flags start out set, so the checks below can only hold if the load clears them.
  f.window.memo_read_only = true;
  f.window.memo_modified = true;
  f.app->rs.TargetFile = kTarget;
  RUN_EVENT(f.window, *f.app, IniFile1Click(*f.app));
  EXPECT_TRUE(f.window.errors.empty());
  EXPECT_EQ(f.window.memo(), (std::vector<std::string>{"[Program]", "DebugMode=1"}));
  EXPECT_EQ(f.app->rs.EditFile, ini);  // letter case kept
  EXPECT_EQ(f.window.caption, "Parvonel  " + ini + "   (編集できます)");
  EXPECT_FALSE(f.window.memo_read_only);
  EXPECT_FALSE(f.window.memo_modified);
  EXPECT_TRUE(f.app->rs.TargetFile.empty());
}

TEST(IniFile, AnUnreadableSettingsFileChangesNothing) {
  fake::FakePlatform f;
  f.fs.files[kIni] = "[Program]\r\n";
  // The file exists, so the command gets past the missing-file message and the failure comes from
  // the load itself.
  f.fs.unreadable.insert(kIni);
  f.window.SetMemo({"preview"});
  f.app->rs.TargetFile = kTarget;
  RUN_EVENT(f.window, *f.app, IniFile1Click(*f.app));
  EXPECT_EQ(f.window.errors, std::vector<std::string>{"Cannot open file " + kIni + "."});
  EXPECT_EQ(f.window.memo(), std::vector<std::string>{"preview"});
  EXPECT_EQ(f.window.caption, "Form1");
  EXPECT_TRUE(f.app->rs.EditFile.empty());
  // Unlike the missing-file case the target is kept, so it must not be cleared before the load has
  // succeeded.
  EXPECT_EQ(f.app->rs.TargetFile, kTarget);
}

TEST(Save, RefusesWithoutASettingsFileOnShow) {
  fake::FakePlatform f;
  f.window.SetMemo({"preview"});
  f.window.memo_modified = true;
  // EditFile is still empty, which marks the memo as holding something other than the settings.
  // The refusal has to come before any write and leave the modified flag set.
  Save1Click(*f.app);
  EXPECT_EQ(f.window.messages, std::vector<std::string>{"Cannnot save"});
  EXPECT_TRUE(f.fs.written_files.empty());
  EXPECT_TRUE(f.window.memo_modified);
  EXPECT_FALSE(f.window.closed);
}

TEST(Save, AfterIniFileRewritesTheFileWithCrLfLineEnds) {
  fake::FakePlatform f;
  // One LF, one lone CR and one CR LF: each is read as a single line end, giving three lines, and
  // saving ends each of them with CR LF.
  f.fs.files[kIni] = "[Program]\nDebugMode=1\rAutoClose=0\r\n";
  RUN_EVENT(f.window, *f.app, IniFile1Click(*f.app));
  RUN_EVENT(f.window, *f.app, Save1Click(*f.app));
  EXPECT_TRUE(f.window.errors.empty());
  EXPECT_EQ(f.fs.files[kIni], "[Program]\r\nDebugMode=1\r\nAutoClose=0\r\n");
  EXPECT_EQ(f.fs.written_files, std::vector<std::string>{kIni});

  f.window.UserTypes("ShiftProg=/usr/bin/dec");
  RUN_EVENT(f.window, *f.app, Save1Click(*f.app));
  EXPECT_FALSE(f.window.memo_modified);
  EXPECT_NE(f.fs.files[kIni].find("ShiftProg=/usr/bin/dec"), std::string::npos);
}

TEST(SaveAndExit, ClosesAfterCannnotSave) {
  fake::FakePlatform f;
  SaveandExit1Click(*f.app);
  // The event list fixes the order: the message comes first, and the refused save does not hold
  // back the close.
  EXPECT_EQ(f.window.events, (std::vector<std::string>{"message: Cannnot save", "close"}));
}

TEST(SaveAndExit, AFailedWriteKeepsTheWindowOpen) {
  fake::FakePlatform f;
  f.fs.files[kIni] = "[Program]\r\n";
  RUN_EVENT(f.window, *f.app, IniFile1Click(*f.app));
  // Blocked only after the load, which needs the file. The failed write must end the command
  // before it closes the window, and the modified flag stays set because the typed text is not on
  // disk.
  f.fs.unwritable.insert(kIni);
  f.window.UserTypes("DebugMode=2");
  RUN_EVENT(f.window, *f.app, SaveandExit1Click(*f.app));
  EXPECT_EQ(f.window.errors, std::vector<std::string>{"Cannot create file " + kIni + ": Permission denied."});
  EXPECT_FALSE(f.window.closed);
  EXPECT_TRUE(f.window.memo_modified);
}

TEST(ExitAndAbout, ExitClosesWithoutSavingAndAboutNamesTheVersion) {
  fake::FakePlatform f;
  f.app->rs.EditFile = kIni;
  f.window.UserTypes("typed");
  Exit1Click(*f.app);
  EXPECT_TRUE(f.window.closed);
  EXPECT_TRUE(f.fs.written_files.empty());

  // A second platform, because the first window is already closed and could not show whether About
  // closes one.
  fake::FakePlatform g;
  About1Click(*g.app);
  ASSERT_EQ(g.window.messages.size(), 1u);
  EXPECT_NE(g.window.messages[0].find(kProductName), std::string::npos);
  EXPECT_NE(g.window.messages[0].find(kVersion), std::string::npos);
  EXPECT_FALSE(g.window.closed);
}

}  // namespace
}  // namespace parvonel
