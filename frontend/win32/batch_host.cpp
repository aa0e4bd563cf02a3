// Batch mode on Windows: the Win32 backends; texts stay in the system's
// code page, which the console that started the program shows.
#include "frontend/batch/host.h"
#include "platform/win32/backends.h"

namespace parvonel::batch {

std::unique_ptr<HostBackends> MakeHostBackends(const std::vector<std::string>& args) {
  return std::make_unique<BackendsOf<win32::Backends>>(args);
}

std::string HostDisplayLine(const std::string& text) {
  // A CR or LF inside a memo line would break the line on the console.
  std::string out;
  for (char c : text) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace parvonel::batch
