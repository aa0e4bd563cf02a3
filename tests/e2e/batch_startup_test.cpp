#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/run_program.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using testing::RunProgram;

const std::string kProgram = std::string(PARVONEL_BIN_DIR) + "/parvonel";

std::string Unix(std::string s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out.push_back(s[i]);
  }
  return out;
}

// A folder of its own with a copy of the program, so that its companion
// files (settings, help text) are whatever the test puts beside it.
class ProgramCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "parvonel-e2e-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    fs::create_directory(dir_ + "/scratch");
    fs::copy_file(kProgram, dir_ + "/parvonel");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  testing::RunResult Run(const std::vector<std::string>& args) {
    return RunProgram(dir_ + "/parvonel", args, dir_ + "/scratch");
  }

  std::string dir_;
};

TEST_F(ProgramCopy, NoFilePrintsTheHelpText) {
  // The help text the build placed beside the program, and no settings
  // file that a run by hand may have left there.
  fs::copy_file(std::string(PARVONEL_BIN_DIR) + "/parvonel.txt", dir_ + "/parvonel.txt");
  const auto r = Run({"--batch", "--no-launch"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "caption: Parvonel 説明書  (Read Only)\n");
  const std::string help = testing::ReadFile(std::string(PARVONEL_SOURCE_DIR) + "/data/parvonel.txt");
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(r.out, Unix(help));
  // The help text describes the program for the user, in both languages,
  // with CR LF line ends.
  for (const char* needle : {"/m", "ShiftProg", "DebugMode", "AutoClose", "Decode", "説明書"}) {
    EXPECT_NE(help.find(needle), std::string::npos) << needle;
  }
  for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && help[at - 1] == '\r') << "bare LF at byte " << at;
  }
  EXPECT_EQ(Unix(help).find('\r'), std::string::npos) << "bare CR";
}

// The window lives in a plugin beside the program; a copy without it (as a
// build without Qt makes) refuses the window with a hint, and touches
// nothing: no settings file appears.
TEST_F(ProgramCopy, WithoutTheWindowPluginTheWindowIsRefusedWithAHint) {
  // A platform for the window is there; only the plugin is missing.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"/m", "mail.eml"}}) {
    const auto r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(dir_ + "/parvonel-window.so is missing"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("parvonel --batch"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/parvonel.ini"));
}

TEST_F(ProgramCopy, MissingHelpFileGivesTheErrorAndTheInitialLines) {
  const auto r = Run({"--batch", "--no-launch"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: Cannot open file " + dir_ + "/parvonel.txt.\n");
  EXPECT_EQ(r.out,
            "\n\n\n"
            "　　添付ファイルの部分をメールから抜き出してDrag&Dropしてください。\n"
            "    添付ファイルをデコードするプログラムが必要です。\n");
}

TEST_F(ProgramCopy, TextIsShownAsTheWindowShowsItUnlessRaw) {
  // A help text in Shift_JIS: shown decoded, or as its bytes with --raw.
  Put("parvonel.txt", "\x90\xE0\x96\xBE\r\nplain\n");
  Put("parvonel.ini", "[Program]\r\nDebugMode=2\r\n");
  auto r = Run({"--batch", "--menu", "Help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "説明\nplain\n");
  EXPECT_EQ(r.err,
            "message: Param1:\n"
            "caption: Parvonel 説明書  (Read Only)\n"
            "caption: Parvonel 説明書  (Read Only)\n");
  r = Run({"--batch", "--raw"});
  EXPECT_EQ(r.out, "\x90\xE0\x96\xBE\nplain\n");
}

TEST_F(ProgramCopy, CommandLineReachesStartUp) {
  Put("parvonel.txt", "help\r\n");
  Put("parvonel.ini", "[Program]\r\nDebugMode=2\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{"--batch", "--no-launch", "/M", "/tmp/Mail.EML"}, "message: Param1:/tmp/Mail.EML"},
      {{"--batch", "--no-launch", "--", "--odd name"}, "message: Param1:--odd name"},
      {{"--batch", "/tmp/A B.txt"}, "message: Param1:/tmp/A B.txt"},
  };
  for (const auto& c : cases) {
    const auto r = Run(c.args);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
  }
}

}  // namespace
}  // namespace parvonel
