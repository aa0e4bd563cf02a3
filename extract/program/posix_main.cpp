// parvonel-extract FILE: decodes FILE into the folder named by
// PARVONEL_EXTRACT_DIR, or the current folder. One line on standard output
// per file written and per thing that failed; exit status 0 when
// everything decoded, 1 when something failed, 2 for bad usage. Archives
// and other binary input go to unar, started without a shell. Given the
// program's temporary file (PARVONEL_TEMP_FILE), it names unnamed
// attachments after the file the user gave the program (PARVONEL_MAIL_NAME).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "extract/extractor.h"
#include "extract/program/sniff.h"
#include "platform/posix/filesystem.h"
#include "platform/posix/text_rules.h"

extern char** environ;

namespace {

using namespace parvonel;

constexpr const char* kMe = "parvonel-extract";

class PrintReport : public extract::Report {
 public:
  void Written(const std::string& path, std::uint64_t size) override {
    std::printf("%s (%llu bytes)\n", path.c_str(), static_cast<unsigned long long>(size));
    std::fflush(stdout);
  }
  void Failed(const std::string& what, const std::string& why) override {
    std::printf("%s: failed: %s\n", what.c_str(), why.c_str());
    std::fflush(stdout);
  }
};

// The program for `name` along PATH, or "".
std::string OnPath(const std::string& name) {
  const char* env = std::getenv("PATH");
  const std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (dir.empty()) dir.push_back('.');  // an empty entry is the current folder
    const std::string candidate = dir + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == std::string::npos) return std::string();
    start = end + 1;
  }
}

// Runs `argv` without a shell, standard input from /dev/null, and waits;
// its exit status, or -1.
int RunAndWait(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Creates `dir` with its parents; false when it cannot.
bool MakeFolders(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::size_t slash = dir.find_last_of('/', dir.size() > 1 ? dir.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0 && !MakeFolders(dir.substr(0, slash))) return false;
  return ::mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST;
}

// The body of a notification is markup to most notification servers.
std::string EscapeMarkup(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// A desktop notification of what was done, with an action that opens the
// folder. notify-send waits for the action, so it runs in a process of its
// own that this program does not wait for; that one gives up after a while.
// It keeps none of this program's standard streams open: whoever reads
// this program's output sees its end when this program ends.
void Notify(const std::string& summary, const std::string& body, const std::string& folder) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  const std::string notify = OnPath("notify-send");
  if (notify.empty()) return;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return;  // the parent goes on (or could not fork: no notification)
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0) ::_exit(1);
  for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
  if (null > 2) ::close(null);
  ::setsid();
  if (::fork() != 0) ::_exit(0);  // the grandchild is not this program's child
  int out[2];
  if (::pipe(out) != 0) ::_exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> argv = {notify, "--app-name=Parvonel", "--icon=parvonel", "--action=open=Open folder",
                                   summary, EscapeMarkup(body)};
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t child = -1;
  if (posix_spawn(&child, notify.c_str(), &actions, nullptr, args.data(), environ) != 0) ::_exit(1);
  ::close(out[1]);
  ::alarm(600);  // nobody answered in ten minutes: give up
  char answer[64] = {};
  ssize_t got;
  do {
    got = ::read(out[0], answer, sizeof answer - 1);
  } while (got < 0 && errno == EINTR);
  if (got > 0 && std::strncmp(answer, "open", 4) == 0) {
    const std::string opener = OnPath("xdg-open");
    if (!opener.empty()) RunAndWait({opener, folder});
  }
  ::_exit(0);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", kMe);
    return 2;
  }
  std::string file = argv[1];
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "%s: %s: no such file\n", kMe, file.c_str());
    return 2;
  }
  if (::access(file.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "%s: %s: cannot be read\n", kMe, file.c_str());
    return 2;
  }
  const char* dir_env = std::getenv("PARVONEL_EXTRACT_DIR");
  std::string dir = dir_env && *dir_env ? dir_env : ".";
  if (!MakeFolders(dir)) {
    std::fprintf(stderr, "%s: cannot create the extraction folder %s\n", kMe, dir.c_str());
    return 1;
  }
  if (dir.back() != '/') dir += '/';

  posix::PosixFileSystem fs;
  posix::PosixTextRules rules;
  std::unique_ptr<InputStream> in;
  try {
    in = fs.OpenRead(file);
  } catch (const PlatformError& e) {
    std::fprintf(stderr, "%s: %s\n", kMe, e.what());
    return 2;
  }

  // The program's temporary file is taken out of the way at once, so that
  // the next run of the program can write its own; it is removed when
  // everything decoded. Without permissions under a temporary file's name,
  // it is removed by a later run should this one be killed: each run first
  // clears what killed runs left beside the program's temporary file.
  std::string taken_aside;
  // Unnamed attachments are named after the mail: the file given, or the
  // one the user gave the program where this is its temporary file.
  std::string mail_name = file;
  const char* temp_env = std::getenv("PARVONEL_TEMP_FILE");
  if (temp_env && *temp_env && SameFile(temp_env, file)) {
    const char* name_env = std::getenv("PARVONEL_MAIL_NAME");
    mail_name = name_env ? name_env : "";
    posix::RemoveStaleTemporaries(FolderPart(file));
    const std::string aside = FolderPart(file) + ".parvonel-" + std::to_string(::getpid()) + "-0.part";
    if (::rename(file.c_str(), aside.c_str()) == 0) {
      taken_aside = aside;
      (void)::chmod(aside.c_str(), 0);
    }
  }
  auto put_back = [&](bool done) {
    if (taken_aside.empty()) return;
    if (done) {
      ::unlink(taken_aside.c_str());
      return;
    }
    // Something failed: the input is kept for the user, under its own
    // name when that is still free.
    (void)::chmod(taken_aside.c_str(), 0600);
    if (::link(taken_aside.c_str(), file.c_str()) == 0) {
      ::unlink(taken_aside.c_str());
    } else {
      std::printf("%s: kept as %s\n", file.c_str(), taken_aside.c_str());
    }
  };

  const std::string shown = taken_aside.empty() ? file : taken_aside;
  std::string kind;
  try {
    kind = extract::ArchiveKind(*fs.OpenRead(shown));
  } catch (const PlatformError&) {
  }
  if (!kind.empty()) {
    in.reset();
    const std::string unar = OnPath("unar");
    if (unar.empty()) {
      std::printf("%s: failed: %s; unar is not installed (Debian package unar)\n", file.c_str(), kind.c_str());
      put_back(false);
      return 1;
    }
    // unar takes no "--": a leading "./" keeps a name from reading as an
    // option. -r: a file of the same name is kept, the new one renamed.
    std::string input = shown, out = dir;
    if (input[0] == '-') input = "./" + input;
    if (out[0] == '-') out = "./" + out;
    const int status = RunAndWait({unar, "-q", "-r", "-o", out, input});
    if (status != 0) {
      std::printf("%s: failed: unar could not unpack this %s\n", file.c_str(), kind.c_str());
      put_back(false);
      return 1;
    }
    std::printf("%s: unpacked (%s) into %s\n", file.c_str(), kind.c_str(), dir.c_str());
    put_back(true);
    Notify("Unpacked " + kind, dir, dir);
    return 0;
  }

  PrintReport report;
  extract::Options options;
  options.folder = dir;
  options.mail_name = mail_name;
  extract::Extractor extractor(fs, rules, options, report);
  try {
    extractor.Run(*in);
  } catch (const PlatformError& e) {
    report.Failed(file, e.what());
    put_back(false);
    return 1;
  }
  in.reset();
  const bool nothing = extractor.written() == 0 && extractor.failed() == 0;
  if (nothing) std::printf("%s: failed: nothing encoded found in it\n", file.c_str());
  const bool ok = !nothing && extractor.failed() == 0;
  put_back(ok);
  if (extractor.written() > 0 || !ok) {
    std::string summary = std::to_string(extractor.written()) +
                          (extractor.written() == 1 ? " file decoded" : " files decoded");
    if (!ok) summary += ", " + std::to_string(extractor.failed() + (nothing ? 1 : 0)) + " failed";
    Notify(summary, dir, dir);
  }
  return ok ? 0 : 1;
}
