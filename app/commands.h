// The window's commands in one table, read by every front end: the Qt
// window (and a Windows window) builds its menu bar from it, batch mode
// takes its --menu names and its usage text from it, and tests run the
// commands through it. No toolkit types: captions are UTF-8 with "&"
// before the access key, as a menu resource writes them.
#pragma once

#include <span>
#include <string_view>

#include "state/app.h"

namespace parvonel {

// Where a command sits on the window's menu bar.
enum class MenuPlace {
  kFileMenu,    // in the File menu
  kDecodeMenu,  // in the Decode menu
  kBar,         // on the bar itself: acts at once, opens no submenu
  kNone,        // no menu item names it (batch mode can still run it)
};

// A menu that opens from the bar.
struct MenuHeading {
  MenuPlace place;
  const char* name;     // e.g. "File1"
  const char* caption;  // e.g. "&File"
};

struct Command {
  const char* name;        // the menu item's name, e.g. "Base641"
  const char* caption;     // e.g. "&Base64"
  const char* batch_name;  // what --menu takes, e.g. "Base64"
  MenuPlace place;
  void (*handler)(App&);
};

// The bar's menus, left to right.
std::span<const MenuHeading> MenuHeadings();
// Every command in the order the bar shows them from left to right, the
// menus' items top to bottom; the one no menu item names comes last. A
// front end that adds each command to its place in this order, opening a
// menu on its first item, rebuilds the bar exactly.
std::span<const Command> Commands();
// The command --menu `batch_name` runs, or nullptr. Exact case.
const Command* FindBatchCommand(std::string_view batch_name);
// The heading of the menu at `place`, or nullptr for kBar and kNone.
const MenuHeading* FindMenuHeading(MenuPlace place);

}  // namespace parvonel
