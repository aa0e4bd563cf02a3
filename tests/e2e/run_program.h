// Runs the built program as a child process (no shell) and collects its
// standard output, standard error and exit status.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace parvonel::testing {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a temporary folder holding prog/, a copy of the built program with
// its window plugin (when built) and companion files, so that runs in parallel do not share the temporary
// file beside the program. Returns the folder's path.
inline std::string MakeProgramCopy() {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "parvonel-e2e-XXXXXX").string();
  const std::string dir = mkdtemp(tmpl.data());
  fs::create_directories(dir + "/prog");
  for (const char* name :
       {"parvonel", "parvonel-window.so", "parvonel.reg", "parvonel-extract", "parvonel.txt"}) {
    const fs::path src = fs::path(PARVONEL_BIN_DIR) / name;
    if (!fs::exists(src)) continue;
    const fs::path dst = fs::path(dir) / "prog" / name;
    fs::copy_file(src, dst);
    fs::permissions(dst, fs::status(src).permissions());
  }
  return dir;
}

inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& scratch) {
  const std::string out_path = scratch + "/stdout";
  const std::string err_path = scratch + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  RunResult r;
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  return r;
}

}  // namespace parvonel::testing
