// Failures injected at the file system seam, and inputs whose lines are
// far longer than anything shown: every step that reads or writes a file
// ends in the error box or its own outcome, starts no decoder after a
// failed write, leaves no file open and no partial file under a name the
// user takes for the attachment, and holds no more of a line than it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "base/settings.h"
#include "base/textfile.h"
#include "handlers/menu.h"
#include "tests/fake/fake_platform.h"
#include "tests/unit/dispatch_support.h"

namespace parvonel {
namespace {

const std::string kTemp = "/opt/parvonel/parvonel.tmp";
const std::string kDecoder = "/usr/bin/dec";
const std::string kTarget = "/data/in.txt";
const std::string kDir = "/home/user/Desktop/parvonel/";
const std::string kPart = kDir + "note.txt";

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// A base64 body of many lines, long enough to pass the writer's buffer.
std::string Base64Body() {
  std::string body;
  while (body.size() < 300000) body += std::string(76, 'Q') + "\r\n";
  return body;
}

// The plain part's body, as extracted.
std::string NoteText() {
  std::string note;
  for (int i = 0; i < 5000; ++i) note += "line of the note " + std::to_string(i) + "\r\n";
  return note;
}

// The extracted file: the part's bytes, without the line end that belongs
// to the boundary line after it.
std::string NoteFile() {
  const std::string note = NoteText();
  return note.substr(0, note.size() - 2);
}

// A mail with an encoded part and a plain part that is extracted.
std::string MailWithPlainPart() {
  std::string mail = CrLf({"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b1\"", "",
                           "--b1", "Content-Type: application/octet-stream; name=\"a.bin\"",
                           "Content-Transfer-Encoding: base64", ""});
  mail += Base64Body();
  mail += CrLf({"--b1", "Content-Type: text/plain", "Content-Disposition: attachment; filename=\"note.txt\"",
                ""});
  return mail + NoteText() + CrLf({"--b1--"});
}

struct Dropped {
  fake::FakePlatform f;
  RunState& rs = f.app->rs;

  Dropped(const std::string& content, bool mail_mode) {
    f.fs.files[kTarget] = content;
    rs.TargetFile = kTarget;
    rs.MailMode = mail_mode;
    rs.ShiftProg = kDecoder;
    rs.CanLaunch = true;
    f.fs.folders.insert("/home/user/Desktop/parvonel");
  }
  void Process() { RUN_EVENT(f.window, *f.app, ProcessFile(*f.app)); }
};

// Each fault where it can strike. The outcome is always the error box, no
// decoder, no folder opened, nothing left open, and the file written when
// the fault struck not under its name.
TEST(Faults, EachFaultEndsTheEventCleanly) {
  enum Kind { kCreate, kWrite, kClose, kRename, kRead };
  struct Case {
    const char* name;
    bool mail;
    Kind kind;
    std::string path;
    std::size_t after;  // for reads and writes
  } cases[] = {
      // The byte scan reads 1,025 bytes; past them the preview meets it.
      {"preview: a read fails in the preview's lines", false, kRead, kTarget, 1100},
      {"detection: a read fails past the preview", false, kRead, kTarget, 200000},
      {"envelope copy: the temporary file cannot be created", false, kCreate, kTemp, 0},
      {"envelope copy: the disk fills half-way", false, kWrite, kTemp, 100000},
      {"envelope copy: the disk fills at the last bytes", false, kWrite, kTemp, 300000},
      {"envelope copy: the close fails", false, kClose, kTemp, 0},
      {"envelope copy: the file cannot take its name", false, kRename, kTemp, 0},
      {"mail conversion: a read fails in a body", true, kRead, kTarget, 150000},
      {"mail conversion: the disk fills", true, kWrite, kTemp, 100000},
      {"mail conversion: the temporary file cannot take its name", true, kRename, kTemp, 0},
      {"extracted part: it cannot be created", true, kCreate, kPart, 0},
      {"extracted part: the disk fills in its body", true, kWrite, kPart, 20000},
      {"extracted part: the close fails", true, kClose, kPart, 0},
      {"extracted part: it cannot take its name", true, kRename, kPart, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dropped r(c.mail ? MailWithPlainPart() : Base64Body(), c.mail);
    r.f.fs.files[kTemp] = "the last run's file";
    switch (c.kind) {
      case kCreate: r.f.fs.unwritable.insert(c.path); break;
      case kWrite: r.f.fs.fail_write_after[c.path] = c.after; break;
      case kClose: r.f.fs.fail_close.insert(c.path); break;
      case kRename: r.f.fs.fail_rename.insert(c.path); break;
      case kRead: r.f.fs.fail_read_after[c.path] = c.after; break;
    }
    r.Process();
    EXPECT_EQ(r.f.window.errors.size(), 1u);
    EXPECT_TRUE(r.f.launcher.started.empty());
    EXPECT_TRUE(r.f.launcher.opened_folders.empty());
    EXPECT_EQ(r.f.fs.open_streams, 0);
    EXPECT_FALSE(r.rs.InFile.IsOpen() || r.rs.TmpFile.IsOpen() || r.rs.PartFile.IsOpen());
    EXPECT_EQ(r.f.fs.files[kTemp], "the last run's file");
    // An extracted file is complete or absent.
    if (r.f.fs.files.count(kPart)) {
      EXPECT_EQ(r.f.fs.files[kPart], NoteFile());
    }
    if (c.path == kPart) {
      EXPECT_EQ(r.f.fs.files.count(kPart), 0u);
    }
  }
}

// Without a fault the same runs complete: the faults above are what
// stopped them.
TEST(Faults, WithoutAFaultTheRunsComplete) {
  for (bool mail : {false, true}) {
    SCOPED_TRACE(mail);
    Dropped r(mail ? MailWithPlainPart() : Base64Body(), mail);
    r.Process();
    EXPECT_TRUE(r.f.window.errors.empty());
    EXPECT_EQ(r.f.launcher.started.size(), 1u);
    EXPECT_EQ(r.f.fs.open_streams, 0);
    EXPECT_EQ(r.f.fs.files.count(kPart), mail ? 1u : 0u);
    if (mail) {
      EXPECT_EQ(r.f.fs.files[kPart], NoteFile());
    }
    EXPECT_EQ(r.f.launcher.opened_folders.size(), mail ? 1u : 0u);
  }
}

// A settings file opened for editing is loaded whole into the memo: past
// the size limit it is refused with a clear error and the memo keeps its
// text.
TEST(Faults, ASettingsFileTooLargeToShowIsRefused) {
  fake::FakePlatform f;
  const std::string ini = f.SettingsPath();
  f.window.SetMemo({"kept"});
  f.fs.files[ini] = std::string(kMaxSettingsFile + 1, ';');
  RUN_EVENT(f.window, *f.app, IniFile1Click(*f.app));
  EXPECT_EQ(f.window.errors, std::vector<std::string>{"File " + ini + " is too large to show."});
  EXPECT_EQ(f.window.memo(), std::vector<std::string>{"kept"});
  EXPECT_EQ(f.fs.open_streams, 0);
  f.fs.files[ini].resize(kMaxSettingsFile);
  RUN_EVENT(f.window, *f.app, IniFile1Click(*f.app));
  EXPECT_EQ(f.window.errors.size(), 1u);
  EXPECT_EQ(f.window.memo().size(), 1u);
  EXPECT_EQ(f.window.memo()[0].size(), kMaxSettingsFile);
}

// A preview line longer than the memo shows: the memo gets it cut, while
// detection judges the whole line (a byte outside base64 past the cut
// still counts) and the envelope carries it whole.
TEST(LongLines, TheMemoShowsALongLineCutDetectionAndEnvelopeSeeItWhole) {
  std::string line(3 * kLongestShownLine, 'Q');
  line += "!";
  Dropped r(CrLf({line, "", "QUJD"}), false);
  r.Process();
  ASSERT_TRUE(r.f.window.errors.empty());
  ASSERT_GE(r.f.window.memo().size(), 3u);
  EXPECT_EQ(r.f.window.memo()[0], std::string(kLongestShownLine, 'Q'));
  EXPECT_EQ(r.f.window.memo()[2], "QUJD");
  EXPECT_EQ(r.rs.EncodingCode, code::kBinHexBody + code::kEnveloped);
  EXPECT_EQ(r.f.fs.files[kTemp],
            CrLf({"(This file must be converted with BinHex 4.0)", line, "QUJD"}));
}

// The envelope copies lines of any length in pieces and still drops empty
// lines only: lines of exactly one piece, around it, and a last line
// without a line end.
TEST(LongLines, TheEnvelopeCopiesEveryNonEmptyLineWhole) {
  constexpr std::size_t kPiece = 64 * 1024;
  const std::vector<std::string> lines = {
      std::string(kPiece - 1, 'Q'), std::string(kPiece, 'R'), "", std::string(kPiece + 1, 'S'),
      std::string(5 * kPiece + 7, 'T'), "", ""};
  std::string body;
  for (const auto& l : lines) body += l + "\r\n";
  body += std::string(kPiece, 'U');  // the last line, without a line end
  Dropped r(body, false);
  r.Process();
  ASSERT_TRUE(r.f.window.errors.empty());
  ASSERT_EQ(r.rs.EncodingCode, code::kBase64 + code::kEnveloped);
  const std::string& tmp = r.f.fs.files[kTemp];
  std::string copied;
  for (const auto& l : lines) {
    if (!l.empty()) copied += l + "\r\n";
  }
  copied += std::string(kPiece, 'U') + "\r\n";
  EXPECT_NE(tmp.find("\r\n\r\n" + copied + "\r\n--"), std::string::npos);
}

// Text with a bare LF and then one huge line: the raw preview shows the
// first line and stops reading after a bounded number of bytes, holding
// no more of the long line than the memo would show.
TEST(LongLines, TheRawPreviewStopsReadingAfterABoundedAmount) {
  std::string content = "A\n";
  content += std::string(kLongestHeldLine + (1u << 20), 'x');
  content += "\nB\n";
  Dropped r(content, false);
  r.Process();
  ASSERT_TRUE(r.f.window.errors.empty());
  ASSERT_FALSE(r.f.window.memo().empty());
  EXPECT_EQ(r.f.window.memo()[0], "A");
  EXPECT_EQ(r.f.window.memo()[1], "");
  EXPECT_EQ(r.f.window.memo()[2], "Encoding: Unix/Mac Text");
  // The byte scan reads 1025 bytes; the raw preview its bound and one
  // buffer more at most.
  EXPECT_LE(r.f.fs.bytes_read[kTarget], 1025 + kLongestHeldLine + 64 * 1024);

  // A long line that ends within the bound is shown cut.
  Dropped shorter("A\n" + std::string(200000, 'y') + "\nB\n", false);
  shorter.Process();
  ASSERT_GE(shorter.f.window.memo().size(), 3u);
  EXPECT_EQ(shorter.f.window.memo()[1], std::string(kLongestShownLine, 'y'));
  EXPECT_EQ(shorter.f.window.memo()[2], "B");
}

// Reading a line keeps at most the bytes asked for and reads past the
// rest; reading in pieces gives the line back whole.
TEST(LongLines, TheLineReaderCutsAndPieces) {
  const std::string content = std::string(200000, 'a') + "\r\n\r\nbc\rd\x1A" "ignored";
  for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{65536},
                            std::size_t{200000}, std::size_t{1} << 20}) {
    SCOPED_TRACE(piece);
    fake::FakeFileSystem fs;
    fs.files["f"] = content;
    TextFile in;
    in.Reset(fs.OpenRead("f"), "f", LineEnds::kCr);
    std::vector<std::string> lines;
    std::string whole, p;
    while (!in.Eof()) {
      whole.clear();
      for (bool ended = false; !ended;) {
        const std::string_view view = in.ReadPieceView(piece, ended);
        EXPECT_LE(view.size(), piece);
        whole += view;
      }
      lines.push_back(whole);
    }
    EXPECT_EQ(lines, SplitTextLines(content));

    in.Reset(fs.OpenRead("f"), "f", LineEnds::kCr);
    std::vector<std::string> cut_lines;
    while (!in.Eof()) {
      in.ReadLine(p, piece);
      cut_lines.push_back(p);
    }
    std::vector<std::string> expected = SplitTextLines(content);
    for (auto& l : expected) l.resize(std::min(l.size(), piece));
    EXPECT_EQ(cut_lines, expected);
  }
}

}  // namespace
}  // namespace parvonel
