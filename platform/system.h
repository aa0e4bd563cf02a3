// The running program: its path, its arguments, the user's Desktop.
#pragma once

#include <string>

namespace parvonel {

class System {
 public:
  virtual ~System() = default;

  // Full path of the running program file (on Linux the real path of the
  // executable), in the system's code page.
  virtual std::string ProgramPath() = 0;
  // Command-line argument n (1 and 2 are used); a missing one reads as "".
  virtual std::string Argument(int n) = 0;
  // The user's Desktop folder, as the system gives it (normally without a
  // trailing separator). Throws PlatformError when it cannot be found.
  virtual std::string DesktopDir() = 0;

  // The companion files the program writes: the settings file and the
  // temporary files.
  enum class Written { kSettings, kTemporary };
  // The path that the companion file of kind `kind` is named after (its
  // extension replaced): the program's own path, so the file lies beside
  // the program. A system where the program's folder may not be writable
  // (a system-wide install on Linux) gives a path in a folder of the
  // user's own instead.
  virtual std::string WrittenCompanionBase(Written kind) {
    (void)kind;
    return ProgramPath();
  }
  // The file name of the decoder shipped beside the program that is
  // chosen when no decoder is found anywhere else, or "" where there is
  // none such (Linux: the registry defaults already name the shipped one).
  virtual std::string LastResortDecoder() = 0;
};

}  // namespace parvonel
