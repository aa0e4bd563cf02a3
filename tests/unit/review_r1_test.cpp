// Mail conversion corners around the header scan, the skip to the first
// part and the first part's decision.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/mail_fixture.h"

namespace parvonel {
namespace {

using namespace mailtest;

// Every expected output starts with this. Where it is the whole output, no part was passed on, and
// the closing boundary line is missing as well.
const std::string kHead = Lines({kFixedHead, "", "", PB});
// Sits inside the inner multipart of the Message/RFC822 case. It is a complete base64 part, so its
// absence from that case's output shows that the inner message was not entered.
const std::string kPart = Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD"});

TEST(ReviewMail, ScanSkipAndFirstPart) {
  struct Case {
    const char* name;
    std::string mail;
    std::string out;
    // Needed besides the output, since equal outputs can carry different codes: three cases end
    // with kHead alone, two of them with 26 and the Message/RFC822 one with 16.
    int code;
  } cases[] = {
      {"a line of three characters is not the saved boundary line",
       Lines({"--xyz", "--a", "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", "--xyz--"}),
       kHead + Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd}), 16},
      {"lines of the first part ahead of its Content-Type line are skipped",
       Lines({"Content-Type: multipart/mixed; boundary=\"b1\"", "", "--b1", "Content-Transfer-Encoding: base64",
              "Content-Type: a/b", "", "QUJD", "--b1--"}),
       kHead, 26},
      {"the skip stops at content-type: anywhere in a line",
       Lines({"Content-Type: multipart/mixed; boundary=\"b1\"", "", "--b1", "X-Original-Content-Type: a/b",
              "Content-Transfer-Encoding: base64", "", "QUJD", "--b1--"}),
       kHead + Lines({"X-Original-Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd}), 16},
      {"the next part's only header line ends the input",
       Lines({"Content-Type: multipart/mixed; boundary=\"b1\"", "", "--b1", "Content-Type: text/plain", "", "hi",
              "--b1", "Content-Type: a/b"}),
       kHead, 26},
      {"Message/RFC822 in other letters is no embedded message",
       Lines({"Content-Type: multipart/mixed; boundary=\"o\"", "", "--o", "Content-Type: text/plain", "", "hi",
              "--o", "Content-Type: Message/RFC822", "", "Content-Type: multipart/mixed; boundary=\"i\"", "",
              "--i"}) + kPart + Lines({"--i--", "--o--"}),
       kHead, 16},
  };
  for (const auto& c : cases) {
    Mail m;
    EXPECT_EQ(m.Convert(c.mail), c.out) << c.name;
    // Reads the run state that the conversion leaves behind, so it has to follow Convert on the
    // same Mail.
    EXPECT_EQ(m.Code(), c.code) << c.name;
  }
}

}  // namespace
}  // namespace parvonel
