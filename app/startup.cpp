#include "app/startup.h"

#include "app/dispatch.h"
#include "app/events.h"
#include "base/settings.h"
#include "base/byte_rules.h"
#include "base/fixed_texts.h"
#include "handlers/help.h"

namespace parvonel {

namespace {

constexpr const char* kSection = "Program";

// An integer setting: the default when the key is missing or its value is
// no valid integer.
std::int32_t ReadInt(App& app, const std::string& path, const char* key, std::int32_t fallback) {
  const std::string text = app.pf.profile.ReadString(path, kSection, key, "");
  const auto value = ProfileParseInt(text);
  return value ? *value : fallback;
}

}  // namespace

void ShowUp(App& app) {
  RunState& rs = app.rs;
  const std::string settings = app.SettingsPath();
  rs.ShiftProg = app.pf.profile.ReadString(settings, kSection, "ShiftProg", "");
  rs.DebugMode = ReadInt(app, settings, "DebugMode", debug::kOff);
  rs.AutoClose = ReadInt(app, settings, "AutoClose", 1) != 0;

  rs.CanLaunch = true;

  // The switch test is loose on purpose: "/m" anywhere in the first
  // argument, in either case. Where "/" is also the folder separator, an
  // argument that names an existing file or folder (/mnt/..., /home/mary/...)
  // is a path, not the switch. The file's path takes the system's path case.
  const std::string first = app.pf.system.Argument(1);
  if (Pos("/m", LowerAnsi(first)) > 0 && !app.pf.fs.Exists(first)) {
    rs.MailMode = true;
    rs.TargetFile = app.pf.text.PathCase(app.pf.system.Argument(2));
  } else {
    rs.MailMode = false;
    rs.TargetFile = app.pf.text.PathCase(first);
  }
  rs.EncodingCode = code::kUndetermined;

  if (rs.DebugMode >= debug::kDetails) app.pf.window.ShowMessage("Param1:" + rs.TargetFile);

  if (rs.TargetFile.empty()) {
    app.pf.window.MakeVisible();
    Help2Click(app);
  } else {
    ProcessFile(app);
  }
}

void FormDropFile(App& app, const std::string& path) {
  // The path exactly as the drop delivered it, case kept (the window cuts
  // it only where the system's drop buffer does).
  app.rs.TargetFile = path;
  app.rs.EncodingCode = code::kUndetermined;
  ProcessFile(app);
}

void Timer1Timer(App& app) {
  if (app.rs.DebugMode == debug::kOff) app.pf.window.Close();
}

void RunStartUp(App& app, const std::function<void()>& show) {
  RunEvent(app, [&] { ShowInitialLines(app); });
  if (show) show();
  RunEvent(app, [&] { ShowUp(app); });
}

void ShowInitialLines(App& app) {
  Window& w = app.pf.window;
  w.MemoClear();
  for (int i = 0; i < 3; ++i) w.MemoAppend("");
  w.MemoAppend(app.pf.text.FromUtf8(texts::kInitialLine1));
  w.MemoAppend(app.pf.text.FromUtf8(texts::kInitialLine2));
  w.MemoClearModified();
}

}  // namespace parvonel
