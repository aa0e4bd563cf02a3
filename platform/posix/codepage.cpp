#include "platform/posix/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <map>

#include "platform/posix/jis.h"

namespace parvonel::posix {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string Cp932ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 3 / 2 + 4);
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter on this system: keep ASCII, mark everything else.
    for (char c : s) {
      if (static_cast<unsigned char>(c) < 0x80) out.push_back(c); else out.append(kReplacement);
    }
    return out;
  }
  char* in = const_cast<char*>(s.data());
  std::size_t in_left = s.size();
  char buf[4096];
  while (in_left > 0) {
    char* dst = buf;
    std::size_t dst_left = sizeof buf;
    const std::size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (r != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a lead byte at the end): one byte that forms no
    // character; mark it and go on after it.
    out.append(kReplacement);
    ++in;
    --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

namespace {

// Open conversion descriptors by charset name, kept for the run: a mail of
// thousands of parts names its files in a handful of charsets, and opening
// a descriptor costs more than converting a name. Names the system does not
// know are remembered too. Bounded, so that a mail of made-up names cannot
// grow it.
class Descriptors {
 public:
  ~Descriptors() {
    for (auto& [name, cd] : open_) {
      if (cd != kNone) iconv_close(cd);
    }
  }
  // The descriptor from `charset` to UTF-8 in its initial state, or kNone.
  iconv_t Get(const std::string& charset) {
    auto it = open_.find(charset);
    if (it == open_.end()) {
      if (open_.size() >= kMost) {
        for (auto& [name, cd] : open_) {
          if (cd != kNone) iconv_close(cd);
        }
        open_.clear();
      }
      it = open_.emplace(charset, iconv_open("UTF-8", charset.c_str())).first;
    }
    if (it->second != kNone) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    return it->second;
  }
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

 private:
  static constexpr std::size_t kMost = 64;
  std::map<std::string, iconv_t> open_;
};

thread_local Descriptors descriptors;

// Only a plain charset name reaches iconv: the name comes from a mail.
bool IsPlainCharsetName(std::string_view charset) {
  if (charset.empty() || charset.size() > 40) return false;
  for (char c : charset) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == ':';
    if (!plain) return false;
  }
  return true;
}

// `bytes` from `charset` into UTF-8. A byte that forms no character ends
// the conversion (nullopt) or, with `replace`, becomes U+FFFD and the
// conversion goes on with the next byte, in the shift state it was in.
std::optional<std::string> Convert(std::string_view charset, std::string_view bytes, bool replace) {
  if (EqualsNoCase(charset, "iso-2022-jp")) {
    if (std::optional<std::string> text = CommonIso2022JpToUtf8(bytes)) return text;
  }
  if (!IsPlainCharsetName(charset)) return std::nullopt;
  iconv_t cd = descriptors.Get(std::string(charset));
  if (cd == Descriptors::kNone) return std::nullopt;
  std::string out;
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char buf[4096];
  while (in_left > 0) {
    char* dst = buf;
    std::size_t dst_left = sizeof buf;
    const std::size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    if (!replace) return std::nullopt;
    out.append(kReplacement);
    ++in;
    --in_left;
  }
  // Flush a stateful charset's final shift.
  char* dst = buf;
  std::size_t dst_left = sizeof buf;
  if (iconv(cd, nullptr, nullptr, &dst, &dst_left) != static_cast<std::size_t>(-1)) {
    out.append(buf, static_cast<std::size_t>(dst - buf));
  }
  return out;
}

}  // namespace

std::optional<std::string> CharsetToUtf8(std::string_view charset, std::string_view bytes) {
  return Convert(charset, bytes, false);
}

std::optional<std::string> CharsetToUtf8Replacing(std::string_view charset, std::string_view bytes) {
  return Convert(charset, bytes, true);
}

namespace {

// True when the UTF-8 text holds a character of the private-use area
// U+E000 to U+F8FF (EE 80 80 to EF A3 BF), which CP932 maps its user
// characters to: a sign that the bytes were no CP932 text.
bool HasPrivateUse(std::string_view s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    const auto a = static_cast<unsigned char>(s[i]);
    const auto b = static_cast<unsigned char>(s[i + 1]);
    if (a == 0xEE || (a == 0xEF && b <= 0xA3)) return true;
  }
  return false;
}

}  // namespace

std::string ForeignNameToUtf8(std::string_view name) {
  if (std::optional<std::string> sjis = CharsetToUtf8("CP932", name); sjis && !HasPrivateUse(*sjis)) {
    return *sjis;
  }
  // Windows-1252 leaves five bytes undefined: those become "_".
  std::string latin;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
      latin.push_back('_');
    } else {
      latin.push_back(c);
    }
  }
  return CharsetToUtf8("WINDOWS-1252", latin).value_or(Cp932ToUtf8(name));
}

std::string DisplayText(std::string_view s) {
  if (IsValidUtf8(s)) return std::string(s);
  return Cp932ToUtf8(s);
}

std::string DisplayLine(std::string_view s) {
  std::string text = DisplayText(s);
  if (text.find_first_of("\r\n") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\r') {
      out.append("\xE2\x90\x8D");  // U+240D
    } else if (c == '\n') {
      out.append("\xE2\x90\x8A");  // U+240A
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace parvonel::posix
