/*
 * Runs IsBinaryFile and ShowRawLines on files that exist only as strings in a fake file system. A
 * test stores bytes under a path, puts the same path into rs.TargetFile and makes the call. The
 * scan answers through its return value and rs.UnixMacText, the preview through the window's memo.
 * Table rows each get a new FakePlatform, so no flag, memo line or injected failure carries over
 * from one row to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/scan.h"
#include "base/textfile.h"
#include "base/error.h"
#include "tests/fake/fake_platform.h"

namespace parvonel {
namespace {

const std::string kTarget = "/data/input.dat";

// `n` bytes of plain text, so that a byte put after them stands at offset n.
std::string Text(std::size_t n) { return std::string(n, 'A'); }
// Takes numbers, so a control byte can stand before a letter or digit; in a literal, a \x escape
// would swallow any hex digits after it.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// The window covers offsets 0 to 1023, and only a CR or a double-byte character at its end
// involves offset 1024. With 1023 letters and then CR LF, the CR stands at 1023 and its LF at 1024
// is still paired with it, so the text is not Unix or Mac text. A lone LF at 1024 goes unseen.
TEST(ByteScan, ClassifiesTheFirst1024Bytes) {
  struct Case {
    const char* name;
    // Rows with a NUL append it as std::string(1, '\0'), because a conversion from a plain literal
    // would stop at the first NUL.
    std::string data;
    bool binary;
    // Expected rs.UnixMacText after the call. In this table it is false in each binary row, even
    // where a bare LF came before the NUL.
    bool unix_mac;
  } cases[] = {
      {"empty file: nothing examined", "", false, false},
      {"CR LF text with TAB and ESC (ISO-2022-JP mail)",
       "Subject: \x1b$B$\"\x1b(B\r\n\tx\r\n", false, false},
      {"bytes 127 and 128 to 255 are text", "\x7f\x80\xff\x9f\xe0\r\n", false, false},
      {"bare LF", "abc\ndef\r\n", false, true},
      {"bare CR", "abc\rdef", false, true},
      {"CR as the last byte", "abc\r", false, true},
      {"CR as the only byte", "\r", false, true},
      {"bare LF at offset 1023", Text(1023) + "\n", false, true},
      {"bare LF at offset 1024 is not seen", Text(1024) + "\n", false, false},
      {"CR at 1023, LF at 1024: the look-ahead reads past the window", Text(1023) + "\r\n",
       false, false},
      {"CR at 1023 as the file's last byte", Text(1023) + "\r", false, true},
      {"CR at 1023 followed by text at 1024", Text(1023) + "\rX", false, true},
      {"NUL at offset 0", std::string(1, '\0') + "abc", true, false},
      {"NUL at offset 1023", Text(1023) + std::string(1, '\0'), true, false},
      {"NUL at offset 1024 goes unnoticed", Text(1024) + std::string(1, '\0'), false, false},
      {"NUL after a bare LF clears UnixMacText again", "ab\ncd" + std::string(1, '\0'), true,
       false},
      {"Ctrl-Z (26)", "abc\x1a", true, false},
      {"form feed (12)", "abc\x0c", true, false},
      {"byte 8", "abc\x08", true, false},
      {"byte 11", "abc\x0b", true, false},
      {"byte 31", "abc\x1f", true, false},
      {"byte above 127 hides the NUL after it", "a\x83" + std::string(1, '\0') + "b\r\n", false,
       false},
      {"the byte after a bare CR is not examined", "a\r" + std::string(1, '\0') + "b", false,
       true},
      {"a NUL right after a double-byte character is examined",
       "\x83\x41" + std::string(1, '\0'), true, false},
      {"double-byte character at 1023 hides a NUL at 1024",
       Text(1023) + "\x83" + std::string(1, '\0'), false, false},
      {"only control bytes TAB and ESC", Bytes({9, 27, 9}), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    f.fs.files[kTarget] = c.data;
    f.app->rs.TargetFile = kTarget;
    f.app->rs.UnixMacText = !c.unix_mac;  // the scan must set it either way
    // Has to run before the next check, which reads the flag this call leaves behind.
    EXPECT_EQ(IsBinaryFile(*f.app), c.binary);
    EXPECT_EQ(f.app->rs.UnixMacText, c.unix_mac);
  }
}

// Where a lone LF ends a line (Linux), a file with LF line ends is text
// like one with CR LF; a bare CR still makes it Unix or Mac text.
TEST(ByteScan, LoneLfIsTextWhereItEndsALine) {
  struct Case {
    const char* name;
    std::string data;
    bool binary;
    bool unix_mac;
  } cases[] = {
      {"LF line ends", "abc\ndef\n", false, false},
      {"CR LF and LF mixed", "abc\r\ndef\n", false, false},
      {"bare CR", "abc\ndef\rghi", false, true},
      {"LF CR: the CR is bare", "abc\n\rdef", false, true},
      {"NUL after an LF is still binary", "ab\ncd" + std::string(1, '\0'), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    // Switches the fake to the rule under which LF alone ends a line. With it "abc\ndef\n" leaves
    // UnixMacText false, whereas the table above, which keeps the fake's default, expects true for
    // a bare LF.
    f.text.line_ends = LineEnds::kCrOrLf;
    f.fs.files[kTarget] = c.data;
    f.app->rs.TargetFile = kTarget;
    EXPECT_EQ(IsBinaryFile(*f.app), c.binary);
    EXPECT_EQ(f.app->rs.UnixMacText, c.unix_mac);
  }
}

// A missing path, a folder and a pipe give the answer "binary" and no exception, so a caller can't
// tell them from a file with a NUL in it.
TEST(ByteScan, WhatIsNotAPlainFileCountsAsBinary) {
  fake::FakePlatform f;
  f.fs.folders.insert("/data/folder");
  f.fs.not_plain.insert("/data/pipe");
  for (const std::string path : {"/data/missing", "/data/folder", "/data/pipe"}) {
    SCOPED_TRACE(path);
    f.app->rs.TargetFile = path;
    // Set to true before each call, so the false expected below can only come from the scan
    // clearing it.
    f.app->rs.UnixMacText = true;
    EXPECT_TRUE(IsBinaryFile(*f.app));
    EXPECT_FALSE(f.app->rs.UnixMacText);
  }
  // One platform serves the three paths, so this covers all three calls.
  EXPECT_TRUE(f.fs.written_files.empty());
}

// Unlike a missing file, one that exists but can't be opened throws.
TEST(ByteScan, AFileFoundButNotOpenedIsAnError) {
  fake::FakePlatform f;
  f.fs.files[kTarget] = "abc\r\n";
  f.fs.unreadable.insert(kTarget);
  f.app->rs.TargetFile = kTarget;
  EXPECT_THROW(IsBinaryFile(*f.app), PlatformError);
}

// A failure while reading, as opposed to opening, is not thrown: the file counts as binary, and
// UnixMacText keeps what the bytes before the failure had set.
TEST(ByteScan, AReadErrorInTheWindowMakesTheFileBinary) {
  struct Case {
    const char* name;
    std::string data;
    // Number of bytes that can be read before the failure. With 5, the LF at offset 2 of
    // "ab\ncdefgh" has been seen. With 1024, offsets 0 to 1023 arrive and the look-ahead for the
    // LF fails. With 1025, window and look-ahead together fit, so the error is not reached.
    std::size_t fail_after;
    bool binary;
    bool unix_mac;
  } cases[] = {
      {"error at the first byte", "abc\r\n", 0, true, false},
      {"error after a bare LF keeps UnixMacText", "ab\ncdefgh\r\n", 5, true, true},
      {"error in the look-ahead after a CR at 1023", Text(1023) + "\r\n", 1024, true, false},
      {"error beyond the look-ahead is never met", Text(1100) + "\r\n", 1025, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    f.fs.files[kTarget] = c.data;
    f.fs.fail_read_after[kTarget] = c.fail_after;
    f.app->rs.TargetFile = kTarget;
    EXPECT_EQ(IsBinaryFile(*f.app), c.binary);
    EXPECT_EQ(f.app->rs.UnixMacText, c.unix_mac);
  }
}

// CR and LF each end a line here, so "a\r\nb\r\n" shows four lines, two of them empty. Bytes after
// the last line end are dropped, which is why "a\nb\nc" shows only a and b.
TEST(RawPreview, EveryByteBelow32EndsALineAndAtMost15AreShown) {
  std::string forty;
  for (int i = 1; i <= 40; ++i) forty += "line " + std::to_string(i) + "\n";
  std::vector<std::string> first15;
  for (int i = 1; i <= 15; ++i) first15.push_back("line " + std::to_string(i));
  const std::string long_line(70000, 'B');  // crosses the 64 KiB read buffer

  struct Case {
    const char* name;
    std::string data;
    // The whole memo expected. In the long-line row "y" follows the cut line directly, so the part
    // cut off must not turn up as a line of its own.
    std::vector<std::string> lines;
  } cases[] = {
      {"LF line ends, one to one", "a\nb\nc\n", {"a", "b", "c"}},
      {"CR LF pairs give an empty line after each line", "a\r\nb\r\n", {"a", "", "b", ""}},
      {"bare CR line ends", "a\rb\r", {"a", "b"}},
      {"40 lines show the first 15", forty, first15},
      {"no line end after the last line: it is not shown", "a\nb\nc", {"a", "b"}},
      {"TAB splits a line", "key\tvalue\n", {"key", "value"}},
      {"ESC splits a line, bytes from 128 up stay", "\xe3\x81\x82\x1b(B\n", {"\xe3\x81\x82", "(B"}},
      {"empty lines are shown", "\n\nx\n", {"", "", "x"}},
      {"empty file", "", {}},
      {"a line longer than the read buffer, shown cut", "x\n" + long_line + "\ny\n",
       {"x", long_line.substr(0, kLongestShownLine), "y"}},
      {"NUL ends a line too", std::string("a\0b\n", 4), {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    f.fs.files[kTarget] = c.data;
    f.app->rs.TargetFile = kTarget;
    ShowRawLines(*f.app);
    EXPECT_EQ(f.window.memo(), c.lines);
  }
}

TEST(RawPreview, AppendsWithoutClearingOrTouchingTheModifiedMark) {
  fake::FakePlatform f;
  f.fs.files[kTarget] = "new\n";
  f.app->rs.TargetFile = kTarget;
  f.window.SetMemo({"old"});
  // Set after the memo is filled, so the mark is true when ShowRawLines starts.
  f.window.memo_modified = true;
  ShowRawLines(*f.app);
  EXPECT_EQ(f.window.memo(), (std::vector<std::string>{"old", "new"}));
  EXPECT_TRUE(f.window.memo_modified);
}

TEST(RawPreview, MissingFileAddsNothingAndAnUnreadableOneIsAnError) {
  fake::FakePlatform f;
  f.app->rs.TargetFile = "/data/missing";
  ShowRawLines(*f.app);
  EXPECT_TRUE(f.window.memo().empty());

  f.fs.files[kTarget] = "a\nb\n";
  f.fs.unreadable.insert(kTarget);
  f.app->rs.TargetFile = kTarget;
  EXPECT_THROW(ShowRawLines(*f.app), PlatformError);

  // Lets the open succeed again, so the next exception has to come from reading.
  f.fs.unreadable.clear();
  // "a\n" can still be read and the failure comes after it. The preview throws even so, where
  // IsBinaryFile would answer "binary".
  f.fs.fail_read_after[kTarget] = 2;
  EXPECT_THROW(ShowRawLines(*f.app), PlatformError);
}

}  // namespace
}  // namespace parvonel
