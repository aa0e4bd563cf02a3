// Batch mode on Windows: the Win32 backends; texts stay in the system's
// code page, which the console that started the program shows.
#include "platform/batch/host.h"
#include "platform/win32/backends.h"

namespace parvonel::batch {

namespace {

class Win32Host : public HostBackends {
 public:
  explicit Win32Host(const std::vector<std::string>& args) : b_(args) {}
  FileSystem& fs() override { return b_.fs; }
  Profile& profile() override { return b_.profile; }
  Registry& registry() override { return b_.registry; }
  Launcher& launcher() override { return b_.launcher; }
  System& system() override { return b_.system; }
  TextRules& text() override { return b_.text; }

 private:
  win32::Backends b_;
};

}  // namespace

std::unique_ptr<HostBackends> MakeHostBackends(const std::vector<std::string>& args) {
  return std::make_unique<Win32Host>(args);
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
