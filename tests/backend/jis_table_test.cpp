// JisToSjis against the system's own conversion tables, over every cell of
// the JIS X 0208 plane: the arithmetic must give the Shift_JIS pair that
// iconv gives for each character the tables define.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "headertext/japanese.h"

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

}  // namespace
}  // namespace parvonel
