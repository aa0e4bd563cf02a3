// The program: the window, or batch mode when the first argument is
// --batch (no window system needed then).
#include <QApplication>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "state/app.h"
#include "app/events.h"
#include "app/startup.h"
#include "platform/batch/batch.h"
#include "platform/posix/backends.h"
#include "platform/qt/form1.h"

using namespace parvonel;

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--batch") == 0 || std::strcmp(argv[1], "--help") == 0 ||
                   std::strcmp(argv[1], "--version") == 0)) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.front() == "--batch") args.erase(args.begin());
    return batch::RunBatch(argv[0], args, std::cout, std::cerr);
  }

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

  ShowInitialLines(app);
  RunEvent(app, [&] { ShowUp(app); });
  if (form.closed()) return 0;
  form.show();
  return qapp.exec();
}
