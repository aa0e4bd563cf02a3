// The Linux launcher against the real system: real child processes, and a
// recorder script written by the test that stores what it received.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/launcher.h"

namespace parvonel::posix {
namespace {

namespace fs = std::filesystem;

TEST(SplitCommandLine, ProgramPathThenArgumentsByTheWindowsRules) {
  struct Case {
    const char* name;
    std::string command;
    std::vector<std::string> args;
  } cases[] = {
      {"plain program", "/usr/bin/dec", {"/usr/bin/dec"}},
      {"empty", "", {}},
      {"blanks only", "  \t ", {}},
      {"leading and repeated blanks", "  dec   a\tb  ", {"dec", "a", "b"}},
      {"program in quotes with a blank", "\"/opt/my dec/dec\" -x", {"/opt/my dec/dec", "-x"}},
      {"backslashes in the program stay", "\"C:\\Tools\\\" a", {"C:\\Tools\\", "a"}},
      {"quoted argument", "dec \"two words\"", {"dec", "two words"}},
      {"empty quoted argument", "dec \"\" x", {"dec", "", "x"}},
      {"quotes inside an argument", "dec a\"b c\"d", {"dec", "ab cd"}},
      {"backslashes not before a quote are literal", "dec a\\\\b\\c", {"dec", "a\\\\b\\c"}},
      {"2n backslashes and a quote: n backslashes, quoting switches", "dec a\\\\\"b c\"",
       {"dec", "a\\b c"}},
      {"2n+1 backslashes and a quote: n backslashes and a literal quote", "dec a\\\\\\\"b c",
       {"dec", "a\\\"b", "c"}},
      {"one backslash and a quote", "dec \\\"x\\\"", {"dec", "\"x\""}},
      {"trailing backslashes", "dec a\\\\", {"dec", "a\\\\"}},
      {"unclosed quote runs to the end", "dec \"a b", {"dec", "a b"}},
      {"non-ASCII bytes pass through", "dec \xe3\x81\x82 \xff", {"dec", "\xe3\x81\x82", "\xff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitCommandLine(c.command), c.args);
  }
}

// What a recorder script received.
struct Record {
  // Tells apart two recorders that share a file name but lie in different folders.
  std::string tag;
  pid_t pid = 0;
  // Equals pid when the process leads a session of its own.
  pid_t session = 0;
  // Where the link /proc/<pid>/fd/0 points, so a path such as /dev/null.
  std::string stdin_target;
  // This and the next two fields read "(unset)" when the variable is missing; a variable that is
  // set but empty gives an empty string instead.
  std::string extract_dir;
  std::string temp_file;
  std::string mail_name;
  std::string cwd;
  std::vector<std::string> args;
};

// Gives each test a scratch folder with "own", handed to the launcher as the program's folder, and
// "path", which tests put into PATH. The environment belongs to the whole test process, so what
// SetUp() changes or a test overrides in PATH and PARVONEL_EXTRACT_DIR is put back in TearDown().
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char tmpl[] = "/tmp/parvonel-launch-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ + "/own");
    fs::create_directories(dir_ + "/path");
    const char* path = getenv("PATH");
    // Copied into a string, since the buffer getenv points to may change with a later setenv.
    old_path_ = path ? path : "/usr/bin:/bin";
    const char* extract = getenv("PARVONEL_EXTRACT_DIR");
    // Stays nullopt when the variable was not set, so that TearDown() can tell "unset" from "set
    // to nothing".
    if (extract) old_extract_ = extract;
    unsetenv("PARVONEL_EXTRACT_DIR");
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    if (old_extract_) {
      setenv("PARVONEL_EXTRACT_DIR", old_extract_->c_str(), 1);
    } else {
      unsetenv("PARVONEL_EXTRACT_DIR");
    }
    // With an error_code a failed removal does not throw out of TearDown().
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A script that writes its tag, pid, session, standard input, the
  // extraction folder, temporary file and mail name variables, its folder
  // and its arguments, each ended
  // by a NUL, into its own path + ".out".
  std::string WriteRecorder(const std::string& path, const std::string& tag) {
    std::ofstream out(path, std::ios::binary);
    // Field 6 of /proc/<pid>/stat is the session. The command name comes earlier on that line, so
    // a recorder's file name must hold no blank, or the fields shift; blanks in its folder do no
    // harm. printf repeats its format for each operand, which ends each one with a NUL, even an
    // empty one. The output is written as .part and then renamed, so a .out file is complete as
    // soon as it exists.
    out << "#!/bin/sh\n"
           "sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
           "printf '%s\\0' '"
        << tag
        << "' \"$$\" \"$sid\" \"$(readlink /proc/$$/fd/0)\" "
           "\"${PARVONEL_EXTRACT_DIR-(unset)}\" \"${PARVONEL_TEMP_FILE-(unset)}\" "
           "\"${PARVONEL_MAIL_NAME-(unset)}\" \"$(pwd)\" \"$@\" > \"$0.part\"\n"
           "mv \"$0.part\" \"$0.out\"\n";
    // Closed before anyone runs it: the text must be flushed, and Linux refuses to execute a file
    // that is still open for writing.
    out.close();
    chmod(path.c_str(), 0755);
    return path;
  }

  // Waits for the recorder's output; generous, as the machine may be busy.
  std::optional<Record> WaitForRecord(const std::string& script) {
    const std::string out = script + ".out";
    // At most 3000 waits of 10 ms, about 30 seconds; after that the open below fails and the
    // caller gets nullopt.
    for (int i = 0; i < 3000 && !fs::exists(out); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(out, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string data = ss.str();
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Only text ended by a NUL counts as a field, and two NULs in a row give an empty one, so
    // empty arguments survive.
    for (std::size_t nul; (nul = data.find('\0', start)) != std::string::npos; start = nul + 1) {
      fields.push_back(data.substr(start, nul - start));
    }
    // Removed so that the next run of the same script is waited for afresh instead of reading this
    // record again.
    fs::remove(out);
    // Eight fixed fields come first; exactly eight means the script got no arguments.
    if (fields.size() < 8) return std::nullopt;
    Record r;
    r.tag = fields[0];
    r.pid = static_cast<pid_t>(std::stol(fields[1]));
    r.session = static_cast<pid_t>(std::stol(fields[2]));
    r.stdin_target = fields[3];
    r.extract_dir = fields[4];
    r.temp_file = fields[5];
    r.mail_name = fields[6];
    r.cwd = fields[7];
    r.args.assign(fields.begin() + 8, fields.end());
    return r;
  }

  // True once `pid` is gone altogether: ended and reaped, not a zombie.
  static bool Reaped(pid_t pid) {
    for (int i = 0; i < 3000; ++i) {
      // Signal 0 sends nothing and only asks whether the process exists. A zombie still does, so
      // ESRCH comes only after its parent has waited for it.
      if (kill(pid, 0) == -1 && errno == ESRCH) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string dir_;
  std::string old_path_;
  std::optional<std::string> old_extract_;
};

TEST_F(LauncherTest, TheFileReachesTheDecoderAsOneArgumentWithoutAShell) {
  const std::string rec = WriteRecorder(dir_ + "/own/rec", "rec");
  PosixLauncher launcher(dir_ + "/own");
  const std::string file = dir_ + "/my \"odd\" name; $HOME `id` \xe3\x81\x82\xff\\x*.txt";
  LaunchRequest request;
  request.decoder_command = "\"" + rec + "\" -d \"two words\" a\\\"b";
  // The file is appended here without quotes, and split up it would become many words. The single
  // argument expected below therefore has to come from request.file.
  request.command_line = request.decoder_command + " " + file;
  request.file = file;
  request.extract_dir = "/home/user/Desktop/my folder/parvonel/";
  request.temp_file = file;
  request.mail_name = "Letter of May.eml";
  std::string reason = "untouched";
  ASSERT_TRUE(launcher.StartDecoder(request, &reason)) << reason;

  const std::optional<Record> r = WaitForRecord(rec);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->args, (std::vector<std::string>{"-d", "two words", "a\"b", file}));
  EXPECT_EQ(r->extract_dir, request.extract_dir);
  EXPECT_EQ(r->temp_file, file);
  EXPECT_EQ(r->mail_name, "Letter of May.eml");
  EXPECT_EQ(r->stdin_target, "/dev/null");
  EXPECT_EQ(r->session, r->pid);  // a session of its own
  EXPECT_EQ(r->cwd, fs::current_path().string());
  EXPECT_TRUE(Reaped(r->pid)) << "the decoder was left a zombie";
}

TEST_F(LauncherTest, ExtractionFolderVariableOnlyWhenThereIsAFolder) {
  const std::string rec = WriteRecorder(dir_ + "/own/rec", "rec");
  PosixLauncher launcher(dir_ + "/own");
  struct Case {
    const char* name;
    std::optional<std::string> inherited;
    std::string extract_dir;
    std::string seen;
  } cases[] = {
      {"no folder, nothing inherited", std::nullopt, "", "(unset)"},
      {"no folder: the program's environment as it is", "/inherited/", "", "/inherited/"},
      {"a folder replaces an inherited value", "/inherited/", "/new/", "/new/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.inherited) {
      setenv("PARVONEL_EXTRACT_DIR", c.inherited->c_str(), 1);
    } else {
      unsetenv("PARVONEL_EXTRACT_DIR");
    }
    // A temporary file of another run, and its mail's name, are never
    // passed on; nor is a mail's name without a temporary file.
    setenv("PARVONEL_TEMP_FILE", "/elsewhere/parvonel.tmp", 1);
    setenv("PARVONEL_MAIL_NAME", "other.eml", 1);
    // The empty fifth member is the temporary file, so the mail name after it must not reach the
    // decoder.
    LaunchRequest request{"rec x", "rec", "x", c.extract_dir, "", "mail.eml"};
    ASSERT_TRUE(launcher.StartDecoder(request, nullptr));
    // TearDown() does not restore these two, so the test clears them itself.
    unsetenv("PARVONEL_TEMP_FILE");
    unsetenv("PARVONEL_MAIL_NAME");
    const std::optional<Record> r = WaitForRecord(rec);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->extract_dir, c.seen);
    EXPECT_EQ(r->temp_file, "(unset)");
    EXPECT_EQ(r->mail_name, "(unset)");
    EXPECT_TRUE(Reaped(r->pid));
  }
}

TEST_F(LauncherTest, ABareNameIsLookedForInTheProgramsFolderThenAlongPath) {
  const std::string own = WriteRecorder(dir_ + "/own/pv-rec", "own");
  WriteRecorder(dir_ + "/path/pv-rec", "path");
  // The old PATH stays at the end because the recorder needs cut, readlink and mv.
  setenv("PATH", (dir_ + "/path:" + old_path_).c_str(), 1);
  PosixLauncher launcher(dir_ + "/own");
  LaunchRequest request{"pv-rec f", "pv-rec", "f", "", ""};

  ASSERT_TRUE(launcher.StartDecoder(request, nullptr));
  std::optional<Record> r = WaitForRecord(own);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->tag, "own");

  // With the copy in the program's folder gone, the same request has to go on to PATH.
  fs::remove(own);
  ASSERT_TRUE(launcher.StartDecoder(request, nullptr));
  r = WaitForRecord(dir_ + "/path/pv-rec");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->tag, "path");
  EXPECT_EQ(r->args, std::vector<std::string>{"f"});
}

// A registered program is stored without quotes, so its path may hold
// blanks; longer runs of words are tried until one names a program.
TEST_F(LauncherTest, AnUnquotedProgramPathWithBlanks) {
  // The two blanks in "my  tools" matter: joining the words again with a single blank would name a
  // folder that does not exist.
  fs::create_directories(dir_ + "/my  tools/sub dir");
  const std::string rec = WriteRecorder(dir_ + "/my  tools/sub dir/rec", "rec");
  std::ofstream(dir_ + "/my") << "not a program\n";  // the first word names a plain file
  PosixLauncher launcher(dir_ + "/own");
  struct Case {
    std::string command;
    std::vector<std::string> args;
  } cases[] = {
      {rec, {"in put"}},
      {rec + " -x \"two words\"", {"-x", "two words", "in put"}},
      {"  " + rec + "\t-y", {"-y", "in put"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string reason;
    ASSERT_TRUE(launcher.StartDecoder({c.command + " \"in put\"", c.command, "in put", "", ""}, &reason))
        << reason;
    const std::optional<Record> r = WaitForRecord(rec);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->args, c.args);
  }
  std::string reason;
  // No run of words names a program here: the first gives the plain file "my", which may not be
  // executed, and the longer ones name nothing.
  EXPECT_FALSE(launcher.StartDecoder({"", dir_ + "/my  tools/sub dir/none", "f", "", ""}, &reason));
  EXPECT_FALSE(reason.empty());
}

TEST_F(LauncherTest, AnEmptyFileAddsNoArgument) {
  const std::string rec = WriteRecorder(dir_ + "/own/rec", "rec");
  PosixLauncher launcher(dir_ + "/own");
  // The command line and the decoder command differ on purpose: the "a" received can only come
  // from the decoder command, and the empty file must not add an empty argument after it.
  ASSERT_TRUE(launcher.StartDecoder({"rec ", "rec a", "", "", ""}, nullptr));
  const std::optional<Record> r = WaitForRecord(rec);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->args, std::vector<std::string>{"a"});
}

TEST_F(LauncherTest, AProgramThatCannotStartGivesFalseWithTheReason) {
  {
    std::ofstream(dir_ + "/own/not-executable") << "#!/bin/sh\n";
    std::ofstream(dir_ + "/own/no-format") << "just text\n";
    // Executable but without a "#!" line, so the kernel refuses it with "Exec format error"; a
    // shell run as a fallback would hide that.
    chmod((dir_ + "/own/no-format").c_str(), 0755);
  }
  // Only an empty folder is left in PATH, so no bare name can match a program installed on the
  // machine. A bare name skips files that may not be executed and ends as not found, while a name
  // with a path is tried as it stands and reports "Permission denied".
  setenv("PATH", (dir_ + "/path").c_str(), 1);
  struct Case {
    const char* name;
    std::string command;
    std::string reason;
  } cases[] = {
      {"missing path", dir_ + "/nowhere/dec", "No such file or directory"},
      {"bare name found nowhere", "pv-no-such-decoder", "No such file or directory"},
      {"bare name of a file that may not be executed", "not-executable",
       "No such file or directory"},
      {"path of a file that may not be executed", dir_ + "/own/not-executable",
       "Permission denied"},
      {"executable that is no program", dir_ + "/own/no-format", "Exec format error"},
      {"a folder", dir_ + "/own", "Permission denied"},
      {"empty command", "", "No such file or directory"},
      {"empty quoted program", "\"\" x", "No such file or directory"},
  };
  PosixLauncher launcher(dir_ + "/own");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    EXPECT_FALSE(launcher.StartDecoder({c.command + " f", c.command, "f", "", ""}, &reason));
    EXPECT_EQ(reason, c.reason);
  }
}

TEST_F(LauncherTest, OpenFolderStartsTheOpenerWithTheFolderAsOneArgument) {
  // Named xdg-open and placed in the program's folder, which is searched before PATH, so the
  // recorder runs instead of a real opener.
  const std::string opener = WriteRecorder(dir_ + "/own/xdg-open", "opener");
  PosixLauncher launcher(dir_ + "/own");
  const std::string folder = "/home/user/Desktop/my \"mail\" files/";
  launcher.OpenFolder(folder);
  const std::optional<Record> r = WaitForRecord(opener);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->args, std::vector<std::string>{folder});
  EXPECT_EQ(r->stdin_target, "/dev/null");
  EXPECT_TRUE(Reaped(r->pid));

  // Without any opener nothing happens, and nothing is reported.
  fs::remove(opener);
  // Without this the search could go on to an xdg-open installed on the machine and really open
  // something.
  setenv("PATH", (dir_ + "/path").c_str(), 1);
  launcher.OpenFolder(folder);
}

}  // namespace
}  // namespace parvonel::posix
