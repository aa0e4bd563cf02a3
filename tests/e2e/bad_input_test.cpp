// Bad input through the built program in batch mode, as an attacker or a
// careless user gives it: things that are no files, huge files and lines,
// huge settings and registry files, hostile mails, a link in the
// extraction folder, a full disk. Each run gets a clear message or its
// ordinary outcome, leaves no partial file, and stays within its memory:
// the peak is measured, and a hard limit on the child keeps a regression
// from taking the machine. The timeout only catches a hang.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/backend/decoder_fixtures.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// A sanitizer build of the program (the tests are built the same way)
// reserves terabytes of address space and needs several times the memory:
// the memory target and the hard limit hold for the real build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr long kPeakKb = 64 * 1024;                 // the memory target
constexpr const char* kHardLimit = "--as=1073741824";  // address space: 1 GiB
const std::string kArchiver = "/opt/archiver/extract";
const std::string kUserRegistry =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Quimbo\\Vostrel]\r\n"
    "@=\"/opt/archiver/extract\"\r\n";

std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// A file of `size` bytes that holds no data blocks: it reads as NUL bytes.
void Sparse(const std::string& path, std::uintmax_t size) {
  Write(path, "");
  fs::resize_file(path, size);
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "parvonel-bad-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    Install(root_ + "/prog");
    for (const char* dir : {"in", "home/.config/parvonel", "outside"}) fs::create_directories(root_ + "/" + dir);
    Write(root_ + "/home/.config/parvonel/registry.reg", kUserRegistry);
    extract_ = root_ + "/home/parvonel/";
  }
  void TearDown() override {
    for (const std::string& m : mounts_) ::umount2(m.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void Install(const std::string& folder) {
    prog_ = folder;
    fs::create_directories(prog_);
    for (const char* name : {"parvonel", "parvonel.reg", "parvonel-extract", "parvonel.txt"}) {
      const fs::path src = fs::path(PARVONEL_BIN_DIR) / name;
      ASSERT_TRUE(fs::exists(src)) << src;
      fs::copy_file(src, prog_ + "/" + name, fs::copy_options::overwrite_existing);
      fs::permissions(prog_ + "/" + name, fs::status(src).permissions());
    }
  }

  // A small tmpfs of `bytes` at `path`; false where mounting is not
  // allowed.
  bool SmallDisk(const std::string& path, std::uintmax_t bytes) {
    fs::create_directories(path);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounts_.push_back(path);
    return true;
  }

  std::string In(const std::string& name) const { return root_ + "/in/" + name; }

  static void ExpectWithinTarget(const Outcome& r) {
    if (!kSanitized) {
      EXPECT_LT(r.max_rss_kb, kPeakKb);
    }
  }
  std::string Tmp() const { return prog_ + "/parvonel.tmp"; }

  // Runs `parvonel --batch --no-launch ARGS...` under a hard memory limit
  // and a timeout that only catches a hang.
  Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {prog_ + "/parvonel", "--batch", "--no-launch"});
    if (!kSanitized) args.insert(args.begin(), {"prlimit", kHardLimit});
    args.insert(args.begin(), {"timeout", "600"});
    return Spawn(args, root_,
                 {{"HOME", root_ + "/home"},
                  {"XDG_CONFIG_HOME", root_ + "/home/.config"},
                  {"PARVONEL_EXTRACT_DIR", std::nullopt}});
  }

  // Temporary files of the program's writer left anywhere under the root.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (e.path().filename().string().rfind(".parvonel-", 0) == 0) out.push_back(e.path().string());
    }
    return out;
  }

  std::string root_, prog_, extract_;
  std::vector<std::string> mounts_;
};

// Inputs that are no plain files, or hold nothing a decoder wants: a clear
// error for a mail, the binary road for a dropped file, never a hang.
TEST_F(BadInput, ThingsThatAreNoPlainFiles) {
  const std::string fifo = In("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(root_ + "/nowhere", In("dangling"));
  fs::create_directories(In("folder"));
  Write(In("empty"), "");
  Write(In("nul"), std::string(5000, '\0'));
  struct Case {
    std::string path;
    bool mail;
    int status;
    std::string err;  // a line the transcript must hold
  } cases[] = {
      {"/dev/zero", false, 1, "error: Cannot open file /dev/zero: not a plain file.\n"},
      {"/dev/zero", true, 1, "error: Cannot open file /dev/zero: not a plain file.\n"},
      {fifo, false, 1, "error: Cannot open file " + fifo + ": not a plain file.\n"},
      {fifo, true, 1, "error: Cannot open file " + fifo + ": not a plain file.\n"},
      {In("dangling"), true, 1, "error: Cannot open file " + In("dangling") + ": No such file or directory.\n"},
      {In("folder"), true, 1, "error: Cannot open file " + In("folder") + ": Is a directory.\n"},
      {In("empty"), true, 1, "error: File " + In("empty") + " is empty: there is nothing to decode.\n"},
      {In("nul"), false, 0, "launch: " + kArchiver + " " + In("nul") + "\n"},
      {In("nul"), true, 0, "message: No files attached.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.mail ? " as a mail" : ""));
    std::vector<std::string> args = {c.path};
    if (c.mail) args.insert(args.begin(), "/m");
    const Outcome r = Run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.status != 0) {
      EXPECT_EQ(r.err.find("launch:"), std::string::npos) << r.err;
    }
    ExpectWithinTarget(r);
  }
}

// Files far larger than anything shown: the memory stays under the target
// whatever the size of the file or of its longest line.
TEST_F(BadInput, HugeFilesAndLinesStayWithinTheMemoryTarget) {
  Sparse(In("sparse"), std::uintmax_t{2} << 30);
  {
    std::ofstream line(In("line"), std::ios::binary);
    const std::string chunk(1 << 20, 'Q');
    for (int i = 0; i < 100; ++i) line << chunk;
  }
  {
    std::ofstream raw(In("raw"), std::ios::binary);
    raw << "A\r";  // a bare CR: text with Mac line ends, previewed raw
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 100; ++i) raw << chunk;
  }
  struct Case {
    std::string path;
    bool mail;
    std::string err;
  } cases[] = {
      {In("sparse"), false, "launch: " + kArchiver + " " + In("sparse") + "\n"},
      {In("sparse"), true, "message: No files attached.\n"},
      {In("line"), false, "launch: " + kArchiver + " " + Tmp() + "\n"},
      {In("raw"), false, "launch: " + kArchiver + " " + In("raw") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.mail ? " as a mail" : ""));
    std::vector<std::string> args = {c.path};
    if (c.mail) args.insert(args.begin(), "/m");
    const Outcome r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err.substr(0, 2000);
    ExpectWithinTarget(r);
    // Nothing the memo shows is longer than a shown line.
    std::size_t longest = 0, start = 0;
    for (std::size_t at; (at = r.out.find('\n', start)) != std::string::npos; start = at + 1) {
      longest = std::max(longest, at - start);
    }
    EXPECT_LE(longest, 64u * 1024 * 3);
  }
  // The one-line body went into the envelope whole.
  EXPECT_GT(fs::file_size(Tmp()), 100u << 20);
}

// Settings and registry files of extreme size, and a path of 4,000 bytes
// with blanks, quotes and non-ASCII names.
TEST_F(BadInput, HugeSettingsRegistryAndPath) {
  const std::string body = In("att.txt");
  Write(body, Crlf({"QUJD", "REVG"}));
  const std::string ini = prog_ + "/parvonel.ini";
  {
    std::string lines = "[Program]\r\n";
    for (int i = 0; i < 100000; ++i) lines += "Key" + std::to_string(i) + "=value\r\n";
    Write(ini, lines + "AutoClose=0\r\n");
    const Outcome r = Run({body});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("launch: " + kArchiver + " " + Tmp()), std::string::npos) << r.err;
    ExpectWithinTarget(r);
  }
  {
    Sparse(ini, (16u << 20) + 1);
    const Outcome r = Run({body});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Settings file " + ini + " is too large.\n");
    ExpectWithinTarget(r);
    fs::remove(ini);
  }
  {
    const std::string value(1 << 20, 'v');
    Write(root_ + "/home/.config/parvonel/registry.reg",
          kUserRegistry + "[HKEY_CURRENT_USER\\Software\\Quimbo\\Vostrel\\Big]\r\n\"Huge\"=\"" + value + "\"\r\n");
    const Outcome r = Run({body});
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find("launch: " + kArchiver + " " + Tmp()), std::string::npos);
    ExpectWithinTarget(r);
    Write(root_ + "/home/.config/parvonel/registry.reg", kUserRegistry);
  }
  {
    std::string dir = root_ + "/in";
    const std::string part = "a \"quoted\" フォルダ名 with blanks";
    while (dir.size() + part.size() + 20 < 4000) {
      dir += "/" + part;
      fs::create_directory(dir);
    }
    const std::string path = dir + "/本文 \"x\".txt";
    Write(path, Crlf({"QUJD"}));
    ASSERT_GT(path.size(), 3900u);
    const Outcome r = Run({path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("caption: Parvonel  本文 \"x\".txt\n"), std::string::npos) << r.err;
    EXPECT_NE(ReadAll(Tmp()).find("filename=\"本文 \"x\".txt\""), std::string::npos);
  }
}

// Mails built to hurt: 100,000 parts, a header line of 10 MB.
TEST_F(BadInput, HostileMails) {
  {
    std::ofstream mail(In("many.eml"), std::ios::binary);
    mail << Crlf({"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b\"", ""});
    for (int i = 0; i < 100000; ++i) {
      mail << Crlf({"--b", "Content-Type: application/octet-stream; name=\"p" + std::to_string(i) + ".bin\"",
                    "Content-Transfer-Encoding: base64", "", "QUJD"});
    }
    mail << "--b--\r\n";
  }
  Write(In("long-header.eml"),
        Crlf({"MIME-Version: 1.0", "Subject: " + std::string(10 << 20, 's'),
              "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
              "Content-Type: application/octet-stream; name=\"a.bin\"", "Content-Transfer-Encoding: base64", "",
              "QUJD", "--b--"}));
  for (const std::string name : {"many.eml", "long-header.eml"}) {
    SCOPED_TRACE(name);
    const Outcome r = Run({"/m", In(name)});
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find("launch: " + kArchiver + " " + Tmp()), std::string::npos) << r.err.substr(0, 2000);
    ExpectWithinTarget(r);
  }
}

// A link left in the extraction folder (an archive unpacked there can
// leave one) is never written through: the part's file is refused with a
// clear error, the file the link points at stays as it was, and no decoder
// starts.
TEST_F(BadInput, ALinkInTheExtractionFolderIsNeverWrittenThrough) {
  fs::create_directories(extract_);
  Write(root_ + "/outside/victim", "keep me");
  fs::create_symlink(root_ + "/outside/victim", extract_ + "x");
  // The link stays as it is, and the part takes the next free name.
  const std::pair<std::string, std::string> cases[] = {{"x", "x (1)"}, {"../../x", "x (2)"}};
  for (const auto& [name, taken] : cases) {
    SCOPED_TRACE(name);
    Write(In("link.eml"), Crlf({"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b\"", "",
                                "--b", "Content-Type: application/octet-stream; name=\"a.bin\"",
                                "Content-Transfer-Encoding: base64", "", "QUJD", "--b", "Content-Type: text/plain",
                                "Content-Disposition: attachment; filename=\"" + name + "\"", "",
                                "overwritten", "--b--"}));
    const Outcome r = Run({"/m", In("link.eml")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("message: A file will be extracted to:\u240A\u240D" + extract_ + taken + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadAll(extract_ + taken), "overwritten");
    EXPECT_EQ(ReadAll(root_ + "/outside/victim"), "keep me");
    EXPECT_TRUE(fs::is_symlink(extract_ + "x"));
    EXPECT_EQ(fs::directory_iterator(root_ + "/outside")->path().filename(), "victim");
  }
}

// A full disk while writing the temporary file and while writing a part
// into the extraction folder: the error box, no decoder, no folder opened,
// and neither a partial file under the name nor the writer's own
// temporary file left.
TEST_F(BadInput, AFullDiskLeavesNoPartialFile) {
  // Room for the program and its companion files (the decoder among
  // them), and 512 KiB more.
  const std::uintmax_t program = fs::file_size(fs::path(PARVONEL_BIN_DIR) / "parvonel") +
                                 fs::file_size(fs::path(PARVONEL_BIN_DIR) / "parvonel-extract");
  if (!SmallDisk(root_ + "/small-prog", program + (1u << 20)) ||
      !SmallDisk(root_ + "/home/parvonel", 256u << 10)) {
    GTEST_SKIP() << "cannot mount a tmpfs here (it needs root)";
  }
  std::string big_body;
  while (big_body.size() < (2u << 20)) big_body += std::string(76, 'Q') + "\r\n";
  Write(In("big.txt"), big_body);
  {
    const std::string normal_prog = prog_;
    Install(root_ + "/small-prog");
    Write(Tmp(), "the last run's file\r\n");
    const Outcome r = Run({In("big.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("error: Cannot write file " + Tmp() + ": No space left on device.\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("launch:"), std::string::npos);
    EXPECT_EQ(ReadAll(Tmp()), "the last run's file\r\n");
    EXPECT_TRUE(Leftovers().empty());
    prog_ = normal_prog;
  }
  {
    std::string mail = Crlf({"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
                             "Content-Type: application/octet-stream; name=\"a.bin\"",
                             "Content-Transfer-Encoding: base64", "", "QUJD", "--b", "Content-Type: text/plain",
                             "Content-Disposition: attachment; filename=\"big.txt\"", ""});
    mail += big_body + "--b--\r\n";
    Write(In("big.eml"), mail);
    const Outcome r = Run({"/m", In("big.eml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("error: Cannot write file " + extract_ + "big.txt: No space left on device.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("launch:"), std::string::npos);
    EXPECT_EQ(r.err.find("open-folder:"), std::string::npos);
    EXPECT_FALSE(fs::exists(extract_ + "big.txt"));
    EXPECT_TRUE(Leftovers().empty());
  }
}

}  // namespace
}  // namespace parvonel
