/*
 * Runs DecodeAs on a fake platform and checks what it leaves behind: the temporary file, the run
 * state, the memo, the messages and the decoder started. A positive code counts as detected, a
 * negative one as forced. Codes 1 to 4 wrap a bare body in an envelope in the temporary file and
 * add ten to the code, unless the input is binary; 7 to 9 hand over the input file itself. A test
 * fills a new FakePlatform through Prepare, calls DecodeAs once and compares, so settings must be
 * in place before the call. The whole-mail tests use the same setup but let the mail's parts
 * decide what is extracted or started.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/textfile.h"
#include "envelope/decode_as.h"
#include "base/error.h"
#include "tests/fake/fake_platform.h"
#include "tests/unit/dispatch_support.h"

namespace parvonel {
namespace {

const std::string kTarget = "/data/att.txt";
// The temporary file lies beside the program and takes its name with .tmp added;
// FileToPassIsQuotedWhenItHoldsABlankAndNoDoubleQuote moves the program and expects the file to
// move with it.
const std::string kTemp = "/opt/parvonel/parvonel.tmp";
const std::string kDecoder = "/usr/bin/dec";
// This command carries its own quotes and an option. The tests expect it unchanged at the start of
// the command line, so quoting applies to the file passed and not to the decoder.
const std::string kBinHexDecoder = "\"/opt/bin hex/bx\" -x";
// The closing slash matters: the mail tests build an extracted file's path by appending the bare
// name, as in kExtractDir + "n.txt".
const std::string kExtractDir = "/home/user/Desktop/parvonel/";

// A body saved with CR LF line ends and empty lines between its lines; the
// line of three blanks is not empty and is kept.
const std::string kBody = "QUJD\r\n\r\nREVG\r\n   \r\n\r\nR0g=\r\n";

// The envelope expected for kBody under code 1. The empty lines of the body are gone, but the line
// of three blanks stays. An empty line is written between the body and the closing boundary, and
// another after it; the listing at debug level 2 shows both.
const std::string kMimeEnvelope =
    "Content-Type: multipart/mixed;\tboundary=\"ParvonelBoundary2001\"\r\n"
    "\r\n"
    "--ParvonelBoundary2001\r\n"
    "Content-Type: application/octet-stream;\r\n"
    "\t name=\"att.txt\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment;\r\n"
    "\t filename=\"att.txt\"\r\n"
    "\r\n"
    "QUJD\r\n"
    "REVG\r\n"
    "   \r\n"
    "R0g=\r\n"
    "\r\n"
    "--ParvonelBoundary2001\r\n"
    "\r\n";

// Only the encoding line differs between the two MIME envelopes, so this one is derived from the
// other. The search text occurs once in it, as the tail of "Content-Transfer-Encoding: base64"; a
// second occurrence would stay unreplaced.
std::string QpEnvelope() {
  std::string s = kMimeEnvelope;
  const std::string from = "Encoding: base64";
  s.replace(s.find(from), from.size(), "Encoding: quoted-printable");
  return s;
}

const std::string kUuEnvelope = "begin 644 att.txt\r\nQUJD\r\nREVG\r\n   \r\nR0g=\r\nend\r\n";
const std::string kBinHexEnvelope =
    "(This file must be converted with BinHex 4.0)\r\nQUJD\r\nREVG\r\n   \r\nR0g=\r\n";
// Marks a temporary file that DecodeAs did not write. Finding this text after the call proves that
// no envelope was made, which an absent or empty file could not show as clearly.
const char* const kUntouched = "an older temporary file";

// The settings a case may vary; a default constructed Given is a text body with both decoders
// installed. Cases name only what they change, and designated initializers must follow the
// declaration order, so moving a field can stop cases from compiling.
struct Given {
  std::string input = kBody;
  bool binary = false;
  bool unix_mac = false;
  std::string target = kTarget;
  std::string decode_prog = kDecoder;
  std::string binhex_prog = kBinHexDecoder;
  std::int32_t debug = 0;
};

// Must run before DecodeAs, on a new platform. The old temporary file is put in place whether or
// not the case is expected to replace it.
void Prepare(fake::FakePlatform& f, const Given& s) {
  f.fs.files[s.target] = s.input;
  f.fs.files[kTemp] = kUntouched;
  RunState& rs = f.app->rs;
  rs.TargetFile = s.target;
  rs.IsBinary = s.binary;
  rs.UnixMacText = s.unix_mac;
  rs.DecodeProg = s.decode_prog;
  rs.BinHexProg = s.binhex_prog;
  rs.ExtractDir = kExtractDir;
  rs.DebugMode = s.debug;
  // EditFile and CanLaunch start with the opposite of what DecodeAs should leave, an empty name
  // and true. Otherwise the checks after the call would pass even if nothing had been set.
  rs.EditFile = "/opt/parvonel/parvonel.ini";
  rs.CanLaunch = false;
  // One line already in the memo lets the tests tell appending from replacing: it must still come
  // first afterwards.
  f.window.SetMemo({"preview"});
}

TEST(DecodeAs, EnvelopeFinalCodeDecoderAndFileByCode) {
  struct Case {
    const char* name;
    std::int32_t code;
    Given given;
    std::string tmp;  // the temporary file afterwards
    // The code's absolute value, plus ten when an envelope was written. So 1 and -1 both end as 11
    // and -8 ends as 8, while a binary input forced with -1 gets no envelope and ends as 1.
    std::int32_t final_code;
    // A detected code announces its encoding after an empty line, and a forced one adds nothing.
    // Binary input is the exception: its own line appears even for a forced code, and in place of
    // an encoding line.
    std::vector<std::string> memo_added;
    // Codes 4 and 7, with either sign, go to the BinHex decoder and the others to the main one. A
    // missing BinHex decoder gives a message, a missing main decoder gives none.
    std::string decoder;  // "" when nothing is started
    // Usually the temporary file if an envelope was written, else the input. Unix/Mac text forced
    // with -3 parts the two: the envelope is written and the code becomes 13, yet the decoder gets
    // the input.
    std::string file;
    std::vector<std::string> messages;
  } cases[] = {
      {"base64 detected", 1, {}, kMimeEnvelope, 11, {"", "Encoding: base64"}, kDecoder, kTemp, {}},
      {"base64 forced: no Encoding line", -1, {}, kMimeEnvelope, 11, {}, kDecoder, kTemp, {}},
      {"quoted-printable", 2, {}, QpEnvelope(), 12, {"", "Encoding: quoted-printable"}, kDecoder,
       kTemp, {}},
      {"uuencode body", 3, {}, kUuEnvelope, 13, {"", "Encoding: uuencode"}, kDecoder, kTemp, {}},
      {"uuencode body of an empty file", 3, {.input = ""}, "begin 644 att.txt\r\nend\r\n", 13,
       {"", "Encoding: uuencode"}, kDecoder, kTemp, {}},
      {"BinHex body", 4, {}, kBinHexEnvelope, 14, {"", "Encoding: BinHex"}, kBinHexDecoder, kTemp,
       {}},
      {"BinHex body without a BinHex decoder", 4, {.binhex_prog = ""}, kBinHexEnvelope, 14,
       {"", "Encoding: BinHex"}, "", "", {"No BinHex decode program installed."}},
      {"uuencode with its begin line: the input itself", 8, {}, kUntouched, 8,
       {"", "Encoding: uuencode"}, kDecoder, kTarget, {}},
      {"uuencode forced as -8: the same without Encoding line", -8, {}, kUntouched, 8, {},
       kDecoder, kTarget, {}},
      {"BinHex with its header line", 7, {}, kUntouched, 7, {"", "Encoding: BinHex"},
       kBinHexDecoder, kTarget, {}},
      {"BinHex with header, no BinHex decoder", -7, {.binhex_prog = ""}, kUntouched, 7, {}, "", "",
       {"No BinHex decode program installed."}},
      {"Unix/Mac text", 9, {.unix_mac = true}, kUntouched, 9, {"", "Encoding: Unix/Mac Text"},
       kDecoder, kTarget, {}},
      {"binary input", 9, {.binary = true}, kUntouched, 9,
       {"", "Binary file. Expanded if this is an archive."}, kDecoder, kTarget, {}},
      {"binary input forced as base64", -1, {.binary = true}, kUntouched, 1,
       {"", "Binary file. Expanded if this is an archive."}, kDecoder, kTarget, {}},
      {"binary input forced as BinHex", -4, {.binary = true}, kUntouched, 4,
       {"", "Binary file. Expanded if this is an archive."}, kBinHexDecoder, kTarget, {}},
      {"Unix text forced as uuencode: envelope written, input passed", -3, {.unix_mac = true},
       kUuEnvelope, 13, {}, kDecoder, kTarget, {}},
      {"no main decoder: nothing started, no message", -9, {.decode_prog = ""}, kUntouched, 9, {},
       "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    Prepare(f, c.given);
    DecodeAs(*f.app, c.code);
    const RunState& rs = f.app->rs;
    EXPECT_EQ(f.fs.files[kTemp], c.tmp);
    EXPECT_EQ(rs.EncodingCode, c.final_code);
    std::vector<std::string> memo = {"preview"};
    memo.insert(memo.end(), c.memo_added.begin(), c.memo_added.end());
    EXPECT_EQ(f.window.memo(), memo);
    EXPECT_EQ(f.window.messages, c.messages);
    EXPECT_TRUE(rs.EditFile.empty());
    EXPECT_TRUE(rs.CanLaunch);
    // Both files must be closed by the time DecodeAs returns, also in the cases where no decoder
    // is started.
    EXPECT_FALSE(rs.InFile.IsOpen());
    EXPECT_FALSE(rs.TmpFile.IsOpen());
    if (c.decoder.empty()) {
      EXPECT_TRUE(f.launcher.started.empty());
    } else {
      // An ASSERT rather than an EXPECT, because the next line reads element 0. When it fails it
      // leaves the whole test, so the cases after it do not run.
      ASSERT_EQ(f.launcher.started.size(), 1u);
      const LaunchRequest& r = f.launcher.started[0];
      EXPECT_EQ(r.command_line, c.decoder + " " + c.file);
      EXPECT_EQ(r.decoder_command, c.decoder);
      EXPECT_EQ(r.file, c.file);
      EXPECT_EQ(r.extract_dir, kExtractDir);
      // The decoder learns which file is the program's to remove, and the
      // name of the file given, after which unnamed attachments are named.
      EXPECT_EQ(r.temp_file, c.file == kTemp ? kTemp : "");
      EXPECT_EQ(r.mail_name, c.file == kTemp ? f.text.FileNamePart(kTarget) : "");
    }
    // Nothing but the temporary file is ever written.
    for (const std::string& written : f.fs.written_files) EXPECT_EQ(written, kTemp);
  }
}

// A body saved under a name that only says how it is encoded decodes to
// the plain name; any other name is the attachment's name as it is.
TEST(DecodeAs, ANameThatOnlyTellsTheEncodingLosesThatExtension) {
  // Only the last extension counts, in either case of letters: "Report.PDF.B64" loses ".B64" and
  // keeps ".PDF", while "report.b64.txt" stays whole. It need not match the code, as "archive.hqx"
  // is shortened under code 3 too. ".b64" is kept, since dropping it would leave no name.
  struct Case {
    std::string input;
    std::int32_t code;
    std::string name;  // as the envelope gives it
  } cases[] = {
      {"report.b64", 1, "report"},
      {"Report.PDF.B64", 1, "Report.PDF"},
      {"notes.base64", 1, "notes"},
      {"letter.qp", 2, "letter"},
      {"photo.jpg.uue", 3, "photo.jpg"},
      {"photo.uu", 3, "photo"},
      {"att.txt", 1, "att.txt"},
      {"report.b64.txt", 1, "report.b64.txt"},
      {".b64", 1, ".b64"},
      {"archive.hqx", 3, "archive"},
      {"archive.bhx", 3, "archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    fake::FakePlatform f;
    Prepare(f, {.target = "/data/" + c.input});
    DecodeAs(*f.app, c.code);
    const std::string& tmp = f.fs.files[kTemp];
    if (c.code == 3) {
      // The CR LF directly after the name is part of the check. Without it "begin 644 photo" would
      // also match a line that still reads "begin 644 photo.uu".
      EXPECT_TRUE(tmp.starts_with("begin 644 " + c.name + "\r\n")) << tmp.substr(0, 40);
    } else {
      // The closing quote rules out a leftover extension, and the TAB and blank before the name
      // keep this search from being met by the filename line, which has its own check.
      EXPECT_NE(tmp.find("\t name=\"" + c.name + "\"\r\n"), std::string::npos);
      EXPECT_NE(tmp.find("\t filename=\"" + c.name + "\"\r\n"), std::string::npos);
    }
  }
}

// An input reached through another name, because the code page cannot
// hold its own (a short name on Windows): a base64 or quoted-printable
// envelope gives its real name in UTF-8 as well, the encoding's extension
// dropped as from the name the path gives; a uuencode begin line can carry
// only the path's name.
TEST(DecodeAs, AnInputsRealNameGoesAlongInUtf8) {
  const std::string short_name = "/data/___~1.B64";
  // The first three letters of the real names below, percent-encoded: each takes three bytes in
  // UTF-8, hence nine groups. The extension ".txt" needs no encoding and is appended as it is.
  const std::string korean = "%ED%95%9C%EA%B5%AD%EC%96%B4";
  struct Case {
    std::int32_t code;
    std::string real;      // "" when the path gives the name
    // Where no real name is known, the CR LF right after the closing quote shows that no name*
    // parameter follows. In the other MIME cases the plain name stays in front of the UTF-8 one.
    std::string expected;  // the envelope's name lines or begin line
  } cases[] = {
      {1, "한국어.txt.b64",
       "\t name=\"___~1\"; name*=UTF-8''" + korean + ".txt\r\n" +
           "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n" +
           "\t filename=\"___~1\"; filename*=UTF-8''" + korean + ".txt\r\n"},
      {2, "한국어.qp",
       "\t name=\"___~1\"; name*=UTF-8''" + korean + "\r\n" +
           "Content-Transfer-Encoding: quoted-printable\r\nContent-Disposition: attachment;\r\n" +
           "\t filename=\"___~1\"; filename*=UTF-8''" + korean + "\r\n"},
      {1, "", "\t name=\"___~1\"\r\nContent-Transfer-Encoding: base64\r\n"},
      {3, "한국어.uue", "begin 644 ___~1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.real);
    fake::FakePlatform f;
    Prepare(f, {.target = short_name});
    // Without an entry here the platform has no other name to offer, which is the case with an
    // empty real name.
    if (!c.real.empty()) f.fs.utf8_names[short_name] = c.real;
    DecodeAs(*f.app, c.code);
    EXPECT_NE(f.fs.files[kTemp].find(c.expected), std::string::npos) << f.fs.files[kTemp];
  }
}

// Quotes go around the path in the command line only; the request's file field keeps the bare
// path. A blank calls for quotes and a TAB does not. A path that already holds a double quote is
// passed as it is, even with blanks in it.
TEST(DecodeAs, FileToPassIsQuotedWhenItHoldsABlankAndNoDoubleQuote) {
  struct Case {
    const char* name;
    std::string program_path;
    std::string target;
    std::int32_t code;
    std::string command_line;
    std::string file;
  } cases[] = {
      {"input path with a blank", "/opt/parvonel/parvonel", "/data/my att.txt", 8,
       kDecoder + " \"/data/my att.txt\"", "/data/my att.txt"},
      {"input path with a blank and a double quote", "/opt/parvonel/parvonel",
       "/data/my \"att\".txt", 8, kDecoder + " /data/my \"att\".txt", "/data/my \"att\".txt"},
      {"input path with a TAB only", "/opt/parvonel/parvonel", "/data/my\tatt.txt", 8,
       kDecoder + " /data/my\tatt.txt", "/data/my\tatt.txt"},
      {"temporary path in a folder with a blank", "/opt/my tools/parvonel", "/data/att.txt", 1,
       kDecoder + " \"/opt/my tools/parvonel.tmp\"", "/opt/my tools/parvonel.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    // Set before DecodeAs runs, because the temporary path follows from it: "/opt/my
    // tools/parvonel" leads to "/opt/my tools/parvonel.tmp", whose blank then calls for quotes.
    f.system.program_path = c.program_path;
    Prepare(f, {.target = c.target});
    DecodeAs(*f.app, c.code);
    ASSERT_EQ(f.launcher.started.size(), 1u);
    EXPECT_EQ(f.launcher.started[0].command_line, c.command_line);
    EXPECT_EQ(f.launcher.started[0].file, c.file);
  }
}

TEST(DecodeAs, LongCommandLinesAreNotCut) {
  fake::FakePlatform f;
  // The path has 6 + 400 + 4 = 410 characters; with the decoder's 12 and one blank the command
  // line comes to 423. Code 8 passes the input itself, so the long name reaches the command line
  // with its extension.
  const std::string target = "/data/" + std::string(400, 'x') + ".uue";
  Prepare(f, {.target = target});
  DecodeAs(*f.app, 8);
  ASSERT_EQ(f.launcher.started.size(), 1u);
  EXPECT_EQ(f.launcher.started[0].command_line, kDecoder + " " + target);
}

// Level 1 appends the command line to the memo, an empty line if there is none. Level 2 adds the
// entry code as a message before the work, a listing of the temporary file if the final code is
// above ten, and the final code at the end. Messages and memo lines are compared in order, so the
// missing-decoder message must fall between the two codes.
TEST(DecodeAs, DebugLevels) {
  const std::string command = kDecoder + " " + kTemp;
  struct Case {
    const char* name;
    std::int32_t debug;
    std::int32_t code;
    Given given;
    std::vector<std::string> memo_added;
    std::vector<std::string> messages;
  } cases[] = {
      {"level 1: the command line only", 1, 3, {}, {"", "Encoding: uuencode", command}, {}},
      {"level 2: entry code, listing of the temporary file, final code", 2, 3, {},
       {"", "Encoding: uuencode", "", "begin 644 att.txt", "QUJD", "REVG", "   ", "R0g=", "end",
        command},
       {"3", "Final code: 13"}},
      {"level 2, forced code shows the negative", 2, -1, {},
       {"", "Content-Type: multipart/mixed;\tboundary=\"ParvonelBoundary2001\"", "",
        "--ParvonelBoundary2001", "Content-Type: application/octet-stream;", "\t name=\"att.txt\"",
        "Content-Transfer-Encoding: base64", "Content-Disposition: attachment;",
        "\t filename=\"att.txt\"", "", "QUJD", "REVG", "   ", "R0g=", "", "--ParvonelBoundary2001",
        "", command},
       {"-1", "Final code: 11"}},
      {"level 2 with a final code below 10: no listing", 2, 8, {},
       {"", "Encoding: uuencode", kDecoder + " " + kTarget}, {"8", "Final code: 8"}},
      {"level 2, binary input: no listing", 2, -1, {.binary = true},
       {"", "Binary file. Expanded if this is an archive.", kDecoder + " " + kTarget},
       {"-1", "Final code: 1"}},
      {"level 1 with no command: an empty line", 1, 8, {.decode_prog = ""},
       {"", "Encoding: uuencode", ""}, {}},
      {"level 2, no BinHex decoder", 2, 4, {.binhex_prog = ""},
       {"", "Encoding: BinHex", "", "(This file must be converted with BinHex 4.0)", "QUJD",
        "REVG", "   ", "R0g=", ""},
       {"4", "No BinHex decode program installed.", "Final code: 14"}},
      {"negative level: nothing", -1, 3, {}, {"", "Encoding: uuencode"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    // The case is const and keeps its debug level in a column of its own, so the level goes into a
    // copy of the settings.
    Given s = c.given;
    s.debug = c.debug;
    Prepare(f, s);
    DecodeAs(*f.app, c.code);
    std::vector<std::string> memo = {"preview"};
    memo.insert(memo.end(), c.memo_added.begin(), c.memo_added.end());
    EXPECT_EQ(f.window.memo(), memo);
    EXPECT_EQ(f.window.messages, c.messages);
  }
}

// Encoding line, binary line and listing each clear the mark; the command line does not. The case
// with -3 at level 2 adds no encoding line, so there the listing alone must do it.
TEST(DecodeAs, ModifiedMarkIsClearedAfterTheProgramsOwnLinesOnly) {
  struct Case {
    const char* name;
    std::int32_t code;
    std::int32_t debug;
    bool binary;
    bool modified_after;
  } cases[] = {
      {"Encoding line", 8, 0, false, false},
      {"binary line", -8, 0, true, false},
      {"forced, no line of its own", -8, 0, false, true},
      {"forced, but the listing is the program's", -3, 2, false, false},
      {"the command line at level 1 leaves the mark", -8, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    Prepare(f, {.binary = c.binary, .debug = c.debug});
    // Set after Prepare, which fills the memo, so that the mark is surely on when DecodeAs starts.
    f.window.memo_modified = true;
    DecodeAs(*f.app, c.code);
    EXPECT_EQ(f.window.memo_modified, c.modified_after);
  }
}

TEST(DecodeAs, AFailedStartIsNotReportedInTheWindow) {
  fake::FakePlatform f;
  Prepare(f, {});
  f.launcher.fail = true;
  DecodeAs(*f.app, 8);
  // The fake records the attempt even though it fails. One entry shows that the start was tried,
  // so the empty lists below mean silence and not that nothing happened.
  EXPECT_EQ(f.launcher.started.size(), 1u);
  EXPECT_TRUE(f.window.messages.empty());
  EXPECT_TRUE(f.window.errors.empty());
}

TEST(DecodeAs, AnErrorWhileWritingStartsNoDecoder) {
  struct Case {
    const char* name;
    bool temp_unwritable;
    // The value npos stands for no read failure, so that each case has a single cause of error.
    std::size_t input_fails_after;
  } cases[] = {
      {"temporary file cannot be created", true, std::string::npos},
      {"input read fails during the copy", false, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    Given s;
    // Adds 20000 lines of 10 bytes, 200000 bytes in all. The failure at 100000 thus falls about
    // halfway through the copy, when part of the envelope may already have been written.
    for (int i = 0; i < 20000; ++i) s.input += "QUJDREVG\r\n";
    Prepare(f, s);
    if (c.temp_unwritable) f.fs.unwritable.insert(kTemp);
    if (c.input_fails_after != std::string::npos) f.fs.fail_read_after[kTarget] = c.input_fails_after;
    // The error must leave DecodeAs and reach RunEvent, which returns false and shows it once. A
    // failed start, by contrast, produces no error at all.
    EXPECT_FALSE(RunEvent(*f.app, [&] { DecodeAs(*f.app, 1); }));
    ASSERT_EQ(f.window.errors.size(), 1u);
    EXPECT_NE(f.window.errors[0].find(c.temp_unwritable ? kTemp : "Input/output error"),
              std::string::npos)
        << f.window.errors[0];
    EXPECT_TRUE(f.launcher.started.empty());
    // Both files have to be closed on the error path as well, though the copy was cut short.
    EXPECT_FALSE(f.app->rs.InFile.IsOpen());
    EXPECT_FALSE(f.app->rs.TmpFile.IsOpen());
  }
}

// Whole mails go through the mail conversion, which is built elsewhere.
TEST(DecodeAsMail, NothingToDecodeIsReportedAndNothingStarts) {
  fake::FakePlatform f;
  Prepare(f, {.input = "Subject: hello\r\n\r\nJust text.\r\n"});
  RUN_EVENT(f.window, *f.app, DecodeAs(*f.app, code::kMail));
  EXPECT_TRUE(f.window.errors.empty());
  // With nothing found the code stays as it came in, and the message takes the place of a decoder
  // start.
  EXPECT_EQ(f.app->rs.EncodingCode, code::kMail);
  EXPECT_EQ(f.window.messages, std::vector<std::string>{"No files attached."});
  EXPECT_EQ(f.window.memo(),
            (std::vector<std::string>{"preview", "", "Encoding: E-mail (Mime) text"}));
  EXPECT_TRUE(f.launcher.started.empty());
  EXPECT_FALSE(f.app->rs.TmpFile.IsOpen());
}

TEST(DecodeAsMail, AUuencodeBlockInAMailGoesToTheMainDecoderInTheTemporaryFile) {
  fake::FakePlatform f;
  // A full uuencode line: the "M" stands for 45 bytes, which take 60 characters. The line with a
  // backquote has length zero and ends the data before "end".
  const std::string block = "begin 644 a.bin\r\nM" + std::string(60, '5') + "\r\n`\r\nend\r\n";
  Prepare(f, {.input = "Subject: hello\r\n\r\n" + block, .debug = 2});
  RUN_EVENT(f.window, *f.app, DecodeAs(*f.app, code::kMail));
  EXPECT_TRUE(f.window.errors.empty());
  EXPECT_EQ(f.app->rs.EncodingCode, code::kMailUuencode);
  // The block arrives byte for byte, from its begin line to its end line, and the mail's header is
  // left behind. No new begin line is put in front, unlike with a bare body under code 3.
  EXPECT_EQ(f.fs.files[kTemp], block);
  EXPECT_EQ(f.window.messages, (std::vector<std::string>{"6", "Final code: 13"}));
  ASSERT_EQ(f.launcher.started.size(), 1u);
  EXPECT_EQ(f.launcher.started[0].command_line, kDecoder + " " + kTemp);
  EXPECT_TRUE(f.launcher.opened_folders.empty());
}

TEST(DecodeAsMail, NoPartForTheDecoderAtLevel2ListsTheTemporaryFileAndStopsThere) {
  // The only part is 7bit text, passed over; the closing boundary follows.
  fake::FakePlatform f;
  Prepare(f, {.input =
                  "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                  "--b1\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
                  "Hello\r\n--b1--\r\n",
              .debug = 2});
  RUN_EVENT(f.window, *f.app, DecodeAs(*f.app, code::kMail));
  EXPECT_TRUE(f.window.errors.empty());
  EXPECT_EQ(f.app->rs.EncodingCode, code::kMailNoParts);
  std::vector<std::string> memo = {"preview", "", "Encoding: E-mail (Mime) text", ""};
  for (const std::string& line : SplitTextLines(f.fs.files[kTemp])) memo.push_back(line);
  // The memo expected starts with four lines, so more than four proves that the temporary file
  // gave some. With an empty file the comparison below would say nothing about the listing.
  EXPECT_GT(memo.size(), 4u);
  EXPECT_EQ(f.window.memo(), memo);  // and no command line after the listing
  // The entry code is shown, but no "Final code" message follows: the run ends with the report
  // that nothing was attached.
  EXPECT_EQ(f.window.messages, (std::vector<std::string>{"6", "No files attached."}));
  EXPECT_TRUE(f.launcher.started.empty());
}

TEST(DecodeAsMail, APlainPartOpensTheExtractionFolderAndOnlyAnEncodedPartStartsTheDecoder) {
  // Both mails begin with a 7bit text part that has no file name. Such a part alone ends in
  // kMailNoParts in the test above, so here the second part makes the difference.
  const std::string head =
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
      "--b1\r\nContent-Type: text/plain; charset=us-ascii\r\n"
      "Content-Transfer-Encoding: 7bit\r\n\r\nHello\r\n--b1\r\n";
  struct Case {
    const char* name;
    std::string mail;
    bool started;
    // A plain part with a file name is written out by DecodeAs itself, without a decoder. One
    // without a name leaves no file here, yet the folder is still opened.
    std::vector<std::string> extracted;  // files written into the extraction folder
  } cases[] = {
      {"a plain part with a file name, then an encoded part",
       head +
           "Content-Type: text/plain; name=\"n.txt\"\r\n"
           "Content-Disposition: attachment; filename=\"n.txt\"\r\n\r\nnote\r\n--b1\r\n"
           "Content-Type: application/octet-stream;\r\n\tname=\"a.zip\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\nQUJD\r\n--b1--\r\n",
       true, {kExtractDir + "n.txt"}},
      {"a plain part without a file name only", head + "Content-Type: text/plain\r\n\r\njust text\r\n--b1--\r\n",
       false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    Prepare(f, {.input = c.mail});
    RUN_EVENT(f.window, *f.app, DecodeAs(*f.app, code::kMail));
    EXPECT_TRUE(f.window.errors.empty());
    EXPECT_EQ(f.app->rs.EncodingCode, code::kMailParts);
    EXPECT_EQ(f.launcher.opened_folders, std::vector<std::string>{kExtractDir});
    EXPECT_EQ(f.launcher.started.size(), c.started ? 1u : 0u);
    // The order is checked too: the temporary file comes first in both cases, also where no
    // decoder will read it.
    std::vector<std::string> written = {kTemp};
    written.insert(written.end(), c.extracted.begin(), c.extracted.end());
    EXPECT_EQ(f.fs.written_files, written);
  }
}

}  // namespace
}  // namespace parvonel
