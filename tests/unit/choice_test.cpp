/*
 * Checks how a decoder program is picked and how one is registered, with a fake platform in place
 * of the real window, files and settings. SelectDecoders reads the candidate paths from the run
 * state, the Shift state and the shipped decoder, and fills DecodeProg and BinHexProg, which the
 * first two tests compare row by row. RegisterDecoder takes TargetFile, writes it to the settings
 * as ShiftProg and confirms in the memo. Each row or test builds its own platform, so no state
 * passes between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoders/choice.h"
#include "tests/fake/fake_platform.h"
#include "tests/unit/dispatch_support.h"

namespace parvonel {
namespace {

using testing::RecordingSettingsPlatform;

// With Shift up the archiver comes first for DecodeProg, while BinHexProg takes AssocProg, then
// ShiftProg. With Shift down ShiftProg wins both, then AssocProg, and the archiver is left for
// DecodeProg alone. No row gives the archiver to BinHexProg, so that field can stay empty while
// DecodeProg is set.
TEST(SelectDecoders, OrderOfPreferenceInBothShiftStates) {
  const std::string A = "/usr/bin/archiver";    // ArchiverProg
  const std::string C = "\"/opt/bx/bx\"";       // AssocProg
  const std::string S = "/home/user/bin/mine";  // ShiftProg
  struct Case {
    const char* name;
    std::string archiver, assoc, shift_prog;
    bool shift;
    std::string decode, binhex;
  } cases[] = {
      {"all three, Shift up", A, C, S, false, A, C},
      {"all three, Shift down", A, C, S, true, S, S},
      {"only ShiftProg, Shift up", "", "", S, false, S, S},
      {"only ShiftProg, Shift down", "", "", S, true, S, S},
      {"only the archiver, Shift up: no BinHex decoder", A, "", "", false, A, ""},
      {"only the archiver, Shift down: still not for BinHex", A, "", "", true, A, ""},
      {"only AssocProg, Shift up", "", C, "", false, C, C},
      {"only AssocProg, Shift down", "", C, "", true, C, C},
      {"archiver and ShiftProg, Shift up", A, "", S, false, A, S},
      {"archiver and AssocProg, Shift down", A, C, "", true, C, C},
      {"none", "", "", "", false, "", ""},
      {"none, Shift down", "", "", "", true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    RunState& rs = f.app->rs;
    rs.ArchiverProg = c.archiver;
    rs.AssocProg = c.assoc;
    rs.ShiftProg = c.shift_prog;
    // Both results start with a leftover value, so the rows that expect an empty string prove that
    // SelectDecoders clears them and does not merely skip the assignment.
    rs.DecodeProg = "stale";
    rs.BinHexProg = "stale";
    f.window.shift = c.shift;
    SelectDecoders(*f.app);
    EXPECT_EQ(rs.DecodeProg, c.decode);
    EXPECT_EQ(rs.BinHexProg, c.binhex);
  }
}

// Where the system ships a decoder of last resort (Windows), it is chosen
// for both jobs when no source gives a program, and only then.
TEST(SelectDecoders, TheShippedDecoderWhenNothingElseIsThere) {
  const std::string A = "/usr/bin/archiver";
  struct Case {
    const char* name;
    std::string program_path, last_resort, archiver;
    // Whether the shipped decoder is put into the fake file system. The Linux row sets this with
    // an empty last_resort, so the file exists and must still not be chosen.
    bool shipped_there;
    std::string decode, binhex;
  } cases[] = {
      {"nothing found, the shipped decoder there", "/opt/parvonel/parvonel", "parvonel-extract", "", true,
       "/opt/parvonel/parvonel-extract", "/opt/parvonel/parvonel-extract"},
      {"in a folder with a blank: quoted", "/opt/my tools/parvonel", "parvonel-extract", "", true,
       "\"/opt/my tools/parvonel-extract\"", "\"/opt/my tools/parvonel-extract\""},
      {"the shipped decoder missing: none, and the message stays", "/opt/parvonel/parvonel", "parvonel-extract",
       "", false, "", ""},
      {"an archiver found: it alone, BinHex still without a decoder", "/opt/parvonel/parvonel",
       "parvonel-extract", A, true, A, ""},
      {"a system without one (Linux)", "/opt/parvonel/parvonel", "", "", true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    f.system.program_path = c.program_path;
    f.system.last_resort = c.last_resort;
    // Everything up to and including the last slash: in /opt/my tools/parvonel it is at index 13,
    // so the first 14 characters, /opt/my tools/, remain. The shipped decoder is expected beside
    // the program.
    const std::string folder = c.program_path.substr(0, c.program_path.rfind('/') + 1);
    if (c.shipped_there) f.fs.files[folder + "parvonel-extract"] = "#!";
    RunState& rs = f.app->rs;
    rs.ArchiverProg = c.archiver;
    SelectDecoders(*f.app);
    EXPECT_EQ(rs.DecodeProg, c.decode);
    EXPECT_EQ(rs.BinHexProg, c.binhex);
  }
}

TEST(RegisterDecoder, WritesTheProgramAsShiftProgAndConfirmsInTheMemo) {
  RecordingSettingsPlatform p;
  p.app.rs.TargetFile = "/Home/User/Tools/Dec.exe";
  p.app.rs.ShiftProg = "/usr/bin/old";
  // Old text and a raised modified flag make it visible that the memo is replaced as a whole and
  // the flag lowered.
  p.f.window.SetMemo({"help text"});
  p.f.window.memo_modified = true;

  RegisterDecoder(p.app);

  ASSERT_EQ(p.profile.writes.size(), 1u);
  const auto& w = p.profile.writes[0];
  // Letter case kept: Linux paths tell it apart.
  EXPECT_EQ(w.path, "/opt/parvonel/parvonel.ini");
  EXPECT_EQ(w.section, "Program");
  EXPECT_EQ(w.key, "ShiftProg");
  EXPECT_EQ(w.value, "/Home/User/Tools/Dec.exe");
  EXPECT_EQ(p.f.window.memo(),
            (std::vector<std::string>{"", "", "", "", "   /Home/User/Tools/Dec.exe",
                                      "   をデコードプログラムとして登録しました。"}));
  EXPECT_FALSE(p.f.window.memo_modified);
  // The new program is used from the next start.
  EXPECT_EQ(p.app.rs.ShiftProg, "/usr/bin/old");
  EXPECT_EQ(p.f.window.caption, "Form1");
  EXPECT_FALSE(p.f.window.timer_enabled);
}

// The memo is the confirmation, so the settings must be written before it is touched; the other
// way round the user would read of a success that did not happen.
TEST(RegisterDecoder, AFailedWriteLeavesTheMemoUntouched) {
  RecordingSettingsPlatform p;
  p.profile.read_only = true;
  p.app.rs.TargetFile = "/tools/dec";
  p.f.window.SetMemo({"help text"});
  EXPECT_FALSE(RunEvent(p.app, [&] { RegisterDecoder(p.app); }));
  EXPECT_EQ(p.f.window.errors,
            std::vector<std::string>{"Unable to write to /opt/parvonel/parvonel.ini."});
  EXPECT_EQ(p.f.window.memo(), std::vector<std::string>{"help text"});
}

// The settings file is made of lines, so a path holding a line feed would add an entry of its own,
// here a second ShiftProg. Such a path, like one with a carriage return, is refused before
// anything is written and reported like a failed write.
TEST(RegisterDecoder, APathWithALineBreakIsNotWrittenIntoTheSettings) {
  for (const char* path : {"/tools/dec\nShiftProg=/bin/other", "/tools/dec\r.exe"}) {
    SCOPED_TRACE(path);
    RecordingSettingsPlatform p;
    p.app.rs.TargetFile = path;
    p.f.window.SetMemo({"help text"});
    EXPECT_FALSE(RunEvent(p.app, [&] { RegisterDecoder(p.app); }));
    ASSERT_EQ(p.f.window.errors.size(), 1u);
    EXPECT_EQ(p.f.window.errors[0].rfind("Unable to write to /opt/parvonel/parvonel.ini", 0), 0u);
    EXPECT_TRUE(p.profile.writes.empty());
    EXPECT_EQ(p.f.window.memo(), std::vector<std::string>{"help text"});
  }
}

// Through the settings writer itself, which is built elsewhere.
TEST(RegisterDecoder, SettingsFileIsCreatedOrUpdatedKeepingOtherLines) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::string after;
  } cases[] = {
      {"no settings file", std::nullopt, "[Program]\r\nShiftProg=/tools/dec\r\n"},
      {"other sections and keys kept byte for byte",
       "; my settings\r\n[Other]\r\nShiftProg=keep\r\n[program]\r\nDebugMode=1\r\n"
       "ShiftProg=/old\r\nAutoClose=0\r\n",
       "; my settings\r\n[Other]\r\nShiftProg=keep\r\n[program]\r\nDebugMode=1\r\n"
       "ShiftProg=/tools/dec\r\nAutoClose=0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    const std::string ini = f.SettingsPath();
    if (c.before) f.fs.files[ini] = *c.before;
    f.app->rs.TargetFile = "/tools/dec";
    RUN_EVENT(f.window, *f.app, RegisterDecoder(*f.app));
    EXPECT_TRUE(f.window.errors.empty());
    // The update must find [program] although the section is otherwise spelled Program, replace
    // the value in place between DebugMode and AutoClose, and leave the ShiftProg under [Other]
    // alone.
    EXPECT_EQ(f.fs.files[ini], c.after);
  }
}

}  // namespace
}  // namespace parvonel
