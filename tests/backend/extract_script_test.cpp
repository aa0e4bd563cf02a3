// The extract script shipped beside the program, run on the files that the
// program hands to its decoders, with the real uudeview and unar. Every
// fixture is encoded here from a known original, and the decoded file must
// equal it byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/backend/decoder_fixtures.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// PARVONEL_BIN_DIR has to come from the build as a string. The path holds a slash, so the script
// is started directly and not searched for in PATH, which one test below replaces.
const std::string kScript = std::string(PARVONEL_BIN_DIR) + "/parvonel-extract";

// Gives each test its own new folder, and TearDown removes it with all that was written there,
// also when an ASSERT ended the test early.
class ExtractScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so the template must be a writable
    // string that outlives the call.
    std::string tmpl = (fs::temp_directory_path() / "parvonel-extract-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The files in `folder`, by name.
  static std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    // A folder that was never created counts as one without files. Iterating over it would throw,
    // and tests that expect no output compare with an empty map.
    if (!fs::is_directory(folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      // Keys are relative to the folder, so a file written one level too deep shows up as
      // "sub/name" and fails the comparison.
      if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadAll(e.path().string());
    }
    return files;
  }
  std::string dir_;
};

TEST_F(ExtractScript, DecodesEachKindIntoTheExtractionFolder) {
  // At the usual 45 bytes to a uuencode line, 5000 bytes take 112 lines, so decoding has to join
  // many lines. The one-line cases below cover the other end.
  const std::string binary = RandomBytes(5000, 7);
  // Each line holds something quoted-printable must treat specially: bytes outside ASCII, an
  // equals sign (sent as =3D), a blank before the line end, and a line too long to send without a
  // soft break.
  const std::string text =
      "Grüße aus Tōkyō: 添付ファイル\n"
      "a=b, 100% sure; trailing blank \n"
      "tab\tinside and a very long line that goes on and on past the seventy-six characters that one "
      "quoted-printable line may hold\n"
      "the end\n";
  ASSERT_EQ(Spawn({"mkdir", "zipsrc"}, dir_).status, 0);
  Write(Path("zipsrc/inner.bin"), binary);
  // Run inside zipsrc so that the archive stores the bare name inner.bin, without a folder before
  // it, while the archive itself lands one level up.
  const Outcome zip = Spawn({"zip", "-q", "-X", "../archive.zip", "inner.bin"}, Path("zipsrc"));
  ASSERT_EQ(zip.status, 0) << "zip (Debian package zip) is needed: " << zip.output;

  using FileMap = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    std::string input;
    FileMap decoded;  // name -> bytes
  };
  // Used twice below, once alone and once inside a text part of a mail. Both must give the same
  // h.bin.
  const std::string hqx = BinHexLines("h.bin", binary);
  // The decoded map lists everything a case may produce. The uuencode case with a second begin
  // line after the mail boundary therefore expects small.bin alone, and a file called not-this
  // would fail it.
  const Case cases[] = {
      {"MIME envelope, base64", MimeEnvelope("att.bin", "base64", Base64Lines(binary)), {{"att.bin", binary}}},
      {"MIME envelope, base64 of one line", MimeEnvelope("s.bin", "base64", Base64Lines("ab")), {{"s.bin", "ab"}}},
      {"MIME envelope, quoted-printable", MimeEnvelope("notes.txt", "quoted-printable", QuotedPrintableLines(text)),
       {{"notes.txt", text}}},
      {"uuencode with its begin line", Uuencode("u.bin", binary), {{"u.bin", binary}}},
      {"uuencode of one line, and the rest of a mail after it",
       "\r\n" + Uuencode("small.bin", "tiny\x90") + "\r\n--b--\r\n\r\nbegin 644 not-this\r\n",
       {{"small.bin", "tiny\x90"}}},
      {"xxencode", Uuencode("x.bin", binary, kXxAlphabet), {{"x.bin", binary}}},
      {"xxencode of one line", Uuencode("xs.bin", "tiny", kXxAlphabet), {{"xs.bin", "tiny"}}},
      {"BinHex with its header line, as saved from a mail",
       "\r\n(This file must be converted with BinHex 4.0)\r\n\r\n" + hqx + "\r\n", {{"h.bin", binary}}},
      {"BinHex body under the header line the program adds",
       "(This file must be converted with BinHex 4.0)\r\n" + BinHexLines("h2.bin", binary), {{"h2.bin", binary}}},
      // Every part of a mail, also when one of them holds BinHex text.
      {"mail with a base64 part and BinHex in a text part",
       "Content-Type: multipart/mixed;\tboundary=\"ParvonelBoundary2001\"\r\n\r\n"
       "--ParvonelBoundary2001\r\n"
       "Content-Type: application/octet-stream; name=\"a.bin\"\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\n" +
           Base64Lines(text) +
           "--ParvonelBoundary2001\r\n"
           "Content-Type: text/plain\r\n\r\n"
           "Here it is:\r\n(This file must be converted with BinHex 4.0)\r\n" +
           hqx + "--ParvonelBoundary2001--\r\n",
       {{"a.bin", text}, {"h.bin", binary}}},
      {"zip archive", ReadAll(Path("archive.zip")), {{"inner.bin", binary}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Path("input" + std::to_string(n));
    // The input and output of a case share one number, so the increment belongs in this second
    // use: case 0 reads input0 and writes to out0/not/yet. None of those folders exists, so the
    // script must create the parents too.
    const std::string out = Path("out" + std::to_string(n++) + "/not/yet");
    Write(input, c.input);
    const Outcome run = Spawn({kScript, input}, dir_, {{"PARVONEL_EXTRACT_DIR", out}});
    EXPECT_EQ(run.status, 0) << run.output;
    const FileMap files = Files(out);
    // The loop below only looks for expected names. Equal sizes together with it prove that
    // nothing extra was written.
    EXPECT_EQ(files.size(), c.decoded.size()) << run.output;
    for (const auto& [name, bytes] : c.decoded) {
      const auto it = files.find(name);
      // Must be an ASSERT, since the next line dereferences the iterator.
      ASSERT_NE(it, files.end()) << name << " was not written\n" << run.output;
      // Compared as a bool so that a failure does not print thousands of binary bytes.
      EXPECT_TRUE(it->second == bytes) << name << " differs from the original";
    }
  }
}

TEST_F(ExtractScript, WithoutAFolderItUsesTheCurrentOne) {
  // The input lies outside cwd, so the decoded file is the only one expected there.
  Write(Path("in.uu"), Uuencode("here.bin", "abc"));
  ASSERT_EQ(Spawn({"mkdir", "-p", "cwd"}, dir_).status, 0);
  const Outcome run = Spawn({kScript, Path("in.uu")}, Path("cwd"), {{"PARVONEL_EXTRACT_DIR", std::nullopt}});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Files(Path("cwd")), (std::map<std::string, std::string>{{"here.bin", "abc"}}));
}

TEST_F(ExtractScript, FileNamesThatLookLikeOptions) {
  Write(Path("-i.uu"), Uuencode("dash.bin", "xyz"));
  // Both names are passed relative to dir_, because Path would put a slash in front and hide the
  // leading dash.
  const Outcome run = Spawn({kScript, "-i.uu"}, dir_, {{"PARVONEL_EXTRACT_DIR", "-out"}});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Files(Path("-out")), (std::map<std::string, std::string>{{"dash.bin", "xyz"}}));
}

TEST_F(ExtractScript, SaysWhyItCannotGoOn) {
  Write(Path("in.uu"), Uuencode("x.bin", "abc"));
  // Creating a folder below a regular file fails for root as well, which a folder without write
  // permission would not ensure.
  Write(Path("plain"), "a file where a folder should be");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string extract_dir;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"folder under a file", {kScript, Path("in.uu")}, Path("plain/out"), 1,
       "parvonel-extract: cannot create the extraction folder " + Path("plain/out")},
      {"missing input", {kScript, Path("gone.uu")}, Path("out"), 2,
       "parvonel-extract: " + Path("gone.uu") + ": no such file"},
      {"no argument", {kScript}, Path("out"), 2, "usage: parvonel-extract FILE"},
      {"two arguments", {kScript, Path("in.uu"), Path("in.uu")}, Path("out"), 2, "usage: parvonel-extract FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = Spawn(c.args, dir_, {{"PARVONEL_EXTRACT_DIR", c.extract_dir}});
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  // The three cases that end with status 2 name this folder, so a wrong call must be refused
  // before the folder is made.
  EXPECT_FALSE(fs::exists(Path("out")));
}

// A folder of links to the tools the script may use, less the ones left
// out, to stand for PATH on a machine where those are not installed.
std::string ToolsWithout(const std::string& folder, const std::vector<std::string>& missing) {
  fs::create_directories(folder);
  for (const std::string tool : {"awk", "cat", "head", "lsar", "mkdir", "sed", "tr", "unar", "uudeview"}) {
    if (std::find(missing.begin(), missing.end(), tool) != missing.end()) continue;
    std::string path(std::getenv("PATH") ? std::getenv("PATH") : "");
    // With "/usr/bin:/bin" (13 characters) the entries are 0 to 8 and 9 to 13, then at becomes 14
    // and the loop ends. The <= also visits an empty last entry.
    for (std::size_t at = 0; at <= path.size();) {
      const std::size_t end = std::min(path.find(':', at), path.size());
      const fs::path candidate = fs::path(path.substr(at, end - at)) / tool;
      if (access(candidate.c_str(), X_OK) == 0) {
        // Throws if the link is already there, so every call needs a fresh folder. The first match
        // wins, as in a normal PATH search.
        fs::create_symlink(candidate, fs::path(folder) / tool);
        break;
      }
      at = end + 1;
    }
  }
  return folder;
}

TEST_F(ExtractScript, NamesTheMissingTool) {
  Write(Path("in.uu"), Uuencode("x.bin", "abc"));
  Write(Path("in.hqx"), "(This file must be converted with BinHex 4.0)\r\n" + BinHexLines("h.bin", "abc"));
  struct Case {
    const char* what;
    std::vector<std::string> missing;
    std::string input;
    int status;
    std::string says;
    std::map<std::string, std::string> decoded;
  };
  // Without unar alone, lsar is still there and the missing unpacker is an error, 127 as in a
  // shell. Without lsar too, the script only warns and goes on to decode text.
  const Case cases[] = {
      {"no uudeview", {"uudeview"}, "in.uu", 127, "parvonel-extract: uudeview is not installed (Debian package uudeview)",
       {}},
      {"no unar for an archive", {"unar"}, "in.hqx", 127, "parvonel-extract: unar is not installed (Debian package unar)",
       {}},
      {"no unar package at all: text still decodes", {"unar", "lsar"}, "in.uu", 0,
       "parvonel-extract: lsar is not installed (Debian package unar): archives are not recognised",
       {{"x.bin", "abc"}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = Path("out" + std::to_string(n));
    const std::string tools = ToolsWithout(Path("tools" + std::to_string(n++)), c.missing);
    const Outcome run = Spawn({kScript, Path(c.input)}, dir_, {{"PARVONEL_EXTRACT_DIR", out}, {"PATH", tools}});
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    // Holds for the failing cases whether the folder was left empty or never made.
    EXPECT_EQ(Files(out), c.decoded);
  }
}

}  // namespace
}  // namespace parvonel
