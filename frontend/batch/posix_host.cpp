// Batch mode on Linux: the Linux backends, texts shown as UTF-8.
#include "frontend/batch/host.h"
#include "platform/posix/backends.h"
#include "platform/posix/codepage.h"

namespace parvonel::batch {

std::unique_ptr<HostBackends> MakeHostBackends(const std::vector<std::string>& args) {
  return std::make_unique<BackendsOf<posix::Backends>>(args);
}

std::string HostDisplayLine(const std::string& text) { return posix::DisplayLine(text); }

}  // namespace parvonel::batch
