/*
 * Compares the POSIX text conversions and name rules with fixed expected bytes: mail charsets,
 * CP932 and raw file names turned into UTF-8, lines prepared for display, paths split into parts,
 * and the program's own path and arguments. The larger conversion tests walk a table whose rows
 * carry a name, printed when that row fails. The tests share nothing but one constant, so a row or
 * a test can be added alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/posix/codepage.h"
#include "platform/posix/system.h"
#include "platform/posix/text_rules.h"
#include "tests/backend/temp_dir.h"

namespace parvonel {
namespace {

// U+FFFD in UTF-8, the mark that stands for a byte no character could be made from.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(CodePage, CharsetsOfMailNamesToUtf8) {
  posix::PosixTextRules rules;
  struct Case {
    const char* name;
    std::string charset, bytes;
    // nullopt means the charset itself is refused. Bad bytes in a known charset still give text:
    // "ab\xC3" ends inside a UTF-8 sequence and becomes "ab" plus U+FFFD.
    std::optional<std::string> utf8;
  } cases[] = {
      {"Latin-1", "iso-8859-1", "caf\xE9", "caf\u00e9"},
      {"letter case of the name", "ISO-8859-15", "\xA4", "\u20ac"},
      {"UTF-8 as it is", "utf-8", "\xC3\xBC", "\u00fc"},
      {"Shift_JIS", "shift_jis", "\x83\x65", "\u30c6"},
      {"a charset nobody knows", "x-unknown", "abc", std::nullopt},
      {"a name that is no plain charset name", "../../x", "abc", std::nullopt},
      {"an empty name", "", "abc", std::nullopt},
      // A byte the charset does not allow: the rest of the name is kept.
      {"bytes not valid in the charset", "utf-8", "ab\xC3", "ab\ufffd"},
      {"a bad byte inside", "iso-2022-jp", "\x1b$B%F\x1b(Bre\x8aport", "\u30c6re\ufffdport"},
  };
  for (const auto& c : cases) {
    // The code page is UTF-8: both conversions give the same text, and
    // every name is held, so none needs a second form.
    EXPECT_EQ(rules.FromCharset(c.charset, c.bytes), c.utf8) << c.name;
    EXPECT_EQ(rules.CharsetToUtf8(c.charset, c.bytes), c.utf8) << c.name;
    // Rows with a refused charset hold no text, and dereferencing an empty optional is undefined.
    if (c.utf8) {
      EXPECT_TRUE(rules.CodePageHolds(*c.utf8)) << c.name;
    }
  }
  EXPECT_TRUE(rules.CodePageHoldsEverything());
}

TEST(CodePage, RawNamesThatAreNotUtf8) {
  posix::PosixTextRules rules;
  // Valid CP932: read as Japanese.
  EXPECT_EQ(rules.FileNameToSystem("\x83\x65\x83\x58\x83\x67.txt"), "\u30c6\u30b9\u30c8.txt");
  // Latin-1 "grüß" is no valid CP932 (0xFC 0xDF is a user character, 0xDF
  // alone half-width): read as Windows-1252.
  EXPECT_EQ(rules.FileNameToSystem("gr\xFC\xDF.bin"), "gr\u00fc\u00df.bin");
  // 0xE9 is a lead byte in CP932, but the '.' after it (0x2E) lies below the second-byte range,
  // which starts at 0x40. So the name is not valid CP932 and 0xE9 is read as é.
  EXPECT_EQ(rules.FileNameToSystem("caf\xE9.txt"), "caf\u00e9.txt");
  // UTF-8 and ASCII stay as they are.
  EXPECT_EQ(rules.FileNameToSystem("\u00fcber.bin"), "\u00fcber.bin");
}

// A lead byte without a valid second byte costs one mark, and the byte after it is kept: 0x82,
// space, 'a' gives the mark, then " a".
TEST(CodePage, Cp932ToUtf8MarksBytesThatFormNoCharacter) {
  struct Case {
    const char* name;
    // A std::string, since the NUL row has to keep its length of 3; a plain char pointer would end
    // at the NUL.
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

// The last check holds E3 81 82 82 A0. The first three bytes alone would be あ in UTF-8, but 82 A0
// is invalid there, so the line is paired anew as CP932: E3 81, 82 82, and a lone A0 that becomes
// the mark.
TEST(CodePage, DisplayLine) {
  EXPECT_EQ(posix::DisplayLine("説明書"), "説明書");
  EXPECT_EQ(posix::DisplayLine("\x90\xE0\x96\xBE\x8F\x91"), "説明書");
  // CR and LF turn into the visible signs U+240D and U+240A. The literal is split because "b" and
  // "c" are hex digits and would be taken into the escapes before them.
  EXPECT_EQ(posix::DisplayLine("a\rb\nc"), "a\xE2\x90\x8D" "b\xE2\x90\x8A" "c");
  // Unlike DisplayLine, DisplayText keeps line breaks.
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
  // Positions count from 1 and the first match wins, which leaves 0 free to mean not found.
  EXPECT_EQ(t.FindChar('.', "ab.c.d"), 3u);
  EXPECT_EQ(t.FindChar('.', "abc"), 0u);
  // Only '/' separates here, as backslash and colon are ordinary characters in a POSIX file name.
  // LastNameComponent below cuts at all three.
  EXPECT_EQ(t.FileNamePart("/home/u/a\\b:c.txt"), "a\\b:c.txt");
  EXPECT_EQ(t.FileNamePart("name"), "name");
  EXPECT_EQ(t.FileNamePart("/dir/"), "");
  EXPECT_EQ(t.LastNameComponent("C:\\tmp\\a.txt"), "a.txt");
  EXPECT_EQ(t.LastNameComponent("../../etc/passwd"), "passwd");
  EXPECT_EQ(t.LastNameComponent("c:evil"), "evil");
  EXPECT_EQ(t.Separator(), '/');
  EXPECT_EQ(t.ChangeExtension("/opt/p/parvonel", ".ini"), "/opt/p/parvonel.ini");
  EXPECT_EQ(t.ChangeExtension("/opt/p/parvonel.bin", ".txt"), "/opt/p/parvonel.txt");
  // The dot belongs to a folder, so the extension is appended and "p.d" stays whole.
  EXPECT_EQ(t.ChangeExtension("/opt/p.d/parvonel", ".tmp"), "/opt/p.d/parvonel.tmp");
}

TEST(PosixSystem, ProgramPathAndArguments) {
  posix::PosixSystem system({"prog", "/m", "/tmp/Mail.EML"});
  EXPECT_EQ(system.Argument(1), "/m");
  EXPECT_EQ(system.Argument(2), "/tmp/Mail.EML");
  // An index outside the list, negative ones included, gives an empty string.
  EXPECT_EQ(system.Argument(3), "");
  EXPECT_EQ(system.Argument(-1), "");
  // The path comes from the running process and not from the "prog" passed above, so renaming the
  // test binary breaks the check of its name.
  const std::string self = system.ProgramPath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self.front(), '/');
  EXPECT_EQ(self.substr(self.rfind('/') + 1), "parvonel_backend_tests");
  EXPECT_EQ(posix::FolderOf("/a/b/c"), "/a/b");
  // The root keeps its slash, and a bare name lies in the current folder.
  EXPECT_EQ(posix::FolderOf("/c"), "/");
  EXPECT_EQ(posix::FolderOf("c"), ".");
}

}  // namespace
}  // namespace parvonel
