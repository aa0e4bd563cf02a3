// The program: the window, loaded from the plugin beside the program, or
// batch mode (--batch, and whenever there is no display to show the window
// on). --help and --version answer at once, and an option the program
// does not know is refused. The program itself links no Qt, so a batch run
// (a mail filter, a script) never loads it.
#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base/version.h"
#include "frontend/batch/batch.h"
#include "frontend/linux/window_plugin.h"
#include "platform/posix/system.h"

using namespace parvonel;

namespace {

constexpr const char* kWindowPlugin = "parvonel-window.so";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Whether a stream socket at this local path, or this host and port,
// accepts a connection.
bool Connects(const std::string& local_path) {
  sockaddr_un addr{};
  if (local_path.empty() || local_path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, local_path.data(), local_path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

bool Connects(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  for (addrinfo* a = found; a && !ok; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return ok;
}

// Why the window cannot be shown, or "" when a display answers. The
// window's toolkit aborts the whole program when it cannot connect, so the
// display is tried first: the Wayland socket, else the X server named by
// DISPLAY ([host]:number[.screen]). A platform chosen for the toolkit
// (QT_QPA_PLATFORM, such as offscreen) is taken as it is.
std::string NoDisplay() {
  if (!Env("QT_QPA_PLATFORM").empty()) return "";
  const std::string wayland = Env("WAYLAND_DISPLAY");
  const std::string x = Env("DISPLAY");
  if (wayland.empty() && x.empty()) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  if (!wayland.empty()) {
    const std::string socket = wayland[0] == '/' ? wayland : Env("XDG_RUNTIME_DIR") + "/" + wayland;
    if (Connects(socket)) return "";
  }
  if (!x.empty()) {
    const std::size_t colon = x.rfind(':');
    if (colon != std::string::npos) {
      const std::string host = x.substr(0, colon);
      const int number = std::atoi(x.c_str() + colon + 1);
      if (host.empty() || host == "unix") {
        if (Connects("/tmp/.X11-unix/X" + std::to_string(number))) return "";
      } else if (host[0] == '/') {
        if (Connects(x.substr(0, x.find('.', colon)))) return "";  // a socket path (XQuartz)
      } else if (Connects(host, 6000 + number)) {
        return "";
      }
    }
    return "cannot connect to the display " + x;
  }
  return "cannot connect to the display " + wayland;
}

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
  std::vector<std::string> args(argv + 1, argv + argc);
  // --batch, --help and --version: RunBatch answers them.
  if (batch::IsBatchCommandLine(args)) return batch::RunBatch(argv[0], args, std::cout, std::cerr);
  if (!args.empty()) {
    const std::string& first = args.front();
    // "--" ends the options: the window gets what follows.
    if (first == "--") {
      args.erase(args.begin());
    } else if (first.size() > 1 && first[0] == '-') {
      return batch::UsageError(batch::UnknownOption(first), std::cerr);
    }
  }
  const std::string why = NoDisplay();
  if (!why.empty()) {
    std::cerr << "parvonel: no window (" << why << "): running in batch mode.\n";
    args.insert(args.begin(), "--");
    return batch::RunBatch(argv[0], args, std::cout, std::cerr);
  }
  std::vector<char*> window_argv{argv[0]};
  for (std::string& a : args) window_argv.push_back(a.data());
  window_argv.push_back(nullptr);
  return RunWindow(static_cast<int>(window_argv.size()) - 1, window_argv.data());
}
