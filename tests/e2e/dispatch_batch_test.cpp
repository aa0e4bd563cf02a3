// The built program in batch mode on saved bodies, mails, program files and
// broken input: what it reports (the transcript on standard error), what the
// memo shows at the end (standard output) and what it leaves in the
// temporary file beside it. Each test runs a copy of the program with its
// companion files in a folder of its own, with a home folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/backend/decoder_fixtures.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const std::string kFixtures = PARVONEL_FIXTURES;

// What a file holds that must be there.
std::string Fixture(const std::string& rel) {
  const std::string path = kFixtures + "/" + rel;
  EXPECT_TRUE(fs::is_regular_file(path)) << path;
  return ReadAll(path);
}

// Replaces every {name} in `text` by its value.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    const std::string key = "{" + name + "}";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

// A text with CR LF line ends as batch mode prints memo lines: LF after each.
std::string AsMemoLines(const std::string& crlf_text) {
  std::string out;
  for (std::size_t i = 0; i < crlf_text.size(); ++i) {
    if (crlf_text[i] == '\r' && i + 1 < crlf_text.size() && crlf_text[i + 1] == '\n') continue;
    out.push_back(crlf_text[i]);
  }
  return out;
}

std::string WithoutEmptyLines(std::string crlf_text) {
  for (std::size_t at; (at = crlf_text.find("\r\n\r\n")) != std::string::npos;) crlf_text.erase(at, 2);
  return crlf_text;
}

const std::string kInitialMemo =
    "\n\n\n"
    "　　添付ファイルの部分をメールから抜き出してDrag&Dropしてください。\n"
    "    添付ファイルをデコードするプログラムが必要です。\n";
const std::string kHelpCaption = "caption: Parvonel 説明書  (Read Only)\n";
const std::string kRegistered = "   をデコードプログラムとして登録しました。";
const std::string kBinaryLine = "Binary file. Expanded if this is an archive.";
const std::string kOlderTmp = "a temporary file of an earlier run\r\n";

// The decoders that the user registry of every test names: an archiver
// (the main decoder) and a BinHex decoder whose path holds a blank.
const std::string kArchiver = "/opt/archiver/extract";
const std::string kBinHexDecoder = "\"/opt/bin hex/unhex\"";
const std::string kUserRegistry =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Quimbo\\Vostrel]\r\n"
    "@=\"/opt/archiver/extract\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\StuffItEncoded\\shell\\open\\command]\r\n"
    "@=\"\\\"/opt/bin hex/unhex\\\" \\\"%1\\\" /quiet\"\r\n";

class BatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "parvonel-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    // A first argument holding "/m" (any case) is the mail switch: the
    // paths the tests name must not hold it.
    std::string lower = root_;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    ASSERT_EQ(lower.find("/m"), std::string::npos) << "run the tests with a TMPDIR without \"/m\"";
    Install("prog");
    for (const char* dir : {"in", "cwd", "home/.config/parvonel"}) fs::create_directories(root_ + "/" + dir);
    Write(root_ + "/home/.config/parvonel/registry.reg", kUserRegistry);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  // A copy of the program with its shipped companion files in ROOT/FOLDER.
  void Install(const std::string& folder) {
    prog_ = root_ + "/" + folder;
    fs::create_directories(prog_);
    for (const char* name : {"parvonel", "parvonel.reg", "parvonel-extract", "parvonel.txt"}) {
      const fs::path src = fs::path(PARVONEL_BIN_DIR) / name;
      ASSERT_TRUE(fs::exists(src)) << src << " (build the parvonel_data target)";
      fs::copy_file(src, prog_ + "/" + name, fs::copy_options::overwrite_existing);
      fs::permissions(prog_ + "/" + name, fs::status(src).permissions());
    }
  }

  std::string Tmp() const { return prog_ + "/parvonel.tmp"; }
  std::string Ini() const { return prog_ + "/parvonel.ini"; }
  std::string In(const std::string& name) const { return root_ + "/in/" + name; }

  // `text` with {arch} and {hex} (the two decoders), {tmp} and {in} (the
  // temporary file and `input`) filled in.
  std::string Expand(const std::string& text, const std::string& input) const {
    return Fill(text, {{"arch", kArchiver}, {"hex", kBinHexDecoder}, {"tmp", Tmp()}, {"in", input}});
  }

  // Copies the fixture REL into the input folder, under `name` or its own
  // name; returns its path.
  std::string Input(const std::string& rel, const std::string& name = "") {
    const std::string path = In(name.empty() ? fs::path(rel).filename().string() : name);
    Write(path, Fixture(rel));
    return path;
  }

  // Runs `parvonel --batch ARGS...` from a current folder of its own and
  // checks that nothing but the temporary file (and whatever `may_appear_`
  // adds) appeared in the program's folder, the input folder or the
  // current folder.
  Outcome Run(std::vector<std::string> args, std::vector<std::string> wrapper = {}) {
    const std::set<std::string> before = Listing();
    args.insert(args.begin(), {prog_ + "/parvonel", "--batch"});
    args.insert(args.begin(), wrapper.begin(), wrapper.end());
    Outcome r = Spawn(args, root_ + "/cwd",
                      {{"HOME", root_ + "/home"},
                       {"XDG_CONFIG_HOME", root_ + "/home/.config"},
                       {"XDG_CACHE_HOME", root_ + "/home/.cache"},
                       {"PARVONEL_EXTRACT_DIR", std::nullopt}});
    for (const std::string& path : Listing()) {
      // The temporary file, and its claim while a decoder may still read it.
      if (before.count(path) || path == Tmp() || path == Tmp() + ".inuse" || may_appear_.count(path)) {
        continue;
      }
      ADD_FAILURE() << "the run left " << path;
    }
    return r;
  }

  // The command that runs the program as a user to whom a file without
  // permissions is closed: none for an ordinary user; for root, setpriv
  // to nobody (the folders are opened to others for reading, not for
  // writing). False when there is no such way.
  bool Unprivileged(std::vector<std::string>* wrapper) {
    wrapper->clear();
    if (geteuid() != 0) return true;
    if (Spawn({"setpriv", "--version"}, root_).status != 0) return false;
    for (const std::string& dir : {root_, prog_, root_ + "/in", root_ + "/cwd"}) {
      fs::permissions(dir, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    // The program's folder is that user's own, as a per-user install's is.
    fs::permissions(prog_, fs::perms::others_write, fs::perm_options::add);
    *wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    return true;
  }

  std::set<std::string> Listing() const {
    std::set<std::string> out;
    for (const std::string& dir : {prog_, root_ + "/in", root_ + "/cwd"}) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(dir, ec)) out.insert(entry.path().string());
    }
    return out;
  }

  std::string root_;
  std::string prog_;
  std::set<std::string> may_appear_;
};

// Every kind of input the detection tells apart, from a file named on the
// command line to the decoder's command line: the memo's preview and
// "Encoding: " line, which decoder gets which file, and the temporary file
// byte for byte (an older one stays as it was when the input goes as it is).
TEST_F(BatchRun, EachKindOfInputReachesItsDecoderInItsShape) {
  struct Case {
    const char* input;
    const char* memo;
    const char* tmp;       // nullptr: no temporary file is written
    const char* launched;  // the decoder's command line
  } cases[] = {
      {"batch/att.txt", "batch/att.txt.memo", "batch/att.txt.tmp", "{arch} {tmp}"},
      {"batch/notes.txt", "batch/notes.txt.memo", "batch/notes.txt.tmp", "{arch} {tmp}"},
      {"batch/u.dat", "batch/u.dat.memo", "batch/u.dat.tmp", "{arch} {tmp}"},
      {"batch/h.hqx", "batch/h.hqx.memo", "batch/h.hqx.tmp", "{hex} {tmp}"},
      {"mail/single-part.eml", "batch/single-part.eml.memo", "mail/single-part.rewritten", "{arch} {tmp}"},
      {"batch/hello.uue", "batch/hello.uue.memo", nullptr, "{arch} {in}"},
      {"batch/hello.hqx", "batch/hello.hqx.memo", nullptr, "{hex} {in}"},
      {"batch/data.bin", "batch/data.bin.memo", nullptr, "{arch} {in}"},
      {"batch/mac.txt", "batch/mac.txt.memo", nullptr, "{arch} {in}"},
      // On Linux a lone LF ends a line: the same body saved with LF
      // line ends takes the road of the CR LF one.
      {"batch/att-lf.txt", "batch/att-lf.txt.memo", "batch/att-lf.txt.tmp", "{arch} {tmp}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Write(Tmp(), kOlderTmp);
    const std::string input = Input(c.input);
    const Outcome r = Run({"--no-launch", input});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "caption: Parvonel  " + fs::path(input).filename().string() + "\n" +
                         Expand("launch: " + std::string(c.launched) + "\n", input));
    EXPECT_EQ(r.out, Fixture(c.memo));
    EXPECT_EQ(ReadAll(Tmp()), c.tmp ? Fixture(c.tmp) : kOlderTmp);
  }
}

// A whole mail named after "/m" skips the byte scan and the detection.
TEST_F(BatchRun, MailSwitchHandsTheFileOverAsAMail) {
  const std::string input = Input("mail/single-part.eml", "saved.txt");
  const Outcome r = Run({"--no-launch", "/M", input});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "caption: Parvonel  saved.txt\nlaunch: " + kArchiver + " " + Tmp() + "\n");
  EXPECT_EQ(r.out, Fixture("batch/single-part.eml.memo"));
  EXPECT_EQ(ReadAll(Tmp()), Fixture("mail/single-part.rewritten"));
}

// A mail part without a transfer encoding is written straight into the
// extraction folder (in the home folder here, which has no Desktop), and
// that folder is opened before the decoder starts on the rest.
TEST_F(BatchRun, MailWithAPlainPartOpensTheExtractionFolder) {
  const std::string input = Input("mail/7bit.eml");
  const std::string folder = root_ + "/home/parvonel/";
  const Outcome r = Run({"--no-launch", input});
  EXPECT_EQ(r.status, 0);
  // Both named parts need no decoding (one declares 7bit, one nothing):
  // the program writes both, and no decoder is started.
  EXPECT_EQ(r.err, "caption: Parvonel  7bit.eml\nmessage: A file will be extracted to:␊␍" + folder +
                       "plain.txt\nmessage: A file will be extracted to:␊␍" + folder +
                       "direct.txt\nopen-folder: " + folder + "\n");
  EXPECT_EQ(ReadAll(folder + "plain.txt"), Fixture("mail/7bit.expected/plain.txt"));
  EXPECT_EQ(ReadAll(folder + "direct.txt"), Fixture("mail/7bit.expected/direct.txt"));
}

// The file handed over is put in double quotes when it holds a blank and
// no double quote: the input itself, or the temporary file when the
// program's folder holds a blank.
TEST_F(BatchRun, FileToPassIsQuotedWhenItHoldsABlank) {
  struct Case {
    const char* program_folder;
    const char* input;
    const char* saved_as;
    const char* launched;
  } cases[] = {
      {"prog", "batch/hello.uue", "saved body.uue", "\"{in}\""},
      {"prog", "batch/hello.uue", "say \"hi\" now.uue", "{in}"},
      {"the prog", "batch/att.txt", "att.txt", "\"{tmp}\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved_as);
    Install(c.program_folder);
    const std::string input = Input(c.input, c.saved_as);
    const Outcome r = Run({"--no-launch", input});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "caption: Parvonel  " + std::string(c.saved_as) + "\nlaunch: " + kArchiver + " " +
                         Fill(c.launched, {{"in", input}, {"tmp", Tmp()}}) + "\n");
  }
  EXPECT_EQ(ReadAll(Tmp()), Fixture("batch/att.txt.tmp"));
}

// A file name is bytes: the envelope names the file with the bytes of its
// name, and the transcript shows a name that is no UTF-8 as Shift_JIS, or
// as its bytes with --raw.
TEST_F(BatchRun, FileNameBytesReachTheEnvelopeUnchanged) {
  const std::string name = "\x83\x65\x83\x58\x83\x67.txt";  // テスト.txt in Shift_JIS
  const std::string input = Input("batch/att.txt", name);
  std::string envelope = Fixture("batch/att.txt.tmp");
  for (std::size_t at; (at = envelope.find("\"att.txt\"")) != std::string::npos;) {
    envelope.replace(at, 9, "\"" + name + "\"");
  }
  const std::string launch = "launch: " + kArchiver + " " + Tmp() + "\n";
  Outcome r = Run({"--no-launch", input});
  EXPECT_EQ(r.err, "caption: Parvonel  テスト.txt\n" + launch);
  EXPECT_EQ(ReadAll(Tmp()), envelope);
  r = Run({"--no-launch", "--raw", input});
  EXPECT_EQ(r.err, "caption: Parvonel  " + name + "\n" + launch);
  EXPECT_EQ(ReadAll(Tmp()), envelope);
}

// Debug levels: 2 shows the codes, lists the temporary file (final code
// above 10 only) and the command line; 1 shows detection's two messages
// and the command line.
TEST_F(BatchRun, DebugLevelsShowCodesListingAndCommandLine) {
  const std::string uu_memo = Fixture("batch/u.dat.memo");
  const std::string uu_tmp = AsMemoLines(Fixture("batch/u.dat.tmp"));
  struct Case {
    int debug;
    const char* input;
    std::string err;
    std::string out;
  } cases[] = {
      {2, "batch/u.dat",
       "message: Param1:{in}\ncaption: Parvonel  u.dat\nmessage: 3\nmessage: Final code: 13\n"
       "launch: {arch} {tmp}\n",
       uu_memo + "\n" + uu_tmp + "{arch} {tmp}\n"},
      {2, "batch/hello.uue",
       "message: Param1:{in}\ncaption: Parvonel  hello.uue\nmessage: 8\nmessage: Final code: 8\n"
       "launch: {arch} {in}\n",
       Fixture("batch/hello.uue.memo") + "{arch} {in}\n"},
      {1, "batch/u.dat",
       "caption: Parvonel  u.dat\nmessage: DetermineEncoding 1: 0\nmessage: DetermineEncoding 2: 3\n"
       "launch: {arch} {tmp}\n",
       uu_memo + "{arch} {tmp}\n"},
      {1, "batch/hello.hqx",
       "caption: Parvonel  hello.hqx\nmessage: DetermineEncoding 1: 7\nmessage: DetermineEncoding 2: 7\n"
       "launch: {hex} {in}\n",
       Fixture("batch/hello.hqx.memo") + "{hex} {in}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.debug) + " " + c.input);
    Write(Ini(), "[Program]\r\nDebugMode=" + std::to_string(c.debug) + "\r\n");
    const std::string input = Input(c.input);
    const Outcome r = Run({"--no-launch", input});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, Expand(c.err, input));
    EXPECT_EQ(r.out, Expand(c.out, input));
  }
}

// A Decode command after a dispatch forces its encoding on the same file:
// no second "Encoding: " line, the envelope of the forced code, and for
// Uu-encode and BinHex the code chosen from the first memo line longer
// than 4 bytes.
TEST_F(BatchRun, DecodeCommandsForceAnEncodingOnTheDispatchedFile) {
  const std::string att_lines = WithoutEmptyLines(Fixture("batch/att.txt"));
  struct Case {
    const char* input;
    const char* menu;
    const char* dispatched;  // the dispatch's command line
    const char* forced;      // the command's
    std::string tmp;
  } cases[] = {
      {"batch/u.dat", "Base64", "{arch} {tmp}", "{arch} {tmp}",
       MimeEnvelope("u.dat", "base64", Fixture("batch/u.dat"))},
      {"batch/att.txt", "QuotedPrintable", "{arch} {tmp}", "{arch} {tmp}",
       MimeEnvelope("att.txt", "quoted-printable", att_lines)},
      // The first long memo line is a begin line: -8, the file goes as it is.
      {"batch/hello.uue", "UuEncode", "{arch} {in}", "{arch} {in}", kOlderTmp},
      // It is not: -3, the uuencode envelope.
      {"batch/h.hqx", "UuEncode", "{hex} {tmp}", "{arch} {tmp}",
       "begin 644 h\r\n" + Fixture("batch/h.hqx") + "end\r\n"},
      // The BinHex header line: -7; without it: -4, the BinHex envelope.
      {"batch/hello.hqx", "BinHex", "{hex} {in}", "{hex} {in}", kOlderTmp},
      {"batch/att.txt", "BinHex", "{arch} {tmp}", "{hex} {tmp}",
       "(This file must be converted with BinHex 4.0)\r\n" + att_lines},
      // Archive passes the file as it is and writes nothing.
      {"batch/att.txt", "Archive", "{arch} {tmp}", "{arch} {in}", Fixture("batch/att.txt.tmp")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + c.menu);
    Write(Tmp(), kOlderTmp);
    const std::string input = Input(c.input);
    const Outcome r = Run({"--no-launch", "--menu", c.menu, input});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "caption: Parvonel  " + fs::path(input).filename().string() + "\n" +
                         Expand("launch: " + std::string(c.dispatched) + "\nlaunch: " + c.forced + "\n", input));
    EXPECT_EQ(r.out, Fixture(std::string(c.input) + ".memo"));
    EXPECT_EQ(ReadAll(Tmp()), c.tmp);
  }
}

// After Help there is no target file: Base64 does nothing, Archive still
// starts the decoder, with no file to pass.
TEST_F(BatchRun, ArchiveAfterHelpStartsTheDecoderWithoutAFile) {
  const std::string input = Input("batch/att.txt");
  const Outcome r =
      Run({"--no-launch", "--menu", "Help", "--menu", "Base64", "--menu", "Archive", input});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "caption: Parvonel  att.txt\nlaunch: " + kArchiver + " " + Tmp() + "\n" + kHelpCaption +
                       "launch: " + kArchiver + " \n");
  EXPECT_EQ(r.out, AsMemoLines(ReadAll(prog_ + "/parvonel.txt")));
  EXPECT_EQ(ReadAll(Tmp()), Fixture("batch/att.txt.tmp"));
}

// IniFile shows the settings file for editing; Save writes the memo back
// with CR LF between the lines and no line end added at the end.
TEST_F(BatchRun, IniFileThenSaveRewritesTheSettingsWithCrLf) {
  Write(Ini(), "[Program]\nAutoClose=1\r; own notes\rShiftProg=/opt/own/decoder\r\n\r\n[Other]\nKey=v");
  const Outcome r = Run({"--no-launch", "--menu", "IniFile", "--menu", "Save"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kHelpCaption + "caption: Parvonel  " + Ini() + "   (編集できます)\n");
  EXPECT_EQ(r.out, "[Program]\nAutoClose=1\n; own notes\nShiftProg=/opt/own/decoder\n\n[Other]\nKey=v\n");
  EXPECT_EQ(ReadAll(Ini()),
            "[Program]\r\nAutoClose=1\r\n; own notes\r\nShiftProg=/opt/own/decoder\r\n\r\n[Other]\r\nKey=v");
}

// Save writes the settings only while they are the last text IniFile
// loaded and nothing has reached the envelope writer since.
TEST_F(BatchRun, SaveNeedsTheSettingsText) {
  const std::string settings = "[Program]\nShiftProg=/opt/own/decoder\n";
  const std::string saved = "[Program]\r\nShiftProg=/opt/own/decoder\r\n";
  const std::string editing = "caption: Parvonel  {ini}   (編集できます)\n";
  struct Case {
    std::vector<std::string> steps;
    std::string err_after_help;
    bool saves;
  } cases[] = {
      {{"--menu", "Save"}, "message: Cannnot save\n", false},
      // A dispatch empties the file being edited.
      {{"--menu", "IniFile", "--drop", "{att}", "--menu", "Save"},
       editing + "caption: Parvonel  att.txt\nlaunch: " + kArchiver + " {tmp}\nmessage: Cannnot save\n", false},
      // Base64 without a target file reaches nothing; Archive reaches the
      // envelope writer, which empties it.
      {{"--menu", "IniFile", "--menu", "Base64", "--menu", "Save"}, editing, true},
      {{"--menu", "IniFile", "--menu", "Archive", "--menu", "Save"},
       editing + "launch: /opt/own/decoder \nmessage: Cannnot save\n", false},
  };
  const std::string att = Input("batch/att.txt");
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& step : c.steps) trace += step + " ";
    SCOPED_TRACE(trace);
    Write(Ini(), settings);
    std::vector<std::string> args = {"--no-launch"};
    for (const std::string& step : c.steps) args.push_back(Fill(step, {{"att", att}}));
    const Outcome r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kHelpCaption + Fill(c.err_after_help, {{"ini", Ini()}, {"tmp", Tmp()}}));
    EXPECT_EQ(ReadAll(Ini()), c.saves ? saved : settings);
  }
}

// Exit and Save and Exit end the run where they stand: the commands after
// them are not run. About shows the product and its version.
TEST_F(BatchRun, ExitCommandsEndTheRunAtOnce) {
  Write(Ini(), "[Program]\nDebugMode=0\n");
  const std::string about = "message: Parvonel␊Version 1.0.0\n";
  struct Case {
    std::vector<std::string> menus;
    std::string err_after_help;
    std::string ini;
  } cases[] = {
      {{"About"}, about, "[Program]\nDebugMode=0\n"},
      {{"Exit", "About", "IniFile", "Save"}, "", "[Program]\nDebugMode=0\n"},
      {{"SaveandExit", "About"}, "message: Cannnot save\n", "[Program]\nDebugMode=0\n"},
      {{"IniFile", "SaveandExit", "About", "Help"}, "caption: Parvonel  {ini}   (編集できます)\n",
       "[Program]\r\nDebugMode=0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menus.front());
    std::vector<std::string> args = {"--no-launch"};
    for (const std::string& menu : c.menus) args.insert(args.end(), {"--menu", menu});
    const Outcome r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kHelpCaption + Fill(c.err_after_help, {{"ini", Ini()}}));
    EXPECT_EQ(ReadAll(Ini()), c.ini);
  }

  // A Save that fails keeps the window open: the commands after Save and
  // Exit run.
  std::vector<std::string> unprivileged;
  if (!Unprivileged(&unprivileged)) GTEST_SKIP() << "root writes every file, and setpriv is missing";
  fs::permissions(Ini(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const Outcome r =
      Run({"--no-launch", "--menu", "IniFile", "--menu", "SaveandExit", "--menu", "About"}, unprivileged);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kHelpCaption + "caption: Parvonel  " + Ini() + "   (編集できます)\nerror: Cannot create file " +
                       Ini() + ": Permission denied.\n" + about);
  EXPECT_EQ(r.out, "[Program]\nDebugMode=0\n");
  EXPECT_EQ(ReadAll(Ini()), "[Program]\r\nDebugMode=0\r\n");
}

// A program named or dropped is registered as the user's decoder: its path
// as given goes into the settings file, whose other lines stay as they
// were, and the memo confirms it; nothing is started. The run goes on with
// the decoder it started with.
TEST_F(BatchRun, ProgramFileIsRegisteredAsTheUsersDecoder) {
  const std::string settings =
      "; my settings\r\n[Program]\r\nShiftProg=/opt/old/decoder\r\nDebugMode=0\r\n[Other]\r\nx=1\r\n";
  const std::string program = In("Own Decoder");
  Write(program, "#!/bin/sh\nexit 0\n");
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const std::string registered =
      "; my settings\r\n[Program]\r\nShiftProg=" + program + "\r\nDebugMode=0\r\n[Other]\r\nx=1\r\n";
  const std::string confirmation = "\n\n\n\n   " + program + "\n" + kRegistered + "\n";

  Write(Ini(), settings);
  Outcome r = Run({"--no-launch", program});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, confirmation);
  EXPECT_EQ(ReadAll(Ini()), registered);

  // Dropped, then a file dropped after it: decoded with the start-up
  // ShiftProg (Shift held, so ShiftProg comes first).
  Write(Ini(), settings);
  const std::string att = Input("batch/att.txt");
  r = Run({"--no-launch", "--shift", "--drop", program, "--drop", att});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kHelpCaption + "caption: Parvonel  att.txt\nlaunch: /opt/old/decoder " + Tmp() + "\n");
  EXPECT_EQ(r.out, Fixture("batch/att.txt.memo"));
  EXPECT_EQ(ReadAll(Ini()), registered);

  // Without a settings file the registration creates one.
  fs::remove(Ini());
  may_appear_.insert(Ini());
  r = Run({"--no-launch", "--drop", program});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, confirmation);
  EXPECT_EQ(ReadAll(Ini()), "[Program]\r\nShiftProg=" + program + "\r\n");

  // A script without the execute permission is data, not a program: a
  // text (its LF line ends read as lines) in which nothing is attached.
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(Ini());
  may_appear_.clear();
  r = Run({"--no-launch", program});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "caption: Parvonel  Own Decoder\nmessage: No files attached.\n");
  EXPECT_FALSE(fs::exists(Ini()));
}

// Shift reverses the order of preference: the user's ShiftProg before the
// BinHex file class and the archiver, for both decoders.
TEST_F(BatchRun, ShiftPrefersTheUsersDecoder) {
  Write(Ini(), "[Program]\r\nShiftProg=/opt/own/decoder --keep\r\n");
  struct Case {
    bool shift;
    const char* input;
    std::string decoder;
  } cases[] = {
      {false, "batch/att.txt", kArchiver},
      {true, "batch/att.txt", "/opt/own/decoder --keep"},
      {false, "batch/h.hqx", kBinHexDecoder},
      {true, "batch/h.hqx", "/opt/own/decoder --keep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + (c.shift ? " with Shift" : ""));
    const std::string input = Input(c.input);
    std::vector<std::string> args = {"--no-launch", input};
    if (c.shift) args.insert(args.begin(), "--shift");
    const Outcome r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "caption: Parvonel  " + fs::path(input).filename().string() + "\nlaunch: " + c.decoder +
                         " " + Tmp() + "\n");
  }
}

// Without any decoder the dispatch stops before the memo is touched, and
// writes no temporary file.
TEST_F(BatchRun, NoDecoderAtAll) {
  Write(root_ + "/home/.config/parvonel/registry.reg",
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Quimbo\\Vostrel]\r\n"
        "[-HKEY_CLASSES_ROOT\\StuffItEncoded]\r\n");
  const std::string input = Input("batch/att.txt");
  Outcome r = Run({"--no-launch", input});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "caption: Parvonel  att.txt\nmessage: No decode programs installed.\n");
  EXPECT_EQ(r.out, kInitialMemo);
  EXPECT_FALSE(fs::exists(Tmp()));

  // Dropped onto the help view: the help text stays.
  r = Run({"--no-launch", "--drop", input});
  EXPECT_EQ(r.err, kHelpCaption + "caption: Parvonel  att.txt\nmessage: No decode programs installed.\n");
  EXPECT_EQ(r.out, AsMemoLines(ReadAll(prog_ + "/parvonel.txt")));
  EXPECT_FALSE(fs::exists(Tmp()));
}

// A decoder that cannot be started: reported in the transcript, exit
// status 3, and the run is otherwise complete.
TEST_F(BatchRun, DecoderThatCannotBeStarted) {
  const std::string missing = root_ + "/nowhere/decoder";
  Write(Ini(), "[Program]\r\nShiftProg=" + missing + "\r\n");
  const std::string input = Input("batch/att.txt");
  const Outcome r = Run({"--shift", input});
  EXPECT_EQ(r.status, 3);
  const std::string command = missing + " " + Tmp();
  EXPECT_EQ(r.err, "caption: Parvonel  att.txt\nlaunch: " + command + "\nlaunch-failed: " + command +
                       ": No such file or directory\n");
  EXPECT_EQ(r.out, Fixture("batch/att.txt.memo"));
  EXPECT_EQ(ReadAll(Tmp()), Fixture("batch/att.txt.tmp"));
}

// A script that records how it was started (its current folder, its
// arguments, the extraction folder it was told and the file named first)
// into RECORDER.out.
void WriteRecorder(const std::string& recorder) {
  fs::create_directories(fs::path(recorder).parent_path());
  Write(recorder,
        "#!/bin/sh\n"
        "{ pwd; echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; echo \"$PARVONEL_EXTRACT_DIR\"; "
        "cat \"$1\"; } > \"$0.part\" && mv \"$0.part\" \"$0.out\"\n");
  fs::permissions(recorder, fs::perms::owner_all);
}

// What the recorder wrote, once it has written it (it runs on its own).
std::string RecordOf(const std::string& recorder) {
  const std::string record = recorder + ".out";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(record) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ReadAll(record);
}

// A decoder that starts: a recorder script as ShiftProg gets the temporary
// path (holding a blank) as one argument, runs in the program's current
// folder and is told the extraction folder.
TEST_F(BatchRun, StartedDecoderGetsTheTemporaryFileAsOneArgument) {
  Install("the prog");
  const std::string recorder = root_ + "/tools/record";
  WriteRecorder(recorder);
  Write(Ini(), "[Program]\r\nShiftProg=" + recorder + "\r\n");
  const std::string input = Input("batch/att.txt");
  const Outcome r = Run({"--shift", input});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "caption: Parvonel  att.txt\nlaunch: " + recorder + " \"" + Tmp() + "\"\n");
  EXPECT_EQ(RecordOf(recorder), root_ + "/cwd\n1\n[" + Tmp() + "]\n" + root_ + "/home/parvonel/\n" +
                                    Fixture("batch/att.txt.tmp"));
}

// A program registered from a folder whose path holds a blank is stored
// without quotes, as it was named, and must start at the next run.
TEST_F(BatchRun, RegisteredProgramInAFolderWithABlankStartsAtTheNextRun) {
  const std::string recorder = root_ + "/own tools/record";
  WriteRecorder(recorder);
  may_appear_.insert(Ini());
  Outcome r = Run({"--no-launch", recorder});
  ASSERT_EQ(ReadAll(Ini()), "[Program]\r\nShiftProg=" + recorder + "\r\n") << r.err;

  const std::string input = Input("batch/att.txt");
  r = Run({"--shift", input});
  EXPECT_EQ(r.err, "caption: Parvonel  att.txt\nlaunch: " + recorder + " " + Tmp() + "\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(RecordOf(recorder), root_ + "/cwd\n1\n[" + Tmp() + "]\n" + root_ + "/home/parvonel/\n" +
                                    Fixture("batch/att.txt.tmp"));
}

// Input that is not a readable file: the input is opened before anything
// else, in mail mode or not, and the failure ends the dispatch with the
// error box after the memo has been cleared. So does a file that cannot be
// read.
TEST_F(BatchRun, InputThatIsNoReadableFile) {
  fs::create_directories(In("folder.d"));
  struct Case {
    bool mail;
    const char* name;
    int status;
    std::string err;
    std::string out;
  } cases[] = {
      {false, "gone.txt", 1, "error: Cannot open file {in}: No such file or directory.\n", ""},
      {false, "folder.d", 1, "error: Cannot open file {in}: Is a directory.\n", ""},
      {true, "gone.txt", 1, "error: Cannot open file {in}: No such file or directory.\n", ""},
      {true, "folder.d", 1, "error: Cannot open file {in}: Is a directory.\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mail ? "/m " : "") + c.name);
    std::vector<std::string> args = {"--no-launch", In(c.name)};
    if (c.mail) args.insert(args.begin() + 1, "/m");
    const Outcome r = Run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "caption: Parvonel  " + std::string(c.name) + "\n" + Fill(c.err, {{"in", In(c.name)}}));
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(fs::exists(Tmp()));
  }

  const std::string secret = Input("batch/att.txt", "secret.txt");
  fs::permissions(secret, fs::perms::none);
  std::vector<std::string> wrapper;
  if (!Unprivileged(&wrapper)) GTEST_SKIP() << "root reads every file, and setpriv is missing";
  const Outcome r = Run({"--no-launch", secret}, wrapper);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "caption: Parvonel  secret.txt\nerror: Cannot open file " + secret + ": Permission denied.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(Tmp()));
}

// A program folder that the user may not write (a system folder, say), and
// the user's own folders for those files not writable either: the error
// box names the file or folder and says why.
TEST_F(BatchRun, ProgramFolderThatCannotBeWritten) {
  std::vector<std::string> unprivileged;
  if (!Unprivileged(&unprivileged)) GTEST_SKIP() << "root writes every file, and setpriv is missing";
  const std::string body = Input("batch/att.txt");
  const std::string mail = Input("mail/base64.eml");
  const std::string program = In("decoder");
  Write(program, "#!/bin/sh\n");
  fs::permissions(program, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const fs::perms writes = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(prog_, writes, fs::perm_options::remove);
  const std::string no_tmp =
      "error: Cannot create file " + root_ + "/home/.cache/parvonel/parvonel.tmp.inuse: No such file or directory.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{body}, "caption: Parvonel  att.txt\n" + no_tmp},
      {{"/m", mail}, "caption: Parvonel  base64.eml\n" + no_tmp},
      {{program}, "error: Unable to write to " + root_ + "/home/.config/parvonel/parvonel.ini: Permission denied.\n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    c.args.insert(c.args.begin(), "--no-launch");
    const Outcome r = Run(c.args, unprivileged);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  fs::permissions(prog_, fs::perms::owner_write, fs::perm_options::add);
}

// Registration when the settings file cannot be written: the error box
// names it, the memo keeps its text, and the exit status is 1.
TEST_F(BatchRun, RegistrationWithSettingsThatCannotBeWritten) {
  const std::string program = In("decoder");
  Write(program, "#!/bin/sh\n");
  fs::permissions(program, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  std::vector<std::string> unprivileged;
  const bool can_drop_rights = Unprivileged(&unprivileged);
  struct Case {
    const char* what;
    bool read_only;
    const char* why;
  } cases[] = {{"a folder", false, "Is a directory"}, {"a read-only file", true, "Permission denied"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.read_only && !can_drop_rights) GTEST_SKIP() << "root writes every file, and setpriv is missing";
    fs::remove_all(Ini());
    if (c.read_only) {
      Write(Ini(), "[Program]\r\n");
      fs::permissions(Ini(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    } else {
      fs::create_directory(Ini());
    }
    const Outcome r = Run({"--no-launch", program}, c.read_only ? unprivileged : std::vector<std::string>{});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Unable to write to " + Ini() + ": " + c.why + ".\n");
    EXPECT_EQ(r.out, kInitialMemo);
  }
}

}  // namespace
}  // namespace parvonel
