// The window: QApplication, the Linux backends and Form1, run from the
// program through the plugin's one exported function.
#include "frontend/linux/window_plugin.h"

#include <QApplication>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/posix/backends.h"
#include "frontend/qt/form1.h"
#include "state/app.h"

using namespace parvonel;

extern "C" __attribute__((visibility("default"))) int parvonel_window_main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  // Ties the window to the installed desktop entry (its icon and name in
  // task bars that go by the entry, such as those of Wayland desktops).
  QGuiApplication::setDesktopFileName(QStringLiteral("parvonel"));
  // QApplication has taken out the options meant for Qt itself; what is
  // left is the program's own command line, as the system's bytes.
  std::unique_ptr<posix::Backends> backends;
  try {
    backends = std::make_unique<posix::Backends>(std::vector<std::string>(argv, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "parvonel: " << e.what() << '\n';
    return 1;
  }
  posix::Backends& b = *backends;
  qt::Form1 form;
  Platform platform{form, b.fs, b.profile, b.registry, b.launcher, b.system, b.text};
  App app(platform);
  form.Attach(&app);

  // Shown before ShowUp runs, so that the boxes it raises stand over the
  // window and carry its name.
  RunStartUp(app, [&] { form.show(); });
  if (form.closed()) return 0;
  return qapp.exec();
}
