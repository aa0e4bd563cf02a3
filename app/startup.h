// Start-up, file drops and the close timer: the events that feed files to
// the dispatch.
#pragma once

#include <functional>
#include <string>

#include "state/app.h"

namespace parvonel {

// Creation handler of the main window: reads the settings file and the
// command line into the run state, then shows the help text or runs the
// dispatch on the named file.
void ShowUp(App& app);
// A drop on the window: `path` is the first dropped file, as delivered.
void FormDropFile(App& app, const std::string& path);
// Tick of Timer1: closes the window when DebugMode is 0.
void Timer1Timer(App& app);
// The window's start-up as every front end runs it: ShowInitialLines as
// the window is created, then ShowUp, each as an event of its own. A front
// end that shows its window itself passes `show` to do it between the two,
// so that the boxes ShowUp raises stand over the window.
void RunStartUp(App& app, const std::function<void()>& show = {});
// The memo's five lines as the window is created, before ShowUp: three
// empty lines and the two lines that ask for a dropped attachment.
void ShowInitialLines(App& app);

}  // namespace parvonel
