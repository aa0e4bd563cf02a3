// Fixtures for the tests that run real decoders: the encoders of
// encoders.h, and a way to run a program from an argument vector and
// collect what it says.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/backend/encoders.h"

extern char** environ;

namespace parvonel::testing_support {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Outcome {
  int status = -1;     // exit status, or -1 when it did not exit normally
  std::string out;     // standard output
  std::string err;     // standard error
  std::string output;  // both, standard output first
  long max_rss_kb = 0;  // the peak memory of the program and what it waited for
  double cpu_seconds = 0;  // user and system time of the same
};

// Runs a program from an argument vector, stdin from /dev/null, in `cwd`,
// with the environment changed by `env` (a value of nullopt removes it),
// and waits for it.
inline Outcome Spawn(const std::vector<std::string>& args, const std::string& cwd,
                     const std::map<std::string, std::optional<std::string>>& env = {}) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!env.count(entry.substr(0, entry.find('=')))) env_strings.push_back(entry);
  }
  for (const auto& [name, value] : env) {
    if (value) env_strings.push_back(name + "=" + *value);
  }
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_copy = args;
  std::vector<char*> argv;
  for (std::string& s : arg_copy) argv.push_back(s.data());
  argv.push_back(nullptr);

  // Captured outside `cwd`, so that nothing of the test's own lands in a
  // folder whose files a test counts.
  std::string out_path = (std::filesystem::temp_directory_path() / "parvonel-out-XXXXXX").string();
  std::string err_path = (std::filesystem::temp_directory_path() / "parvonel-err-XXXXXX").string();
  const int out_fd = mkstemp(out_path.data());
  const int err_fd = mkstemp(err_path.data());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  pid_t pid = 0;
  Outcome run;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_fd);
  close(err_fd);
  if (failed) {
    run.output = run.err = "cannot start " + args[0];
  } else {
    int wstatus = 0;
    struct rusage usage {};
    wait4(pid, &wstatus, 0, &usage);
    run.max_rss_kb = usage.ru_maxrss;
    run.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    run.out = ReadAll(out_path);
    run.err = ReadAll(err_path);
    run.output = run.out + run.err;
  }
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return run;
}

}  // namespace parvonel::testing_support
