/*
 * Runs ProcessFile over in-memory fakes, from the path of a dropped file to the decoder that is
 * started on it. Each test places a file, sets the run state, runs one event and then reads back
 * the window, the launcher and the files written. The calls go through the event boundary, so an
 * error thrown on the way lands in the window's error list and does not end the test. How far the
 * dispatch came is read from what it had already changed: first the caption, then the decoder
 * look-up, the memo, the envelope, the launch and last the close timer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "base/textfile.h"
#include "tests/fake/fake_platform.h"
#include "tests/unit/dispatch_support.h"

namespace parvonel {
namespace {

using testing::RecordingSettingsPlatform;

// Encoded text is wrapped in an envelope at this path and the decoder is started on that. Binary
// files and text with bare LF line ends are handed over under their own path.
const std::string kTemp = "/opt/parvonel/parvonel.tmp";
const std::string kDecoder = "/usr/bin/dec";

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Ends every line, the last one too, with CR LF. The line ends matter: text with bare LF is
// classed as Unix/Mac text and is not wrapped in an envelope.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

TEST(Dispatch, AProgramIsRegisteredAndNothingElseHappens) {
  struct Case {
    const char* name;
    std::string path;
    bool linux_program;
  } cases[] = {
      {"named with .exe", "/home/user/tools/dec.exe", false},
      {"a data file in a folder whose name holds .exe", "/data/x.exe.d/body.txt", false},
      {"a program of this system", "/usr/local/bin/mydec", true},
  };
  // The second case counts as a program because ".exe" stands anywhere in its path, even in a
  // folder's name. The third has no such text and counts only through the file system's word.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSettingsPlatform p;
    p.f.fs.files[c.path] = "#!/bin/sh\n";
    if (c.linux_program) p.f.fs.programs.insert(c.path);
    p.app.rs.TargetFile = c.path;
    // Switched on so that the timer check below means something: registering a program must leave
    // the window open even when automatic closing is wanted.
    p.app.rs.AutoClose = true;
    p.app.rs.EditFile = "/opt/parvonel/parvonel.ini";
    p.f.window.SetMemo({"help"});
    RUN_EVENT(p.f.window, p.app, ProcessFile(p.app));
    EXPECT_TRUE(p.f.window.errors.empty());
    ASSERT_EQ(p.profile.writes.size(), 1u);
    EXPECT_EQ(p.profile.writes[0].value, c.path);
    EXPECT_EQ(p.f.window.memo().size(), 6u);
    EXPECT_TRUE(p.app.rs.EditFile.empty());
    // No caption, no decoder look-up, no launch, no close timer.
    EXPECT_EQ(p.f.window.caption, "Form1");
    EXPECT_EQ(p.f.registry.refreshes, 0);
    EXPECT_TRUE(p.f.launcher.started.empty());
    EXPECT_FALSE(p.f.window.timer_enabled);
  }
}

// Everything below goes through the decoder discovery, which is built
// elsewhere; over an empty registry it finds no archiver and no BinHex
// decoder, so ShiftProg alone decides.
struct Processing {
  fake::FakePlatform f;
  // Must stay below `f`: members are initialised in the order of their declaration, and this
  // reference binds to the App inside it.
  RunState& rs = f.app->rs;

  explicit Processing(const std::string& target, const std::string& content) {
    f.fs.files[target] = content;
    rs.TargetFile = target;
    rs.ShiftProg = kDecoder;
    rs.AutoClose = true;
    rs.CanLaunch = true;
    // A read-only memo with a known line is the mark of a dispatch that has not reached the memo.
    // Tests that expect an early stop look for "help" being still there.
    f.window.SetMemo({"help"});
    f.window.memo_read_only = true;
  }
};

TEST(Dispatch, TheRoadOfABase64Body) {
  for (bool auto_close : {true, false}) {
    SCOPED_TRACE(auto_close);
    Processing p("/data/mail/att.txt", CrLf({"QUJD", "", "REVG"}));
    p.rs.AutoClose = auto_close;
    p.rs.EditFile = "/opt/parvonel/parvonel.ini";
    RUN_EVENT(p.f.window, *p.f.app, ProcessFile(*p.f.app));
    EXPECT_TRUE(p.f.window.errors.empty());
    EXPECT_EQ(p.f.window.caption, "Parvonel  att.txt");
    EXPECT_FALSE(p.f.window.memo_read_only);
    // The preview shows the blank line of the input, whereas the envelope checked below has the
    // two encoded lines directly after each other.
    EXPECT_EQ(p.f.window.memo(),
              (std::vector<std::string>{"QUJD", "", "REVG", "", "Encoding: base64"}));
    EXPECT_TRUE(p.rs.EditFile.empty());
    EXPECT_EQ(p.rs.EncodingCode, 11);
    EXPECT_NE(p.f.fs.files[kTemp].find("\r\nQUJD\r\nREVG\r\n"), std::string::npos);
    ASSERT_EQ(p.f.launcher.started.size(), 1u);
    EXPECT_EQ(p.f.launcher.started[0].command_line, kDecoder + " " + kTemp);
    EXPECT_EQ(p.f.window.timer_enabled, auto_close);
    EXPECT_EQ(p.f.fs.written_files, std::vector<std::string>{kTemp});
  }
}

TEST(Dispatch, WithoutAnyDecoderTheDispatchStopsBeforeTheMemo) {
  Processing p("/data/att.txt", CrLf({"QUJD"}));
  p.rs.ShiftProg.clear();
  RUN_EVENT(p.f.window, *p.f.app, ProcessFile(*p.f.app));
  EXPECT_TRUE(p.f.window.errors.empty());
  // A missing decoder is told as a message, not as an error. The caption has been set by then, but
  // the memo is untouched and the timer stays off, although AutoClose is on.
  EXPECT_EQ(p.f.window.messages, std::vector<std::string>{"No decode programs installed."});
  EXPECT_EQ(p.f.window.memo(), std::vector<std::string>{"help"});
  EXPECT_EQ(p.f.window.caption, "Parvonel  att.txt");
  EXPECT_FALSE(p.f.window.timer_enabled);
  EXPECT_TRUE(p.f.launcher.started.empty());
  EXPECT_TRUE(p.f.fs.written_files.empty());
}

TEST(Dispatch, ADiscoveryErrorEndsTheDispatchBeforeTheMemo) {
  Processing p("/data/att.txt", CrLf({"QUJD"}));
  p.f.registry.refresh_error = "Cannot read the registry file /home/user/.config/x.reg";
  RUN_EVENT(p.f.window, *p.f.app, ProcessFile(*p.f.app));
  // The error box adds the full stop; the registry's own text ends in ".reg".
  EXPECT_EQ(p.f.window.errors,
            std::vector<std::string>{"Cannot read the registry file /home/user/.config/x.reg."});
  EXPECT_EQ(p.f.window.memo(), std::vector<std::string>{"help"});
  EXPECT_TRUE(p.f.window.memo_read_only);
  EXPECT_FALSE(p.f.window.timer_enabled);
  EXPECT_TRUE(p.f.launcher.started.empty());
}

TEST(Dispatch, PreviewAndCodeByKindOfInput) {
  std::vector<std::string> hundred;
  for (int i = 0; i < 15; ++i) hundred.push_back(std::string(76, 'Q'));
  // Were these 85 lines judged as well, the input would no longer pass as pure base64. Code 11
  // therefore shows that the detection looks at the 15 previewed lines alone.
  for (int i = 15; i < 100; ++i) hundred.push_back("not base64, seen by no character test!");
  const std::vector<std::string> first15(hundred.begin(), hundred.begin() + 15);
  // Built with a count because a NUL inside a literal would end the text there when it is joined
  // to a string.
  const std::string nul(1, '\0');

  struct Case {
    const char* name;
    std::string target;
    std::optional<std::string> content;  // nothing: no plain file at the path
    std::vector<std::string> memo;
    std::int32_t code;
    std::string file_passed;
  } cases[] = {
      {"100 lines: a 15-line preview, and only it is judged", "/data/b.txt", CrLf(hundred),
       Join(first15, {"", "Encoding: base64"}), 11, kTemp},
      {"bare LF line ends: raw preview, passed unchanged", "/data/unix.txt", "ab\ncd\n",
       {"ab", "cd", "", "Encoding: Unix/Mac Text"}, 9, "/data/unix.txt"},
      {"NUL bytes: binary, passed unchanged", "/data/a.zip", "PK" + nul + "x\r\n",
       {"", "Binary file. Expanded if this is an archive."}, 9, "/data/a.zip"},
      {"a dropped path with .EXE in capitals is processed", "/data/DEC.EXE", "MZ" + nul,
       {"", "Binary file. Expanded if this is an archive."}, 9, "/data/DEC.EXE"},
  };
  // The upper-case name in the last case is not taken for a program: the test for ".exe" heeds
  // case, so the file is processed as binary and still handed to the decoder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Processing p(c.target, c.content.value_or(""));
    if (!c.content) p.f.fs.files.erase(c.target);
    RUN_EVENT(p.f.window, *p.f.app, ProcessFile(*p.f.app));
    EXPECT_TRUE(p.f.window.errors.empty());
    EXPECT_EQ(p.f.window.memo(), c.memo);
    EXPECT_EQ(p.rs.EncodingCode, c.code);
    ASSERT_EQ(p.f.launcher.started.size(), 1u);
    EXPECT_EQ(p.f.launcher.started[0].file, c.file_passed);
    EXPECT_TRUE(p.f.window.timer_enabled);
    for (const std::string& w : p.f.fs.written_files) EXPECT_EQ(w, kTemp);
  }
}

// What the decoder could do nothing with ends the dispatch with an error,
// in mail mode as outside it: nothing is written, nothing started, and the
// window stays open to show why.
TEST(Dispatch, InputThatIsNoFileOrIsEmptyEndsTheDispatchWithAnError) {
  struct Case {
    const char* name;
    const char* error_part;
    void (*setup)(fake::FakeFileSystem&, const std::string&);
  } cases[] = {
      {"no such file", "No such file", [](fake::FakeFileSystem& fs, const std::string& t) { fs.files.erase(t); }},
      {"a folder", "/data/in", [](fake::FakeFileSystem& fs, const std::string& t) {
         // The file placed by Processing has to go first, or the path would be a file and a folder
         // at once.
         fs.files.erase(t);
         fs.folders.insert(t);
       }},
      {"unreadable", "Permission denied", [](fake::FakeFileSystem& fs, const std::string& t) { fs.unreadable.insert(t); }},
      {"empty", "is empty", [](fake::FakeFileSystem& fs, const std::string& t) { fs.files[t] = ""; }},
  };
  for (const Case& c : cases) {
    for (bool mail_mode : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (mail_mode ? ", mail mode" : ""));
      // Starts from a good base64 file with a decoder at hand, so that the error can only come
      // from what the case's setup then spoils.
      Processing p("/data/in", CrLf({"QUJD"}));
      c.setup(p.f.fs, "/data/in");
      p.rs.MailMode = mail_mode;
      RUN_EVENT(p.f.window, *p.f.app, ProcessFile(*p.f.app));
      ASSERT_EQ(p.f.window.errors.size(), 1u);
      EXPECT_NE(p.f.window.errors[0].find(c.error_part), std::string::npos) << p.f.window.errors[0];
      EXPECT_NE(p.f.window.errors[0].find("/data/in"), std::string::npos) << p.f.window.errors[0];
      EXPECT_TRUE(p.f.launcher.started.empty());
      EXPECT_TRUE(p.f.fs.written_files.empty());
      EXPECT_FALSE(p.f.window.timer_enabled);
      EXPECT_FALSE(p.rs.InFile.IsOpen());
    }
  }
}

TEST(Dispatch, AnUnreadableFileEndsTheDispatchWithAnErrorBox) {
  for (bool mail_mode : {false, true}) {
    SCOPED_TRACE(mail_mode);
    Processing p("/data/secret.txt", CrLf({"QUJD"}));
    p.f.fs.unreadable.insert("/data/secret.txt");
    p.rs.MailMode = mail_mode;
    RUN_EVENT(p.f.window, *p.f.app, ProcessFile(*p.f.app));
    ASSERT_EQ(p.f.window.errors.size(), 1u);
    EXPECT_NE(p.f.window.errors[0].find("/data/secret.txt"), std::string::npos);
    EXPECT_TRUE(p.f.window.memo().empty());  // cleared before the read
    EXPECT_FALSE(p.f.window.timer_enabled);
    EXPECT_TRUE(p.f.launcher.started.empty());
    EXPECT_TRUE(p.f.fs.written_files.empty());
    EXPECT_FALSE(p.rs.InFile.IsOpen());
  }
}

// The fake file system, except that the file vanishes once the byte scan
// has opened it.
class VanishingFileSystem : public FileSystem {
 public:
  // Keeps a reference to the wrapped file system, which therefore has to outlive this object.
  VanishingFileSystem(fake::FakeFileSystem& fs, std::string path)
      : fs_(fs), path_(std::move(path)) {}
  std::optional<std::uint64_t> LookUpPlainFile(const std::string& p) override {
    return fs_.LookUpPlainFile(p);
  }
  std::unique_ptr<InputStream> OpenRead(const std::string& p) override {
    auto in = fs_.OpenRead(p);
    // Erased only after the open, so the byte scan gets its stream while the next open of the same
    // path finds nothing. Other paths are left alone.
    if (p == path_) fs_.files.erase(p);
    return in;
  }
  std::unique_ptr<OutputStream> Create(const std::string& p) override { return fs_.Create(p); }
  std::unique_ptr<NewFile> CreateNew(const NewFileSpec& s) override { return fs_.CreateNew(s); }
  bool Exists(const std::string& p) override { return fs_.Exists(p); }
  bool FolderExists(const std::string& p) override { return fs_.FolderExists(p); }
  void CreateFolder(const std::string& p) override { fs_.CreateFolder(p); }
  bool IsProgramFile(const std::string& p) override { return fs_.IsProgramFile(p); }
  void Remove(const std::string& p) override { fs_.Remove(p); }
  std::optional<std::int64_t> SecondsSinceWritten(const std::string& p) override {
    return fs_.SecondsSinceWritten(p);
  }

 private:
  fake::FakeFileSystem& fs_;
  std::string path_;
};

TEST(Dispatch, AFileThatVanishesAfterTheByteScanEndsTheDispatchWithAnErrorBox) {
  fake::FakePlatform f;
  const std::string target = "/data/att.txt";
  f.fs.files[target] = CrLf({"QUJD"});
  VanishingFileSystem vanishing(f.fs, target);
  // Put together by hand so that the vanishing file system takes the place of the fake's own. The
  // window and launcher are still those of `f`, which is why the checks below read them there.
  Platform platform{f.window, vanishing, f.profile, f.registry, f.launcher, f.system, f.text};
  App app(platform);
  app.rs.TargetFile = target;
  app.rs.ShiftProg = kDecoder;
  app.rs.AutoClose = true;
  RUN_EVENT(f.window, app, ProcessFile(app));
  ASSERT_EQ(f.window.errors.size(), 1u);
  EXPECT_NE(f.window.errors[0].find(target), std::string::npos);
  EXPECT_FALSE(f.window.timer_enabled);
  EXPECT_TRUE(f.launcher.started.empty());
  EXPECT_TRUE(f.fs.written_files.empty());
}

TEST(Dispatch, OneLineOf50MegabytesGoesThroughWhole) {
  // 50 shifted left by 20 is 52,428,800 bytes, and the file has no line end at all.
  const std::size_t size = 50u << 20;
  Processing p("/data/long.txt", std::string(size, 'Q'));
  RUN_EVENT(p.f.window, *p.f.app, ProcessFile(*p.f.app));
  EXPECT_TRUE(p.f.window.errors.empty());
  EXPECT_EQ(p.rs.EncodingCode, 11);
  // The shortened line, a blank one and the line naming the encoding.
  ASSERT_EQ(p.f.window.memo().size(), 3u);
  // The memo shows the line cut; the envelope carries it whole.
  EXPECT_EQ(p.f.window.memo()[0], std::string(kLongestShownLine, 'Q'));
  const std::string& tmp = p.f.fs.files[kTemp];
  // Compared through a bare truth value, so a failure does not print the fifty megabytes.
  EXPECT_TRUE(tmp.ends_with("\"long.txt\"\r\n\r\n" + std::string(size, 'Q') +
                            "\r\n\r\n--ParvonelBoundary2001\r\n\r\n"));
  EXPECT_TRUE(p.f.window.timer_enabled);
}

TEST(Dispatch, MailModePreviewsLineByLineAndHandsOverAMail) {
  // Even a binary file is taken as a mail: no byte scan, no detection.
  std::string content = "\x01\x02 not a mail\r\n";
  for (int i = 0; i < 20; ++i) content += "line " + std::to_string(i) + "\r\n";
  Processing p("/data/mail.eml", content);
  p.rs.MailMode = true;
  RUN_EVENT(p.f.window, *p.f.app, ProcessFile(*p.f.app));
  EXPECT_TRUE(p.f.window.errors.empty());
  ASSERT_GE(p.f.window.memo().size(), 17u);
  EXPECT_EQ(p.f.window.memo()[0], "\x01\x02 not a mail");
  EXPECT_EQ(p.f.window.memo()[14], "line 13");
  EXPECT_EQ(p.f.window.memo()[15], "");
  EXPECT_EQ(p.f.window.memo()[16], "Encoding: E-mail (Mime) text");
  EXPECT_FALSE(p.rs.IsBinary);
  // Nothing in it to decode: the conversion leaves 6.
  EXPECT_EQ(p.f.window.messages, std::vector<std::string>{"No files attached."});
  EXPECT_TRUE(p.f.launcher.started.empty());
  // Finding no attachment counts as a finished run, so the window closes by itself, unlike after
  // an error or without a decoder.
  EXPECT_TRUE(p.f.window.timer_enabled);
}

}  // namespace
}  // namespace parvonel
