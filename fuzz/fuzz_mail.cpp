// A whole mail of any bytes through the mail conversion, writing real
// files in a fresh folder per input whose extraction folder already holds
// symbolic links pointing out of it: nothing lands outside, no file is
// written through a link, no file is left but those the program announced
// (no partial or temporary file), every line of the temporary file ends
// with CR LF, and the final code is one the conversion gives. A mail built well formed from the input must give its
// plain part back byte for byte.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "envelope/decode_as.h"
#include "app/events.h"
#include "base/paths.h"
#include "fuzz/fuzz_input.h"
#include "platform/posix/filesystem.h"
#include "tests/fake/fake_platform.h"

using namespace parvonel;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Every entry below `root`, as "name:kind:content" for files.
std::set<std::string> Snapshot(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).string();
    if (e.is_symlink()) {
      out.insert(name + ":link:" + fs::read_symlink(e.path()).string());
    } else if (e.is_regular_file()) {
      out.insert(name + ":file:" + ReadFile(e.path()));
    } else {
      out.insert(name + ":other");
    }
  }
  return out;
}

bool LinesEndWithCrLf(const std::string& s) {
  if (s.empty()) return true;
  if (s.size() < 2 || s.compare(s.size() - 2, 2, "\r\n") != 0) return false;
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == '\r' && s[i + 1] != '\n') return false;
  }
  return true;
}

// A file name of the letters a name may safely hold, or "" when none is left.
std::string SafeName(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
      out.push_back(c);
    }
    if (out.size() == 40) break;
  }
  return out;
}

// Body lines of a plain part: no line break, none that is a boundary line.
std::vector<std::string> BodyLines(const std::string& raw) {
  std::vector<std::string> lines(1);
  for (char c : raw) {
    if (c == '\r' || c == '\n' || c == 0x1A) {
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  // The mail's boundary "b1" counts wherever it stands from the third
  // byte of a line on, whatever the first two bytes are.
  for (auto& l : lines) {
    if (!l.empty() && l[0] == '-') l[0] = '_';
    if (l.size() >= 4 && l.compare(2, 2, "b1") == 0) l[2] = 'x';
  }
  return lines;
}

const std::set<std::int32_t> kFinalCodes = {code::kMail, code::kMailUuencode, code::kMailBinHex,
                                            code::kMailParts, code::kMailNoParts,
                                            code::kMailBoundary};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const bool well_formed = in.Byte() % 2 == 1;
  std::string mail;
  std::string name;
  std::string expected;
  if (well_formed) {
    name = SafeName(in.Field());
    if (name.empty()) name = "n";
    const std::vector<std::string> body = BodyLines(in.Field());
    mail = "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
           "Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\nHello\r\n--b1\r\n"
           "Content-Disposition: attachment; filename=\"" +
           name + "\"\r\n\r\n";
    for (std::size_t i = 0; i < body.size(); ++i) {
      mail += body[i] + "\r\n";
      // The line end ahead of the closing boundary line belongs to that
      // line, not to the attachment.
      expected += (i == 0 ? "" : "\r\n") + body[i];
    }
    mail += "--b1--\r\n";
  } else {
    mail = in.Rest();
  }

  char tmpl[] = "/tmp/parvonel-fuzz-XXXXXX";
  if (!::mkdtemp(tmpl)) __builtin_trap();
  const fs::path root = tmpl;
  fs::create_directories(root / "prog");
  fs::create_directories(root / "out");
  fs::create_directories(root / "outside");
  WriteFile(root / "outside" / "victim", "keep");
  fs::create_symlink(root / "outside" / "victim", root / "out" / "x");
  fs::create_symlink(root / "outside" / "new", root / "out" / "n");
  WriteFile(root / "in.eml", mail);
  const std::set<std::string> outside_before = Snapshot(root / "outside");

  {
    fake::FakePlatform f;
    posix::PosixFileSystem real;
    Platform platform{f.window, real, f.profile, f.registry, f.launcher, f.system, f.text};
    f.system.program_path = (root / "prog" / "parvonel").string();
    App app(platform);
    RunState& rs = app.rs;
    rs.MailMode = true;
    rs.ShiftProg = "/usr/bin/dec";
    rs.CanLaunch = true;
    rs.ExtractDir = (root / "out").string() + "/";
    rs.TargetFile = (root / "in.eml").string();
    const bool ok = RunEvent(app, [&] {
      DecodeAs(app, code::kMail);
    });
    if (ok && !kFinalCodes.count(rs.EncodingCode)) __builtin_trap();
    if (!ok && !f.launcher.started.empty()) __builtin_trap();
    if (ok) {
      const std::string tmp = ReadFile(root / "prog" / "parvonel.tmp");
      if (!LinesEndWithCrLf(tmp)) __builtin_trap();
    }
    if (Snapshot(root / "outside") != outside_before) __builtin_trap();
    // No temporary file is left: the extraction folder holds the links and
    // the files announced, whatever their names (a part may be named like
    // a temporary file), and the program's folder its temporary file only.
    std::set<std::string> announced = {(root / "out" / "x").string(), (root / "out" / "n").string()};
    const std::string kAnnounce = "A file will be extracted to:\n\r";
    for (const std::string& m : f.window.messages) {
      if (m.rfind(kAnnounce, 0) == 0) announced.insert(m.substr(kAnnounce.size()));
    }
    for (const auto& e : fs::directory_iterator(root / "out")) {
      if (!announced.count(e.path().string())) __builtin_trap();
    }
    for (const auto& e : fs::directory_iterator(root / "prog")) {
      if (e.path().filename() != "parvonel.tmp") __builtin_trap();
    }
    if (!fs::is_symlink(root / "out" / "x") || !fs::is_symlink(root / "out" / "n")) __builtin_trap();
    // The part is written under its name, or the next free one when a link
    // or an earlier part holds that: nothing is replaced.
    if (well_formed) {
      if (!ok) __builtin_trap();
      bool found = false;
      for (unsigned k = name == "x" || name == "n" ? 1 : 0; k < 64 && !found; ++k) {
        const fs::path taken = root / "out" / NumberedName(name, k);
        found = fs::is_regular_file(fs::symlink_status(taken)) && ReadFile(taken) == expected;
      }
      if (!found) __builtin_trap();
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
