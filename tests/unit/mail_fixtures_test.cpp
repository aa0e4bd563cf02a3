// The sample mails under tests/fixtures/mail (built by make_mails.py) run
// through the conversion over the fake platform. The end-to-end tests hand
// the same mails to the built program and a real decoder; here the parts
// that do not need a decoder are checked: the files written directly, the
// rewritten mail where it is given byte for byte, and the attachment names
// that the decoder is to find.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/mail_fixture.h"

namespace parvonel {
namespace {

using namespace mailtest;

const std::string kFixtureDir = std::string(PARVONEL_FIXTURES) + "/mail/";

std::string ReadDiskFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Expected {
  std::string who;
  std::string name;
};

std::map<std::string, std::vector<Expected>> ReadManifest() {
  std::map<std::string, std::vector<Expected>> out;
  std::istringstream in(ReadDiskFile(kFixtureDir + "MANIFEST"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string mail;
    Expected e;
    fields >> mail >> e.who >> e.name;
    out[mail].push_back(e);
  }
  return out;
}

TEST(MailFixtures, SampleMailsConvert) {
  const auto manifest = ReadManifest();
  ASSERT_FALSE(manifest.empty()) << "no MANIFEST in " << kFixtureDir;
  for (const auto& [mail, files] : manifest) {
    const std::string stem = mail.substr(0, mail.size() - 4);
    const std::string text = ReadDiskFile(kFixtureDir + mail);
    ASSERT_FALSE(text.empty()) << mail;
    Mail m;
    UseLinuxConversions(m.f);
    const std::string out = m.Convert(text);
    EXPECT_EQ(m.Code(), 16) << mail;

    const std::string rewritten = ReadDiskFile(kFixtureDir + stem + ".rewritten");
    if (!rewritten.empty()) {
      EXPECT_EQ(out, rewritten) << mail;
    }

    bool direct = false;
    for (const auto& e : files) {
      const std::string want = ReadDiskFile(kFixtureDir + stem + ".expected/" + e.name);
      if (e.who == "parvonel") {
        direct = true;
        EXPECT_EQ(m.f.fs.files[kDir + e.name], want) << mail << " " << e.name;
      } else {
        EXPECT_NE(out.find("name=\"" + e.name + "\""), std::string::npos) << mail << " " << e.name;
      }
    }
    EXPECT_EQ(m.OpenFolder(), direct) << mail;
    // The decoder is started when it has something to decode.
    bool for_decoder = false;
    for (const auto& e : files) for_decoder = for_decoder || e.who == "decoder";
    EXPECT_EQ(m.CanLaunch(), for_decoder) << mail;
  }
}

}  // namespace
}  // namespace parvonel
