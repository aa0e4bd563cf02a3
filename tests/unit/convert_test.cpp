// Whole mails through ConvertMail over the fake platform: the rewritten mail
// compared byte for byte, the extracted files, the flags and the result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/mail_fixture.h"

namespace parvonel {
namespace {

using namespace mailtest;

// The three parts take three ways. The 7bit text, being first, leaves nothing in the output. The
// second has a file name but no encoding, so its body goes to a file. Only the base64 part reaches
// the rewritten mail: its folded Content-Type is joined with the TAB dropped, and its
// Content-Disposition, which has no name, receives a.zip from the name parameter.
TEST(ConvertMail, ThreePartsPassedOverExtractedAndRewritten) {
  Mail m;
  const std::string out = m.Convert(Lines({
      "MIME-Version: 1.0",
      "Content-Type: multipart/mixed; boundary=\"b1\"",
      "",
      "--b1",
      "Content-Type: text/plain; charset=iso-2022-jp",
      "Content-Transfer-Encoding: 7bit",
      "",
      "Hello",
      "--b1",
      "Content-Type: text/plain; name=\"n.txt\"",
      "Content-Disposition: attachment; filename=\"n.txt\"",
      "",
      "note",
      "--b1",
      "Content-Type: application/octet-stream;",
      "\tname=\"a.zip\"",
      "Content-Transfer-Encoding: base64",
      "Content-Disposition: attachment",
      "",
      "QUJD",
      "--b1--",
  }));
  // MIME-Version is dropped and the boundary value swapped. The lines with b1 turn into PB and
  // PBEnd, and the two parts that are not written leave no empty section behind.
  EXPECT_EQ(out, Lines({
                     kFixedHead,
                     "",
                     "",
                     PB,
                     "Content-Type: application/octet-stream;name=\"a.zip\"",
                     "Content-Transfer-Encoding: base64",
                     "Content-Disposition: attachment; filename=\"a.zip\"",
                     "",
                     "QUJD",
                     PBEnd,
                 }));
  EXPECT_EQ(m.Code(), 16);
  EXPECT_TRUE(m.CanLaunch());
  EXPECT_TRUE(m.OpenFolder());
  // The line end before the boundary line belongs to that line.
  EXPECT_EQ(m.f.fs.files[kDir + "n.txt"], "note");
  // One message for the one extracted file. Its line break is LF followed by CR, and the
  // comparison holds it to that order.
  EXPECT_EQ(m.f.window.messages,
            std::vector<std::string>{"A file will be extracted to:\n\r" + kDir + "n.txt"});
}

// A mail without a multipart head is wrapped into one: the fixed head and both boundary lines are
// added around the part, so the result has the same layout as for a multipart mail. Subject and
// MIME-Version are dropped, while the part's own header lines are kept.
TEST(ConvertMail, SinglePartMail) {
  Mail m;
  const std::string out = m.Convert(Lines({
      "Subject: s",
      "MIME-Version: 1.0",
      "Content-Type: application/octet-stream; name=\"d.bin\"",
      "Content-Transfer-Encoding: base64",
      "",
      "QUJD",
  }));
  EXPECT_EQ(out, Lines({
                     kFixedHead,
                     "",
                     "",
                     PB,
                     "Content-Type: application/octet-stream; name=\"d.bin\"",
                     "Content-Transfer-Encoding: base64",
                     "",
                     "QUJD",
                     PBEnd,
                 }));
  EXPECT_EQ(m.Code(), 16);
  EXPECT_TRUE(m.CanLaunch());
  EXPECT_FALSE(m.OpenFolder());
  EXPECT_TRUE(m.f.window.messages.empty());
}

// A base64 part after the given head lines and a blank line, with the
// mail's boundary `b`.
std::string Attachment(const std::string& b) {
  return Lines({"--" + b, "Content-Type: application/octet-stream; name=\"x.bin\"",
                "Content-Transfer-Encoding: base64", "", "QUJD", "--" + b + "--"});
}
// What follows the head line(s) when Attachment() is converted.
const std::string kConvertedPart =
    Lines({"", "", PB, "Content-Type: application/octet-stream; name=\"x.bin\"",
           "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd});

// A boundary value may be quoted or bare, on the first line or on a folded one. What follows the
// value in its line is lost, so x=y disappears, while the lines before it stay. A bare value ends
// at a semicolon, a TAB or the line end. A quoted one that is not closed gives no usable boundary:
// the head is still rewritten, but no part is found.
TEST(ConvertMail, Heads) {
  struct Case {
    const char* name;
    // Without a boundary parameter, a boundary line in front of the Content-Type line serves
    // instead: --abc there lets --abc-- end the part, and the line behind that is dropped.
    std::string mail;
    // Even an empty input yields two empty lines and the opening boundary line. The head line in
    // front of them is missing in the rows whose mail has no Content-Type or a text/plain one.
    std::string out;
    // In this table 16 goes with a written part and a closing PBEnd, while 6 and 26 go with an
    // output that stops after the opening PB: 6 in the rows where no complete first part was
    // reached, 26 in those where the first part was reached but not written.
    int code;
  } cases[] = {
      {"boundary on the Content-Type line, a parameter after it is lost",
       Lines({"Content-Type: multipart/mixed; boundary=\"abc\"; x=y", ""}) + Attachment("abc"),
       Lines({kFixedHead}) + kConvertedPart, 16},
      {"boundary on the folded line", Lines({"Content-Type: multipart/mixed;", "\tboundary=\"abc\"", ""}) + Attachment("abc"),
       Lines({"Content-Type: multipart/mixed;", "\tboundary=\"ParvonelBoundary2001\""}) + kConvertedPart, 16},
      {"letter case of the header kept, value found in any case",
       Lines({"CONTENT-TYPE: Multipart/Mixed; BOUNDARY=\"AbC\"", ""}) + Attachment("AbC"),
       Lines({"CONTENT-TYPE: Multipart/Mixed; BOUNDARY=\"ParvonelBoundary2001\""}) + kConvertedPart, 16},
      {"unquoted boundary", Lines({"Content-Type: multipart/mixed; boundary=abc; x=y", ""}) + Attachment("abc"),
       Lines({kFixedHead}) + kConvertedPart, 16},
      {"unquoted boundary ending the line",
       Lines({"Content-Type: multipart/mixed; boundary=abc", ""}) + Attachment("abc"),
       Lines({kFixedHead}) + kConvertedPart, 16},
      {"unquoted boundary on the folded line, ended by a TAB",
       Lines({"Content-Type: multipart/mixed;", " boundary=abc\tx=y", ""}) + Attachment("abc"),
       Lines({"Content-Type: multipart/mixed;", " boundary=\"ParvonelBoundary2001\""}) + kConvertedPart, 16},
      {"quoted boundary without its closing quote: no boundary",
       Lines({"Content-Type: multipart/mixed; boundary=\"abc", ""}) + Attachment("abc"),
       Lines({"Content-Type: multipart/mixed; boundary=\"ParvonelBoundary2001\"", "", "", PB}), 6},
      {"no boundary, a saved part with its boundary line in front",
       Lines({"--abc", "Content-Type: application/octet-stream; name=\"x.bin\"",
              "Content-Transfer-Encoding: base64", "", "QUJD", "--abc--", "after"}),
       Lines({kFixedHead}) + kConvertedPart, 16},
      {"text/plain is passed over even with a boundary",
       Lines({"Content-Type: text/plain; boundary=\"abc\"", "", "--abc", "hello"}),
       Lines({"", "", PB}), 6},
      {"nothing found", Lines({"Subject: hi", "", "text"}), Lines({"", "", PB}), 6},
      {"empty input", "", Lines({"", "", PB}), 6},
      {"Content-Type line as the last line, found in the skip",
       Lines({"Content-Type: multipart/mixed; boundary=\"abc\"", "", "--abc", "Content-Type: x"}),
       Lines({kFixedHead, "", "", PB}), 6},
      {"Content-Type line followed by the empty line is not converted",
       Lines({"Content-Type: application/octet-stream", "", "QUJD"}),
       Lines({kFixedHead, "", "", PB}), 26},
      {"a line of eight hyphens ends the first part's header",
       Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64", "--------", "QUJD"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd}),
       16},
      {"first part passed over, closing boundary next",
       Lines({"Content-Type: multipart/mixed; boundary=\"abc\"", "", "--abc",
              "Content-Type: text/html", "Content-Transfer-Encoding: 7bit", "", "<p>", "--abc--"}),
       Lines({kFixedHead, "", "", PB}), 26},
      {"first part declared 8bit is looked through like 7bit: no block, passed over",
       Lines({"Content-Type: multipart/mixed; boundary=\"abc\"", "", "--abc",
              "Content-Type: text/x;", " charset=\"x\"", "X-Other: 1", "Content-Transfer-Encoding: 8bit",
              "", "body", "--abc--"}),
       Lines({kFixedHead, "", "", PB}), 26},
      {"first part declared 8bit with a uuencode block: to the decoder, without its 8bit",
       Lines({"Content-Type: multipart/mixed; boundary=\"abc\"", "", "--abc",
              "Content-Type: text/plain", "Content-Transfer-Encoding: 8bit", "", "see", "begin 644 u.bin", "!80``",
              "end", "--abc--"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: text/plain", "", "see", "begin 644 u.bin", "!80``", "end",
              PBEnd}), 16},
  };
  for (const auto& c : cases) {
    Mail m;
    // A first part declared 8bit is searched for an encoded block. With a begin line it is
    // written, but without its Content-Transfer-Encoding line; with none it is passed over. A line
    // of eight hyphens that ends a header comes out as an empty line.
    EXPECT_EQ(m.Convert(c.mail), c.out) << c.name;
    EXPECT_EQ(m.Code(), c.code) << c.name;
  }
}

// When the scan meets an encoded block before a part to convert, the mail is copied from that line
// to its end, with neither head nor boundary lines added. In the first row the Content-Type line,
// the empty line and "see below" are dropped, and begin 644 a.txt becomes the first line. The
// BinHex marker is matched in any letter case but must start the line; one leading blank is enough
// to miss it.
TEST(ConvertMail, CopyThrough) {
  struct Case {
    const char* name;
    std::string mail;
    std::string out;
    int code;
  } cases[] = {
      {"uuencode in a text/plain mail",
       Lines({"Content-Type: text/plain", "", "see below", "begin 644 a.txt", "M86)C", "end", ""}),
       Lines({"begin 644 a.txt", "M86)C", "end", ""}), 13},
      {"BinHex marker, any letter case",
       Lines({"Subject: x", "(this FILE must be converted with BinHex 4.0)", ":abc:"}),
       Lines({"(this FILE must be converted with BinHex 4.0)", ":abc:"}), 14},
      {"begin 0644 is not a begin line", Lines({"begin 0644 a.txt", "M86)C", "end"}),
       Lines({"", "", PB}), 6},
      {"marker not at the start of the line", Lines({" (This file must be converted with BinHex 4.0)"}),
       Lines({"", "", PB}), 6},
  };
  for (const auto& c : cases) {
    Mail m;
    EXPECT_EQ(m.Convert(c.mail), c.out) << c.name;
    EXPECT_EQ(m.Code(), c.code) << c.name;
    // An output is produced even for code 6, but it holds nothing to decode, so in this table that
    // code alone forbids the launch.
    EXPECT_EQ(m.CanLaunch(), c.code != 6) << c.name;
  }
}

// A multipart mail with boundary b1 whose parts follow.
std::string Multipart(const std::string& parts) {
  // The head ends with its empty line, so the parts must begin with their own --b1 line. The
  // closing line is left to the caller, which lets a row leave it out.
  return Lines({"Content-Type: multipart/mixed; boundary=\"b1\"", ""}) + parts;
}
// Start of the output once a multipart head has been rewritten. The PB at its end stays even if no
// part follows.
const std::string kHead = Lines({kFixedHead, "", "", PB});
// As the mail's first part this is passed over without a trace, so the part behind it is the first
// one written and uses the PB that ends kHead.
const std::string kSevenBitFirst =
    Lines({"--b1", "Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", "", "Hello"});

// Parts after the first are sorted by their header: an encoded one is written out, a plain one is
// taken out of the mail. Here 7bit counts as an encoding, although the same header makes the
// mail's first part be passed over.
TEST(ConvertMail, PartLoop) {
  struct Case {
    // A boundary line is one where the boundary value is first found at position 3, counted from
    // 1. For b1, xxb1x qualifies and becomes xxParvonelBoundary2001, its tail lost. In b1b1 the
    // first hit is at position 1, so the line is copied as body text. Text behind the closing
    // hyphens, as in --b1--tail, is dropped.
    const char* name;
    // A folded Content-Type or Content-Transfer-Encoding is joined with the leading blanks and
    // TABs removed, so a/b; and the folded name="s.bin" meet without a gap. Another folded header,
    // such as Subject, keeps both lines.
    std::string mail;
    // A Content-Disposition without a file name gets the one from the part's own Content-Type,
    // even when that line comes later, so the header must be read to its end before it is written.
    // The name must not last into the next part: there an unnamed attachment becomes
    // mail-part2.bin, as the second part of the mail, and an unnamed inline part gets nothing.
    std::string out;
    // A BinHex marker in the last part gives 14; with another encoded part behind it the result is
    // 16. In a plain part's body the marker counts even after other text, unlike in the scan of
    // the mail's head, where it must start the line.
    int code;
    // Set by meeting a plain part, not by writing a file: the unnamed note is written nowhere and
    // still sets it. Lines behind the closing boundary set it too, once an empty line among them
    // makes them read as a header and a body.
    bool open_folder;
  } cases[] = {
      {"7bit met in the part loop is an encoded part",
       kSevenBitFirst + Lines({"--b1", "Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", "",
                               "second", "--b1--"}),
       kHead + Lines({"Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", "", "second", PBEnd}),
       16, false},
      {"plain part without a file name: written nowhere",
       kSevenBitFirst + Lines({"--b1", "Content-Type: text/plain", "", "note", "--b1--"}),
       kHead, 16, true},
      {"boundary value at position 3 whatever is around it",
       Lines({"--b1", "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", "xxb1x",
              "Content-Type: a/c", "Content-Transfer-Encoding: base64", "", "REVG", "--b1--tail"}),
       kHead + Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", "xxParvonelBoundary2001",
                      "Content-Type: a/c", "Content-Transfer-Encoding: base64", "", "REVG", PBEnd}),
       16, false},
      {"a value found first elsewhere is no boundary line",
       Lines({"--b1", "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", "b1b1", "--b1--"}),
       kHead + Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", "b1b1", PBEnd}), 16,
       false},
      {"no closing boundary: the closing line is added",
       Lines({"--b1", "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD"}),
       kHead + Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd}), 16, false},
      {"closing boundary ends a plain part: no closing line",
       Lines({"--b1", "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", "--b1",
              "Content-Type: text/plain", "", "note", "--b1--"}),
       kHead + Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", PB}), 16, true},
      {"lines after the closing boundary up to an empty line are read as a header",
       Lines({"--b1", "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", "--b1--",
              "epilogue", "more"}),
       kHead + Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd}), 16, false},
      {"lines after the closing boundary and an empty line make a plain part",
       Lines({"--b1", "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", "--b1--",
              "epilogue", "", "more"}),
       kHead + Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd}), 16, true},
      {"BinHex marker in the last part gives 14",
       Lines({"--b1", "Content-Type: a/b", "Content-Transfer-Encoding: 8bit", "",
              "(This file must be converted with BinHex 4.0)", ":x:", "--b1--"}),
       kHead + Lines({"Content-Type: a/b", "", "(This file must be converted with BinHex 4.0)", ":x:", PBEnd}), 14,
       false},
      {"BinHex marker in a part followed by another gives 16",
       Lines({"--b1", "Content-Type: a/b", "Content-Transfer-Encoding: 8bit", "",
              "(This file must be converted with BinHex 4.0)", "--b1", "Content-Type: a/c",
              "Content-Transfer-Encoding: base64", "", "QUJD", "--b1--"}),
       kHead + Lines({"Content-Type: a/b", "", "(This file must be converted with BinHex 4.0)", PB, "Content-Type: a/c",
                      "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd}), 16, false},
      {"BinHex marker in a plain part's body counts too",
       Lines({"--b1", "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", "--b1",
              "Content-Type: text/plain", "", "x (This file must be converted with BinHex 4.0)"}),
       kHead + Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", PB, PBEnd}), 14, true},
      {"no name carried from an earlier part: an unnamed attachment is named after the mail",
       Lines({"--b1", "Content-Type: a/b; name=\"first.bin\"", "Content-Transfer-Encoding: base64", "", "QUJD",
              "--b1", "Content-Disposition: attachment", "Content-Type: a/c",
              "Content-Transfer-Encoding: base64", "", "REVG", "--b1--"}),
       kHead + Lines({"Content-Type: a/b; name=\"first.bin\"", "Content-Transfer-Encoding: base64", "", "QUJD", PB,
                      "Content-Disposition: attachment; filename=\"mail-part2.bin\"", "Content-Type: a/c",
                      "Content-Transfer-Encoding: base64", "", "REVG", PBEnd}), 16, false},
      {"the name carried comes from the part's own Content-Type, though it stands after",
       Lines({"--b1", "Content-Type: a/b; name=\"first.bin\"", "Content-Transfer-Encoding: base64", "", "QUJD",
              "--b1", "Content-Disposition: inline", "Content-Type: image/png; name=\"own.png\"",
              "Content-Transfer-Encoding: base64", "", "REVG", "--b1", "Content-Disposition: inline",
              "Content-Type: image/png", "Content-Transfer-Encoding: base64", "", "R0hJ", "--b1--"}),
       kHead + Lines({"Content-Type: a/b; name=\"first.bin\"", "Content-Transfer-Encoding: base64", "", "QUJD", PB,
                      "Content-Disposition: inline; filename=\"own.png\"", "Content-Type: image/png; name=\"own.png\"",
                      "Content-Transfer-Encoding: base64", "", "REVG", PB, "Content-Disposition: inline",
                      "Content-Type: image/png", "Content-Transfer-Encoding: base64", "", "R0hJ", PBEnd}),
       16, false},
      {"Content-Disposition with filename= kept; without a name nothing added",
       Lines({"--b1", "Content-Type: a/b", "Content-Disposition: attachment; FileName=\"k.bin\"",
              "Content-Transfer-Encoding: base64", "", "QUJD", "--b1", "Content-Type: a/c",
              "Content-Disposition: inline", "Content-Transfer-Encoding: base64", "", "REVG", "--b1--"}),
       kHead + Lines({"Content-Type: a/b", "Content-Disposition: attachment; FileName=\"k.bin\"",
                      "Content-Transfer-Encoding: base64", "", "QUJD", PB, "Content-Type: a/c",
                      "Content-Disposition: inline", "Content-Transfer-Encoding: base64", "", "REVG", PBEnd}),
       16, false},
      {"name= inside filename= counts on a Content-Type line",
       Lines({"--b1", "Content-Type: a/b; filename=\"f.bin\"", "Content-Transfer-Encoding: base64",
              "Content-Disposition: attachment", "", "QUJD", "--b1--"}),
       kHead + Lines({"Content-Type: a/b; filename=\"f.bin\"", "Content-Transfer-Encoding: base64",
                      "Content-Disposition: attachment; filename=\"f.bin\"", "", "QUJD", PBEnd}), 16, false},
      {"folded header with several blanks and TABs, other folded header kept",
       Lines({"--b1", "Content-Type: a/b;", " \t name=\"s.bin\"", "Subject: x", " y",
              "Content-Transfer-Encoding:", "\tbase64", "", "QUJD", "--b1--"}),
       kHead + Lines({"Content-Type: a/b;name=\"s.bin\"", "Subject: x", " y", "Content-Transfer-Encoding:base64", "",
                      "QUJD", PBEnd}), 16, false},
  };
  for (const auto& c : cases) {
    Mail m;
    // A closing boundary that ends an encoded part becomes PBEnd, and PBEnd is added if the mail
    // just stops. When it ends a plain part, the PB written before that part stays the last line
    // of the output.
    EXPECT_EQ(m.Convert(Multipart(c.mail)), c.out) << c.name;
    EXPECT_EQ(m.Code(), c.code) << c.name;
    EXPECT_EQ(m.OpenFolder(), c.open_folder) << c.name;
  }
}

TEST(ConvertMail, SevenBitFirstPartIsPassedOver) {
  const std::string mail = Lines({"Content-Type: multipart/mixed; boundary=\"b1\"", ""}) + kSevenBitFirst +
                           Lines({"--b1--"});
  Mail outer;
  // No part is left to write, so the output is the bare head with an open PB; the mail's closing
  // line is not turned into PBEnd, and the code is 26 instead of 16.
  EXPECT_EQ(outer.Convert(mail), kHead);
  EXPECT_EQ(outer.Code(), 26);
}

// An embedded message is entered like a container: its parts join the
// rewritten mail (a 7bit first part too, as every part after the mail's
// first), its closing line ends only it, and the mail's own closing line
// gives the one closing line.
TEST(ConvertMail, EmbeddedMessageJoinsTheRewrittenMail) {
  // The argument is the debug mode; 1 makes ConvertMail report to the window, which the last check
  // reads.
  Mail m(1);
  const std::string out = m.Convert(Lines({
      "Content-Type: multipart/mixed; boundary=\"outer\"",
      "",
      "--outer",
      "Content-Type: text/plain",
      "Content-Transfer-Encoding: 7bit",
      "",
      "see attached",
      "--outer",
      "Content-Type: message/rfc822",
      "",
      "Subject: inner",
      "Content-Type: multipart/mixed; boundary=\"inner\"",
      "",
      "--inner",
      "Content-Type: text/plain",
      "Content-Transfer-Encoding: 7bit",
      "",
      "inner text",
      "--inner",
      "Content-Type: application/octet-stream; name=\"i.bin\"",
      "Content-Transfer-Encoding: base64",
      "",
      "QUJD",
      "--inner--",
      "",
      "--outer--",
  }));
  // The PB just before PBEnd stands for --inner--, so the output ends with an empty section. The
  // Subject of the embedded message is dropped, and "see attached" is passed over as the mail's
  // first part.
  EXPECT_EQ(out, Lines({kFixedHead, "", "", PB, "Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", "",
                        "inner text", PB, "Content-Type: application/octet-stream; name=\"i.bin\"",
                        "Content-Transfer-Encoding: base64", "", "QUJD", PB, PBEnd}));
  EXPECT_EQ(m.Code(), 16);
  EXPECT_TRUE(m.CanLaunch());
  EXPECT_FALSE(m.OpenFolder());
  // An ordinary multipart mail gives the same four reports in the next test, so the embedded
  // message adds none of its own. The value behind the colon goes from 36 through 26 to 16, and
  // the last one agrees with Code().
  EXPECT_EQ(m.f.window.messages,
            (std::vector<std::string>{"ConvertMail 1: 36", "ConvertMail 2: 26", "ConvertMail 3: 16",
                                      "ConvertMail 9: 16"}));
}

TEST(ConvertMail, DebugReportsOnlyAtDebugModeOne) {
  const std::string mail =
      Multipart(kSevenBitFirst + Lines({"--b1", "Content-Type: a/b", "Content-Transfer-Encoding: base64", "",
                                        "QUJD", "--b1--"}));
  // Values on both sides of 1 show that the mode is compared for equality: 2 and 3 are as silent
  // as 0 and -1.
  for (int debug : {-1, 0, 1, 2, 3}) {
    Mail m(debug);
    m.Convert(mail);
    const std::vector<std::string> expected =
        debug == 1 ? std::vector<std::string>{"ConvertMail 1: 36", "ConvertMail 2: 26", "ConvertMail 3: 16",
                                              "ConvertMail 9: 16"}
                   : std::vector<std::string>{};
    EXPECT_EQ(m.f.window.messages, expected) << debug;
  }
  // A mail copied from its begin line on has no parts to go through, so reports 2 and 3 are
  // missing and the value is 13 in both that remain.
  Mail copy(1);
  copy.Convert(Lines({"begin 644 a.txt", "end"}));
  EXPECT_EQ(copy.f.window.messages, (std::vector<std::string>{"ConvertMail 1: 13", "ConvertMail 9: 13"}));
}

// Corners around the header scan, the skip to the first part and the first
// part's decision.
const std::string kPart = Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD"});

// In the first row the boundary comes from the line --xyz. The line --a behind it has only three
// characters and does not replace it, so --xyz-- still closes the part.
TEST(ConvertMail, ScanSkipAndFirstPart) {
  struct Case {
    const char* name;
    // Between the boundary line and the Content-Type line, Content-Transfer-Encoding is kept and
    // joined while X-Before is dropped. The search accepts content-type: anywhere in a line, so
    // X-Original-Content-Type: a/b is taken for the Content-Type line and copied under its own
    // name.
    std::string mail;
    std::string out;
    // The value is 26 also when the second part breaks off after one header line: that part is
    // given up and not even its header is written.
    int code;
  } cases[] = {
      {"a line of three characters is not the saved boundary line",
       Lines({"--xyz", "--a", "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", "--xyz--"}),
       kHead + Lines({"Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd}), 16},
      {"content headers of the first part ahead of its Content-Type line count, others are skipped",
       Lines({"Content-Type: multipart/mixed; boundary=\"b1\"", "", "--b1", "X-Before: 1",
              "Content-Transfer-Encoding:", " base64", "Content-Type: a/b", "", "QUJD", "--b1--"}),
       kHead + Lines({"Content-Transfer-Encoding:base64", "Content-Type: a/b", "", "QUJD", PBEnd}), 16},
      {"the skip stops at content-type: anywhere in a line",
       Lines({"Content-Type: multipart/mixed; boundary=\"b1\"", "", "--b1", "X-Original-Content-Type: a/b",
              "Content-Transfer-Encoding: base64", "", "QUJD", "--b1--"}),
       kHead + Lines({"X-Original-Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd}), 16},
      {"the next part's only header line ends the input",
       Lines({"Content-Type: multipart/mixed; boundary=\"b1\"", "", "--b1", "Content-Type: text/plain", "", "hi",
              "--b1", "Content-Type: a/b"}),
       kHead, 26},
      {"Message/RFC822 in other letters is an embedded message too",
       Lines({"Content-Type: multipart/mixed; boundary=\"o\"", "", "--o", "Content-Type: text/plain", "", "hi",
              "--o", "Content-Type: Message/RFC822", "", "Content-Type: multipart/mixed; boundary=\"i\"", "",
              "--i"}) + kPart + Lines({"--i--", "--o--"}),
       kHead + kPart + Lines({PB, PBEnd}), 16},
  };
  for (const auto& c : cases) {
    Mail m;
    EXPECT_EQ(m.Convert(c.mail), c.out) << c.name;
    EXPECT_EQ(m.Code(), c.code) << c.name;
  }
}

}  // namespace
}  // namespace parvonel

namespace parvonel {
namespace {

using namespace mailtest;

// The rewritten mail for the structures of real mails: folded boundaries,
// containers in any position, an unnamed part with a uuencode block.
TEST(ConvertMail, RealMailStructures) {
  const std::string b64 = "Content-Transfer-Encoding: base64";
  // A container is flattened: its parts get PB like the mail's own. In the row with alt, --alt--
  // gives one PB, the epilogue is skipped, and the --m behind it adds no second one. Finding the
  // value at position 3 is not enough to tell nested boundaries apart, since b stands there in
  // --bb as well.
  struct Case {
    const char* name;
    // Folds are undone before the boundary is read: ab at the end of one line and cd on the next,
    // with its leading blank, give the boundary "ab cd".
    std::string mail;
    // Names are passed on quoted and in UTF-8. The byte E9 of ISO-8859-1 becomes C3 A9, and the
    // blank between the two encoded words is dropped, which gives café.bin. The pieces filename*0*
    // and filename*1* are joined to naïve.bin without the charset prefix. A bare name runs to the
    // line end, its blank included.
    std::string out;
    // True in one row only, where an unnamed plain part with a uuencode block follows another
    // part. The same kind of part at the start of the mail is written too but leaves the flag
    // unset.
    bool open_folder;
    // Only the BinHex row gives another value, 14, as its marker is in the last part.
    int code = 16;
  } cases[] = {
      {"boundary on the third line of a folded Content-Type header",
       Lines({"Content-Type: multipart/related;", "\ttype=\"multipart/alternative\";", "\tboundary=\"r\"", "", "--r",
              "Content-Type: a/b", b64, "", "QUJD", "--r--"}),
       Lines({"Content-Type: multipart/related;", "\ttype=\"multipart/alternative\";",
              "\tboundary=\"ParvonelBoundary2001\"", "", "", PB, "Content-Type: a/b", b64, "", "QUJD", PBEnd}),
       false},
      {"a quoted boundary folded across two lines",
       Lines({"Content-Type: multipart/mixed; boundary=\"ab", " cd\"", "", "--ab cd", "Content-Type: a/b", b64, "",
              "QUJD", "--ab cd--"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: a/b", b64, "", "QUJD", PBEnd}), false},
      {"a container as the first part: its parts join the mail's, its closing line gives a boundary line",
       Lines({"Content-Type: multipart/mixed; boundary=\"m\"", "", "--m",
              "Content-Type: multipart/alternative; boundary=\"alt\"", "", "preamble", "--alt",
              "Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", "", "Hi", "--alt",
              "Content-Type: text/html", "Content-Transfer-Encoding: quoted-printable", "", "<p>", "--alt--",
              "epilogue", "--m", "Content-Type: a/b", b64, "", "QUJD", "--m--"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", "", "Hi", PB,
              "Content-Type: text/html", "Content-Transfer-Encoding: quoted-printable", "", "<p>", PB,
              "Content-Type: a/b", b64, "", "QUJD", PBEnd}),
       false},
      {"an inner boundary that begins with the mail's own is told apart",
       Lines({"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b", "Content-Type: text/plain", "", "hi", "--b",
              "Content-Type: multipart/related; boundary=\"bb\"", "", "--bb", "Content-Type: a/b", b64, "", "QUJD",
              "--bb--", "--b--"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: a/b", b64, "", "QUJD", PB, PBEnd}), false},
      {"an unnamed plain part with a uuencode block goes to the decoder",
       Lines({"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b", "Content-Type: a/b", b64, "", "QUJD", "--b",
              "Content-Type: text/plain", "", "see:", "begin 644 u.bin", "#86)C", "`", "end", "--b--"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: a/b", b64, "", "QUJD", PB, "Content-Type: text/plain", "",
              "see:", "begin 644 u.bin", "#86)C", "`", "end", PBEnd}),
       true},
      {"an unnamed first part with a uuencode block goes to the decoder",
       Lines({"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b", "Content-Type: text/plain", "", "see:",
              "begin 644 u.bin", "#86)C", "`", "end", "--b", "Content-Type: a/b", b64, "", "QUJD", "--b--"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: text/plain", "", "see:", "begin 644 u.bin", "#86)C", "`", "end",
              PB, "Content-Type: a/b", b64, "", "QUJD", PBEnd}),
       false},
      {"an unnamed first part with a uuencode block, closed by the mail's closing line",
       Lines({"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b", "Content-Type: text/plain", "",
              "begin 644 u.bin", "#86)C", "`", "end", "--b--", "epilogue"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: text/plain", "", "begin 644 u.bin", "#86)C", "`", "end", PBEnd}),
       false},
      {"a single part without a boundary and a uuencode block",
       Lines({"Content-Type: application/octet-stream", "", "begin 644 u.bin", "#86)C", "`", "end"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: application/octet-stream", "", "begin 644 u.bin", "#86)C", "`",
              "end", PBEnd}),
       false},
      {"a BinHex part without an encoding goes to the decoder",
       Lines({"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b", "Content-Type: text/plain", "", "hi", "--b",
              "Content-Type: application/mac-binhex40; name=\"h.hqx\"", "", "(This file must be converted with BinHex 4.0)",
              ":data:", "--b--"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: application/mac-binhex40; name=\"h.hqx\"", "",
              "(This file must be converted with BinHex 4.0)", ":data:", PBEnd}),
       false, 14},
      {"a bare name value is written quoted for the decoder",
       Lines({"Content-Type: a/b; name=with blank.bin", b64, "", "QUJD"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: a/b; name=\"with blank.bin\"", b64, "", "QUJD", PBEnd}), false},
      {"names in other charsets and in RFC 2231 form are decoded for the decoder",
       Lines({"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
              "Content-Type: a/b; name=\"=?iso-8859-1?Q?caf=E9?= =?utf-8?B?LmJpbg==?=\"", b64, "", "QUJD", "--b",
              "Content-Type: a/b", b64, "Content-Disposition: attachment;", " filename*0*=utf-8''na%C3%AF;",
              " filename*1*=ve.bin", "", "QUJD", "--b--"}),
       Lines({kFixedHead, "", "", PB, "Content-Type: a/b; name=\"caf\xC3\xA9.bin\"", b64, "", "QUJD", PB,
              "Content-Type: a/b", b64, "Content-Disposition: attachment;filename=\"na\xC3\xAFve.bin\"", "", "QUJD",
              PBEnd}),
       false},
  };
  for (const Case& c : cases) {
    Mail m;
    // Text before a begin line, such as "see:", stays in the written part, unlike in a mail copied
    // from its begin line on, where it is dropped.
    EXPECT_EQ(m.Convert(c.mail), c.out) << c.name;
    EXPECT_EQ(m.Code(), c.code) << c.name;
    EXPECT_EQ(m.OpenFolder(), c.open_folder) << c.name;
  }
}

}  // namespace
}  // namespace parvonel
