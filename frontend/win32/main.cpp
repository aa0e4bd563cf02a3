// The program on Windows: the window, or batch mode on the console that
// started it when the first argument is --batch.
#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "state/app.h"
#include "app/events.h"
#include "app/startup.h"
#include "platform/win32/backends.h"
#include "frontend/win32/batch_main.h"
#include "frontend/win32/form1.h"

using namespace parvonel;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  const std::vector<std::string> args = win32::SplitArguments(GetCommandLineA());
  if (win32::IsBatchCommandLine(args)) return win32::RunBatchOnConsole(args);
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

  RunEvent(app, [&] { ShowInitialLines(app); });
  form->AcceptDrops();
  RunEvent(app, [&] { ShowUp(app); });
  if (form->closed()) return 0;
  // The loop shows the window in every case once start-up is over.
  ShowWindow(form->hwnd(), show == SW_HIDE ? SW_SHOW : show);
  return win32::RunMessageLoop();
}
