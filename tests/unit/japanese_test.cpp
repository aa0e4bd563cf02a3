// The Japanese header routines, checked on their exact bytes. The sample
// word is the katakana テスト in ISO-2022-JP (RFC 1468), whose base64 form
// is GyRCJUYlOSVIGyhC; its Shift_JIS form is 83 65 83 58 83 67.
#include <gtest/gtest.h>

#include <string>

#include "base/byte_rules.h"
#include "headertext/japanese.h"

namespace parvonel {
namespace {

using namespace headertext;

// Must stay in lower case: capitals in the text still match it, but a prefix passed in capitals
// finds nothing, as PrefixInCapitalsIsNeverFound checks.
const std::string kPrefix = "=?iso-2022-jp?b?";
const std::string kTesutoJis = "\x1B$B%F%9%H\x1B(B";  // 1B 24 42 25 46 25 39 25 48 1B 28 42
const std::string kTesutoSjis = "\x83\x65\x83\x58\x83\x67";

// Writes the B in capitals while kPrefix has it in lower case, so words built here also depend on
// the caseless search.
std::string Word(const std::string& payload) { return "=?iso-2022-jp?B?" + payload + "?="; }

TEST(DecodeEncodedWord, Cases) {
  // One byte more than the 512 looked at after the prefix, so the closing ? falls just outside.
  const std::string long_payload(513, 'Q');
  // Long enough to cross the edge of the window: after a good word, QUJD?= takes 6 of the 512
  // bytes and 506 of these 600 are left.
  const std::string tail(600, 'x');
  struct Case {
    const char* name;
    // A std::string, since the case with NUL bytes would be cut short as a const char*.
    std::string in;
    std::string out;
  } cases[] = {
      {"no prefix: unchanged", "name=\"a.txt\"", "name=\"a.txt\""},
      {"katakana word, text around it kept", "a " + Word("GyRCJUYlOSVIGyhC") + " b",
       "a " + kTesutoJis + " b"},
      {"prefix in capitals is found", "=?ISO-2022-JP?B?QUJD?=", "ABC"},
      {"prefix in lower case", "=?iso-2022-jp?b?QUJD?=", "ABC"},
      {"closing ? ends the text: unchanged", "x =?iso-2022-jp?b?QUJD?", "x =?iso-2022-jp?b?QUJD?"},
      {"payload runs past the 512 window: unchanged", "=?iso-2022-jp?b?" + long_payload + "?=",
       "=?iso-2022-jp?b?" + long_payload + "?="},
      {"prefix ends the text: unchanged", "x =?iso-2022-jp?b?", "x =?iso-2022-jp?b?"},
      {"payload runs to the end of the text: unchanged", "=?iso-2022-jp?b?QUJD",
       "=?iso-2022-jp?b?QUJD"},
      {"== padding gives one byte", Word("QQ=="), "A"},
      {"= padding gives two bytes", Word("QUI="), "AB"},
      {"a group of value 0 gives no byte", Word("AAAAQUJD"), "ABC"},
      {"a leading zero byte of a group is lost", Word("AEFC"), "AB"},
      {"a blank counts as a character of its group", Word("QU JD"), "\x01\x05\x09\x03"},
      {"text between two words stays", Word("QUJD") + " \t" + Word("REVG"), "ABC \tDEF"},
      {"invalid character, then a good word: built", Word("QUJDR.xyz") + " " + Word("REVG"),
       "ABCyz?= DEF"},
      {"good word, then a failed last one: unchanged", Word("QUJD") + " =?iso-2022-jp?b?R-",
       Word("QUJD") + " =?iso-2022-jp?b?R-"},
      {"text beyond 512 bytes after the prefix is dropped", Word("QUJD") + tail,
       "ABC" + tail.substr(0, 512 - 6)},
      {"failed word keeps text beyond the window", "=?iso-2022-jp?b?QU_D?" + tail,
       "=?iso-2022-jp?b?QU_D?" + tail},
      {"NUL bytes around a word stay", std::string("\0", 1) + Word("QUJD") + std::string("\0", 1),
       std::string("\0ABC\0", 5)},
  };
  for (const auto& c : cases) {
    // In "QU JD" the blank fills a place in its group without adding bits, so Q, U and J (16, 20,
    // 9) give 0x010509 and the D left over gives 03. AEFC has the value 0x4142, whose zero top
    // byte is not written.
    EXPECT_EQ(DecodeEncodedWord(c.in, kPrefix), c.out) << c.name;
  }
}

TEST(DecodeEncodedWord, PrefixInCapitalsIsNeverFound) {
  EXPECT_EQ(DecodeEncodedWord(Word("QUJD"), "=?ISO-2022-JP?B?"), Word("QUJD"));
}

// A recognised escape takes three bytes, so in ESC $ ( D the D pairs with the ! after it: 44 21
// gives 92 9F. The second byte of a pair is not examined for an escape, so 25 1B gives 83 3A.
TEST(DecodeJisText, Cases) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"empty", "", ""},
      {"no escape: unchanged", "abc \x83\x5C", "abc \x83\x5C"},
      {"テスト", kTesutoJis, kTesutoSjis},
      {"ESC $ @ selects two-byte mode", "\x1B$@%F", "\x83\x65"},
      {"ESC ( J copies bytes", "\x1B$B%F\x1B(Jab", "\x83\x65" "ab"},
      {"ESC ( I copies bytes", "\x1B$B%F\x1B(I%F", "\x83\x65%F"},
      {"unknown second byte: three bytes dropped, mode kept", "\x1B$B%F\x1BKx%9",
       "\x83\x65\x83\x58"},
      {"unknown sequence in one-byte mode", "a\x1BKxbc", "abc"},
      {"ESC $ ( D: D starts a pair", "\x1B$(D!", "\x92\x9F"},
      {"second byte of a pair is never an escape", "\x1B$B%\x1B", "\x83\x3A"},
      {"escape among the last three bytes ends it", "ab\x1B$", "ab"},
      {"escape as the last byte", "ab\x1B", "ab"},
      {"escape sequence at the very end adds nothing", "ab\x1B(B", "ab"},
      {"a lone byte left in two-byte mode is kept", "\x1B$B%F%", "\x83\x65%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeJisText(c.in), c.out) << c.name;
  }
}

// An odd first byte adds 0x1F to the second, or 0x20 from 0x60 on, which steps over 0x7F; an even
// one adds 0x7E. So 30 21 gives 88 9F. The lead byte jumps from 9F to E0 between the first bytes
// 5E and 5F.
TEST(JisToSjis, Table) {
  struct Case {
    unsigned char a, b;
    std::string sjis;
  } cases[] = {
      {0x21, 0x21, "\x81\x40"}, {0x30, 0x21, "\x88\x9F"}, {0x24, 0x22, "\x82\xA0"},
      {0x5E, 0x60, "\x9F\xDE"}, {0x5F, 0x5F, "\xE0\x7E"}, {0x5F, 0x60, "\xE0\x80"},
      {0x7E, 0x7E, "\xEF\xFC"}, {0x25, 0x3D, "\x83\x5C"},  // ソ: second byte 0x5C
      // Outside 0x21-0x7E the same arithmetic, modulo 256.
      {0xFF, 0xFF, "\xB0\x1F"}, {0x00, 0x00, "\x70\x7E"},
  };
  for (const auto& c : cases) {
    const std::string got = JisToSjis(c.a, c.b);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got, c.sjis) << std::hex << int(c.a) << " " << int(c.b);
  }
}

// Positions count from 1, which leaves 0 free for "absent". The walk takes two bytes at a lead
// byte: in E0 22 78 22 the first quote is passed over as a second byte and the one at position 4
// is found.
TEST(SjisPos, Cases) {
  struct Case {
    const char* name;
    std::string s;
    std::size_t pos;
  } cases[] = {
      {"absent", "abc", 0},
      {"empty text", "", 0},
      {"first byte", "\"ab", 1},
      {"after one-byte characters", "ab\"", 3},
      {"only as a second byte", "\x81\"", 0},
      {"81 22 22", "\x81\"\"", 3},
      {"half-width katakana is taken as a lead byte", "\xB1\"", 0},
      {"after a double-byte character", "\x83\x5C\"", 3},
      {"lead byte as the last byte ends the walk", "ab\x82", 0},
      {"skipped as a second byte, found later", "\xE0\"x\"", 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SjisPos('"', c.s), c.pos) << c.name;
  }
}

}  // namespace
}  // namespace parvonel
