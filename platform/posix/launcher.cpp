#include "platform/posix/launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/byte_rules.h"

extern char** environ;

namespace parvonel::posix {

namespace {

constexpr std::string_view kExtractDirVariable = "PARVONEL_EXTRACT_DIR";
constexpr std::string_view kTempFileVariable = "PARVONEL_TEMP_FILE";
constexpr std::string_view kMailNameVariable = "PARVONEL_MAIL_NAME";

// True for a regular file that this process may execute.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file to execute for `program`. A name with a "/" is used as it is
// (posix_spawn reports when it cannot run). A bare name is looked for in the
// program's own folder first, where the program's companion scripts live,
// then along PATH. Returns "" when a bare name is found nowhere.
std::string ResolveProgram(const std::string& program, const std::string& program_dir) {
  if (program.find('/') != std::string::npos) return program;
  if (!program_dir.empty()) {
    const std::string own = program_dir + "/" + program;
    if (IsExecutableFile(own)) return own;
  }
  const char* path_env = std::getenv("PATH");
  const std::string path = path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(':', start);
    std::string dir =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (dir.empty()) dir = ".";  // an empty PATH entry is the current folder
    const std::string candidate = dir + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::string();
}

// Starts `argv` without a shell: its own session (so closing the window's
// terminal or process group does not take it along), standard input from
// /dev/null, this process's current folder. `env` is the environment to
// give it. Returns 0 or the error number of the failure.
int Spawn(const std::string& file, const std::vector<std::string>& argv,
          const std::vector<std::string>& env) {
  std::vector<char*> argv_ptrs;
  argv_ptrs.reserve(argv.size() + 1);
  for (const std::string& a : argv) argv_ptrs.push_back(const_cast<char*>(a.c_str()));
  argv_ptrs.push_back(nullptr);
  std::vector<char*> env_ptrs;
  env_ptrs.reserve(env.size() + 1);
  for (const std::string& e : env) env_ptrs.push_back(const_cast<char*>(e.c_str()));
  env_ptrs.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  int rc = posix_spawn_file_actions_init(&actions);
  if (rc != 0) return rc;
  rc = posix_spawnattr_init(&attr);
  if (rc != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return rc;
  }
  // The decoder starts with no signal blocked and SIGPIPE at its default,
  // whatever the window toolkit did to this process.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0) {
    rc = posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &defaults);

  pid_t pid = -1;
  // glibc reports a failed exec through posix_spawn's result.
  if (rc == 0) {
    rc = posix_spawn(&pid, file.c_str(), &actions, &attr, argv_ptrs.data(), env_ptrs.data());
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return rc;

  // The program never waits for its decoders, but each child must be
  // reaped when it ends or it stays a zombie for as long as the window is
  // open. A detached thread blocked in waitpid on that one pid does this
  // without touching SIGCHLD, which the window toolkit may use for its own
  // children. If the program ends first, the child is handed to init, which
  // reaps it.
  try {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child is reaped by init after this program
    // ends. It was started all the same.
  }
  return 0;
}

// This process's environment with the extraction folder and the
// temporary file the program hands over (with the mail's name): each set
// when it is not empty. An inherited temporary file or mail name is never
// passed on: it belongs to another run.
std::vector<std::string> DecoderEnvironment(const LaunchRequest& request) {
  std::vector<std::string> env;
  const std::string dir_prefix = std::string(kExtractDirVariable) + "=";
  const std::string temp_prefix = std::string(kTempFileVariable) + "=";
  const std::string name_prefix = std::string(kMailNameVariable) + "=";
  for (char** e = environ; e && *e; ++e) {
    if (!request.extract_dir.empty() && std::strncmp(*e, dir_prefix.c_str(), dir_prefix.size()) == 0) continue;
    if (std::strncmp(*e, temp_prefix.c_str(), temp_prefix.size()) == 0) continue;
    if (std::strncmp(*e, name_prefix.c_str(), name_prefix.size()) == 0) continue;
    env.emplace_back(*e);
  }
  if (!request.extract_dir.empty()) env.push_back(dir_prefix + request.extract_dir);
  if (!request.temp_file.empty()) {
    env.push_back(temp_prefix + request.temp_file);
    if (!request.mail_name.empty()) env.push_back(name_prefix + request.mail_name);
  }
  return env;
}

// The arguments of a command line from byte `i` on, appended to `out`: 2n
// backslashes before a double quote give n backslashes and the quote
// switches quoting; 2n+1 give n backslashes and a literal quote;
// backslashes anywhere else are literal.
void AppendArguments(const std::string& command, std::size_t i, std::vector<std::string>& out) {
  const std::size_t n = command.size();
  for (;;) {
    while (i < n && IsBlank(command[i])) ++i;
    if (i == n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      const char c = command[i];
      if (c == '\\') {
        std::size_t slashes = 0;
        while (i < n && command[i] == '\\') {
          ++slashes;
          ++i;
        }
        if (i < n && command[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg.push_back('"');
          } else {
            quoted = !quoted;
          }
          ++i;
        } else {
          arg.append(slashes, '\\');
        }
      } else if (c == '"') {
        quoted = !quoted;
        ++i;
      } else if (!quoted && IsBlank(c)) {
        break;
      } else {
        arg.push_back(c);
        ++i;
      }
    }
    out.push_back(arg);
  }
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& command) {
  std::vector<std::string> out;
  const std::size_t n = command.size();
  std::size_t i = 0;
  while (i < n && IsBlank(command[i])) ++i;
  if (i == n) return out;

  // The program path: double quotes switch quoting on and off and are
  // dropped; backslashes are path separators and stay as they are.
  {
    std::string program;
    bool quoted = false;
    for (; i < n; ++i) {
      const char c = command[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && IsBlank(c)) {
        break;
      } else {
        program.push_back(c);
      }
    }
    out.push_back(program);
  }

  AppendArguments(command, i, out);
  return out;
}

PosixLauncher::PosixLauncher(std::string program_dir) : program_dir_(std::move(program_dir)) {}

bool PosixLauncher::StartDecoder(const LaunchRequest& request, std::string* reason) {
  std::vector<std::string> argv = SplitCommandLine(request.decoder_command);
  if (argv.empty() || argv[0].empty()) {
    if (reason) *reason = std::strerror(ENOENT);
    return false;
  }
  // The file reaches the decoder as one argument, whatever it holds. An
  // empty one is left out, as a command line ending in a blank gives the
  // program no argument.
  if (!request.file.empty()) argv.push_back(request.file);

  std::string file = ResolveProgram(argv[0], program_dir_);
  if (!IsExecutableFile(file)) {
    // A program path left unquoted may hold blanks ("/opt/my tools/dec",
    // as a registered program is stored). As the Windows process start
    // does, each longer run of words is then tried as the program, up to a
    // blank, and what follows it is split into arguments.
    const std::string& command = request.decoder_command;
    std::size_t start = 0;
    while (start < command.size() && IsBlank(command[start])) ++start;
    if (start < command.size() && command[start] != '"') {
      std::size_t end = command.find_first_of(" \t", start);  // end of the first word
      while (end != std::string::npos) {
        std::size_t next = end;
        while (next < command.size() && IsBlank(command[next])) ++next;
        if (next == command.size()) break;
        end = command.find_first_of(" \t", next);  // the run now takes one more word
        const std::string candidate =
            command.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string resolved = ResolveProgram(candidate, program_dir_);
        if (!resolved.empty() && IsExecutableFile(resolved)) {
          std::vector<std::string> longer{candidate};
          if (end != std::string::npos) AppendArguments(command, end, longer);
          if (!request.file.empty()) longer.push_back(request.file);
          argv = std::move(longer);
          file = resolved;
          break;
        }
      }
    }
  }
  if (file.empty()) {
    if (reason) *reason = std::strerror(ENOENT);
    return false;
  }
  const int rc = Spawn(file, argv, DecoderEnvironment(request));
  if (rc != 0) {
    if (reason) *reason = std::strerror(rc);
    return false;
  }
  return true;
}

void PosixLauncher::OpenFolder(const std::string& path) {
  const std::string opener = ResolveProgram("xdg-open", program_dir_);
  if (opener.empty()) return;
  // Whether the file manager opened is not reported.
  Spawn(opener, {"xdg-open", path}, DecoderEnvironment(LaunchRequest{}));
}

}  // namespace parvonel::posix
