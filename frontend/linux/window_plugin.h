// What the program expects of its window plugin, parvonel-window.so beside
// it: one C entry point, looked up by name when the program is started
// without --batch. The window lives apart from the program so that batch
// mode loads no Qt; frontend/qt builds the plugin. Only C types cross: the
// program carries its own copy of the C++ library, the plugin uses the
// shared one with Qt.
#pragma once

// The name the program looks the entry point up by.
#define PARVONEL_WINDOW_ENTRY "parvonel_window_main"

extern "C" {
// Runs the window over the program's command line (`argv[0]` the program
// as started) until it closes; returns the exit status.
int parvonel_window_main(int argc, char** argv);
using ParvonelWindowMain = int (*)(int argc, char** argv);
}
