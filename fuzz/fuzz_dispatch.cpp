// A dropped file of any bytes through the byte scan, the preview, the
// detection and the envelope writer, over the recording fake: no error,
// one decoder start, a memo of lines no longer than it shows, and a
// temporary file whose lines all end with CR LF and that carries every
// non-empty line of a bare body unchanged.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "app/events.h"
#include "base/textfile.h"
#include "fuzz/fuzz_input.h"
#include "tests/fake/fake_platform.h"

using namespace parvonel;

namespace {

const std::string kTarget = "/data/att.txt";

bool LinesEndWithCrLf(const std::string& s) {
  if (s.size() < 2 || s.compare(s.size() - 2, 2, "\r\n") != 0) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int debug = in.Byte() % 3;
  const std::string content = in.Rest();

  fake::FakePlatform f;
  RunState& rs = f.app->rs;
  rs.DebugMode = debug;
  rs.ShiftProg = "/usr/bin/dec";
  rs.CanLaunch = true;
  rs.TargetFile = kTarget;
  f.fs.files[kTarget] = content;
  const bool done = RunEvent(*f.app, [&] { ProcessFile(*f.app); });
  // An empty file is refused with an error and starts nothing; any other
  // content runs the dispatch to its end.
  if (content.empty()) {
    if (done || !f.launcher.started.empty()) __builtin_trap();
    return 0;
  }
  if (!done) __builtin_trap();
  if (f.fs.open_streams != 0) __builtin_trap();
  for (const std::string& line : f.window.memo()) {
    if (line.size() > kLongestShownLine + 64) __builtin_trap();
  }

  const std::int32_t code = rs.EncodingCode;
  if (f.launcher.started.size() > 1) __builtin_trap();
  if (code == code::kMail || code == code::kMailNoParts) return 0;
  if (rs.IsBinary || rs.UnixMacText) {
    if (f.launcher.started.size() != 1) __builtin_trap();
    return 0;
  }
  // The encoding line follows the 15-line preview and an empty line; a
  // bare body is enveloped, a mail goes to the mail conversion, which may
  // leave nothing for a decoder (every part extracted).
  const std::vector<std::string> lines = SplitTextLines(content);
  const std::size_t at = std::min<std::size_t>(15, lines.size()) + 1;
  if (at >= f.window.memo().size()) __builtin_trap();
  const std::string label = f.window.memo()[at];
  if (label != "Encoding: E-mail (Mime) text" && f.launcher.started.size() != 1) __builtin_trap();
  const bool enveloped = label == "Encoding: base64" || label == "Encoding: quoted-printable" ||
                         (label == "Encoding: uuencode" && code == 13) ||
                         (label == "Encoding: BinHex" && code == 14);
  const auto tmp = f.fs.files.find(f.TempPath());
  if (!enveloped) return 0;
  if (tmp == f.fs.files.end() || !LinesEndWithCrLf(tmp->second)) __builtin_trap();
  if (f.launcher.started[0].file != f.TempPath()) __builtin_trap();
  std::string body;
  for (const std::string& line : lines) {
    if (!line.empty()) body += line + "\r\n";
  }
  if (tmp->second.find(body) == std::string::npos) __builtin_trap();
  return 0;
}
