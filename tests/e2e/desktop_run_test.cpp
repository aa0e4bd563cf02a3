// The program as a desktop user meets it: several runs at once, several
// files in one drop, a body named for its encoding, input that is no file,
// no display, the command line's options, and a program folder the user
// may not write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/backend/decoder_fixtures.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

std::string Base64(const std::string& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits until `folder` holds `count` files (at most 30 s); returns their
// contents.
std::multiset<std::string> WaitForFiles(const std::string& folder, std::size_t count) {
  std::multiset<std::string> contents;
  for (int i = 0; i < 300; ++i) {
    contents.clear();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      if (e.is_regular_file() && e.path().filename().string()[0] != '.') {
        contents.insert(Slurp(e.path().string()));
      }
    }
    if (contents.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return contents;
}

class DesktopRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "parvonel-desk-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    prog_ = root_ + "/prog";
    for (const char* dir : {"prog", "in", "home", "out"}) fs::create_directories(root_ + "/" + dir);
    for (const char* name : {"parvonel", "parvonel.reg", "parvonel-extract", "parvonel.txt"}) {
      const fs::path src = fs::path(PARVONEL_BIN_DIR) / name;
      ASSERT_TRUE(fs::exists(src)) << src;
      fs::copy_file(src, prog_ + "/" + name);
      fs::permissions(prog_ + "/" + name, fs::status(src).permissions());
    }
  }
  void TearDown() override {
    std::error_code ignored;
    for (const std::string& d : {root_, prog_}) {
      fs::permissions(d, fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
  }

  std::string In(const std::string& name) const { return root_ + "/in/" + name; }
  std::string Home() const { return root_ + "/home"; }

  // A body of its own for input n, saved under `name`; returns its path.
  std::string Body(int n, const std::string& name) {
    const std::string path = In(name);
    Write(path, Base64("the attachment of body number " + std::to_string(n) + "\n") + "\r\n");
    return path;
  }

  // A decoder of someone else's that reads its file only a while after it
  // was started, then exits: it copies the file into out/.
  void LateReader() {
    const std::string script = root_ + "/late-reader";
    Write(script, "#!/bin/sh\nsleep 1\nexec cp \"$1\" \"" + root_ + "/out/copy.$$\"\n");
    fs::permissions(script, fs::perms::owner_all);
    Write(prog_ + "/parvonel.ini", "[Program]\r\nShiftProg=" + script + "\r\n");
  }

  std::map<std::string, std::optional<std::string>> Env() const {
    return {{"HOME", Home()},
            {"XDG_CONFIG_HOME", Home() + "/.config"},
            {"XDG_CACHE_HOME", Home() + "/.cache"},
            {"PARVONEL_EXTRACT_DIR", std::nullopt},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt}};
  }

  Outcome Run(std::vector<std::string> args, std::vector<std::string> wrapper = {}) {
    args.insert(args.begin(), prog_ + "/parvonel");
    args.insert(args.begin(), wrapper.begin(), wrapper.end());
    return Spawn(args, root_, Env());
  }

  // Runs each argument list at the same moment; returns their outcomes.
  std::vector<Outcome> RunAtOnce(const std::vector<std::vector<std::string>>& runs) {
    std::vector<Outcome> outcomes(runs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      threads.emplace_back([&, i] { outcomes[i] = Run(runs[i]); });
    }
    for (std::thread& t : threads) t.join();
    return outcomes;
  }

  // As root, setpriv to nobody with the folders opened for reading; false
  // when that is not possible.
  bool Unprivileged(std::vector<std::string>* wrapper) {
    wrapper->clear();
    if (geteuid() != 0) return true;
    if (Spawn({"setpriv", "--version"}, root_).status != 0) return false;
    for (const std::string& dir : {root_, prog_, root_ + "/in"}) {
      fs::permissions(dir, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    *wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    return true;
  }

  std::string root_, prog_;
};

// Five bodies opened at once, as a file manager opens a selection (one run
// per file): every one reaches its decoder intact, through the shipped
// decoder and through one that reads its file late.
TEST_F(DesktopRun, FiveRunsAtOnceLoseNothing) {
  std::vector<std::vector<std::string>> runs;
  std::multiset<std::string> expected;
  for (int n = 0; n < 5; ++n) {
    const std::string name = std::string("multi_") + static_cast<char>('a' + n);
    runs.push_back({"--batch", Body(n, name + ".b64")});
    expected.insert("the attachment of body number " + std::to_string(n) + "\n");
  }
  for (const Outcome& r : RunAtOnce(runs)) EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(WaitForFiles(Home() + "/parvonel", 5), expected);
  for (int n = 0; n < 5; ++n) {
    EXPECT_TRUE(fs::exists(Home() + "/parvonel/multi_" + static_cast<char>('a' + n)));
  }

  LateReader();
  for (auto& run : runs) run.insert(run.begin() + 1, "--shift");
  for (const Outcome& r : RunAtOnce(runs)) EXPECT_EQ(r.status, 0) << r.err;
  const std::multiset<std::string> copies = WaitForFiles(root_ + "/out", 5);
  ASSERT_EQ(copies.size(), 5u);
  std::set<std::string> bodies;
  for (const std::string& copy : copies) {
    for (int n = 0; n < 5; ++n) {
      const std::string body = Base64("the attachment of body number " + std::to_string(n) + "\n");
      if (copy.find(body) != std::string::npos) bodies.insert(body);
    }
  }
  EXPECT_EQ(bodies.size(), 5u) << "a decoder read another run's file";
}

// Five files in one drop: each is processed, each with a file of its own
// while the decoder before has not read its file yet.
TEST_F(DesktopRun, FiveFilesInOneDropAreEachProcessed) {
  LateReader();
  std::vector<std::string> args = {"--batch", "--shift"};
  for (int n = 0; n < 5; ++n) {
    args.push_back("--drop");
    args.push_back(Body(n, "drop" + std::to_string(n) + ".b64"));
  }
  const Outcome r = Run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::multiset<std::string> copies = WaitForFiles(root_ + "/out", 5);
  std::set<std::string> bodies;
  for (const std::string& copy : copies) {
    for (int n = 0; n < 5; ++n) {
      const std::string body = Base64("the attachment of body number " + std::to_string(n) + "\n");
      if (copy.find(body) != std::string::npos) bodies.insert(body);
    }
  }
  EXPECT_EQ(bodies.size(), 5u) << r.err;
}

TEST_F(DesktopRun, ABodyNamedForItsEncodingDecodesToItsPlainName) {
  const Outcome r = Run({"--batch", Body(7, "report.b64")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(WaitForFiles(Home() + "/parvonel", 1),
            std::multiset<std::string>{"the attachment of body number 7\n"});
  EXPECT_TRUE(fs::exists(Home() + "/parvonel/report"));
  EXPECT_FALSE(fs::exists(Home() + "/parvonel/report.b64"));
}

// What is no file, or holds nothing, gets an error and starts no decoder,
// with or without /m.
TEST_F(DesktopRun, BadInputGetsAnErrorAndStartsNothing) {
  const std::string fifo = In("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Write(In("empty.b64"), "");
  fs::create_directories(In("folder"));
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {In("nosuch.txt"), "error: Cannot open file " + In("nosuch.txt") + ": No such file or directory.\n"},
      {In("folder"), "error: Cannot open file " + In("folder") + ": Is a directory.\n"},
      {fifo, "error: Cannot open file " + fifo + ": not a plain file.\n"},
      {"/dev/null", "error: Cannot open file /dev/null: not a plain file.\n"},
      {In("empty.b64"), "error: File " + In("empty.b64") + " is empty: there is nothing to decode.\n"},
  };
  for (const Case& c : cases) {
    for (bool mail : {false, true}) {
      SCOPED_TRACE(c.path + (mail ? " (/m)" : ""));
      std::vector<std::string> args = {"--batch"};
      if (mail) args.push_back("/m");
      args.push_back(c.path);
      const Outcome r = Run(args);
      EXPECT_EQ(r.status, 1);
      const std::string caption = "caption: Parvonel  " + fs::path(c.path).filename().string() + "\n";
      EXPECT_EQ(r.err, caption + c.error);
      EXPECT_FALSE(fs::exists(prog_ + "/parvonel.tmp"));
    }
  }
  std::vector<std::string> wrapper;
  if (!Unprivileged(&wrapper)) GTEST_SKIP() << "root reads every file, and setpriv is missing";
  const std::string secret = Body(1, "secret.b64");
  fs::permissions(secret, fs::perms::owner_write);
  const Outcome r = Run({"--batch", secret}, wrapper);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "caption: Parvonel  secret.b64\nerror: Cannot open file " + secret +
                       ": Permission denied.\n");
}

// Without a display the window's form runs batch mode, and says so in one
// line; the file is processed all the same.
TEST_F(DesktopRun, WithoutADisplayTheProgramRunsInBatchMode) {
  struct Case {
    const char* name;
    std::optional<std::string> display;
    std::string why;
  } cases[] = {
      {"nothing set", std::nullopt, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"a display nobody serves", ":4095", "cannot connect to the display :4095"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Home() + "/parvonel");
    auto env = Env();
    env["DISPLAY"] = c.display;
    const Outcome r = Spawn({prog_ + "/parvonel", Body(3, "nodisplay.b64")}, root_, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.starts_with("parvonel: no window (" + c.why + "): running in batch mode.\n"))
        << r.err;
    EXPECT_NE(r.err.find("launch: "), std::string::npos) << r.err;
    EXPECT_EQ(WaitForFiles(Home() + "/parvonel", 1),
              std::multiset<std::string>{"the attachment of body number 3\n"});
  }
}

TEST_F(DesktopRun, TheCommandLineFollowsGnuHabits) {
  const std::string hint = "Try 'parvonel --help'.\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_starts;
    std::string err;
  } cases[] = {
      {{"--help"}, 0, "Usage: parvonel [/m] [FILE]\n       parvonel --batch", ""},
      {{"-h"}, 0, "Usage: parvonel [/m] [FILE]\n", ""},
      {{"--batch", "--help"}, 0, "Usage: parvonel [/m] [FILE]\n", ""},
      {{"--version"}, 0, "Parvonel ", ""},
      {{"-V"}, 0, "Parvonel ", ""},
      {{"--batch", "-V"}, 0, "Parvonel ", ""},
      {{"--bogus"}, 2, "", "parvonel: unrecognized option '--bogus'\n" + hint},
      {{"-x", "file"}, 2, "", "parvonel: invalid option -- 'x'\n" + hint},
      {{"-m", "mail.eml"}, 2, "", "parvonel: invalid option -- 'm'\n" + hint},
      {{"--batch", "--bogus"}, 2, "", "parvonel: unrecognized option '--bogus'\n" + hint},
      {{"--batch", "--drop"}, 2, "", "parvonel: option '--drop' requires an argument\n" + hint},
      {{"--batch", "--menu", "Quit"}, 2, "", "parvonel: unknown menu command 'Quit'\n" + hint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const Outcome r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.out.starts_with(c.out_starts)) << r.out.substr(0, 80);
    if (c.out_starts.empty()) {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(r.err, c.err);
  }
  // The usage names both forms, the options and every exit status.
  const std::string usage = Run({"--help"}).out;
  for (const char* needle : {"--batch", "--no-launch", "--drop", "--menu", "-h, --help",
                             "-V, --version", "  0 ", "  1 ", "  2 ", "  3 "}) {
    EXPECT_NE(usage.find(needle), std::string::npos) << needle;
  }
  // "--" ends the options: a file named like one is a file.
  const std::string odd = Body(2, "-odd.b64");
  const Outcome r = Run({"--batch", "--no-launch", "--", odd});
  EXPECT_EQ(r.status, 0) << r.err;
}

// A program folder the user may not write, as a system-wide install has:
// the temporary file goes to the cache folder, the settings file to the
// configuration folder.
TEST_F(DesktopRun, AProgramFolderThatCannotBeWrittenUsesTheUsersFolders) {
  std::vector<std::string> wrapper;
  if (!Unprivileged(&wrapper)) GTEST_SKIP() << "root writes every file, and setpriv is missing";
  fs::permissions(Home(), fs::perms::all);
  const std::string body = Body(4, "sys.b64");
  const std::string program = In("mydecoder");
  Write(program, "#!/bin/sh\n");
  fs::permissions(program, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(prog_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  Outcome r = Run({"--batch", "--no-launch", body}, wrapper);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string tmp = Home() + "/.cache/parvonel/parvonel.tmp";
  EXPECT_NE(r.err.find("launch: parvonel-extract " + tmp + "\n"), std::string::npos) << r.err;
  EXPECT_NE(Slurp(tmp).find(Base64("the attachment of body number 4\n")), std::string::npos);

  r = Run({"--batch", "--no-launch", program}, wrapper);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(Home() + "/.config/parvonel/parvonel.ini"), "[Program]\r\nShiftProg=" + program + "\r\n");
  EXPECT_FALSE(fs::exists(prog_ + "/parvonel.ini"));
  EXPECT_FALSE(fs::exists(prog_ + "/parvonel.tmp"));
}

}  // namespace
}  // namespace parvonel
