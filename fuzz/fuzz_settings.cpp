// The settings file's rules on any content: a value written is read back
// the same, and every other key of the file reads as it did before.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/settings.h"
#include "fuzz/fuzz_input.h"

namespace {

using parvonel::ProfileFindValue;
using parvonel::ProfileSetValue;

// Names the content is likely to hold, in more than one letter case.
const char* const kSections[] = {"Program", "program", "Other", "x"};
const char* const kKeys[] = {"ShiftProg", "DebugMode", "debugmode", "AutoClose", "k"};

bool Blank(char c) { return c == ' ' || c == '\t'; }

// A value the file can carry and give back as written: no line break or
// NUL byte, no blank at either end, not wrapped in one pair of quotes, at
// most 2047 bytes.
std::string Writable(std::string v) {
  std::string out;
  for (char c : v) {
    if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
  }
  while (!out.empty() && Blank(out.back())) out.pop_back();
  while (!out.empty() && Blank(out.front())) out.erase(out.begin());
  if (out.size() > 2047) out.resize(2047);
  while (!out.empty() && Blank(out.back())) out.pop_back();
  if (out.size() >= 2 && (out.front() == '"' || out.front() == '\'') && out.back() == out.front()) {
    out.push_back('x');
  }
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  parvonel::fuzz::Input in(data, size);
  const char* section = kSections[in.Byte() % 4];
  const char* key = kKeys[in.Byte() % 5];
  const std::string value = Writable(in.Field());
  const std::string content = in.Rest();

  const std::string written = ProfileSetValue(content, section, key, value);
  const auto back = ProfileFindValue(written, section, key);
  if (!back || *back != value) __builtin_trap();

  for (const char* s : kSections) {
    for (const char* k : kKeys) {
      if (SameName(s, section) && SameName(k, key)) continue;
      if (ProfileFindValue(content, s, k) != ProfileFindValue(written, s, k)) __builtin_trap();
    }
  }
  (void)parvonel::ProfileParseInt(value);
  return 0;
}
