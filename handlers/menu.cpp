#include "handlers/menu.h"

#include <string>

#include "base/byte_rules.h"
#include "base/fixed_texts.h"
#include "base/version.h"
#include "decoders/choice.h"
#include "envelope/decode_as.h"
#include "handlers/help.h"

namespace parvonel {

namespace {

// The memo line that tells Uu-encode and BinHex whether the header line is
// there: the first line longer than 4 bytes, or "" when there is none. The
// memo is read as it stands, the user's edits included.
std::string ChosenLine(Window& w) {
  const int count = w.MemoLineCount();
  for (int n = 0; n < count; ++n) {
    std::string line = w.MemoLine(n);
    if (line.size() > 4) return line;
  }
  return std::string();
}

}  // namespace

void IniFile1Click(App& app) {
  RunState& rs = app.rs;
  Window& w = app.pf.window;
  // Looked for, shown and saved under one path, in the system's path case
  // (on Linux the path as built, which names the file the program reads).
  const std::string path = app.pf.text.PathCase(app.SettingsPath());
  if (app.pf.fs.LookUpPlainFile(path)) {
    // Typed changes are replaced without asking. A failing load ends the
    // command here, before TargetFile is cleared.
    MemoLoadFile(app, path);
    rs.EditFile = path;
    w.MemoClearModified();
    w.MemoSetReadOnly(false);
    w.SetCaption("Parvonel  " + path + app.pf.text.FromUtf8(texts::kEditableSuffix));
  } else {
    w.ShowMessage(path + " does not exist.");
  }
  rs.TargetFile.clear();
}

void Save1Click(App& app) {
  RunState& rs = app.rs;
  Window& w = app.pf.window;
  if (rs.EditFile.empty()) {
    w.ShowMessage("Cannnot save");
    return;
  }
  // Written even when nothing was typed; a failing write leaves the mark.
  MemoSaveFile(app, rs.EditFile);
  w.MemoClearModified();
}

void SaveandExit1Click(App& app) {
  // A failing save ends the command with the window still open; "Cannnot
  // save" does not.
  Save1Click(app);
  app.pf.window.Close();
}

void Exit1Click(App& app) { app.pf.window.Close(); }

void About1Click(App& app) {
  app.pf.window.ShowMessage(std::string(kProductName) + "\nVersion " + kVersion);
}

void Base641Click(App& app) {
  SelectDecoders(app);
  if (!app.rs.TargetFile.empty()) DecodeAs(app, -code::kBase64);
}

void QuotedPrintable1Click(App& app) {
  SelectDecoders(app);
  if (!app.rs.TargetFile.empty()) DecodeAs(app, -code::kQuotedPrintable);
}

void UuEncode1Click(App& app) {
  SelectDecoders(app);
  if (app.rs.TargetFile.empty()) return;
  const bool has_begin = StartsWith(ChosenLine(app.pf.window), "begin ");
  DecodeAs(app, has_begin ? -code::kUuencode : -code::kUuBody);
}

void BinHex1Click(App& app) {
  SelectDecoders(app);
  if (app.rs.TargetFile.empty()) return;
  const bool has_header = StartsWith(ChosenLine(app.pf.window), "(This ");
  DecodeAs(app, has_header ? -code::kBinHex : -code::kBinHexBody);
}

void Archive1Click(App& app) {
  // Goes on even without a target file.
  SelectDecoders(app);
  DecodeAs(app, -code::kUnixMacText);
}

}  // namespace parvonel
