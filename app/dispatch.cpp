#include "app/dispatch.h"

#include <string>
#include <vector>

#include "analysis/detect.h"
#include "analysis/scan.h"
#include "base/byte_rules.h"
#include "base/error.h"
#include "base/textfile.h"
#include "decoders/choice.h"
#include "decoders/discovery.h"
#include "envelope/decode_as.h"

namespace parvonel {

namespace {

// The first lines of InFile into the memo, one memo line per input line,
// and returned for detection to judge. The memo gets each line as far as
// it is shown; detection needs the whole line, held up to the longest
// line kept.
std::vector<std::string> PreviewLines(App& app) {
  RunState& rs = app.rs;
  Window& w = app.pf.window;
  std::vector<std::string> preview;
  for (int read = 0; read < kPreviewLines && !rs.InFile.Eof(); ++read) {
    preview.emplace_back();
    rs.InFile.ReadLine(preview.back(), kLongestHeldLine);
    w.MemoAppend(std::string(ShownPart(preview.back())));
  }
  w.MemoClearModified();
  return preview;
}

// Only a plain file with something in it goes on: a file that does not
// exist, a folder, a pipe or device, or one that cannot be read gets the
// error of opening it ("Cannot open file X: reason"), and an empty file
// one of its own, before anything is written or started. Either ends the
// dispatch as any other error does.
void RequireInputFile(App& app) {
  const std::string& path = app.rs.TargetFile;
  (void)app.pf.fs.OpenRead(path);
  if (app.pf.fs.LookUpPlainFile(path).value_or(0) == 0) {
    throw PlatformError("File " + path + " is empty: there is nothing to decode");
  }
}

// A dropped or named program is registered instead of processed: a path
// holding ".exe" as stored, or a file that is a program of this system.
bool IsDecoderProgram(App& app) {
  const std::string& path = app.rs.TargetFile;
  return Pos(".exe", path) > 0 || app.pf.fs.IsProgramFile(path);
}

}  // namespace

void ProcessFile(App& app) {
  RunState& rs = app.rs;
  Window& w = app.pf.window;

  // A later Save must not write this file's preview over the settings.
  rs.EditFile.clear();

  if (IsDecoderProgram(app)) {
    // The confirmation stays on screen: no caption, no close timer.
    RegisterDecoder(app);
    return;
  }

  w.SetCaption("Parvonel  " + app.pf.text.FileNamePart(rs.TargetFile));
  DiscoverDecoders(app);
  rs.DecodeProg.clear();
  SelectDecoders(app);
  if (rs.DecodeProg.empty()) {
    w.ShowMessage("No decode programs installed.");
    return;
  }

  // The memo may be showing the read-only help text.
  w.MemoSetReadOnly(false);
  w.MemoClear();
  RequireInputFile(app);

  if (rs.MailMode) {
    OpenInput(app);
    (void)PreviewLines(app);
    rs.InFile.Close();
    DecodeAs(app, code::kMail);
  } else {
    rs.IsBinary = IsBinaryFile(app);
    if (rs.UnixMacText) ShowRawLines(app);
    if (rs.UnixMacText || rs.IsBinary) {
      DecodeAs(app, code::kUnixMacText);
    } else {
      OpenInput(app);
      const std::vector<std::string> preview = PreviewLines(app);
      // Detection reads the input again from its start, on InFile.
      DetermineEncoding(app, preview);
      rs.InFile.Close();
      DecodeAs(app, rs.EncodingCode);
    }
  }

  if (rs.AutoClose) w.EnableTimer();
}

}  // namespace parvonel
