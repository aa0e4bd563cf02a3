// The program: the window, or batch mode when the first argument is
// --batch (no window system needed then).
#include <QApplication>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/events.h"
#include "app/startup.h"
#include "platform/batch/batch.h"
#include "platform/posix/filesystem.h"
#include "platform/posix/launcher.h"
#include "platform/posix/profile.h"
#include "platform/posix/registry_file.h"
#include "platform/posix/system.h"
#include "platform/posix/text_rules.h"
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
  // QApplication has taken out the options meant for Qt itself; what is
  // left is the program's own command line, as the system's bytes.
  posix::PosixSystem system(std::vector<std::string>(argv, argv + argc));
  std::string program_path;
  try {
    program_path = system.ProgramPath();
  } catch (const std::exception& e) {
    std::cerr << "parvonel: " << e.what() << '\n';
    return 1;
  }

  posix::PosixFileSystem fs;
  posix::PosixProfile profile;
  posix::FileRegistry registry(fs, posix::RegistryFilePaths(program_path));
  posix::PosixLauncher launcher(posix::FolderOf(program_path));
  posix::PosixTextRules text;
  qt::Form1 form;
  Platform platform{form, fs, profile, registry, launcher, system, text};
  App app(platform);
  form.Attach(&app);

  ShowInitialLines(app);
  RunEvent(app, [&] { ShowUp(app); });
  if (form.closed()) return 0;
  form.show();
  return qapp.exec();
}
