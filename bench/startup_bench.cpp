// Start-up cost of batch mode: `parvonel --batch --no-launch` with no file
// (it prints the help text) against `cat` of the help text, run in turns so
// that both see the same load on the machine. Prints the median wall time
// and peak memory of each and their ratio. A benchmark, not a test: it
// always exits 0 once it has run.
//
//   parvonel_startup_bench [RUNS [PROGRAM]]
//
// RUNS defaults to 11; PROGRAM to the build's bin/parvonel. The help text
// is the one in PROGRAM's folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
  double ms;
  double cpu_ms;  // user and system time: less at the mercy of the load
  long max_rss_kb;
};

// Runs `argv` with its output thrown away; the time covers spawn to reap.
Sample Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  const double cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  return {std::chrono::duration<double, std::milli>(end - start).count(), cpu_ms,
          usage.ru_maxrss};
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  const std::string path = argc > 2 ? argv[2] : std::string(PARVONEL_BIN_DIR) + "/parvonel";
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  const std::vector<std::string> program{path, "--batch", "--no-launch"};
  const std::vector<std::string> cat{"cat", folder + "parvonel.txt"};
  Run(program);  // warm the page cache for both
  Run(cat);
  std::vector<double> program_ms, cat_ms, program_cpu, cat_cpu;
  std::vector<long> program_kb, cat_kb;
  for (int i = 0; i < runs; ++i) {
    const Sample p = Run(program);
    const Sample c = Run(cat);
    program_ms.push_back(p.ms);
    program_kb.push_back(p.max_rss_kb);
    program_cpu.push_back(p.cpu_ms);
    cat_cpu.push_back(c.cpu_ms);
    cat_ms.push_back(c.ms);
    cat_kb.push_back(c.max_rss_kb);
  }
  const double p = Median(program_ms), c = Median(cat_ms);
  std::printf("runs (paired)       %d\n", runs);
  std::printf("parvonel --batch    median %.2f ms (cpu %.2f ms), peak %ld KiB\n", p,
              Median(program_cpu), Median(program_kb));
  std::printf("cat parvonel.txt    median %.2f ms (cpu %.2f ms), peak %ld KiB\n", c,
              Median(cat_cpu), Median(cat_kb));
  std::printf("ratio               %.2f\n", p / c);
  return 0;
}
