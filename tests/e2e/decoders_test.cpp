// The whole way with the real decoders: the built program in batch mode,
// its shipped registry and extract script, on bare bodies and an archive.
// The decoder runs on after the program has ended, so each case waits for
// the decoded file to appear and compares it with the original.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/backend/decoder_fixtures.h"
#include "tests/e2e/run_program.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

class DecodersEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = parvonel::testing::MakeProgramCopy();
    // A home without a Desktop folder: the home folder is the base folder.
    fs::create_directories(dir_ + "/home/.config");
    fs::create_directories(dir_ + "/in");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `parvonel --batch FILE` on `bytes` saved as in/NAME, and waits for
  // the decoder to write DECODED into the extraction folder.
  void Decode(const std::string& name, const std::string& bytes, const std::string& decoded,
              const std::string& original) {
    const std::string input = dir_ + "/in/" + name;
    Write(input, bytes);
    const Outcome run = Spawn({dir_ + "/prog/parvonel", "--batch", input}, dir_,
                              {{"HOME", dir_ + "/home"},
                               {"XDG_CONFIG_HOME", dir_ + "/home/.config"},
                               {"PARVONEL_EXTRACT_DIR", std::nullopt}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.err.find("launch: "), std::string::npos) << run.err;
    const std::string out = dir_ + "/home/parvonel/" + decoded;
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if (fs::exists(out) && (got = ReadAll(out)) == original) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(got == original) << "decoded " << out << " (" << got.size() << " bytes) differs from the "
                                 << original.size() << "-byte original\n" << run.output;
  }

  std::string dir_;
};

const std::string kBinary = RandomBytes(6000, 11);
const std::string kText =
    "Grüße aus Tōkyō: 添付ファイル\n"
    "a=b, 100% sure; trailing blank \n"
    "a very long line that goes on and on past the seventy-six characters that one quoted-printable "
    "line may hold\n"
    "the end\n";

TEST_F(DecodersEndToEnd, BareBase64Body) { Decode("photo.bin", Base64Lines(kBinary), "photo.bin", kBinary); }

TEST_F(DecodersEndToEnd, BareQuotedPrintableBody) {
  Decode("notes.txt", QuotedPrintableLines(kText, /*blanks_as_hex=*/true), "notes.txt", kText);
}

TEST_F(DecodersEndToEnd, UuencodeBodyWithoutBeginLine) {
  Decode("u.dat", UuencodeLines(kBinary), "u.dat", kBinary);
}

TEST_F(DecodersEndToEnd, BinHexBodyWithoutHeaderLine) {
  Decode("h.hqx", BinHexLines("h.bin", kBinary), "h.bin", kBinary);
}

TEST_F(DecodersEndToEnd, ZipArchive) {
  fs::create_directories(dir_ + "/zipsrc");
  Write(dir_ + "/zipsrc/inner.bin", kBinary);
  const Outcome zip = Spawn({"zip", "-q", "-X", "../in/a.zip", "inner.bin"}, dir_ + "/zipsrc");
  ASSERT_EQ(zip.status, 0) << "zip (Debian package zip) is needed: " << zip.output;
  Decode("a.zip", ReadAll(dir_ + "/in/a.zip"), "inner.bin", kBinary);
}

}  // namespace
}  // namespace parvonel
