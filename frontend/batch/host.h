// What batch mode needs of the system it runs on besides its own window:
// the backends, and how a text looks in the transcript. Each build links
// one host: frontend/batch/posix_host.cpp on Linux,
// frontend/win32/batch_host.cpp on Windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace parvonel::batch {

// The system's backends for one batch run.
class HostBackends {
 public:
  virtual ~HostBackends() = default;
  virtual FileSystem& fs() = 0;
  virtual Profile& profile() = 0;
  virtual Registry& registry() = 0;
  virtual Launcher& launcher() = 0;
  virtual System& system() = 0;
  virtual TextRules& text() = 0;
};

// A host's backends held in its own record type `B` (posix::Backends,
// win32::Backends), whose members bear the interfaces' names.
template <class B>
class BackendsOf : public HostBackends {
 public:
  explicit BackendsOf(const std::vector<std::string>& args) : b_(args) {}
  FileSystem& fs() override { return b_.fs; }
  Profile& profile() override { return b_.profile; }
  Registry& registry() override { return b_.registry; }
  Launcher& launcher() override { return b_.launcher; }
  System& system() override { return b_.system; }
  TextRules& text() override { return b_.text; }

 private:
  B b_;
};

// Builds them for the program's command line (`args[0]` the program as
// started, `args[n]` argument n). Throws when the program's own path
// cannot be told.
std::unique_ptr<HostBackends> MakeHostBackends(const std::vector<std::string>& args);

// One memo line or message as the transcript shows it, on one line.
std::string HostDisplayLine(const std::string& text);

}  // namespace parvonel::batch
