// The running program: its one RunState and the platform it runs on. Every
// routine takes the App; tests build one over the recording fake.
#pragma once

#include "state/run_state.h"
#include "platform/platform.h"

namespace parvonel {

struct App {
  explicit App(Platform& platform) : pf(platform) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  RunState rs;
  Platform& pf;

  // Companion files beside the program.
  std::string SettingsPath() {
    return pf.text.ChangeExtension(pf.system.WrittenCompanionBase(System::Written::kSettings), ".ini");
  }
  std::string TempPath() {
    return pf.text.ChangeExtension(pf.system.WrittenCompanionBase(System::Written::kTemporary), ".tmp");
  }
  std::string HelpPath() { return pf.text.ChangeExtension(pf.system.ProgramPath(), ".txt"); }
};

// Opens TargetFile on InFile from its start, read with the system's line
// ends: every routine that reads the input opens it this way.
inline void OpenInput(App& app) {
  RunState& rs = app.rs;
  rs.InFile.Reset(app.pf.fs.OpenRead(rs.TargetFile), rs.TargetFile, app.pf.text.TextLineEnds());
}

}  // namespace parvonel
