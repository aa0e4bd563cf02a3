/*
 * Checks how DetermineEncoding finds a code in two passes. The first reads the file through InFile
 * and looks for mail, uuencode and BinHex header lines; if none decides, the second judges the
 * characters of the preview lines, at most 15 here. Prepare has to set up the file, the memo and
 * the undetermined code before the call. PreviewLine, which gathers what a line holds piece by
 * piece, is tested on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/detect.h"
#include "base/textfile.h"
#include "base/error.h"
#include "tests/fake/fake_platform.h"

namespace parvonel {
namespace {

const std::string kTarget = "/data/body.txt";

// Lines joined with CR LF, the last one included.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::vector<std::string> Repeat(const std::string& line, int times) {
  // The count must not be negative, since the cast would turn it into a huge size.
  return std::vector<std::string>(static_cast<std::size_t>(times), line);
}

// Lets the cases join blocks of lines. Both operands must be vectors, as a bare braced list cannot
// stand beside "+"; this is why single lines are wrapped in std::vector<std::string>{...}.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Sets up what the dispatch leaves for detection: the first 15 lines of the
// file in the memo, InFile open on the file, code 0.
void Prepare(fake::FakePlatform& f, const std::string& content) {
  f.fs.files[kTarget] = content;
  RunState& rs = f.app->rs;
  rs.TargetFile = kTarget;
  rs.EncodingCode = code::kUndetermined;
  std::vector<std::string> lines = SplitTextLines(content);
  // Cuts only when there are more lines, because resize would fill a shorter preview up with empty
  // ones.
  if (lines.size() > 15) lines.resize(15);
  f.window.SetMemo(lines);
  rs.InFile.Reset(f.fs.OpenRead(kTarget), kTarget, LineEnds::kCr);
}

const std::string kB64 = std::string(76, 'Q');  // a full base64 line, not starting with M or h
const std::string kUu = "M" + std::string(60, '5');  // a full 61-byte uuencode line

TEST(Detection, FirstPassHeaderLinesAndSecondPassCharacters) {
  struct Case {
    const char* name;
    std::string content;
    std::int32_t code;
  } cases[] = {
      // First pass.
      {"mime header in capitals on line 500 of a base64 body",
       CrLf(Repeat(kB64, 499) + std::vector<std::string>{"MIME-Version: 1.0"} + Repeat(kB64, 20)),
       code::kMail},
      {"content type header on the first line", CrLf({"Content-Type: text/plain", "x"}),
       code::kMail},
      {"content type without a blank after the colon is no header",
       CrLf(Repeat(kB64, 20) + std::vector<std::string>{"Content-Type:text/plain"}),
       code::kBase64},
      {"begin line with a three-digit mode", CrLf({"begin 644 a.bin", kUu, "end"}),
       code::kUuencode},
      {"begin line in capitals", CrLf({"BEGIN 644 A.BIN", kUu, "END"}), code::kUuencode},
      {"begin line after empty lines", "\r\n\r\n" + CrLf({"begin 600 x", kUu}), code::kUuencode},
      {"begin line of exactly ten bytes", CrLf({"begin 644 "}), code::kUuencode},
      {"begin line of nine bytes does not qualify", CrLf({"begin 644"}), code::kMail},
      {"begin line with a four-digit mode: blanks, so mail",
       CrLf({"begin 0644 a.bin", kUu, kUu}), code::kMail},
      {"begin line after another non-empty line", CrLf({"QUJD", "begin 644 a.bin", kUu}),
       code::kMail},
      {"BinHex header line", CrLf({"(This file must be converted with BinHex 4.0)", ":abc"}),
       code::kBinHex},
      {"BinHex header line after empty lines",
       "\r\n" + CrLf({"(this file must be converted with binhex 4.0)", ":abc"}), code::kBinHex},
      {"BinHex header after another non-empty line",
       CrLf({"QUJD", "(This file must be converted with BinHex 4.0)"}), code::kMail},
      // Second pass.
      {"empty file", "", code::kUuBody},
      {"only empty lines", "\r\n\r\n\r\n", code::kUuBody},
      {"uuencode body: full lines begin with M, the last one is shorter",
       CrLf(Repeat(kUu, 5) + std::vector<std::string>{"%86)C", "`"}), code::kUuBody},
      {"xxencode body: full lines begin with h", CrLf(Repeat("h" + std::string(60, '5'), 4)),
       code::kUuBody},
      {"base64 body ending with a shorter line and two equals signs",
       CrLf(Repeat(kB64, 10) + std::vector<std::string>{"QUJDRA=="}), code::kBase64},
      {"base64 where every full line begins with M", CrLf(Repeat("M" + kB64.substr(1), 6)),
       code::kUuBody},
      {"single-line base64 body beginning with M", CrLf({"MTIzNDU2"}), code::kUuBody},
      {"a shorter first line sets the reference length",
       CrLf({"QUJD", "M" + kB64.substr(1), "QUJE"}), code::kBase64},
      {"equals sign at L-3 is accepted", CrLf({"QUJDRAAA=BCD"}), code::kBase64},
      {"equals sign at L-4 is outside base64", CrLf({"QUJDRAA=ABCD"}), code::kQuotedPrintable},
      {"quoted-printable with blanks is mail", CrLf({"Hello=20world and more", "x=3D1"}),
       code::kMail},
      {"printable without equals, outside the base64 alphabet", CrLf({"!!,,[[", "abc!"}),
       code::kBinHexBody},
      {"Shift_JIS text", CrLf({"\x82\xa0\x82\xa2\x82\xa4"}), code::kMail},
      {"TAB is outside printable", CrLf({"QUJD\tRA"}), code::kMail},
      {"only the 15 preview lines are judged",
       CrLf(Repeat(kB64, 15) + std::vector<std::string>{"!!!! ~~~~ ,,,,"}), code::kBase64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    Prepare(f, c.content);
    // Copied before the call, so that the comparison below would notice a change to the memo.
    const std::vector<std::string> preview = f.window.memo();
    DetermineEncoding(*f.app, preview);
    EXPECT_EQ(f.app->rs.EncodingCode, c.code);
    EXPECT_EQ(f.window.memo(), preview);  // detection leaves the memo alone
    EXPECT_TRUE(f.window.messages.empty());
  }
}

// The dispatch reads a preview line in pieces: what a line is judged to
// hold must not depend on where the pieces end, "=" padding being allowed
// only in a line's last four places.
TEST(Detection, APreviewLineInPiecesIsJudgedAsAWhole) {
  struct Case {
    std::string line;
    bool uu_lead, outside_base64, has_equals;
  } cases[] = {
      {"QUJDRA==", false, false, true},
      {"QUJDR===", false, false, true},   // the first "=" in the last four places
      {"QUJD=RAAA", false, true, true},   // padding too early
      {"QU JD", false, true, false},
      {"M86)C", true, true, false},
      {"hQUJD", true, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    // With pieces of one, a "=" arrives before it is known how much follows. In "QUJD=RAAA" it is
    // at place 5 and still within the last four after eight characters; only the ninth makes it
    // padding that comes too early.
    for (std::size_t piece = 1; piece <= 3; ++piece) {
      SCOPED_TRACE(c.line + " in pieces of " + std::to_string(piece));
      PreviewLine line;
      // The last piece may be shorter, as substr stops at the end. For the empty line Add is not
      // called, so that case checks a new PreviewLine.
      for (std::size_t at = 0; at < c.line.size(); at += piece) line.Add(std::string_view(c.line).substr(at, piece));
      EXPECT_EQ(line.length(), c.line.size());
      EXPECT_EQ(line.uu_lead(), c.uu_lead);
      EXPECT_EQ(line.outside_base64(), c.outside_base64);
      EXPECT_EQ(line.has_equals(), c.has_equals);
    }
  }
}

// Each step shows the code as it stands afterwards. For base64 the first pass leaves 0 and the
// second sets 1; a begin line gives 8 at once, and the second step keeps it. Level 2 shows neither
// message.
TEST(Detection, DebugLevelOneShowsBothStepsOnly) {
  struct Case {
    std::int32_t debug;
    std::string content;
    std::vector<std::string> messages;
  } cases[] = {
      {1, CrLf({"QUJDRA=="}), {"DetermineEncoding 1: 0", "DetermineEncoding 2: 1"}},
      {1, CrLf({"begin 644 a", kUu}), {"DetermineEncoding 1: 8", "DetermineEncoding 2: 8"}},
      {2, CrLf({"QUJDRA=="}), {}},
      {-1, CrLf({"QUJDRA=="}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    fake::FakePlatform f;
    f.app->rs.DebugMode = c.debug;
    Prepare(f, c.content);
    DetermineEncoding(*f.app, f.window.memo());
    EXPECT_EQ(f.window.messages, c.messages);
  }
}

TEST(Detection, TheFirstPassStopsAtTheLineThatDecides) {
  // A read error placed well past the begin line is never reached.
  fake::FakePlatform f;
  std::string content = CrLf({"begin 644 a.bin"});
  while (content.size() < 300000) content += kUu + "\r\n";
  Prepare(f, content);
  // The file is longer than 300000 bytes, so reading on to its end would hit this error and throw.
  // That the call returns with a code shows that the first pass stopped early.
  f.fs.fail_read_after[kTarget] = 200000;
  DetermineEncoding(*f.app, f.window.memo());
  EXPECT_EQ(f.app->rs.EncodingCode, code::kUuencode);
  EXPECT_TRUE(f.app->rs.InFile.IsOpen());  // the dispatch closes it
}

TEST(Detection, AReadErrorEndsDetectionWithTheCodeUnchanged) {
  fake::FakePlatform f;
  std::string content;
  while (content.size() < 300000) content += kB64 + "\r\n";
  Prepare(f, content);
  // These lines hold no header, so the first pass has to read on and does meet the error. The
  // exception goes to the caller, and the code must still be undetermined rather than a guess from
  // the preview.
  f.fs.fail_read_after[kTarget] = 200000;
  EXPECT_THROW(DetermineEncoding(*f.app, f.window.memo()), PlatformError);
  EXPECT_EQ(f.app->rs.EncodingCode, code::kUndetermined);
}

}  // namespace
}  // namespace parvonel
