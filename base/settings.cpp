#include "base/settings.h"

#include <vector>

#include "base/byte_rules.h"

namespace parvonel {

namespace {

constexpr std::size_t kMaxValue = 2047;

// One line of the file: its text and the line end that follows it (CR LF,
// LF, CR or nothing at the end of the file), so that lines the writer does
// not touch go back out byte for byte.
struct Line {
  std::string_view text;
  std::string_view end;
};

std::vector<Line> SplitKeepingEnds(std::string_view content) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t at = content.find_first_of("\r\n", start);
    if (at == std::string_view::npos) {
      lines.push_back({content.substr(start), {}});
      break;
    }
    std::size_t end_len = 1;
    if (content[at] == '\r' && at + 1 < content.size() && content[at + 1] == '\n') end_len = 2;
    lines.push_back({content.substr(start, at - start), content.substr(at, end_len)});
    start = at + end_len;
  }
  return lines;
}

// The name of a section line ("[name]", blanks allowed around and inside
// the brackets), or nothing when the line is no section line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return TrimBlanks(line.substr(1, close - 1));
}

// The key of a key=value line, or nothing when the line has no "=".
std::optional<std::string_view> KeyName(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return TrimBlanks(line.substr(0, eq));
}

}  // namespace

std::optional<std::string> ProfileFindValue(std::string_view content, std::string_view section,
                                            std::string_view key) {
  const std::string_view want_section = TrimBlanks(section);
  const std::string_view want_key = TrimBlanks(key);
  bool in_section = false;
  for (const Line& line : SplitKeepingEnds(content)) {
    if (auto name = SectionName(line.text)) {
      // The first section of that name is the one read; a later section of
      // the same name is not looked at.
      if (in_section) return std::nullopt;
      in_section = EqualsNoCase(*name, want_section);
      continue;
    }
    if (!in_section) continue;
    auto name = KeyName(line.text);
    if (!name || !EqualsNoCase(*name, want_key)) continue;
    std::string_view value = TrimBlanks(line.text.substr(line.text.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    if (value.size() > kMaxValue) value = value.substr(0, kMaxValue);
    return std::string(value);
  }
  return std::nullopt;
}

std::string ProfileSetValue(std::string_view content, std::string_view section,
                            std::string_view key, std::string_view value) {
  const std::string_view want_section = TrimBlanks(section);
  const std::string_view want_key = TrimBlanks(key);
  const std::vector<Line> lines = SplitKeepingEnds(content);
  const std::string new_line = std::string(want_key) + "=" + std::string(value);

  // Find the section, the key inside it, and the last non-empty line of the
  // section (a new key goes after it, before blank lines that part sections).
  std::optional<std::size_t> section_at, key_at, last_filled;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (auto name = SectionName(lines[i].text)) {
      if (section_at) break;
      if (EqualsNoCase(*name, want_section)) {
        section_at = i;
        last_filled = i;
      }
      continue;
    }
    if (!section_at) continue;
    if (!TrimBlanks(lines[i].text).empty()) last_filled = i;
    auto name = KeyName(lines[i].text);
    if (name && EqualsNoCase(*name, want_key)) {
      key_at = i;
      break;
    }
  }

  std::string out;
  out.reserve(content.size() + new_line.size() + section.size() + 8);
  auto put = [&out](const Line& l) {
    out.append(l.text);
    out.append(l.end);
  };

  if (key_at) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i != *key_at) {
        put(lines[i]);
        continue;
      }
      // Keep the key as the file spells it, up to and including "=".
      const std::string_view text = lines[i].text;
      out.append(text.substr(0, text.find('=') + 1));
      out.append(value);
      out.append(lines[i].end);
    }
    return out;
  }

  if (section_at) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      put(lines[i]);
      if (i == *last_filled) {
        if (lines[i].end.empty()) out.append("\r\n");
        out.append(new_line);
        out.append("\r\n");
      }
    }
    return out;
  }

  out.append(content);
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.append("\r\n");
  out.append("[");
  out.append(want_section);
  out.append("]\r\n");
  out.append(new_line);
  out.append("\r\n");
  return out;
}

std::optional<std::int32_t> ProfileParseInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;

  // Decimal must fit a signed 32-bit integer; hexadecimal may use all 32
  // bits ($FFFFFFFF is -1), as the profile functions read it.
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
  std::uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (v > limit) return std::nullopt;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(v);
  if (negative) bits = ~bits + 1u;
  return static_cast<std::int32_t>(bits);
}

}  // namespace parvonel
