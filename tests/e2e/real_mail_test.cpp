// Real mail structures (the table of real_mail_cases.h) through the built
// program and the shipped decoder, each as saved with CR LF and with LF
// line ends. Each mail is judged against
// uudeview alone, given the original mail: the program with its own decoder
// must never recover fewer attachments.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/backend/decoder_fixtures.h"
#include "tests/e2e/real_mail_cases.h"
#include "tests/e2e/run_program.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using real_mails::Cases;
using real_mails::MailCase;
using real_mails::ToLf;

class RealMails : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = parvonel::testing::MakeProgramCopy();
    fs::create_directories(dir_ + "/home/.config");
    fs::create_directories(dir_ + "/in");
    tmp_ = dir_ + "/prog/parvonel.tmp";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // How many of `files` stand in `folder` under their name, byte for byte.
  static int Recovered(const std::string& folder, const std::map<std::string, std::string>& files,
                       std::string* missing) {
    int n = 0;
    for (const auto& [name, bytes] : files) {
      if (fs::exists(folder + name) && ReadAll(folder + name) == bytes) {
        ++n;
      } else {
        *missing += " " + name;
      }
    }
    return n;
  }

  // The program on `bytes` (with "/m" or as dropped), then the decoder on
  // the temporary file when the program would start it. The attachments
  // recovered into a fresh extraction folder.
  int ThroughTheProgram(const std::string& bytes, bool mail_switch,
                        const std::map<std::string, std::string>& files, std::string* log) {
    const std::string extract = dir_ + "/home/parvonel/";
    fs::remove_all(extract);
    fs::remove(tmp_);
    const std::string input = dir_ + "/in/mail.eml";
    Write(input, bytes);
    std::vector<std::string> args = {dir_ + "/prog/parvonel", "--batch", "--no-launch"};
    if (mail_switch) args.push_back("/m");
    args.push_back(input);
    const Outcome run = Spawn(args, dir_,
                              {{"HOME", dir_ + "/home"},
                               {"XDG_CONFIG_HOME", dir_ + "/home/.config"},
                               {"PARVONEL_EXTRACT_DIR", std::nullopt}});
    *log += run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    // The decoder on what the program hands it: the temporary file, or the
    // input itself.
    const std::string launch = "launch: parvonel-extract ";
    if (const std::size_t at = run.err.find(launch); at != std::string::npos) {
      const std::size_t from = at + launch.size();
      const std::string file = run.err.substr(from, run.err.find('\n', from) - from);
      const Outcome decoder = Spawn({dir_ + "/prog/parvonel-extract", file}, dir_,
                                    {{"PARVONEL_EXTRACT_DIR", extract}});
      *log += decoder.output;
    }
    std::string missing;
    const int n = Recovered(extract, files, &missing);
    *log += "missing:" + missing + "\n";
    return n;
  }

  // uudeview alone on the original mail, the decoder the program shipped
  // before its own.
  int ByTheDecoderAlone(const std::string& bytes, const std::map<std::string, std::string>& files) {
    const std::string alone = dir_ + "/alone/";
    fs::remove_all(alone);
    fs::create_directories(alone);
    Write(dir_ + "/in/original.eml", bytes);
    const Outcome run = Spawn({"uudeview", "-i", "-o", "-q", "-p", alone, dir_ + "/in/original.eml"}, dir_);
    EXPECT_NE(run.status, -1) << "uudeview (Debian package uudeview) is needed: " << run.output;
    std::string missing;
    return Recovered(alone, files, &missing);
  }

  std::string dir_, tmp_;
};

TEST_F(RealMails, EveryAttachmentComesBackAndNeverFewerThanByTheDecoderAlone) {
  int total = 0, ours = 0, alone_total = 0;
  for (const MailCase& c : Cases()) {
    struct Variant {
      const char* how;
      std::string bytes;
      bool mail_switch;
    };
    const std::vector<Variant> variants = {
        {"CR LF, /m", c.mail, true},
        {"LF, /m", ToLf(c.mail), true},
        {"LF, dropped", ToLf(c.mail), false},
    };
    std::map<std::string, std::string> lf_files = c.files;
    for (const std::string& name : c.text_files) lf_files[name] = ToLf(lf_files[name]);
    for (const Variant& v : variants) {
      SCOPED_TRACE(c.label + " (" + v.how + ")");
      const std::map<std::string, std::string>& files = v.bytes == c.mail ? c.files : lf_files;
      std::string log;
      const int got = ThroughTheProgram(v.bytes, v.mail_switch, files, &log);
      const int alone = ByTheDecoderAlone(v.bytes, files);
      EXPECT_EQ(got, static_cast<int>(files.size())) << log;
      EXPECT_GE(got, alone) << "the program and its decoder lost attachments that uudeview alone "
                               "recovers\n"
                            << log;
      std::printf("  %s (%s): %d of %zu, uudeview alone %d\n", c.label.c_str(), v.how, got, files.size(),
                  alone);
      total += static_cast<int>(files.size());
      ours += got;
      alone_total += alone;
    }
  }
  // The figures of the table, for the record.
  std::printf("real mails: %d attachments; the program and its decoder recover %d, uudeview alone %d\n",
              total, ours, alone_total);
}

}  // namespace
}  // namespace parvonel
