// Whole mails through the built program in batch mode: the rewritten mail
// in the temporary file beside the program, the parts the program extracts
// itself, the transcript, and the attachments that the shipped decoder
// gives back from the rewritten mail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/backend/decoder_fixtures.h"
#include "tests/e2e/run_program.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const std::string kMails = std::string(PARVONEL_FIXTURES) + "/mail/";

// A file of the sample mails' MANIFEST: who writes it and its name.
struct Expected {
  std::string who;  // "decoder" or "parvonel"
  std::string name;
};

// The sample mails in MANIFEST order, each with the files it must give.
std::vector<std::pair<std::string, std::vector<Expected>>> ReadManifest() {
  std::vector<std::pair<std::string, std::vector<Expected>>> mails;
  std::ifstream in(kMails + "MANIFEST");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t a = line.find(' ');
    const std::size_t b = line.find(' ', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string mail = line.substr(0, a);
    if (mails.empty() || mails.back().first != mail) mails.push_back({mail, {}});
    mails.back().second.push_back({line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return mails;
}

std::vector<std::string> ManifestMails() {
  std::vector<std::string> names;
  for (const auto& [mail, files] : ReadManifest()) names.push_back(mail);
  return names;
}

// Lines joined with CR LF, as a mail program saves a mail.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The first `n` lines of a CR LF text, each ended with LF: the preview as
// batch mode prints the memo.
std::string FirstLines(const std::string& text, std::size_t n) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < n && start < text.size(); ++i) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    out += text.substr(start, end - start) + "\n";
    start = end + 2;
  }
  return out;
}

class MailProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = parvonel::testing::MakeProgramCopy();
    // A home without a Desktop folder: the extraction folder is
    // HOME/parvonel/.
    fs::create_directories(dir_ + "/home/.config");
    fs::create_directories(dir_ + "/in");
    extract_ = dir_ + "/home/parvonel/";
    tmp_ = dir_ + "/prog/parvonel.tmp";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program copy in batch mode with `args`, in the test's folder.
  Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {dir_ + "/prog/parvonel", "--batch"});
    return Spawn(args, dir_,
                 {{"HOME", dir_ + "/home"},
                  {"XDG_CONFIG_HOME", dir_ + "/home/.config"},
                  {"PARVONEL_EXTRACT_DIR", std::nullopt}});
  }

  // Saves `bytes` as in/NAME and gives its path.
  std::string Input(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/in/" + name;
    Write(path, bytes);
    return path;
  }

  // Every file and folder under the test's folder, relative to it.
  std::set<std::string> Tree() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      out.insert(fs::relative(e.path(), dir_).string());
    }
    return out;
  }

  // Waits until `path` holds exactly `bytes`; the decoder runs on after
  // the program has ended. Gives what the file held last.
  static std::string Await(const std::string& path, const std::string& bytes) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) {
      if (fs::exists(path) && (got = ReadAll(path)) == bytes) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return got;
  }

  // Waits for every file of `files` in the extraction folder, then checks
  // that the folder holds nothing else.
  void ExpectExtracted(const std::map<std::string, std::string>& files, const std::string& log) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : files) {
      names.insert(name);
      const std::string got = Await(extract_ + name, bytes);
      EXPECT_TRUE(got == bytes) << name << ": " << got.size() << " bytes, not the " << bytes.size()
                                << " put in\n" << log;
    }
    std::set<std::string> found;
    if (fs::exists(extract_)) {
      for (const auto& e : fs::directory_iterator(extract_)) found.insert(e.path().filename().string());
    }
    EXPECT_EQ(found, names) << log;
    AwaitInputRemoved();
  }

  // The shipped decoder takes the temporary file aside as it starts and
  // removes it only after its last file is in place: a check of the
  // program's folder waits for that, or it races the decoder's last step.
  // A file that stays is still there after the wait, for the check to see.
  void AwaitInputRemoved() const {
    const fs::path folder = fs::path(tmp_).parent_path();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      bool aside = false;
      for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".parvonel-", 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ".part") {
          aside = true;
        }
      }
      if (!aside) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::string dir_, extract_, tmp_;
};

// --- the two worked examples, byte for byte

TEST_F(MailProgram, WorkedExamplesAreRewrittenByteForByte) {
  struct Case {
    std::string mail;
    std::string extracted;  // the part the program writes itself, or ""
    std::string body;       // what that file holds
  };
  for (const Case& c : {Case{"three-parts", "n.txt", "note"}, Case{"single-part", "", ""}}) {
    SCOPED_TRACE(c.mail);
    fs::remove_all(extract_);
    fs::remove(tmp_);
    const std::string mail = ReadAll(kMails + c.mail + ".eml");
    const std::string input = Input(c.mail + ".eml", mail);
    const Outcome run = Run({"--no-launch", "/m", input});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(ReadAll(tmp_) == ReadAll(kMails + c.mail + ".rewritten")) << ReadAll(tmp_);

    // The message holds LF then CR before the path; the transcript shows
    // them as the window would, as the symbols for LF and CR.
    std::string transcript = "caption: Parvonel  " + c.mail + ".eml\n";
    if (!c.extracted.empty()) {
      transcript += "message: A file will be extracted to:\u240A\u240D" + extract_ + c.extracted + "\n";
      transcript += "open-folder: " + extract_ + "\n";
    }
    transcript += "launch: parvonel-extract " + tmp_ + "\n";
    EXPECT_EQ(run.err, transcript);
    EXPECT_EQ(run.out, FirstLines(mail, 15) + "\nEncoding: E-mail (Mime) text\n");
    if (!c.extracted.empty()) {
      EXPECT_EQ(ReadAll(extract_ + c.extracted), c.body);
    } else {
      EXPECT_FALSE(fs::exists(extract_));
    }
  }
}

TEST_F(MailProgram, MailDroppedInMailModeIsRewrittenTheSameWay) {
  // "/m" alone shows the help text; the file dropped afterwards is a mail.
  const std::string input = Input("three-parts.eml", ReadAll(kMails + "three-parts.eml"));
  const Outcome run = Run({"--raw", "--no-launch", "--drop", input, "/m"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(ReadAll(tmp_) == ReadAll(kMails + "three-parts.rewritten")) << ReadAll(tmp_);
  // --raw: the message's own bytes, LF and CR as they are.
  EXPECT_EQ(run.err,
            "caption: Parvonel 説明書  (Read Only)\n"
            "caption: Parvonel  three-parts.eml\n"
            "message: A file will be extracted to:\n\r" + extract_ + "n.txt\n"
            "open-folder: " + extract_ + "\n"
            "launch: parvonel-extract " + tmp_ + "\n");
  EXPECT_EQ(ReadAll(extract_ + "n.txt"), "note");
}

// --- a mail found by its header, without "/m"

TEST_F(MailProgram, MailDetectedWithoutTheSwitchGivesTheSameRewrittenMail) {
  for (const std::string& mail : ManifestMails()) {
    SCOPED_TRACE(mail);
    // A relative path: the switch test finds "/m" anywhere in the first
    // argument, and the test's folder must not decide the outcome.
    const std::string input = "in/" + mail;
    ASSERT_EQ(input.find("/m"), std::string::npos);
    Input(mail, ReadAll(kMails + mail));
    fs::remove_all(extract_);
    const Outcome as_mail = Run({"--no-launch", "/m", input});
    const std::string rewritten = ReadAll(tmp_);
    fs::remove(tmp_);
    fs::remove_all(extract_);
    const Outcome detected = Run({"--no-launch", input});
    ASSERT_EQ(detected.status, 0) << detected.output;
    EXPECT_FALSE(rewritten.empty());
    EXPECT_TRUE(ReadAll(tmp_) == rewritten) << ReadAll(tmp_);
    EXPECT_EQ(detected.err, as_mail.err);
    EXPECT_EQ(detected.out, as_mail.out);
  }
}

// --- round trips with the shipped decoder

class MailRoundTrip : public MailProgram, public ::testing::WithParamInterface<std::string> {};

TEST_P(MailRoundTrip, EveryAttachmentComesBackUnderItsName) {
  const std::string mail = GetParam();
  std::vector<Expected> files;
  for (const auto& [m, f] : ReadManifest()) {
    if (m == mail) files = f;
  }
  const std::string input = Input(mail, ReadAll(kMails + mail));
  const Outcome run = Run({"/m", input});
  ASSERT_EQ(run.status, 0) << run.output;
  std::map<std::string, std::string> expected;
  bool own = false, for_decoder = false;
  for (const Expected& f : files) {
    const std::string stem = mail.substr(0, mail.size() - 4);
    expected[f.name] = ReadAll(kMails + stem + ".expected/" + f.name);
    own = own || f.who == "parvonel";
    for_decoder = for_decoder || f.who == "decoder";
  }
  // The decoder is started when something is left for it.
  EXPECT_EQ(run.err.find("\nlaunch: parvonel-extract " + tmp_ + "\n") != std::string::npos, for_decoder)
      << run.err;
  EXPECT_EQ(run.err.find("launch-failed:"), std::string::npos) << run.err;
  // A part the program writes itself is there when it has ended, and the
  // folder is opened for it.
  EXPECT_EQ(run.err.find("open-folder: " + extract_ + "\n") != std::string::npos, own) << run.err;
  ExpectExtracted(expected, run.output);
}

INSTANTIATE_TEST_SUITE_P(SampleMails, MailRoundTrip, ::testing::ValuesIn(ManifestMails()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param.substr(0, info.param.size() - 4)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// Mails that hand the decoder a uuencode or BinHex block, and encoded parts
// whose names hold a folder part.
TEST_F(MailProgram, BlocksAndPathNamesReachTheDecoder) {
  const std::string data = RandomBytes(2000, 7);
  const std::string other = RandomBytes(900, 8);
  struct Case {
    const char* label;
    std::string mail;
    std::map<std::string, std::string> files;
    std::string rewritten;  // the temporary file, when it is checked
  };
  const std::string marker = "(This file must be converted with BinHex 4.0)\r\n";
  const std::vector<Case> cases = {
      {"uuencode block in a text mail",
       Crlf({"Subject: s", "Content-Type: text/plain", "", "Here it is:", ""}) +
           Uuencode("u.bin", data),
       {{"u.bin", data}},
       // Copied through from the begin line on.
       Uuencode("u.bin", data)},
      {"BinHex block in a text mail",
       Crlf({"Subject: s", "Content-Type: text/plain", "", "Here it is:", ""}) + marker +
           BinHexLines("h.bin", data),
       {{"h.bin", data}},
       marker + BinHexLines("h.bin", data)},
      {"encoded parts named with folders",
       Crlf({"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"bp\"", "", "--bp",
             "Content-Type: application/octet-stream; name=\"../../up.bin\"",
             "Content-Transfer-Encoding: base64", ""}) +
           Base64Lines(data) +
           Crlf({"--bp", "Content-Type: application/octet-stream; name=\"" + dir_ + "/abs.bin\"",
                 "Content-Transfer-Encoding: base64", ""}) +
           Base64Lines(other) + Crlf({"--bp--"}),
       {{"up.bin", data}, {"abs.bin", other}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(extract_);
    // Each case starts from a program folder whose temporary file no
    // decoder still needs: the claim the last case's run left is ended.
    fs::remove(tmp_ + ".inuse");
    const std::string input = Input("mail.eml", c.mail);
    if (!c.rewritten.empty()) {
      // Looked at without a decoder, which removes the file once it has
      // decoded everything.
      ASSERT_EQ(Run({"--no-launch", "/m", input}).status, 0);
      EXPECT_TRUE(ReadAll(tmp_) == c.rewritten) << ReadAll(tmp_);
      fs::remove_all(extract_);
    }
    const std::set<std::string> before = Tree();
    const Outcome run = Run({"/m", input});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.err.find("\nlaunch: parvonel-extract " + tmp_ + "\n"), std::string::npos) << run.err;
    ExpectExtracted(c.files, run.output);
    // Nothing landed anywhere else in the test's folder.
    std::set<std::string> added;
    for (const std::string& p : Tree()) {
      if (!before.count(p) && p.rfind("home/parvonel", 0) != 0) added.insert(p);
    }
    added.erase("prog/parvonel.tmp");
    added.erase("prog/parvonel.tmp.inuse");
    EXPECT_EQ(added, std::set<std::string>{});
  }
}

// A BinHex attachment sent the usual way, in a 7bit part after another
// part: the conversion ends with 14 and hands the rewritten mail to the
// BinHex decoder, which must give back both attachments.
TEST_F(MailProgram, BinHexPartInAMultipartMailIsDecoded) {
  Write(dir_ + "/prog/parvonel.ini", "[Program]\r\nDebugMode=1\r\n");
  const std::string data = RandomBytes(2000, 7);
  const std::string other = RandomBytes(900, 8);
  const std::string mail =
      Crlf({"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"bx\"", "", "--bx",
            "Content-Type: application/octet-stream; name=\"o.bin\"",
            "Content-Transfer-Encoding: base64", ""}) +
      Base64Lines(other) +
      Crlf({"--bx", "Content-Type: application/mac-binhex40; name=\"h.hqx\"",
            "Content-Transfer-Encoding: 7bit", "", "(This file must be converted with BinHex 4.0)"}) +
      BinHexLines("h.bin", data) + Crlf({"--bx--"});
  const Outcome run = Run({"--no-launch", "/m", Input("mail.eml", mail)});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.err.find("message: ConvertMail 9: 14\nlaunch: parvonel-extract " + tmp_ + "\n"),
            std::string::npos)
      << run.err;
  // The decoder run here and waited for, so that a miss fails at once.
  const Outcome decoder = Spawn({dir_ + "/prog/parvonel-extract", tmp_}, dir_,
                                {{"PARVONEL_EXTRACT_DIR", extract_}});
  EXPECT_EQ(decoder.status, 0) << decoder.output;
  // Both attachments, whatever else the decoder leaves beside them (the
  // BinHex text under the part's own name, say).
  EXPECT_TRUE(ReadAll(extract_ + "o.bin") == other) << decoder.output;
  EXPECT_TRUE(ReadAll(extract_ + "h.bin") == data) << decoder.output;
}

// --- mails with nothing for the decoder

TEST_F(MailProgram, MailWithoutAttachmentStartsNothing) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"text only", Crlf({"Subject: s", "MIME-Version: 1.0", "Content-Type: text/plain", "", "Hi"})},
      {"one 7bit part",
       Crlf({"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
             "Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", "", "Hi", "--b--"})},
  };
  for (const auto& [label, mail] : cases) {
    SCOPED_TRACE(label);
    const Outcome run = Run({"/m", Input("mail.eml", mail)});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.err, "caption: Parvonel  mail.eml\nmessage: No files attached.\n");
    EXPECT_FALSE(fs::exists(extract_));
  }
}

// --- hostile file names of parts the program writes itself

TEST_F(MailProgram, PlainPartNamesStayInsideTheExtractionFolder) {
  struct Case {
    std::string name;      // the filename= value in the mail
    std::string written;   // the file that must appear in the folder, or ""
    bool refused = false;  // the file system refuses the name
  };
  const std::vector<Case> cases = {
      {"../evil.txt", "evil.txt"},
      // Up out of the test's folder and back into it: a program that
      // followed the climb would write where the listing sees it.
      {"../../../" + fs::path(dir_).filename().string() + "/deep.txt", "deep.txt"},
      {dir_ + "/abs.txt", "abs.txt"},
      {"sub/x.txt", "x.txt"},
      {"..\\..\\back.txt", "back.txt"},
      {"C:colon.txt", "colon.txt"},
      // An encoded word that decodes to ../../enc.txt: the cut comes after
      // the decoding.
      {"=?iso-2022-jp?b?Li4vLi4vZW5jLnR4dA==?=", "enc.txt"},
      {std::string("nul\0/../../x.txt", 16), "nul"},
      {"..", ""},
      {"sub/..", ""},
      {"/", ""},
      // Only the first 512 characters after "filename=" are searched for
      // the closing quote: a longer name is no name at all.
      {std::string(5000, 'a'), ""},
      {std::string(300, 'a'), std::string(300, 'a'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size() > 60 ? std::to_string(c.name.size()) + " bytes" : c.name);
    fs::remove_all(extract_);
    fs::remove(tmp_);
    const std::string mail =
        Crlf({"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
              "Content-Type: application/octet-stream; name=\"a.bin\"",
              "Content-Transfer-Encoding: base64", "", "QUJD", "--b", "Content-Type: text/plain",
              "Content-Disposition: attachment; filename=\"" + c.name + "\"", "", "evil", "--b--"});
    const std::string input = Input("mail.eml", mail);
    const std::set<std::string> before = Tree();
    const Outcome run = Run({"--no-launch", "/m", input});

    std::set<std::string> added;
    for (const std::string& p : Tree()) {
      if (!before.count(p)) added.insert(p);
    }
    std::set<std::string> expected = {"prog/parvonel.tmp"};
    if (!c.written.empty()) expected.insert({"home/parvonel", "home/parvonel/" + c.written});
    // A refused name ends the run: its temporary file is not completed.
    if (c.refused) expected.erase("home/parvonel/" + c.written);
    if (c.refused) expected.erase("prog/parvonel.tmp");
    EXPECT_EQ(added, expected);

    const std::string head = "caption: Parvonel  mail.eml\n";
    const std::string message =
        "message: A file will be extracted to:\u240A\u240D" + extract_ + c.written + "\n";
    if (c.refused) {
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_EQ(run.err.rfind(head + message + "error: Cannot create file " + extract_ + c.written, 0), 0u)
          << run.err;
      EXPECT_EQ(run.err.find("launch:"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("open-folder:"), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.status, 0) << run.output;
      const std::string shown = c.written.empty() ? "" : message;
      EXPECT_EQ(run.err, head + shown + "open-folder: " + extract_ + "\nlaunch: parvonel-extract " + tmp_ + "\n");
      if (!c.written.empty()) {
        EXPECT_EQ(ReadAll(extract_ + c.written), "evil");
      }
    }
  }
}

TEST_F(MailProgram, ExtractionFolderUnderAMissingFolderIsAnError) {
  // The user's registry: extract into a folder whose parent is missing.
  fs::create_directories(dir_ + "/home/.config/parvonel");
  Write(dir_ + "/home/.config/parvonel/registry.reg",
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Quimbo\\Vostrel\\m_tbsExtract1]\r\n"
        "\"m_rdbSpecifiedFolder\"=dword:00000001\r\n"
        "\"m_edtExtractDir\"=\"" + dir_ + "/missing/out\"\r\n");
  const Outcome run = Run({"/m", Input("three-parts.eml", ReadAll(kMails + "three-parts.eml"))});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(run.err.rfind("caption: Parvonel  three-parts.eml\n"
                          "error: Cannot create folder " + dir_ + "/missing/out/parvonel/",
                          0),
            0u)
      << run.err;
  EXPECT_EQ(run.err.find("launch:"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("open-folder:"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir_ + "/missing"));
  EXPECT_FALSE(fs::exists(extract_));
}

// --- debug reports

TEST_F(MailProgram, DebugModeOneReportsTheConversionStates) {
  Write(dir_ + "/prog/parvonel.ini", "[Program]\r\nDebugMode=1\r\n");
  const std::string mail =
      Crlf({"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b2\"", "", "--b2",
            "Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", "", "Hi", "--b2",
            "Content-Type: application/octet-stream; name=\"x.bin\"",
            "Content-Transfer-Encoding: base64", "", "QUJD", "--b2--"});
  const Outcome run = Run({"--no-launch", "/m", Input("two.eml", mail)});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.err,
            "caption: Parvonel  two.eml\n"
            "message: ConvertMail 1: 36\n"
            "message: ConvertMail 2: 26\n"
            "message: ConvertMail 3: 16\n"
            "message: ConvertMail 9: 16\n"
            "launch: parvonel-extract " + tmp_ + "\n");
  // Debug level 1 also puts the command line into the memo.
  EXPECT_EQ(run.out, FirstLines(mail, 15) + "\nEncoding: E-mail (Mime) text\nparvonel-extract " + tmp_ + "\n");
}

}  // namespace
}  // namespace parvonel
