#include "headertext/names.h"

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "base/byte_rules.h"
#include "headertext/limits.h"

namespace parvonel::headertext {

namespace {

// A decoded name must not break the header it is written into.
std::string SafeInHeader(std::string s) {
  for (char& c : s) {
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  return s;
}

std::optional<std::string> Base64Bytes(std::string_view s) {
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : s) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=') break;
    else return std::nullopt;
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// Q encoding; with `underscore` false it is the percent form of RFC 2231.
std::optional<std::string> EscapedBytes(std::string_view s, char escape, bool underscore) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (underscore && s[i] == '_') {
      out.push_back(' ');
    } else if (s[i] == escape) {
      if (i + 2 >= s.size()) return std::nullopt;
      const int hi = HexDigit(s[i + 1]);
      const int lo = HexDigit(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The charset of an encoded word or RFC 2231 value, without a language.
std::string CharsetName(std::string_view cs) { return std::string(cs.substr(0, cs.find('*'))); }

// One encoded word "=?charset?B|Q?payload?=" at `at`, decoded; `end` is set
// past it. nullopt when it is not one this routine decodes.
std::optional<std::string> EncodedWord(std::string_view text, std::size_t at, std::size_t& end,
                                       TextRules& rules) {
  const std::size_t q1 = text.find('?', at + 2);
  if (q1 == std::string_view::npos || q1 + 3 >= text.size() || text[q1 + 2] != '?') return std::nullopt;
  const std::size_t close = text.find("?=", q1 + 3);
  if (close == std::string_view::npos || close - at > 4 * kValueWindow) return std::nullopt;
  const std::string charset = CharsetName(text.substr(at + 2, q1 - at - 2));
  // ISO-2022-JP words are the Japanese routines' alone.
  if (LowerAnsi(charset) == "iso-2022-jp") return std::nullopt;
  const std::string_view payload = text.substr(q1 + 3, close - q1 - 3);
  const char kind = text[q1 + 1];
  std::optional<std::string> bytes;
  if (kind == 'B' || kind == 'b') bytes = Base64Bytes(payload);
  if (kind == 'Q' || kind == 'q') bytes = EscapedBytes(payload, '=', true);
  if (!bytes) return std::nullopt;
  std::optional<std::string> converted = rules.FromCharset(charset, *bytes);
  if (!converted) return std::nullopt;
  end = close + 2;
  return SafeInHeader(*converted);
}

// Every encoded word that can be decoded is; blanks between two decoded
// words go, as RFC 2047 has it.
std::string DecodeWords(const std::string& text, TextRules& rules) {
  if (text.find("=?") == std::string::npos) return text;
  std::string out;
  std::size_t i = 0;
  std::size_t after_word = std::string::npos;  // where out ended after a decoded word
  while (i < text.size()) {
    const std::size_t at = text.find("=?", i);
    if (at == std::string::npos) break;
    std::size_t end = 0;
    std::optional<std::string> word = EncodedWord(text, at, end, rules);
    if (!word) {
      out.append(text, i, at + 2 - i);
      after_word = std::string::npos;
      i = at + 2;
      continue;
    }
    const std::string between = text.substr(i, at - i);
    const bool only_blanks = between.find_first_not_of(" \t") == std::string::npos;
    if (!(only_blanks && after_word == out.size())) out += between;
    out += *word;
    after_word = out.size();
    i = end;
  }
  out.append(text, i, std::string::npos);
  return out;
}

// One parameter of a header text: the text from its ";" on, and its parts.
struct Param {
  std::string raw;        // as it stands, with its leading ";"
  std::string lead;       // the blanks after the ";"
  std::string name;       // as written
  std::string attribute;  // lower case
  std::string value;      // unquoted
  bool quoted = false;
};

// Splits at ";" outside double quotes: the head, then the parameters.
std::vector<Param> SplitParams(const std::string& text, std::string& head) {
  std::vector<std::string> pieces(1);
  bool in_quotes = false;
  for (char c : text) {
    if (c == '"') in_quotes = !in_quotes;
    if (c == ';' && !in_quotes) pieces.emplace_back();
    pieces.back().push_back(c);
  }
  head = pieces[0];
  std::vector<Param> params;
  for (std::size_t k = 1; k < pieces.size(); ++k) {
    Param p;
    p.raw = pieces[k];
    std::string_view s(p.raw);
    s.remove_prefix(1);
    const std::size_t lead = s.find_first_not_of(" \t");
    p.lead = std::string(s.substr(0, lead == std::string_view::npos ? s.size() : lead));
    s.remove_prefix(p.lead.size());
    const std::size_t eq = s.find('=');
    if (eq != std::string_view::npos) {
      std::string_view attr = s.substr(0, eq);
      while (!attr.empty() && IsBlank(attr.back())) attr.remove_suffix(1);
      p.name = std::string(attr);
      p.attribute = LowerAnsi(p.name);
      std::string_view v = s.substr(eq + 1);
      while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
      while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
      p.quoted = v.size() >= 2 && v.front() == '"' && v.back() == '"';
      p.value = std::string(p.quoted ? v.substr(1, v.size() - 2) : v);
    }
    params.push_back(std::move(p));
  }
  return params;
}

// The sections of one RFC 2231 parameter, by number.
struct Extended {
  std::map<int, std::pair<std::string, bool>> sections;  // value, percent-encoded
  std::size_t first = 0;                                  // index of its first parameter
};

// "name*", "name*0", "name*1*": the base name, the section, whether
// percent-encoded. False for an ordinary parameter.
bool ParseExtended(const std::string& attribute, std::string& base, int& section, bool& encoded) {
  const std::size_t star = attribute.find('*');
  if (star == std::string::npos || star == 0) return false;
  base = attribute.substr(0, star);
  std::string rest = attribute.substr(star + 1);
  encoded = !rest.empty() && rest.back() == '*';
  if (encoded) rest.pop_back();
  if (rest.empty()) {
    section = 0;
    encoded = true;  // "name*=" is always encoded
    return true;
  }
  if (rest.size() > 3 || rest.find_first_not_of("0123456789") != std::string::npos) return false;
  section = std::stoi(rest);
  return true;
}

// The value of an RFC 2231 parameter in the system's code page, or nullopt
// when it cannot be decoded.
std::optional<std::string> JoinExtended(const Extended& e, TextRules& rules) {
  std::string bytes, charset;
  for (const auto& [n, section] : e.sections) {
    std::string value = section.first;
    if (section.second && n == e.sections.begin()->first) {
      const std::size_t q1 = value.find('\'');
      const std::size_t q2 = q1 == std::string::npos ? q1 : value.find('\'', q1 + 1);
      if (q2 == std::string::npos) return std::nullopt;
      charset = value.substr(0, q1);
      value = value.substr(q2 + 1);
    }
    if (section.second) {
      std::optional<std::string> raw = EscapedBytes(value, '%', false);
      if (!raw) return std::nullopt;
      value = *raw;
    }
    bytes += value;
  }
  if (charset.empty()) return SafeInHeader(bytes);
  std::optional<std::string> converted = rules.FromCharset(charset, bytes);
  if (!converted) return std::nullopt;
  return SafeInHeader(*converted);
}

bool IsNameAttribute(const std::string& a) { return a == "name" || a == "filename"; }

// The rules with their conversions into the system's code page replaced by
// conversions into UTF-8: the same decoding gives a name as it really is.
class Utf8Rules : public TextRules {
 public:
  explicit Utf8Rules(TextRules& rules) : rules_(rules) {}
  std::optional<std::string> FromCharset(const std::string& charset,
                                         const std::string& bytes) override {
    return rules_.CharsetToUtf8(charset, bytes);
  }
  // The text was turned into UTF-8 as a whole before decoding.
  std::string FileNameToSystem(const std::string& name) override { return name; }
  std::string FromUtf8(const std::string& utf8) override { return utf8; }
  std::string FromShiftJis(const std::string& sjis) override {
    return rules_.SystemToUtf8(rules_.FromShiftJis(sjis));
  }
  std::optional<std::string> CharsetToUtf8(const std::string& charset,
                                           const std::string& bytes) override {
    return rules_.CharsetToUtf8(charset, bytes);
  }
  std::string SystemToUtf8(const std::string& text) override { return text; }
  bool CodePageHolds(const std::string&) override { return true; }
  std::string PathCase(const std::string& path) override { return path; }
  std::size_t FindChar(char c, const std::string& s) override {
    const std::size_t at = s.find(c);
    return at == std::string::npos ? 0 : at + 1;
  }
  std::string FileNamePart(const std::string& path) override { return rules_.FileNamePart(path); }
  std::string LastNameComponent(const std::string& name) override {
    return rules_.LastNameComponent(name);
  }
  LineEnds TextLineEnds() override { return rules_.TextLineEnds(); }
  char Separator() override { return rules_.Separator(); }
  std::string ChangeExtension(const std::string& path, const std::string& ext) override {
    return rules_.ChangeExtension(path, ext);
  }

 private:
  TextRules& rules_;
};

std::string DecodeWith(const std::string& text, TextRules& rules);

// `decoded` (the header text in the system's code page) with each name
// that the code page cannot hold, as `real` (the same text decoded into
// UTF-8) shows it, given a second time right after it: whole, in RFC 2231
// form, as "filename*=UTF-8''...". The code-page form stays for decoders
// that know only it.
std::string WithUtf8Names(const std::string& decoded, const std::string& real,
                          TextRules& rules) {
  std::string head, real_head;
  const std::vector<Param> params = SplitParams(decoded, head);
  const std::vector<Param> real_params = SplitParams(real, real_head);
  // Both texts split alike, as decoding changes no ASCII character; should
  // they not, the code-page form alone is given.
  if (params.size() != real_params.size()) return decoded;
  std::string out = head;
  for (std::size_t k = 0; k < params.size(); ++k) {
    const Param& p = params[k];
    out += p.raw;
    const Param& r = real_params[k];
    if (!IsNameAttribute(p.attribute) || r.attribute != p.attribute) continue;
    if (rules.CodePageHolds(r.value)) continue;
    out += "; " + p.name + "*=" + Rfc2231Utf8(r.value);
  }
  return out;
}

}  // namespace

std::string DecodeNameParams(const std::string& text, TextRules& rules,
                             const std::string* utf8_text) {
  const std::string decoded = DecodeWith(text, rules);
  // A text without anything to decode keeps its bytes; so does every
  // text on a system whose code page holds every name.
  if (decoded == text && !utf8_text) return decoded;
  Utf8Rules utf8(rules);
  const std::string real = DecodeWith(utf8_text ? *utf8_text : rules.SystemToUtf8(text), utf8);
  return WithUtf8Names(decoded, real, rules);
}

namespace {

bool IsWholeUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || (n > 1 && b < 0xC2) || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

std::optional<std::string> Utf8Name(const std::string& value) {
  const std::size_t q1 = value.find('\'');
  const std::size_t q2 = q1 == std::string::npos ? q1 : value.find('\'', q1 + 1);
  if (q2 == std::string::npos || LowerAnsi(CharsetName(value.substr(0, q1))) != "utf-8") {
    return std::nullopt;
  }
  std::optional<std::string> name = EscapedBytes(std::string_view(value).substr(q2 + 1), '%', false);
  if (!name || name->empty() || !IsWholeUtf8(*name)) return std::nullopt;
  return name;
}

std::string NoLineBreaks(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\0') c = '_';
  }
  return text;
}

namespace {

// Encoded words and RFC 2231 names decoded, and bare names quoted, by the
// rules' conversions.
std::string DecodeWith(const std::string& text, TextRules& rules) {
  const std::string words = DecodeWords(text, rules);
  std::string head;
  std::vector<Param> params = SplitParams(words, head);

  std::map<std::string, Extended> extended;
  std::vector<bool> drop(params.size(), false);
  for (std::size_t k = 0; k < params.size(); ++k) {
    std::string base;
    int section = 0;
    bool encoded = false;
    if (!ParseExtended(params[k].attribute, base, section, encoded)) continue;
    Extended& e = extended[base];
    if (e.sections.empty()) e.first = k;
    if (e.sections.size() < 100) e.sections[section] = {params[k].value, encoded};
    drop[k] = true;
  }

  bool changed = words != text;
  std::string out = head;
  for (std::size_t k = 0; k < params.size(); ++k) {
    const Param& p = params[k];
    if (drop[k]) {
      for (auto& [base, e] : extended) {
        if (e.first != k) continue;
        std::optional<std::string> joined = JoinExtended(e, rules);
        // An RFC 2231 value that cannot be decoded: the text keeps it.
        if (!joined) return words;
        out += ";" + p.lead + p.name.substr(0, base.size()) + "=\"" + *joined + "\"";
        changed = true;
      }
      continue;
    }
    if (IsNameAttribute(p.attribute) && !extended.count(p.attribute)) {
      // A raw 8-bit name that is not in the system's code page is turned
      // into it; a bare value is put in quotes, so a name with blanks stays
      // whole.
      const std::string value = rules.FileNameToSystem(p.value);
      if ((!p.quoted || value != p.value) && !p.value.empty() && p.value.front() != '"') {
        out += ";" + p.lead + p.name + "=\"" + SafeInHeader(value) + "\"";
        changed = true;
        continue;
      }
    }
    if (IsNameAttribute(p.attribute) && extended.count(p.attribute)) {
      // The RFC 2231 form of the same parameter wins.
      changed = true;
      continue;
    }
    out += p.raw;
  }
  return changed ? out : text;
}

}  // namespace

}  // namespace parvonel::headertext
