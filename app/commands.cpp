/*
 * Keeps the menu headings and the commands in two constant tables and hands them out as spans or
 * as pointers to single rows. A command's place value links it to the heading it belongs under.
 * Both tables last as long as the program, so callers may keep what they get and must not free it.
 */
#include "app/commands.h"

#include "handlers/help.h"
#include "handlers/menu.h"

namespace parvonel {

namespace {

constexpr MenuHeading kHeadings[] = {
    {MenuPlace::kFileMenu, "File1", "&File"},
    {MenuPlace::kDecodeMenu, "Decode1", "&Decode"},
};

// Lookup by batch name stops at the first match, so a new row needs a batch name of its own.
constexpr Command kCommands[] = {
    {"SaveandExit1", "&Save and Exit", "SaveandExit", MenuPlace::kFileMenu, SaveandExit1Click},
    {"Exit1", "&Exit", "Exit", MenuPlace::kFileMenu, Exit1Click},
    {"Base641", "&Base64", "Base64", MenuPlace::kDecodeMenu, Base641Click},
    {"Quotedprintable1", "&Quoted-printable", "QuotedPrintable", MenuPlace::kDecodeMenu,
     QuotedPrintable1Click},
    {"uuencode1", "&Uu-encode", "UuEncode", MenuPlace::kDecodeMenu, UuEncode1Click},
    {"BinHex1", "Bin&Hex", "BinHex", MenuPlace::kDecodeMenu, BinHex1Click},
    {"Archive1", "&Archive", "Archive", MenuPlace::kDecodeMenu, Archive1Click},
    {"IniFile1", "&IniFile", "IniFile", MenuPlace::kBar, IniFile1Click},
    {"Help2", "&Help", "Help", MenuPlace::kBar, Help2Click},
    {"About1", "&About", "About", MenuPlace::kBar, About1Click},
    // Save and Exit calls it; no menu item shows it, so it has no caption.
    {"Save1", "", "Save", MenuPlace::kNone, Save1Click},
};

}  // namespace

std::span<const MenuHeading> MenuHeadings() { return kHeadings; }

std::span<const Command> Commands() { return kCommands; }

const Command* FindBatchCommand(std::string_view batch_name) {
  for (const Command& c : kCommands) {
    // Compares the text, not the pointers: "Base64" finds the Base641 row, "base64" finds nothing.
    if (batch_name == c.batch_name) return &c;
  }
  return nullptr;
}

const MenuHeading* FindMenuHeading(MenuPlace place) {
  for (const MenuHeading& h : kHeadings) {
    if (h.place == place) return &h;
  }
  return nullptr;
}

}  // namespace parvonel
