// The program on Windows: the window, or batch mode on the console that
// started it when the first argument is --batch.
#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "state/app.h"
#include "app/startup.h"
#include "platform/win32/backends.h"
#include "frontend/batch/batch.h"
#include "frontend/win32/batch_main.h"
#include "frontend/win32/form1.h"

using namespace parvonel;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  std::wstring unusable;
  const std::vector<std::string> args = win32::ProgramArguments(GetCommandLineW(), &unusable);
  const bool batch_mode = batch::IsBatchCommandLine({args.begin() + 1, args.end()});
  // A file named in a script the code page cannot hold, with no short
  // name: refused before anything runs, rather than processed under a name
  // that is not its own.
  if (!unusable.empty()) {
    if (batch_mode) return win32::RefuseOnConsole(win32::UnusableNameText(unusable));
    MessageBoxW(nullptr, win32::UnusableNameText(unusable).c_str(), L"Parvonel", MB_OK | MB_ICONERROR);
    return 1;
  }
  if (batch_mode) return win32::RunBatchOnConsole(args);
  std::unique_ptr<win32::Backends> backends;
  std::unique_ptr<win32::Form1> form;
  try {
    backends = std::make_unique<win32::Backends>(args);
    form = std::make_unique<win32::Form1>(instance);
  } catch (const std::exception& e) {
    MessageBoxA(nullptr, e.what(), "Parvonel", MB_OK | MB_ICONERROR);
    return 1;
  }
  win32::Backends& b = *backends;
  b.launcher.SetOwner(form->hwnd());
  Platform platform{*form, b.fs, b.profile, b.registry, b.launcher, b.system, b.text};
  App app(platform);
  form->Attach(&app);

  form->AcceptDrops();
  RunStartUp(app);
  if (form->closed()) return 0;
  // The loop shows the window in every case once start-up is over.
  ShowWindow(form->hwnd(), show == SW_HIDE ? SW_SHOW : show);
  return win32::RunMessageLoop();
}
