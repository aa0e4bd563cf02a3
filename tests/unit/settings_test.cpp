/*
 * Checks how settings text in sections and key=value lines is read and changed, and what start-up
 * makes of it. The Profile functions work on strings alone: one finds a value, one turns text into
 * an integer, one returns the whole text with a value set. The start-up tests put such a text into
 * the fake file system, run ShowUp through RunEvent and read the results from the run state.
 * Between them they fix the difference between a missing key, an empty value and a value that is
 * no number.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/settings.h"
#include "app/startup.h"
#include "app/events.h"
#include "tests/fake/fake_platform.h"

namespace parvonel {
namespace {

// Blanks are cut first and then one matching pair of quotes, so ""x"" keeps its inner pair and "x'
// stays as it is. An empty value comes back as an empty string, a missing key or section as
// nullopt. Where a key stands twice, the first one counts.
TEST(ProfileReader, ValueRules) {
  struct Case {
    const char* name;
    std::string file;
    std::optional<std::string> value;  // of [Program] ShiftProg
  } cases[] = {
      {"plain", "[Program]\r\nShiftProg=/usr/bin/dec\r\n", "/usr/bin/dec"},
      {"names regardless of case", "[PROGRAM]\r\nshiftprog=x\r\n", "x"},
      {"blanks around names and value", "  [ Program ]  \r\n  ShiftProg  =   a b  \r\n", "a b"},
      {"tabs are blanks", "[Program]\r\nShiftProg=\t x\t\r\n", "x"},
      {"double quotes around the whole value", "[Program]\r\nShiftProg= \"/a b/c\" \r\n", "/a b/c"},
      {"single quotes", "[Program]\r\nShiftProg='x y'\r\n", "x y"},
      {"only one pair removed", "[Program]\r\nShiftProg=\"\"x\"\"\r\n", "\"x\""},
      {"unpaired quotes stay", "[Program]\r\nShiftProg=\"x'\r\n", "\"x'"},
      {"quotes inside stay", "[Program]\r\nShiftProg=\"a\" b\r\n", "\"a\" b"},
      {"a lone quote stays", "[Program]\r\nShiftProg=\"\r\n", "\""},
      {"empty value is a value", "[Program]\r\nShiftProg=\r\n", ""},
      {"equals sign in the value", "[Program]\r\nShiftProg=a=b\r\n", "a=b"},
      {"first of two keys", "[Program]\r\nShiftProg=1\r\nShiftProg=2\r\n", "1"},
      {"other section first", "[Other]\r\nShiftProg=no\r\n[Program]\r\nShiftProg=yes\r\n", "yes"},
      {"key of another section", "[Program]\r\nDebugMode=1\r\n[Other]\r\nShiftProg=no\r\n",
       std::nullopt},
      {"key before any section", "ShiftProg=no\r\n[Program]\r\n", std::nullopt},
      {"missing section", "[Prog]\r\nShiftProg=no\r\n", std::nullopt},
      {"prefix of a key name is not the key", "[Program]\r\nShiftProgX=no\r\n", std::nullopt},
      {"empty file", "", std::nullopt},
      {"LF line ends", "[Program]\nShiftProg=lf\n", "lf"},
      {"bare CR line ends", "[Program]\rShiftProg=cr\r", "cr"},
      {"last line without line end", "[Program]\r\nShiftProg=end", "end"},
      {"UTF-8 value kept as bytes", "[Program]\r\nShiftProg=/home/山田/dec\r\n", "/home/山田/dec"},
  };
  for (const auto& c : cases) {
    // EXPECT with the row's name lets the remaining rows run after a failure and tells which one
    // failed.
    EXPECT_EQ(ProfileFindValue(c.file, "Program", "ShiftProg"), c.value) << c.name;
  }
}

// A longer value is cut without an error: of 3000 bytes the first 2047 come back.
TEST(ProfileReader, AtMost2047BytesOfAValue) {
  const std::string longer(3000, 'v');
  const auto v = ProfileFindValue("[Program]\r\nShiftProg=" + longer + "\r\n", "Program", "ShiftProg");
  // ASSERT, because the next line dereferences the optional, which is undefined when it is empty.
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, std::string(2047, 'v'));
}

// Hexadecimal may start with 0x, x or $, with a sign before it. Hex digits fill 32 bits, so
// $FFFFFFFF is -1 while $100000000 needs a 33rd bit and is rejected. Decimal does not wrap:
// 2147483648 is one too many. Leading blanks are accepted, but a trailing blank or any other
// leftover character makes the whole text invalid.
TEST(ProfileReader, Integers) {
  struct Case {
    const char* text;
    // nullopt means the text is no number, which callers must keep apart from a real 0.
    std::optional<std::int32_t> value;
  } cases[] = {
      {"0", 0},          {"1", 1},           {"+7", 7},          {"-3", -3},
      {"  12", 12},      {"0x1", 1},         {"0X1f", 31},       {"x10", 16},
      {"X10", 16},       {"$ff", 255},       {"-$10", -16},      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},            {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},          {"$100000000", std::nullopt},
      {"abc", std::nullopt}, {"", std::nullopt}, {"1.5", std::nullopt}, {"12abc", std::nullopt},
      {"0x", std::nullopt},  {"$", std::nullopt}, {"-", std::nullopt}, {"0xg", std::nullopt},
      {"no", std::nullopt},  {"1 ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProfileParseInt(c.text), c.value) << "\"" << c.text << "\"";
  }
}

// Replacing keeps the line up to and including the equals sign, so " shiftprog = old " becomes "
// shiftprog =/new". Added lines end in CR LF even in a file that uses LF, and a last line without
// a line end gets one before anything is added after it.
TEST(ProfileWriter, KeepsEveryOtherLineByteForByte) {
  struct Case {
    const char* name;
    std::string before;
    // The complete text, so a change to any other byte fails the row.
    std::string after;
  } cases[] = {
      {"new file", "", "[Program]\r\nShiftProg=/new\r\n"},
      {"replaces the value, keeps the key's spelling",
       "; mine\n[program]\r\n shiftprog = old \r\nDebugMode=2\r\n",
       "; mine\n[program]\r\n shiftprog =/new\r\nDebugMode=2\r\n"},
      {"adds the key after the section's last line, before the blank line",
       "[Program]\r\nDebugMode=1\r\n\r\n[Other]\r\nx=1\r\n",
       "[Program]\r\nDebugMode=1\r\nShiftProg=/new\r\n\r\n[Other]\r\nx=1\r\n"},
      {"adds the section at the end", "[Other]\nx=1\n", "[Other]\nx=1\n[Program]\r\nShiftProg=/new\r\n"},
      {"last line without line end", "[Other]\r\nx=1", "[Other]\r\nx=1\r\n[Program]\r\nShiftProg=/new\r\n"},
      {"key in the last line without line end", "[Program]\r\nShiftProg=old",
       "[Program]\r\nShiftProg=/new"},
      {"section last without line end", "[Program]", "[Program]\r\nShiftProg=/new\r\n"},
      {"same key in another section untouched",
       "[Other]\r\nShiftProg=keep\r\n[Program]\r\nShiftProg=old\r\n",
       "[Other]\r\nShiftProg=keep\r\n[Program]\r\nShiftProg=/new\r\n"},
  };
  for (const auto& c : cases) {
    const std::string after = ProfileSetValue(c.before, "Program", "ShiftProg", "/new");
    EXPECT_EQ(after, c.after) << c.name;
    // Reads the value back, so what the writer produces must also be found by the reader.
    EXPECT_EQ(ProfileFindValue(after, "Program", "ShiftProg"), "/new") << c.name;
  }
}

// Start-up reads the three settings; each row is one settings file.
TEST(StartUpSettings, EveryReadingRule) {
  // DebugMode falls back to 0 and AutoClose to true when the value is missing, empty or no number.
  // AutoClose is off only for a value that parses to 0: "$0" turns it off, while "-5" and "no"
  // leave it on.
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nothing: no settings file
    std::string shift_prog;
    std::int32_t debug_mode;
    bool auto_close;
  } cases[] = {
      {"no settings file", std::nullopt, "", 0, true},
      {"no section", "[Other]\r\nDebugMode=1\r\n", "", 0, true},
      {"DebugMode=0x1 gives 1", "[Program]\r\nDebugMode=0x1\r\n", "", 1, true},
      {"DebugMode=abc gives 0", "[Program]\r\nDebugMode=abc\r\n", "", 0, true},
      {"DebugMode=-1", "[Program]\r\nDebugMode=-1\r\n", "", -1, true},
      {"DebugMode quoted", "[Program]\r\nDebugMode=\"2\"\r\n", "", 2, true},
      {"AutoClose=0", "[Program]\r\nAutoClose=0\r\n", "", 0, false},
      {"AutoClose=1", "[Program]\r\nAutoClose=1\r\n", "", 0, true},
      {"AutoClose=no leaves it on", "[Program]\r\nAutoClose=no\r\n", "", 0, true},
      {"AutoClose=$0 is 0", "[Program]\r\nAutoClose=$0\r\n", "", 0, false},
      {"AutoClose=-5 is on", "[Program]\r\nAutoClose=-5\r\n", "", 0, true},
      {"AutoClose empty gives the default", "[Program]\r\nAutoClose=\r\n", "", 0, true},
      {"all three, names in other case, blanks",
       "[program]\r\n SHIFTPROG = \"/opt/My Dec/dec\" \r\ndebugmode= 3\r\nautoclose =0\r\n",
       "/opt/My Dec/dec", 3, false},
  };
  for (const auto& c : cases) {
    fake::FakePlatform f;
    // A row without a file leaves the path absent, which is a different case from an empty file.
    if (c.file) f.fs.files[f.SettingsPath()] = *c.file;
    // These runs have no command line argument, so start-up goes on to show the help text; without
    // this file it would end in an error.
    f.fs.files[f.HelpPath()] = "help\r\n";
    RunEvent(*f.app, [&] { ShowUp(*f.app); });
    EXPECT_EQ(f.app->rs.ShiftProg, c.shift_prog) << c.name;
    EXPECT_EQ(f.app->rs.DebugMode, c.debug_mode) << c.name;
    EXPECT_EQ(f.app->rs.AutoClose, c.auto_close) << c.name;
    // Expected in every row, whatever the settings say or whether there are any.
    EXPECT_TRUE(f.app->rs.CanLaunch) << c.name;
    // Start-up never creates the settings file.
    EXPECT_EQ(f.fs.files.count(f.SettingsPath()) != 0, c.file.has_value()) << c.name;
  }
}

// A settings file that exists but can't be opened is treated like a missing one and does not stop
// start-up.
TEST(StartUpSettings, UnreadableSettingsFileGivesTheDefaults) {
  fake::FakePlatform f;
  // Both values differ from the defaults, so the defaults checked below show that nothing was
  // taken from here.
  f.fs.files[f.SettingsPath()] = "[Program]\r\nAutoClose=0\r\nDebugMode=4\r\n";
  f.fs.unreadable.insert(f.SettingsPath());
  f.fs.files[f.HelpPath()] = "help\r\n";
  // RunEvent returns false when an error ended the event, so true means the failed open was not
  // reported as one.
  EXPECT_TRUE(RunEvent(*f.app, [&] { ShowUp(*f.app); }));
  EXPECT_EQ(f.app->rs.DebugMode, 0);
  EXPECT_TRUE(f.app->rs.AutoClose);
}

}  // namespace
}  // namespace parvonel
