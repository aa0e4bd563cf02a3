// The program: batch mode when the first argument is --batch, --help or
// --version; otherwise the window, loaded from the plugin beside the
// program. The program itself links no Qt, so a batch run (a mail filter,
// a script) never loads it.
#include <dlfcn.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "frontend/batch/batch.h"
#include "frontend/linux/window_plugin.h"
#include "platform/posix/system.h"

using namespace parvonel;

namespace {

constexpr const char* kWindowPlugin = "parvonel-window.so";

int CannotShowWindow(const std::string& why) {
  std::cerr << "parvonel: " << why << "\n"
            << "parvonel: run \"parvonel --batch\" to work without a window "
               "(\"parvonel --batch --help\" tells how).\n";
  return 1;
}

// The window plugin lives beside the program; the program's own path stays
// what the window sees as the program's path, so its companion files are
// found as in batch mode.
int RunWindow(int argc, char** argv) {
  std::string folder;
  try {
    folder = posix::FolderOf(posix::PosixSystem({}).ProgramPath());
  } catch (const std::exception& e) {
    std::cerr << "parvonel: " << e.what() << '\n';
    return 1;
  }
  const std::string plugin = folder + "/" + kWindowPlugin;
  if (::access(plugin.c_str(), F_OK) != 0) {
    return CannotShowWindow("this build has no window: " + plugin + " is missing.");
  }
  void* handle = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return CannotShowWindow(std::string("cannot load the window: ") + ::dlerror());
  auto entry = reinterpret_cast<ParvonelWindowMain>(::dlsym(handle, PARVONEL_WINDOW_ENTRY));
  if (!entry) {
    return CannotShowWindow("cannot load the window: " + plugin + " has no " +
                            PARVONEL_WINDOW_ENTRY + ".");
  }
  // The plugin stays loaded until the process ends: Qt cleans up at exit.
  return entry(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!batch::IsBatchCommandLine(args)) return RunWindow(argc, argv);
  return batch::RunBatch(argv[0], args, std::cout, std::cerr);
}
