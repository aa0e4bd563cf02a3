// Batch mode on Linux: the Linux backends, texts shown as UTF-8.
#include "platform/batch/host.h"
#include "platform/posix/backends.h"
#include "platform/posix/codepage.h"

namespace parvonel::batch {

namespace {

// The accessors return references into b_, so what a caller takes from them is valid only while
// this host lives.
class PosixHost : public HostBackends {
 public:
  explicit PosixHost(const std::vector<std::string>& args) : b_(args) {}
  FileSystem& fs() override { return b_.fs; }
  Profile& profile() override { return b_.profile; }
  Registry& registry() override { return b_.registry; }
  Launcher& launcher() override { return b_.launcher; }
  System& system() override { return b_.system; }
  TextRules& text() override { return b_.text; }

 private:
  // Held by value: built from args in the constructor and destroyed with the host.
  posix::Backends b_;
};

}  // namespace

// The caller owns the host and sees it only as HostBackends, since PosixHost is local to this
// file.
std::unique_ptr<HostBackends> MakeHostBackends(const std::vector<std::string>& args) {
  return std::make_unique<PosixHost>(args);
}

std::string HostDisplayLine(const std::string& text) { return posix::DisplayLine(text); }

}  // namespace parvonel::batch
