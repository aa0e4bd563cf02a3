// Mails built to break the conversion: it must end, stay within its input,
// and keep what it writes small and in place.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/mail_fixture.h"

namespace parvonel {
namespace {

using namespace mailtest;

std::string Repeat(const std::string& line, std::size_t times) {
  std::string out;
  out.reserve((line.size() + 2) * times);
  for (std::size_t i = 0; i < times; ++i) out += line + "\r\n";
  return out;
}

TEST(MailBadInput, HeadersThatNeverEnd) {
  {
    // The mail's own header: no Content-Type, no empty line.
    Mail m;
    EXPECT_EQ(m.Convert(Repeat("X-Header: value", 200000)), Lines({"", "", PB}));
    EXPECT_EQ(m.Code(), 6);
  }
  {
    // A part header that runs to the end of the input.
    Mail m;
    const std::string out = m.Convert(Lines({"Content-Type: multipart/mixed; boundary=\"b1\"", "", "--b1",
                                             "Content-Type: a/b", "Content-Transfer-Encoding: base64"}) +
                                      Repeat("X-Header: value", 200000));
    // The part loop finds the input at its end: no part, only the closing line.
    EXPECT_EQ(out, Lines({kFixedHead, "", "", PB, PBEnd}));
    EXPECT_EQ(m.Code(), 16);
    EXPECT_FALSE(m.CanLaunch());
  }
}

TEST(MailBadInput, BoundaryLineRepeatedAMillionTimes) {
  const std::string head = Lines({"Content-Type: multipart/mixed; boundary=\"b1\"", "", "--b1",
                                  "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD"});
  {
    Mail m;
    const std::string out = m.Convert(head + Repeat("--b1", 1000000));
    EXPECT_EQ(out, Lines({kFixedHead, "", "", PB, "Content-Type: a/b", "Content-Transfer-Encoding: base64", "",
                          "QUJD", PB, PBEnd}));
    EXPECT_EQ(m.Code(), 16);
  }
  {
    // Each boundary line followed by an empty line is a part of its own.
    Mail m;
    const std::string out = m.Convert(head + Repeat("--b1\r\n", 500000));
    EXPECT_EQ(out, Lines({kFixedHead, "", "", PB, "Content-Type: a/b", "Content-Transfer-Encoding: base64", "",
                          "QUJD", PB, PBEnd}));
    EXPECT_TRUE(m.OpenFolder());
  }
  {
    // In the preamble, ahead of the first Content-Type line.
    Mail m;
    EXPECT_EQ(m.Convert(Lines({"Content-Type: multipart/mixed; boundary=\"b1\""}) + Repeat("--b1", 1000000)),
              Lines({kFixedHead, "", "", PB}));
    EXPECT_EQ(m.Code(), 6);
  }
}

TEST(MailBadInput, VeryLongLines) {
  const std::string big(4 * 1024 * 1024, 'x');  // 64 reader buffers
  {
    // A boundary value that never closes within the window gives no boundary.
    Mail m;
    EXPECT_EQ(m.Convert("Content-Type: multipart/mixed; boundary=\"" + big + "\"\r\n\r\n--" + big + "\r\n"),
              Lines({kFixedHead, "", "", PB}));
    EXPECT_EQ(m.Code(), 6);
  }
  {
    // An unquoted value is cut to 512 bytes; lines are compared on that.
    Mail m;
    const std::string b512 = big.substr(0, 512);
    const std::string out = m.Convert("Content-Type: multipart/mixed; boundary=" + big + "\r\n\r\n" +
                                      Lines({"--" + b512, "Content-Type: a/b", "Content-Transfer-Encoding: base64", "",
                                             "QUJD", "--" + b512 + "--"}));
    EXPECT_EQ(out, Lines({kFixedHead, "", "", PB, "Content-Type: a/b", "Content-Transfer-Encoding: base64", "",
                          "QUJD", PBEnd}));
  }
  {
    // A body of one line without any line end is written through whole.
    Mail m;
    const std::string out =
        m.Convert(Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64", ""}) + big);
    EXPECT_EQ(out, Lines({kFixedHead, "", "", PB, "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", big,
                          PBEnd}));
  }
  {
    // A one-line mail: scanned to its end.
    Mail m;
    EXPECT_EQ(m.Convert(big), Lines({"", "", PB}));
    EXPECT_EQ(m.Code(), 6);
  }
  {
    // A huge header line with an encoded word: the window bounds the result.
    Mail m;
    const std::string out = m.Convert(Lines({"Content-Type: a/b; name=\"=?iso-2022-jp?b?QUJD?=" + big + "\"",
                                             "Content-Transfer-Encoding: base64", "", "QUJD"}));
    EXPECT_EQ(out, Lines({kFixedHead, "", "", PB, "Content-Type: a/b; name=\"ABC" + big.substr(0, 506),
                          "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd}));
  }
}

TEST(MailBadInput, BinaryBytesAndStrayLineEnds) {
  // A NUL in the boundary, 0xFF and a lone lead byte in a name, a NUL and a
  // lone LF in the body, and a 0x1A that ends the input early.
  const std::string b("b\0", 2);
  const std::string body("a\0b\nc", 5);
  Mail m;
  const std::string mail = Lines({"Content-Type: multipart/mixed; boundary=\"" + b + "\"", "", "--" + b,
                                  "Content-Type: a/b; name=\"\xFF\x81\"", "Content-Transfer-Encoding: base64",
                                  "Content-Disposition: x", "", body, "--" + b}) +
                           "\x1A" + Lines({"--" + b + "--", "after"});
  EXPECT_EQ(m.Convert(mail), Lines({kFixedHead, "", "", PB, "Content-Type: a/b; name=\"\xFF\x81\"",
                                    "Content-Transfer-Encoding: base64",
                                    "Content-Disposition: x; filename=\"\xFF\x81\"", "", body, PB, PBEnd}));
  EXPECT_EQ(m.Code(), 16);
}

}  // namespace
}  // namespace parvonel
