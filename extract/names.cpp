#include "extract/names.h"

#include <optional>
#include <string_view>

#include "base/byte_rules.h"
#include "headertext/headers.h"
#include "headertext/japanese.h"
#include "headertext/names.h"

namespace parvonel::extract {

namespace {

constexpr std::string_view kJisWordPrefix = "=?iso-2022-jp?b?";
constexpr std::size_t kMostNameBytes = 255;

// The value of `param` in a header text whose names DecodeNameParams
// decoded.
std::string NameParam(const std::string& decoded, std::string_view param, TextRules& rules) {
  std::string value = headertext::ParamValue(decoded, param).value_or(std::string());
  if (Pos(std::string(kJisWordPrefix), LowerAnsi(value)) > 0) {
    value = headertext::DecodeEncodedWord(value, kJisWordPrefix);
    if (value.find('\x1B') != std::string::npos) value = rules.FromShiftJis(headertext::DecodeJisText(value));
  }
  return headertext::NoLineBreaks(value);
}

// The RFC 2231 UTF-8 form that the decoded header text gives besides a
// name the code page cannot hold, as UTF-8.
std::string Utf8NameParam(const std::string& decoded, std::string_view param) {
  const std::optional<std::string> value = headertext::ParamValue(decoded, std::string(param) + "*");
  if (!value) return std::string();
  return headertext::Utf8Name(*value).value_or(std::string());
}

bool WindowsReserved(const std::string& name) {
  std::string stem = LowerAnsi(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul" || stem == "conin$" ||
      stem == "conout$") {
    return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

// Cuts `name` to `most` bytes, keeping an extension of up to 16 bytes and
// never cutting a UTF-8 or Shift_JIS character in two.
std::string CutTo(const std::string& name, std::size_t most, bool utf8) {
  if (name.size() <= most) return name;
  const std::size_t dot = name.rfind('.');
  std::string ext = dot != std::string::npos && dot > 0 && name.size() - dot <= 16 ? name.substr(dot) : "";
  std::string stem = name.substr(0, name.size() - ext.size());
  std::size_t keep = most - ext.size();
  if (utf8) {
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
  } else {
    // Shift_JIS: walk the characters from the start.
    std::size_t i = 0;
    while (i < keep) {
      const unsigned char c = static_cast<unsigned char>(stem[i]);
      const std::size_t len = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
      if (i + len > keep) break;
      i += len;
    }
    keep = i;
  }
  return stem.substr(0, keep) + ext;
}

}  // namespace

PartNames PartFileNames(const std::string& content_type, const std::string& disposition, TextRules& rules) {
  PartNames out;
  // Each header's names are decoded once, and only when it is looked at.
  std::string decoded = disposition.empty() ? std::string() : headertext::DecodeNameParams(disposition, rules);
  std::string_view param = "filename";
  out.name = NameParam(decoded, param, rules);
  if (out.name.empty()) {
    decoded = content_type.empty() ? std::string() : headertext::DecodeNameParams(content_type, rules);
    param = "name";
    out.name = NameParam(decoded, param, rules);
  }
  // The UTF-8 form comes from the header the name came from.
  std::string name = Utf8NameParam(decoded, param);
  if (name.empty() || rules.CodePageHolds(name)) return out;
  const bool windows = rules.Separator() == '\\';
  // In UTF-8 every byte of a character beyond ASCII is 0x80 or above: a
  // separator or a refused character is always one of its own.
  const std::size_t cut = name.find_last_of(windows ? "\\/:" : "/");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  for (char& ch : name) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u == 0x7F) ch = '_';
    if (windows && std::string_view("<>\"|?*").find(ch) != std::string_view::npos) ch = '_';
  }
  if (windows) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (WindowsReserved(name)) name = "_" + name;
  }
  name = CutTo(name, kMostNameBytes, true);
  if (name.empty() || name == "." || name == "..") return out;
  out.utf8 = std::move(name);
  return out;
}

std::string SafeFileName(const std::string& name, TextRules& rules) {
  const bool windows = rules.Separator() == '\\';
  std::string out = rules.LastNameComponent(rules.FileNameToSystem(name));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char u = static_cast<unsigned char>(out[i]);
    if (u < 0x20 || u == 0x7F) out[i] = '_';
    if (!windows) continue;
    // The second byte of a Shift_JIS character may look like "|".
    if (((u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC)) && i + 1 < out.size()) {
      ++i;
      continue;
    }
    if (std::string_view("<>\"|?*").find(out[i]) != std::string_view::npos) out[i] = '_';
  }
  if (windows) {
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    if (WindowsReserved(out)) out = "_" + out;
  }
  out = CutTo(out, kMostNameBytes, !windows);
  if (out.empty() || out == "." || out == "..") return std::string();
  return out;
}

}  // namespace parvonel::extract
