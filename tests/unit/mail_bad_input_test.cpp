// Mails built to break the conversion: it must end, stay within its input,
// and keep what it writes small and in place.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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
    // A huge header line with an encoded word: taken up to 1 MiB, the word
    // decoded.
    Mail m;
    const std::string head = "Content-Type: a/b; name=\"=?iso-2022-jp?b?QUJD?=";
    const std::string out =
        m.Convert(Lines({head + big + "\"", "Content-Transfer-Encoding: base64", "", "QUJD"}));
    EXPECT_EQ(out, Lines({kFixedHead, "", "", PB,
                          "Content-Type: a/b; name=\"ABC" + big.substr(0, (1u << 20) - head.size()),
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

// Mails put together at random from the lines that steer the conversion,
// names built from separators, dots, NUL and Shift_JIS bytes, and encoded
// words: whatever comes, the result is a known code and every file written
// lies directly inside ExtractDir.
TEST(MailBadInput, RandomMailsWriteOnlyInsideTheFolder) {
  std::mt19937 rng(2001);
  auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
  const std::vector<std::string> name_pieces = {"..", ".", "/", "\\", ":", std::string(1, '\0'), "a", "\x83\x5C",
                                                "\x1B$B%=", "=?iso-2022-jp?b?GyRCJT0bKEI=?=", "\"", " "};
  const std::vector<std::string> lines = {
      "Content-Type: multipart/mixed; boundary=\"b\"", "Content-Type: multipart/mixed; boundary=b",
      "Content-Type: multipart/mixed;", "\tboundary=\"b\"", "--b", "--b--", "Content-Type: message/rfc822",
      "Content-Type: text/plain", "Content-Type: a/b; name=\"=?iso-2022-jp?b?GyRCJT0bKEI=?=\"",
      "Content-Transfer-Encoding: base64", "Content-Transfer-Encoding: 7bit", "Content-Disposition: attachment",
      " =?ISO-2022-JP?B?GyRCJUYbKEI=?=", "\t\x1B$B%F", "", "", "", "QUJD", "--------",
      "(This file must be converted with BinHex 4.0)", "begin 644 x", std::string("\0\xFF\x1B(", 4)};
  for (int round = 0; round < 3000; ++round) {
    std::string mail;
    const int count = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < count; ++i) {
      if (rng() % 6 == 0) {
        std::string name;
        for (int k = static_cast<int>(rng() % 5); k >= 0; --k) name += pick(name_pieces);
        mail += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
      } else {
        mail += pick(lines) + (rng() % 9 == 0 ? "\n" : "\r\n");
      }
    }
    Mail m;
    UseLinuxConversions(m.f);
    m.Convert(mail);
    const int code = m.Code();
    EXPECT_TRUE(code == 6 || code == 13 || code == 14 || code == 16 || code == 26) << code;
    for (const std::string& path : m.Extracted()) {
      ASSERT_TRUE(path.starts_with(kDir)) << path;
      const std::string name = path.substr(kDir.size());
      EXPECT_TRUE(!name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\:\0", 4)) ==
                  std::string::npos) << mail;
    }
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace parvonel

namespace parvonel {
namespace {

using namespace mailtest;

const std::string kB64 = Lines({"Content-Type: a/b; name=\"x.bin\"", "Content-Transfer-Encoding: base64", "", "QUJD"});

// Containers and names built to break the mends for real mails: every run
// ends, writes only under the extraction folder, and keeps what it can.
TEST(MailBadInput, ContainersAndNames) {
  struct Case {
    const char* name;
    std::string mail;
    std::string out;  // the temporary file, or "" when not checked
  };
  // Forty containers, each inside the one before: beyond the depth limit a
  // container is a part without a name, so the innermost part is lost.
  std::string deep = Lines({"Content-Type: multipart/mixed; boundary=\"d0\"", ""});
  for (int i = 1; i <= 40; ++i) {
    deep += Lines({"--d" + std::to_string(i - 1),
                   "Content-Type: multipart/mixed; boundary=\"d" + std::to_string(i) + "\"", ""});
  }
  deep += "--d40\r\n" + kB64;
  for (int i = 40; i >= 0; --i) deep += Lines({"--d" + std::to_string(i) + "--"});

  const Case cases[] = {
      {"nesting deeper than the limit", deep, Lines({kFixedHead, "", "", PB, PBEnd})},
      {"an inner boundary that never closes: the mail's own boundary ends it",
       Lines({"Content-Type: multipart/mixed; boundary=\"o\"", "", "--o",
              "Content-Type: multipart/related; boundary=\"i\"", "", "--i"}) +
           kB64 + Lines({"--o"}) + kB64 + Lines({"--o--"}),
       Lines({kFixedHead, "", "", PB}) + Lines({"Content-Type: a/b; name=\"x.bin\"", "Content-Transfer-Encoding: base64",
                                               "", "QUJD", PB, "Content-Type: a/b; name=\"x.bin\"",
                                               "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd})},
      {"an inner boundary equal to the mail's: no container",
       Lines({"Content-Type: multipart/mixed; boundary=\"o\"", "", "--o",
              "Content-Type: multipart/related; boundary=\"o\"", "", "--o"}) +
           kB64 + Lines({"--o--", "--o--"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: a/b; name=\"x.bin\"", "Content-Transfer-Encoding: base64", "",
              "QUJD", PBEnd})},
      {"a message/rfc822 part with no header",
       Lines({"Content-Type: multipart/mixed; boundary=\"o\"", "", "--o", "Content-Type: message/rfc822", "", "",
              "just text", "--o"}) +
           kB64 + Lines({"--o--"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: a/b; name=\"x.bin\"", "Content-Transfer-Encoding: base64", "",
              "QUJD", PBEnd})},
      {"an encoded word in a charset nobody knows stays as it is",
       Lines({"Content-Type: a/b; name=\"=?x-unknown?B?QUJD?=\"", "Content-Transfer-Encoding: base64", "", "QUJD"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: a/b; name=\"=?x-unknown?B?QUJD?=\"",
              "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd})},
      {"an RFC 2231 value with bad percent escapes stays as it is",
       Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64",
              "Content-Disposition: attachment; filename*=utf-8''bad%zz%4", "", "QUJD"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: a/b", "Content-Transfer-Encoding: base64",
              "Content-Disposition: attachment; filename*=utf-8''bad%zz%4", "", "QUJD", PBEnd})},
      {"an unnamed plain part over the hold-back limit is passed over, block and all",
       Lines({"Content-Type: multipart/mixed; boundary=\"o\"", "", "--o", "Content-Type: a/b",
              "Content-Transfer-Encoding: base64", "", "QUJD", "--o", "Content-Type: text/plain", ""}) +
           Repeat(std::string(1000, 't'), 1100) + Lines({"begin 644 u.bin", "#86)C", "`", "end", "--o--"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", PB})},
      {"a folded header of 10 MB", Lines({"Content-Type: multipart/mixed;"}) + Repeat(" x=y;", 1500000) +
                                        Lines({" boundary=\"o\"", "", "--o"}) + kB64 + Lines({"--o--"}),
       ""},
      {"a folded part header of 10 MB",
       Lines({"Content-Type: multipart/mixed; boundary=\"o\"", "", "--o", "Content-Type: multipart/mixed;"}) +
           Repeat(" x=y;", 1500000) + Lines({" boundary=\"i\"", "", "--i"}) + kB64 + Lines({"--i--", "--o--"}),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mail m;
    const std::string out = m.Convert(c.mail);
    if (!c.out.empty()) {
      EXPECT_EQ(out, c.out);
    }
    EXPECT_LT(out.size(), c.mail.size() + 200);
    for (const std::string& path : m.Extracted()) EXPECT_EQ(path.rfind(kDir, 0), 0u) << path;
    EXPECT_FALSE(m.f.app->rs.PartFile.IsOpen());
  }
}

// An attachment's lines are copied many at a time; the lines that end it
// or that the conversion must see (a boundary line, one that merely holds
// the boundary where the boundary is looked for, the BinHex marker, a line
// starting with "-") must count wherever they stand, also across the edge
// of the reading buffer. The lines ahead of them change nothing but the
// body copied.
TEST(MailBadInput, LinesThatMatterAnywhereInALongAttachment) {
  const std::string head = "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
                           "Content-Type: a/b; name=\"x.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  const std::string out_head = Lines({kFixedHead, "", "", PB, "Content-Type: a/b; name=\"x.bin\"",
                                      "Content-Transfer-Encoding: base64", ""});
  const std::string b64_line(76, 'Q');
  for (const char* eol : {"\r\n", "\r"}) {
    for (const std::string special : {"--b1--", "--b1", "xxb1", "-QUJD", "--b1x", "--",
                                      "x (This file must be converted with BinHex 4.0)"}) {
      const std::string tail = special + eol + "QUJD" + eol + "--b1--" + eol;
      Mail alone;
      const std::string want_tail = alone.Convert(head + tail);
      ASSERT_EQ(want_tail.compare(0, out_head.size(), out_head), 0) << special;
      // A filler line of every length puts the line at every place around
      // the end of the first buffer.
      for (std::size_t filler = 1; filler <= 80; filler += 3) {
        std::string body = std::string(filler, 'A') + eol;
        std::string body_out = std::string(filler, 'A') + "\r\n";
        for (int k = 0; k < 838; ++k) {
          body += b64_line + eol;
          body_out += b64_line + "\r\n";
        }
        Mail m;
        const std::string got = m.Convert(head + body + tail);
        std::string want = want_tail;
        want.insert(out_head.size(), body_out);
        ASSERT_EQ(got, want) << special << ", filler " << filler << ", " << (eol[1] == '\n' ? "CR LF" : "CR");
        EXPECT_EQ(m.Code(), alone.Code()) << special;
      }
    }
  }
}

}  // namespace
}  // namespace parvonel
