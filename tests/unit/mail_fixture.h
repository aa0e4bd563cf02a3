// Shared set-up of the mail conversion tests: a mail converted over the
// fake platform as the envelope writer calls the conversion.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "mail/convert.h"
#include "tests/fake/fake_platform.h"

namespace parvonel::mailtest {

inline const std::string kIn = "/home/user/mail.eml";
inline const std::string kDir = "/home/user/Desktop/parvonel/";
inline const std::string PB = "--ParvonelBoundary2001";
inline const std::string PBEnd = "--ParvonelBoundary2001--";
inline const std::string kFixedHead = "Content-Type: multipart/mixed; boundary=\"ParvonelBoundary2001\"";

// Lines joined as the text-file writer writes them: each ends with CR LF.
inline std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// One conversion set up as the envelope writer sets it up.
struct Mail {
  fake::FakePlatform f;
  std::string tmp = f.TempPath();

  explicit Mail(int debug = 0) {
    f.app->rs.DebugMode = debug;
    f.app->rs.ExtractDir = kDir;
    f.fs.folders.insert("/home/user/Desktop/parvonel");
  }

  std::string Convert(const std::string& text) {
    RunState& rs = f.app->rs;
    f.fs.files[kIn] = text;
    rs.TargetFile = kIn;
    rs.TmpFile.Rewrite(f.fs.Create(tmp), tmp);
    PrepareConversion(*f.app);
    ConvertMail(*f.app);
    rs.InFile.Close();
    rs.TmpFile.Close();
    return f.fs.files[tmp];
  }
  int Code() const { return f.app->rs.EncodingCode; }
  bool CanLaunch() const { return f.app->rs.CanLaunch; }
  bool OpenFolder() const { return f.app->rs.OpenFolder; }
  // Files written besides the temporary file.
  std::vector<std::string> Extracted() const {
    std::vector<std::string> out;
    for (const auto& p : f.fs.written_files)
      if (p != tmp) out.push_back(p);
    return out;
  }
};

// The handful of CP932 characters these tests use, turned into UTF-8 as the
// Linux backend does; every other byte passes unchanged.
inline std::string Cp932ToUtf8(const std::string& s) {
  static const std::map<std::string, std::string> table = {
      {"\x83\x65", "テ"}, {"\x83\x58", "ス"}, {"\x83\x67", "ト"}, {"\x83\x5C", "ソ"}};
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto it = i + 1 < s.size() ? table.find(s.substr(i, 2)) : table.end();
    if (it != table.end()) {
      out += it->second;
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

inline bool IsUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

inline void UseLinuxConversions(fake::FakePlatform& f) {
  f.text.sjis_to_system = Cp932ToUtf8;
  f.text.name_to_system = [](const std::string& name) { return IsUtf8(name) ? name : Cp932ToUtf8(name); };
}

}  // namespace parvonel::mailtest
