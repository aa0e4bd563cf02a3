#include <gtest/gtest.h>

#include <string>

#include "platform/posix/codepage.h"
#include "platform/posix/system.h"
#include "platform/posix/text_rules.h"
#include "tests/backend/temp_dir.h"

namespace parvonel {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(CodePage, Utf8Validity) {
  struct Case {
    std::string s;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"説明書", true},
      {"\xF0\x9F\x98\x80", true},                 // U+1F600
      {"\xC3", false},                            // cut short
      {"\xC0\xAF", false},                        // overlong "/"
      {"\xE0\x80\xAF", false},                    // overlong
      {"\xED\xA0\x80", false},                    // surrogate
      {"\xF4\x90\x80\x80", false},                // above U+10FFFF
      {"\x82\xA0", false},                        // Shift_JIS "あ"
      {"\x83\x41", false},                        // Shift_JIS "ア"
      {"\xE3\x81", false},
  };
  for (const auto& c : cases) EXPECT_EQ(posix::IsValidUtf8(c.s), c.valid) << c.s;
}

TEST(CodePage, Cp932ToUtf8MarksBytesThatFormNoCharacter) {
  struct Case {
    const char* name;
    std::string sjis;
    std::string utf8;
  } cases[] = {
      {"ASCII", "abc", "abc"},
      {"double-byte", "\x90\xE0\x96\xBE\x8F\x91", "説明書"},
      {"half-width katakana", "\xB1", "ｱ"},
      {"ideographic space", "\x81\x40", "\xE3\x80\x80"},
      {"CP932 extension (NEC circled 1)", "\x87\x40", "①"},
      {"a lead byte at the end", "a\x82", "a" + kFffd},
      {"a lead byte before a byte that ends nothing", "\x82 a", kFffd + " a"},
      {"bytes that lead nothing", "\x80\xFD\xFE\xFFx", kFffd + kFffd + kFffd + kFffd + "x"},
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(posix::Cp932ToUtf8(c.sjis), c.utf8) << c.name;
}

TEST(CodePage, DisplayLine) {
  EXPECT_EQ(posix::DisplayLine("説明書"), "説明書");
  EXPECT_EQ(posix::DisplayLine("\x90\xE0\x96\xBE\x8F\x91"), "説明書");
  EXPECT_EQ(posix::DisplayLine("a\rb\nc"), "a\xE2\x90\x8D" "b\xE2\x90\x8A" "c");
  EXPECT_EQ(posix::DisplayText("a\r\nb"), "a\r\nb");
  // A whole line decides: one invalid byte makes the whole line CP932.
  EXPECT_EQ(posix::DisplayLine("\xE3\x81\x82\x82\xA0"), "縺ｂ" + kFffd);
}

TEST(PosixTextRules, PathsAndNames) {
  posix::PosixTextRules t;
  EXPECT_EQ(t.FromUtf8("説明書"), "説明書");
  EXPECT_EQ(t.FromShiftJis("\x82\xA0.txt"), "あ.txt");
  EXPECT_EQ(t.FileNameToSystem("a.txt"), "a.txt");
  EXPECT_EQ(t.FileNameToSystem("日本.txt"), "日本.txt");
  EXPECT_EQ(t.FileNameToSystem("\x93\xFA\x96\x7B.txt"), "日本.txt");
  EXPECT_EQ(t.FindChar('.', "ab.c.d"), 3u);
  EXPECT_EQ(t.FindChar('.', "abc"), 0u);
  EXPECT_EQ(t.FileNamePart("/home/u/a\\b:c.txt"), "a\\b:c.txt");
  EXPECT_EQ(t.FileNamePart("name"), "name");
  EXPECT_EQ(t.FileNamePart("/dir/"), "");
  EXPECT_EQ(t.LastNameComponent("C:\\tmp\\a.txt"), "a.txt");
  EXPECT_EQ(t.LastNameComponent("../../etc/passwd"), "passwd");
  EXPECT_EQ(t.LastNameComponent("c:evil"), "evil");
  EXPECT_EQ(t.Separator(), '/');
  EXPECT_EQ(t.ChangeExtension("/opt/p/parvonel", ".ini"), "/opt/p/parvonel.ini");
  EXPECT_EQ(t.ChangeExtension("/opt/p/parvonel.bin", ".txt"), "/opt/p/parvonel.txt");
  EXPECT_EQ(t.ChangeExtension("/opt/p.d/parvonel", ".tmp"), "/opt/p.d/parvonel.tmp");
}

TEST(PosixSystem, ProgramPathAndArguments) {
  posix::PosixSystem system({"prog", "/m", "/tmp/Mail.EML"});
  EXPECT_EQ(system.Argument(1), "/m");
  EXPECT_EQ(system.Argument(2), "/tmp/Mail.EML");
  EXPECT_EQ(system.Argument(3), "");
  EXPECT_EQ(system.Argument(-1), "");
  const std::string self = system.ProgramPath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self.front(), '/');
  EXPECT_EQ(self.substr(self.rfind('/') + 1), "parvonel_backend_tests");
  EXPECT_EQ(posix::FolderOf("/a/b/c"), "/a/b");
  EXPECT_EQ(posix::FolderOf("/c"), "/");
  EXPECT_EQ(posix::FolderOf("c"), ".");
}

}  // namespace
}  // namespace parvonel
