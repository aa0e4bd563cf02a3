// Starting decoders and opening folders on Windows: CreateProcessA with
// the command line as the program formed it, ShellExecuteA "open" on a
// folder. Neither is waited for.
#pragma once

#include <windows.h>

#include "platform/launcher.h"

namespace parvonel::win32 {

class Win32Launcher : public Launcher {
 public:
  // The command line goes to CreateProcessA through a 256-byte buffer: at
  // most 255 bytes of it are used. No program name, handles not inherited,
  // no creation flags, this program's environment, current folder and
  // startup information (GetStartupInfoA).
  bool StartDecoder(const LaunchRequest& request, std::string* reason) override;
  // ShellExecuteA with the owner window, "open", the folder (at most 255
  // bytes) as file and working folder, no parameters, SW_SHOW.
  void OpenFolder(const std::string& path) override;

  // The window that owns what OpenFolder shows (the main window).
  void SetOwner(HWND owner) { owner_ = owner; }

 private:
  HWND owner_ = nullptr;
};

// `text` in a buffer of 256 bytes, as the launch hands it on: its first
// 255 bytes, up to a NUL byte.
std::string InLaunchBuffer(const std::string& text);

}  // namespace parvonel::win32
