// The Japanese tables against the system's own conversion: JisToSjis's
// arithmetic and the Linux build's JIS X 0208 table over every cell of the
// plane, and its ISO-2022-JP reader against iconv on texts of every shape.
#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "headertext/japanese.h"
#include "platform/posix/jis.h"

namespace parvonel {
namespace {

using namespace headertext;

// The Shift_JIS bytes iconv gives for the EUC-JP form of a JIS cell, or ""
// when the tables define no character there.
std::string IconvSjis(iconv_t cd, unsigned char a, unsigned char b) {
  char in[2] = {static_cast<char>(a | 0x80), static_cast<char>(b | 0x80)};
  char out[8];
  char* in_p = in;
  char* out_p = out;
  std::size_t in_left = 2, out_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1)) return "";
  return std::string(out, static_cast<std::size_t>(out_p - out));
}

TEST(JisToSjis, EveryCellAgreesWithTheSystemTables) {
  iconv_t cd = iconv_open("SHIFT_JIS", "EUC-JP");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int compared = 0;
  for (unsigned a = 0x21; a <= 0x7E; ++a) {
    for (unsigned b = 0x21; b <= 0x7E; ++b) {
      const std::string want = IconvSjis(cd, static_cast<unsigned char>(a), static_cast<unsigned char>(b));
      if (want.size() != 2) continue;
      ++compared;
      EXPECT_EQ(JisToSjis(static_cast<unsigned char>(a), static_cast<unsigned char>(b)), want)
          << std::hex << a << " " << b;
    }
  }
  iconv_close(cd);
  // JIS X 0208 defines 6,879 characters.
  EXPECT_GE(compared, 6879);
}

// `bytes` read by iconv from ISO-2022-JP; nullopt when iconv stops on them.
std::optional<std::string> IconvJis(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "ISO-2022-JP");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in(bytes);
  std::string out(in.size() * 4 + 16, '\0');
  char* in_p = in.data();
  char* out_p = out.data();
  std::size_t in_left = in.size(), out_left = out.size();
  const std::size_t r = iconv(cd, &in_p, &in_left, &out_p, &out_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

TEST(JisX0208Table, EveryCellAsIconvReadsIt) {
  int mapped = 0;
  for (unsigned a = 0x21; a <= 0x7E; ++a) {
    for (unsigned b = 0x21; b <= 0x7E; ++b) {
      const std::string jis = {'\x1b', '$', 'B', static_cast<char>(a), static_cast<char>(b)};
      const std::optional<std::string> want = IconvJis(jis);
      const std::uint16_t cell = posix::kJisX0208[(a - 0x21) * 94 + (b - 0x21)];
      EXPECT_EQ(cell != 0, want.has_value()) << std::hex << a << " " << b;
      if (cell == 0 || !want) continue;
      ++mapped;
      EXPECT_EQ(posix::CommonIso2022JpToUtf8(jis), want) << std::hex << a << " " << b;
    }
  }
  EXPECT_EQ(mapped, 6879);
}

TEST(CommonIso2022Jp, ReadsWhatIconvReadsAndLeavesTheRestToIt) {
  struct Case {
    const char* name;
    std::string jis;
    std::optional<std::string> utf8;
  };
  const Case cases[] = {
      {"a name", "\x1b$B%F%9%H\x1b(B.txt", "\u30c6\u30b9\u30c8.txt"},
      {"ASCII only", "report 1.pdf", "report 1.pdf"},
      {"empty", "", ""},
      {"1978 set, Roman end", "\x1b$@0!\x1b(J\\~", "\u4e9c\u00a5\u203e"},
      {"ending in the two-byte set", "\x1b$B$\"", "\u3042"},
      {"wave dash and minus", "\x1b$B!A!]\x1b(B", "\u301c\u2212"},
      {"half a pair", "\x1b$B$\"$\x1b(B", std::nullopt},
      {"unmapped cell", "\x1b$B\"/\x1b(B", std::nullopt},
      {"half-width kana set", "\x1b(I1\x1b(B", std::nullopt},
      {"8-bit byte", "a\x8a" "b", std::nullopt},
      {"control byte", "a\nb", std::nullopt},
      {"cut escape", "ab\x1b$", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(posix::CommonIso2022JpToUtf8(c.jis), c.utf8) << c.name;
    if (c.utf8) {
      EXPECT_EQ(IconvJis(c.jis), c.utf8) << c.name;
    }
  }

  // Texts strung together from the pieces above and their near misses:
  // whatever the reader takes, it must read as iconv does.
  const std::vector<std::string> pieces = {
      "\x1b(B", "\x1b(J", "\x1b$B", "\x1b$@", "\x1b(I", "\x1b$(D", "\x1b$A", "\x1b", "\x1b(",
      "a", "Z", " ", "\\", "~", ".", "\x7f", "\t", "\r\n", "\x0e", "\x80", "\xff",
      "$\"", "%F", "0!", "!A", "\"/", "t~", "~~", "!", "( ", "\x7f!",
  };
  std::mt19937 random(2026);
  int taken = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string jis;
    const int count = static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) jis += pieces[random() % pieces.size()];
    const std::optional<std::string> ours = posix::CommonIso2022JpToUtf8(jis);
    if (!ours) continue;
    ++taken;
    ASSERT_EQ(ours, IconvJis(jis)) << testing::PrintToString(jis);
  }
  EXPECT_GT(taken, 1000);
}

}  // namespace
}  // namespace parvonel
