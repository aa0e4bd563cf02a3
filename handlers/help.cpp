#include "handlers/help.h"

#include "base/settings.h"
#include "base/fixed_texts.h"

namespace parvonel {

void Help2Click(App& app) {
  Window& w = app.pf.window;
  if (w.MemoModified()) {
    // The user has typed into the memo: the help text does not replace it.
    w.ShowMessage("Text Modified");
  } else {
    MemoLoadFile(app, app.HelpPath());
    w.MemoSetReadOnly(true);
    app.rs.EditFile.clear();
    w.SetCaption(app.pf.text.FromUtf8(texts::kHelpCaption));
  }
  app.rs.TargetFile.clear();
}

void MemoLoadFile(App& app, const std::string& path) {
  std::unique_ptr<InputStream> in;
  try {
    in = app.pf.fs.OpenRead(path);
  } catch (const PlatformError&) {
    throw PlatformError("Cannot open file " + path);
  }
  // Whole bytes; bare CR and bare LF become CR LF, as the memo keeps only
  // CR LF line ends.
  std::string text;
  std::vector<char> buf(64 * 1024);
  bool after_cr = false;
  std::uint64_t total = 0;
  for (;;) {
    const std::size_t n = in->Read(buf.data(), buf.size());
    if (n == 0) break;
    // The help text and the settings file are small; a huge file would
    // cost its size in memory several times over in the memo.
    total += n;
    if (total > kMaxSettingsFile) throw PlatformError("File " + path + " is too large to show");
    for (std::size_t i = 0; i < n; ++i) {
      const char c = buf[i];
      if (c == '\n') {
        if (!after_cr) text.push_back('\r');
        text.push_back('\n');
        after_cr = false;
        continue;
      }
      if (after_cr) text.push_back('\n');
      after_cr = c == '\r';
      text.push_back(c);
    }
  }
  if (after_cr) text.push_back('\n');
  app.pf.window.MemoSetText(text);
  app.pf.window.MemoClearModified();
}

void MemoSaveFile(App& app, const std::string& path) {
  const std::string text = app.pf.window.MemoText();
  // The file system's own error passes unchanged: it names the file and
  // says why it cannot be written (a settings file in a folder the user
  // may not write, for one).
  std::unique_ptr<OutputStream> out = app.pf.fs.Create(path);
  out->Write(text.data(), text.size());
  out->Close();
}

}  // namespace parvonel
