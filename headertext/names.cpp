#include "headertext/names.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "base/byte_blocks.h"
#include "base/byte_rules.h"
#include "headertext/japanese.h"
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

// The value of each base64 digit; kPad for "=", which ends the bytes, and
// kBad for a byte that is neither.
constexpr signed char kPad = -2;
constexpr signed char kBad = -1;
constexpr std::array<signed char, 256> kBase64Values = [] {
  std::array<signed char, 256> v{};
  v.fill(kBad);
  for (int k = 0; k < 26; ++k) {
    v['A' + k] = static_cast<signed char>(k);
    v['a' + k] = static_cast<signed char>(26 + k);
  }
  for (int k = 0; k < 10; ++k) v['0' + k] = static_cast<signed char>(52 + k);
  v['+'] = 62;
  v['/'] = 63;
  v['='] = kPad;
  return v;
}();

std::optional<std::string> Base64Bytes(std::string_view s) {
  std::string out;
  out.reserve(s.size() / 4 * 3 + 3);
  unsigned acc = 0;
  int bits = 0;
  for (char c : s) {
    const int v = kBase64Values[static_cast<unsigned char>(c)];
    if (v == kPad) break;
    if (v == kBad) return std::nullopt;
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

// ISO-2022-JP bytes in the system's code page: by the standard mapping
// where the platform has it, else by the Japanese routines (JIS to
// Shift_JIS) and the system's Shift_JIS conversion.
std::string JisToSystem(const std::string& jis, TextRules& rules) {
  if (rules.StandardJisMapping()) {
    if (std::optional<std::string> text = rules.FromCharset("iso-2022-jp", jis)) return std::move(*text);
  }
  if (std::none_of(jis.begin(), jis.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return rules.FromShiftJis(DecodeJisText(jis));
  }
  // ISO-2022-JP allows no byte above 0x7F. Kept, such a byte would join
  // the next one into a Shift_JIS character; it becomes the replacement
  // character ("_" in a code page without it), and the text after it is
  // read on in the mode it was in.
  const std::string replacement = rules.FromCharset("utf-8", "\xEF\xBF\xBD").value_or("_");
  std::string out;
  std::string piece;
  bool two_byte = false;
  for (std::size_t i = 0; i < jis.size(); ++i) {
    if (jis[i] == '\x1B') {
      // An escape sequence is three bytes, as the decoding takes it.
      if (i + 1 < jis.size()) {
        if (jis[i + 1] == '$') two_byte = true;
        else if (jis[i + 1] == '(') two_byte = false;
      }
      piece.append(jis, i, 3);
      i += 2;
    } else if (static_cast<unsigned char>(jis[i]) >= 0x80) {
      out += rules.FromShiftJis(DecodeJisText(piece)) + replacement;
      piece = two_byte ? "\x1B$B" : "";
    } else {
      piece.push_back(jis[i]);
    }
  }
  return out + rules.FromShiftJis(DecodeJisText(piece));
}

// Text in `charset` in the system's code page.
std::optional<std::string> FromCharset(const std::string& charset, const std::string& bytes,
                                       TextRules& rules) {
  if (EqualsNoCase(charset, "iso-2022-jp")) return JisToSystem(bytes, rules);
  return rules.FromCharset(charset, bytes);
}

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether `s` reads as UTF-8: every lead byte followed by as many
// continuation bytes as it announces.
bool LooksLikeUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if (!IsUtf8Continuation(s[i + k])) return false;
    }
    i += len;
  }
  return true;
}

// The longest start of `s` of at most `limit` bytes that ends between two
// characters: UTF-8 where `s` reads as UTF-8, else Shift_JIS.
std::size_t WholeCharacters(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s.size();
  if (LooksLikeUtf8(s)) {
    while (limit > 0 && IsUtf8Continuation(s[limit])) --limit;
    return limit;
  }
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t step = c >= 0x80 && !(c >= 0xA1 && c <= 0xDF) ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

// The charset of an encoded word or RFC 2231 value, without a language.
std::string CharsetName(std::string_view cs) { return std::string(cs.substr(0, cs.find('*'))); }

// One encoded word "=?charset?B|Q?payload?=" at `at`, decoded; `end` is set
// past it. nullopt when it is not one this routine decodes. Charset and
// encoding names are matched in any case. A word is looked for within a
// bounded window, so that a header of many "=?" costs time in proportion
// to its length.
std::optional<std::string> EncodedWord(std::string_view text, std::size_t at, std::size_t& end,
                                       TextRules& rules, WordCache* cache) {
  const std::string_view word = text.substr(at, 4 * kValueWindow);
  const std::size_t q1 = word.find('?', 2);
  if (q1 == std::string_view::npos || q1 + 3 >= word.size() || word[q1 + 2] != '?') return std::nullopt;
  const std::size_t close = word.find("?=", q1 + 3);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view whole = word.substr(0, close + 2);
  if (cache && cache->held && whole == cache->word) {
    end = at + whole.size();
    return cache->decoded;
  }
  const std::string charset = CharsetName(word.substr(2, q1 - 2));
  const std::string_view payload = word.substr(q1 + 3, close - q1 - 3);
  const char kind = word[q1 + 1];
  std::optional<std::string> bytes;
  if (kind == 'B' || kind == 'b') bytes = Base64Bytes(payload);
  if (kind == 'Q' || kind == 'q') bytes = EscapedBytes(payload, '=', true);
  if (!bytes) return std::nullopt;
  std::optional<std::string> converted = FromCharset(charset, *bytes, rules);
  if (!converted) return std::nullopt;
  end = at + close + 2;
  std::string decoded = SafeInHeader(std::move(*converted));
  if (cache) {
    cache->word.assign(whole);
    cache->decoded = decoded;
    cache->held = true;
  }
  return decoded;
}

// Every encoded word that can be decoded is; blanks between two decoded
// words go, as RFC 2047 has it.
std::string DecodeWords(const std::string& text, TextRules& rules, WordCache* cache = nullptr) {
  if (text.find("=?") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  std::size_t after_word = std::string::npos;  // where out ended after a decoded word
  while (i < text.size()) {
    const std::size_t at = text.find("=?", i);
    if (at == std::string::npos) break;
    std::size_t end = 0;
    std::optional<std::string> word = EncodedWord(text, at, end, rules, cache);
    if (!word) {
      out.append(text, i, at + 2 - i);
      after_word = std::string::npos;
      i = at + 2;
      continue;
    }
    const std::string_view between = std::string_view(text).substr(i, at - i);
    const bool only_blanks = std::all_of(between.begin(), between.end(), IsBlank);
    if (!(only_blanks && after_word == out.size())) out += between;
    out += *word;
    after_word = out.size();
    i = end;
  }
  out.append(text, i, std::string::npos);
  return out;
}

// One parameter of a header text: the text from its ";" on, and its parts.
// The parts are views into the text split, which outlives them.
struct Param {
  std::string_view raw;    // as it stands, with its leading ";"
  std::string_view lead;   // the blanks after the ";"
  std::string_view name;   // as written
  std::string attribute;   // lower case
  std::string_view value;  // unquoted
  bool quoted = false;
};

// A header holds a few parameters; past this many, the rest of the text is
// kept as it stands, in the last one, so that a line of semicolons costs no
// more memory than its length.
constexpr std::size_t kMostParams = 64;

// One parameter from its piece of text, ";" first.
Param ParseParam(std::string_view piece) {
  Param p;
  p.raw = piece;
  std::string_view s = piece.substr(1);
  std::size_t lead = 0;
  while (lead < s.size() && IsBlank(s[lead])) ++lead;
  p.lead = s.substr(0, lead);
  s.remove_prefix(p.lead.size());
  const std::size_t eq = s.find('=');
  if (eq != std::string_view::npos) {
    std::string_view attr = s.substr(0, eq);
    while (!attr.empty() && IsBlank(attr.back())) attr.remove_suffix(1);
    p.name = attr;
    p.attribute = LowerAnsi(p.name);
    std::string_view v = s.substr(eq + 1);
    while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
    while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
    p.quoted = v.size() >= 2 && v.front() == '"' && v.back() == '"';
    p.value = p.quoted ? v.substr(1, v.size() - 2) : v;
  }
  return p;
}

// Splits at ";" outside double quotes (in which a backslash escapes the
// next character, as RFC 2822 has it): sets the head, and hands each
// parameter's text, from its ";" on, to `piece`; all views into `text`.
template <class Piece>
void ForEachParam(std::string_view text, std::string_view& head, Piece&& piece) {
  std::size_t start = std::string_view::npos;  // the ";" of the parameter in hand
  std::size_t cuts = 0;
  bool in_quotes = false;
  const char* const end = text.data() + text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a ";" or a double quote outside quotes, and a double quote or a
    // backslash within them, change anything below: the bytes between are
    // passed over at once.
    const char* const from = text.data() + i;
    const char* const next = in_quotes ? FindEither(from, end, '"', '\\') : FindEither(from, end, ';', '"');
    i = static_cast<std::size_t>(next - text.data());
    if (i == text.size()) break;
    const char c = text[i];
    if (in_quotes && c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
      ++i;
      continue;
    }
    if (c == '"') in_quotes = !in_quotes;
    if (c != ';' || in_quotes || cuts == kMostParams) continue;
    ++cuts;
    if (start == std::string_view::npos) {
      head = text.substr(0, i);
    } else {
      piece(text.substr(start, i - start));
    }
    start = i;
  }
  if (start == std::string_view::npos) {
    head = text;
  } else {
    piece(text.substr(start));
  }
}

// The head and the parameters of `text`, as ForEachParam splits it.
std::vector<Param> SplitParams(std::string_view text, std::string_view& head) {
  std::vector<Param> params;
  params.reserve(4);
  ForEachParam(text, head, [&params](std::string_view piece) { params.push_back(ParseParam(piece)); });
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
  std::optional<std::string> converted = FromCharset(charset, bytes, rules);
  if (!converted) return std::nullopt;
  return SafeInHeader(*converted);
}

bool IsNameAttribute(const std::string& a) { return a == "name" || a == "filename"; }

// The value of a quoted string with its escapes taken out. Only \" and
// \\ are taken as escapes: a name written with Windows folders in it
// keeps its backslashes.
std::string Unquoted(std::string_view value) {
  if (value.find('\\') == std::string_view::npos) return std::string(value);
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == '"' || value[i + 1] == '\\')) ++i;
    out.push_back(value[i]);
  }
  return out;
}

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
  // Shift_JIS (from ISO-2022-JP) whole in UTF-8, whatever the system's
  // code page holds.
  std::string FromShiftJis(const std::string& sjis) override {
    if (std::optional<std::string> utf8 = rules_.CharsetToUtf8("cp932", sjis)) return *utf8;
    return rules_.SystemToUtf8(rules_.FromShiftJis(sjis));
  }
  bool StandardJisMapping() override { return rules_.StandardJisMapping(); }
  std::optional<std::string> CharsetToUtf8(const std::string& charset,
                                           const std::string& bytes) override {
    return rules_.CharsetToUtf8(charset, bytes);
  }
  std::string SystemToUtf8(const std::string& text) override { return text; }
  bool CodePageHolds(const std::string&) override { return true; }
  bool CodePageHoldsEverything() override { return true; }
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

bool DecodeWith(const std::string& text, TextRules& rules, bool last_component, std::string& out,
                WordCache* cache = nullptr);

// `decoded` (the header text in the system's code page) with each name
// that the code page cannot hold, as `real` (the same text decoded into
// UTF-8) shows it, given a second time right after it: whole, in RFC 2231
// form, as "filename*=UTF-8''...". The code-page form stays for decoders
// that know only it.
std::string WithUtf8Names(const std::string& decoded, const std::string& real,
                          TextRules& rules) {
  std::string_view head, real_head;
  const std::vector<Param> params = SplitParams(decoded, head);
  const std::vector<Param> real_params = SplitParams(real, real_head);
  // Both texts split alike, as decoding changes no ASCII character; should
  // they not, the code-page form alone is given.
  if (params.size() != real_params.size()) return decoded;
  std::string out(head);
  for (std::size_t k = 0; k < params.size(); ++k) {
    const Param& p = params[k];
    out += p.raw;
    const Param& r = real_params[k];
    if (!IsNameAttribute(p.attribute) || r.attribute != p.attribute) continue;
    if (rules.CodePageHolds(std::string(r.value))) continue;
    out += "; ";
    out += p.name;
    out += "*=" + Rfc2231Utf8(r.value);
  }
  return out;
}

}  // namespace

std::string JisTextToSystem(const std::string& text, TextRules& rules) {
  for (char c : text) {
    // Other 8-bit text beside it: the Japanese routines, which keep it.
    if (static_cast<unsigned char>(c) >= 0x80) return rules.FromShiftJis(DecodeJisText(text));
  }
  return JisToSystem(text, rules);
}

std::string FitNameLength(const std::string& name) {
  if (name.size() <= kLongestFileName) return name;
  // The extension is kept when it is short, as a program opening the
  // file needs it; the rest is cut between characters.
  std::string ext;
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0 && name.size() - dot <= 16) {
    ext = name.substr(dot);
  }
  const std::string_view stem(name.data(), name.size() - ext.size());
  return std::string(stem.substr(0, WholeCharacters(stem, kLongestFileName - ext.size()))) + ext;
}

std::string ExtensionOfType(const std::string& media_type) {
  static const struct {
    const char* type;
    const char* ext;
  } kTypes[] = {
      {"text/calendar", "ics"},
      {"text/vcard", "vcf"},
      {"text/x-vcard", "vcf"},
      {"text/directory", "vcf"},
      {"text/csv", "csv"},
      {"text/xml", "xml"},
      {"application/pdf", "pdf"},
      {"application/msword", "doc"},
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
      {"application/vnd.ms-excel", "xls"},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
      {"application/vnd.ms-powerpoint", "ppt"},
      {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
      {"application/zip", "zip"},
      {"application/ics", "ics"},
      {"application/pgp-keys", "asc"},
      {"application/rtf", "rtf"},
      {"image/png", "png"},
      {"image/jpeg", "jpg"},
      {"image/gif", "gif"},
      {"message/rfc822", "eml"},
  };
  for (const auto& t : kTypes) {
    if (media_type == t.type) return t.ext;
  }
  return StartsWith(media_type, "text/") ? "txt" : "bin";
}

std::string UnnamedAttachmentName(std::string_view mail_file_name, const std::string& content_type,
                                  const std::string& disposition, unsigned place) {
  const std::string_view disposition_value =
      std::string_view(disposition).substr(std::min(disposition.size(), disposition.find(':') + 1));
  if (!StartsWithNoCase(TrimBlanks(disposition_value), "attachment")) return std::string();
  const std::string_view type_value =
      std::string_view(content_type).substr(std::min(content_type.size(), content_type.find(':') + 1));
  const std::string media = LowerAnsi(TrimBlanks(type_value.substr(0, type_value.find(';'))));
  // No Content-Type at all is text/plain.
  if (content_type.empty() || media == "text/plain" || media == "text/html") return std::string();
  std::string stem(mail_file_name);
  if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  if (stem.empty()) stem = "mail";
  return stem + "-part" + std::to_string(place) + "." + ExtensionOfType(media);
}

std::string DecodeNameParams(std::string text, TextRules& rules, bool last_component,
                             const std::string* utf8_text, WordCache* words) {
  std::string decoded;
  const bool changed = DecodeWith(text, rules, last_component, decoded, words);
  // A text without anything to decode keeps its bytes. Where the code page
  // holds every name, no name needs its UTF-8 form beside it, and the text
  // is not decoded a second time to find one.
  if (((!changed || decoded == text) && !utf8_text) || rules.CodePageHoldsEverything()) {
    return changed ? std::move(decoded) : std::move(text);
  }
  Utf8Rules utf8(rules);
  // Raw 8-bit text that is whole UTF-8 is taken as UTF-8, as FileNameToSystem
  // takes a raw name: a mail program that writes raw header bytes today
  // writes UTF-8, and Shift_JIS text is hardly ever valid UTF-8.
  const std::string real_text = utf8_text ? *utf8_text : IsValidUtf8(text) ? text : rules.SystemToUtf8(text);
  std::string real;
  if (!DecodeWith(real_text, utf8, last_component, real)) real = real_text;
  return WithUtf8Names(changed ? decoded : text, real, rules);
}

std::optional<std::string> Utf8Name(const std::string& value) {
  const std::size_t q1 = value.find('\'');
  const std::size_t q2 = q1 == std::string::npos ? q1 : value.find('\'', q1 + 1);
  if (q2 == std::string::npos || LowerAnsi(CharsetName(value.substr(0, q1))) != "utf-8") {
    return std::nullopt;
  }
  std::optional<std::string> name = EscapedBytes(std::string_view(value).substr(q2 + 1), '%', false);
  if (!name || name->empty() || !IsValidUtf8(*name)) return std::nullopt;
  return name;
}

std::string NoLineBreaks(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\0') c = '_';
  }
  return text;
}

namespace {

// A name's value that the system's rules keep as it stands: no control
// character, quote, backslash or folder separator, and printable ASCII
// (in every code page) or, where the code page is Unicode, UTF-8 (which
// FileNameToSystem keeps, and in which no separator byte is part of
// another character).
bool IsPlainName(std::string_view value, TextRules& rules) {
  bool beyond_ascii = false;
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) {
      beyond_ascii = true;
    } else if (b < 0x20 || b == 0x7F || c == '"' || c == '\\' || c == '/' || c == ':') {
      return false;
    }
  }
  return !beyond_ascii || (rules.CodePageHoldsEverything() && IsValidUtf8(value));
}

// The value a name parameter takes in the decoded text, or nullopt when it
// stays as written. A raw 8-bit name that is not in the system's code page
// is turned into it, and with `last_component` a name keeps only its last
// component; a bare value is put in quotes, so a name with blanks stays
// whole.
std::optional<std::string> NewNameValue(std::string_view value, bool quoted, TextRules& rules,
                                        bool last_component) {
  if (value.empty() || value.front() == '"') return std::nullopt;
  if (quoted && IsPlainName(value, rules)) return std::nullopt;
  const std::string unquoted = quoted ? Unquoted(value) : std::string(value);
  std::string name = rules.FileNameToSystem(unquoted);
  if (last_component) name = rules.LastNameComponent(name);
  if (quoted && name == unquoted) return std::nullopt;
  return name;
}

// True when DecodeWith would leave every parameter of `text` as written:
// none is in RFC 2231 form, and no name changes. Found without building
// the parameters, as holds for almost every header text.
bool ParamsStayAsWritten(std::string_view text, TextRules& rules, bool last_component) {
  std::string_view head;
  bool stay = true;
  ForEachParam(text, head, [&](std::string_view piece) {
    if (!stay) return;
    const Param p = ParseParam(piece);
    if (p.attribute.find('*') != std::string::npos ||
        (IsNameAttribute(p.attribute) && NewNameValue(p.value, p.quoted, rules, last_component))) {
      stay = false;
    }
  });
  return stay;
}

// Encoded words and RFC 2231 names decoded, and bare names quoted, by the
// rules' conversions, into `out`; false when the text needs none of it (and
// `out` is then left as it may be).
bool DecodeWith(const std::string& text, TextRules& rules, bool last_component, std::string& out,
                WordCache* cache) {
  const bool has_words = text.find("=?") != std::string::npos;
  // Only a "name" or "filename" parameter, an RFC 2231 one (with a "*") or
  // an encoded word is ever changed: most header texts hold none of them.
  // Parameters begin at a ";".
  const std::size_t semicolon = text.find(';');
  if (!has_words && (semicolon == std::string::npos || (text.find('*', semicolon) == std::string::npos &&
                                                        FindNoCase(text, "name", semicolon) == std::string::npos))) {
    return false;
  }
  std::string decoded_words;
  if (has_words) decoded_words = DecodeWords(text, rules, cache);
  const std::string& words = has_words ? decoded_words : text;
  if (ParamsStayAsWritten(words, rules, last_component)) {
    // Most texts: only their encoded words, if any, change.
    if (!has_words || words == text) return false;
    out = std::move(decoded_words);
    return true;
  }
  std::string_view head;
  std::vector<Param> params = SplitParams(words, head);

  std::map<std::string, Extended> extended;
  std::vector<bool> drop;  // sized when the first RFC 2231 parameter is met
  for (std::size_t k = 0; k < params.size(); ++k) {
    std::string base;
    int section = 0;
    bool encoded = false;
    if (!ParseExtended(params[k].attribute, base, section, encoded)) continue;
    Extended& e = extended[base];
    if (e.sections.empty()) e.first = k;
    if (e.sections.size() < 100) e.sections[section] = {std::string(params[k].value), encoded};
    if (drop.empty()) drop.assign(params.size(), false);
    drop[k] = true;
  }

  bool changed = has_words && words != text;
  // The new text is begun at the first parameter that changes: up to it,
  // it is the text as it stands. Most names need no change at all.
  bool building = false;
  const auto begin_at = [&](const Param& p) {
    if (building) return;
    building = true;
    out.reserve(words.size() + 16);
    out.assign(words.data(), static_cast<std::size_t>(p.raw.data() - words.data()));
  };
  for (std::size_t k = 0; k < params.size(); ++k) {
    const Param& p = params[k];
    if (!drop.empty() && drop[k]) {
      begin_at(p);
      for (auto& [base, e] : extended) {
        if (e.first != k) continue;
        std::optional<std::string> joined = JoinExtended(e, rules);
        // An RFC 2231 value that cannot be decoded: the text keeps it.
        if (!joined) {
          if (!has_words || words == text) return false;
          out = words;
          return true;
        }
        if (last_component && IsNameAttribute(base)) joined = rules.LastNameComponent(*joined);
        out += ';';
        out += p.lead;
        out += p.name.substr(0, base.size());
        out += "=\"" + *joined + "\"";
        changed = true;
      }
      continue;
    }
    if (IsNameAttribute(p.attribute) && !extended.count(p.attribute)) {
      if (std::optional<std::string> value = NewNameValue(p.value, p.quoted, rules, last_component)) {
        begin_at(p);
        out += ';';
        out += p.lead;
        out += p.name;
        out += "=\"" + SafeInHeader(*value) + "\"";
        changed = true;
        continue;
      }
    }
    if (IsNameAttribute(p.attribute) && extended.count(p.attribute)) {
      // The RFC 2231 form of the same parameter wins.
      begin_at(p);
      changed = true;
      continue;
    }
    if (building) out += p.raw;
  }
  // Only the encoded words changed it.
  if (changed && !building) out = words;
  return changed;
}

}  // namespace

}  // namespace parvonel::headertext
