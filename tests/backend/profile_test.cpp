/*
 * Checks how PosixProfile reads and rewrites INI settings on a real file system. Each test makes
 * its own temporary folder, puts a file there, calls the profile and compares the returned value,
 * the error text or the bytes left on disk. Reads fall back to the caller's default when nothing
 * can be read, while writes report trouble by throwing PlatformError. Permission cases run through
 * RunUnprivileged, whose callback answers with an empty string for success and a description
 * otherwise.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "base/error.h"
#include "base/settings.h"
#include "platform/posix/profile.h"
#include "tests/backend/temp_dir.h"
#include "tests/backend/unprivileged.h"

namespace parvonel {
namespace {

using testing::RunUnprivileged;
using testing::TempDir;

TEST(PosixProfile, ReadsWithTheProfileRules) {
  TempDir dir;
  posix::PosixProfile profile;
  // The section and key differ in case from the lookups below, and blanks and double quotes
  // surround the value, so a match shows that case is ignored and that both are stripped: '
  // DebugMode = "0x1" ' reads as 0x1.
  const std::string ini = dir.Write("p.ini", "[program]\r\n DebugMode = \"0x1\" \r\n");
  EXPECT_EQ(profile.ReadString(ini, "Program", "debugmode", "d"), "0x1");
  EXPECT_EQ(profile.ReadString(ini, "Program", "AutoClose", "d"), "d");
  EXPECT_EQ(profile.ReadString(dir / "missing.ini", "Program", "DebugMode", "d"), "d");
  ::mkdir((dir / "folder.ini").c_str(), 0700);
  EXPECT_EQ(profile.ReadString(dir / "folder.ini", "Program", "DebugMode", "d"), "d");
  // A file the user may not read reads as missing.
  ::chmod(ini.c_str(), 0);
  // Permission bits do not stop root, so the read has to run without privileges for mode 0 to mean
  // anything.
  EXPECT_EQ(RunUnprivileged(dir, [&]() -> std::string {
              const std::string got = profile.ReadString(ini, "Program", "DebugMode", "d");
              return got == "d" ? "" : "read " + got;
            }),
            "");
}

TEST(PosixProfile, WritesKeepingOtherLinesNeverThroughALink) {
  TempDir dir;
  posix::PosixProfile profile;
  const std::string ini = dir / "p.ini";
  profile.WriteString(ini, "Program", "ShiftProg", "/opt/dec");
  EXPECT_EQ(TempDir::Read(ini), "[Program]\r\nShiftProg=/opt/dec\r\n");

  // This file uses bare LF, unlike the CR LF of the file created above. The replaced line must
  // keep LF, and the comment and the other key must stay in place.
  dir.Write("p.ini", "; note\n[Program]\nShiftProg=old\nDebugMode=1\n");
  profile.WriteString(ini, "Program", "ShiftProg", "/new dec");
  EXPECT_EQ(TempDir::Read(ini), "; note\n[Program]\nShiftProg=/new dec\nDebugMode=1\n");

  // A link in the settings file's place is read, but never written
  // through: the file it points at and the link stay as they were.
  const std::string target = dir / "target.ini";
  ::rename(ini.c_str(), target.c_str());
  ::symlink(target.c_str(), ini.c_str());
  EXPECT_EQ(profile.ReadString(ini, "Program", "ShiftProg", ""), "/new dec");
  EXPECT_THROW(profile.WriteString(ini, "Program", "ShiftProg", "/other"), PlatformError);
  // lstat looks at the link itself; stat would follow it and report the target, hiding a link that
  // had been replaced.
  struct stat st;
  ASSERT_EQ(::lstat(ini.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(TempDir::Read(target), "; note\n[Program]\nShiftProg=/new dec\nDebugMode=1\n");
}

// Past the size limit the file is refused with a clear error, when read
// at start-up and when a key is written; at the limit it is read.
TEST(PosixProfile, SizeLimit) {
  TempDir dir;
  posix::PosixProfile profile;
  std::string content = "[Program]\r\nDebugMode=2\r\n";
  // The padding is one long comment line that brings the file to exactly the limit without
  // touching the key. One more semicolon below puts it a single byte over.
  content.resize(kMaxSettingsFile, ';');
  const std::string ini = dir.Write("p.ini", content);
  EXPECT_EQ(profile.ReadString(ini, "Program", "DebugMode", ""), "2");
  dir.Write("p.ini", content + ";");
  const std::string expected = "Settings file " + ini + " is too large";
  for (bool write : {false, true}) {
    try {
      if (write) {
        profile.WriteString(ini, "Program", "ShiftProg", "x");
      } else {
        profile.ReadString(ini, "Program", "DebugMode", "");
      }
      ADD_FAILURE() << "no error";
    } catch (const PlatformError& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
  }
  // The refused write must not have truncated or replaced the oversized file.
  EXPECT_EQ(TempDir::Read(ini).size(), kMaxSettingsFile + 1);
}

TEST(PosixProfile, FailureIsUnableToWrite) {
  TempDir dir;
  posix::PosixProfile profile;
  const std::string inside_missing = dir / "none/p.ini";
  try {
    profile.WriteString(inside_missing, "Program", "ShiftProg", "x");
    FAIL() << "no error";
  } catch (const PlatformError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + inside_missing + ": No such file or directory");
  }
  // A value with a line break would stand as a line of its own.
  const std::string ini = dir.Write("p.ini", "[Program]\r\nDebugMode=0\r\n");
  // The third value gives its length because a string built from the literal alone would end at
  // the NUL and lose the byte under test.
  for (const std::string& value : {std::string("/tmp/x\nDebugMode=2"), std::string("/tmp/x\rAutoClose=0"),
                                  std::string("a\0b", 3)}) {
    EXPECT_THROW(profile.WriteString(ini, "Program", "ShiftProg", value), PlatformError);
  }
  EXPECT_EQ(TempDir::Read(ini), "[Program]\r\nDebugMode=0\r\n");
  const std::string ro = dir.Write("ro.ini", "[Other]\r\nkeep=1\r\n");
  ::chmod(ro.c_str(), 0444);
  EXPECT_EQ(RunUnprivileged(dir, [&]() -> std::string {
              try {
                profile.WriteString(ro, "Program", "ShiftProg", "x");
                return "a read-only file was written";
              } catch (const PlatformError& e) {
                return e.what() == "Unable to write to " + ro + ": Permission denied" ? "" : e.what();
              }
            }),
            "");
  // The refusal must come before any change to the content, so the old lines are compared in full.
  EXPECT_EQ(TempDir::Read(ro), "[Other]\r\nkeep=1\r\n");
}

}  // namespace
}  // namespace parvonel
