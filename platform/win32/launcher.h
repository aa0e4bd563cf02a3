// Starting decoders and opening folders on Windows: CreateProcessW with
// the command line as the program formed it, ShellExecuteW "open" on a
// folder. Neither is waited for; neither text is ever cut.
#pragma once

#include <windows.h>

#include <string>

#include "platform/launcher.h"

namespace parvonel::win32 {

class Win32Launcher : public Launcher {
 public:
  // The whole command line (system code page) goes to CreateProcessW: no
  // program name, handles not inherited, no creation flags, this program's
  // environment, current folder and startup information. A command line
  // longer than the system takes (32766 characters) is refused, with the
  // reason, and nothing is started.
  bool StartDecoder(const LaunchRequest& request, std::string* reason) override;
  // ShellExecuteW with the owner window, "open", the whole folder path as
  // file and working folder, no parameters, SW_SHOW.
  void OpenFolder(const std::string& path) override;

  // The window that owns what OpenFolder shows (the main window).
  void SetOwner(HWND owner) { owner_ = owner; }

 private:
  HWND owner_ = nullptr;
};

// `text`, in the system's code page, as UTF-16.
std::wstring WideFromAnsi(const std::string& text);

}  // namespace parvonel::win32
