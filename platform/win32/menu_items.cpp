/*
 * Builds the table of menu commands, each row pairing a place and captions with its click handler.
 */
#include "platform/win32/menu_items.h"

#include "ui/help.h"
#include "ui/menu.h"

namespace parvonel::win32 {

std::vector<MenuItem> MenuItems() {
  // The letter after & is the access key, distinct within each menu: "Bin&Hex" takes H, as
  // "&Base64" has B. The kBar rows leave the menu caption empty.
  return {
      {MenuPlace::kFileMenu, "&File", "&Save and Exit", SaveandExit1Click},
      {MenuPlace::kFileMenu, "&File", "&Exit", Exit1Click},
      {MenuPlace::kDecodeMenu, "&Decode", "&Base64", Base641Click},
      {MenuPlace::kDecodeMenu, "&Decode", "&Quoted-printable", QuotedPrintable1Click},
      {MenuPlace::kDecodeMenu, "&Decode", "&Uu-encode", UuEncode1Click},
      {MenuPlace::kDecodeMenu, "&Decode", "Bin&Hex", BinHex1Click},
      {MenuPlace::kDecodeMenu, "&Decode", "&Archive", Archive1Click},
      {MenuPlace::kBar, "", "&IniFile", IniFile1Click},
      {MenuPlace::kBar, "", "&Help", Help2Click},
      {MenuPlace::kBar, "", "&About", About1Click},
  };
}

}  // namespace parvonel::win32
