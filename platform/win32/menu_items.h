// The window's menu bar as the Win32 window builds it: each item with its
// place, caption (with "&" before the access key) and handler, in the
// order the bar shows them from left to right, menus top to bottom.
#pragma once

#include <windows.h>

#include <vector>

#include "state/app.h"

namespace parvonel::win32 {

enum class MenuPlace { kFileMenu, kDecodeMenu, kBar, kNone };

struct MenuItem {
  MenuPlace place;
  const char* heading;  // caption of the menu that holds it; "" on the bar
  const char* caption;
  void (*handler)(App&);
};

// The command id of item i is kFirstCommandId + i.
inline constexpr UINT kFirstCommandId = 1000;

std::vector<MenuItem> MenuItems();

}  // namespace parvonel::win32
