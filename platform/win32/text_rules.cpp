#include "platform/win32/text_rules.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "base/byte_rules.h"

namespace parvonel::win32 {

namespace {

constexpr unsigned kShiftJis = 932;

bool IsLead(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0; }

// Index one past the last separator character of `path`, or 0.
std::size_t NameStart(const std::string& path, const char* separators) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsLead(path[i]) && i + 1 < path.size()) {
      ++i;  // its trail byte may look like "\" (0x5C) but is none
      continue;
    }
    if (std::strchr(separators, path[i]) && path[i] != '\0') start = i + 1;
  }
  return start;
}

}  // namespace

std::string ConvertCodePage(const std::string& text, unsigned from, unsigned to,
                            const char* missing) {
  if (text.empty()) return text;
  // With a stand-in of our own, no best-fit look-alikes either: "é" stays
  // no "e" and a name never gets a "?" that no file name may hold.
  const DWORD flags = missing ? WC_NO_BEST_FIT_CHARS : 0;
  const int n = static_cast<int>(text.size());
  const int wide_len = MultiByteToWideChar(from, 0, text.data(), n, nullptr, 0);
  if (wide_len <= 0) return text;
  std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
  MultiByteToWideChar(from, 0, text.data(), n, wide.data(), wide_len);
  const int out_len =
      WideCharToMultiByte(to, flags, wide.data(), wide_len, nullptr, 0, missing, nullptr);
  if (out_len <= 0) return text;
  std::string out(static_cast<std::size_t>(out_len), '\0');
  WideCharToMultiByte(to, flags, wide.data(), wide_len, out.data(), out_len, missing, nullptr);
  return out;
}

std::string AfterLastSeparator(const std::string& path, const char* separators) {
  return path.substr(NameStart(path, separators));
}

std::string Win32TextRules::FromUtf8(const std::string& utf8) {
  return ConvertCodePage(utf8, CP_UTF8, CP_ACP);
}

std::string Win32TextRules::FromShiftJis(const std::string& sjis) {
  if (GetACP() == kShiftJis) return sjis;
  // Mostly file names: a character the code page lacks becomes "_", as in
  // names of other charsets.
  return ConvertCodePage(sjis, kShiftJis, CP_ACP, "_");
}


namespace {

// The Windows code page of a charset name as mails write it, or 0.
unsigned CodePageOf(std::string charset) {
  for (char& c : charset) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static const struct {
    const char* name;
    unsigned code_page;
  } kNames[] = {
      {"utf-8", CP_UTF8},         {"utf8", CP_UTF8},          {"us-ascii", 20127},
      {"iso-8859-1", 28591},      {"latin1", 28591},          {"iso-8859-2", 28592},
      {"iso-8859-3", 28593},      {"iso-8859-4", 28594},      {"iso-8859-5", 28595},
      {"iso-8859-6", 28596},      {"iso-8859-7", 28597},      {"iso-8859-8", 28598},
      {"iso-8859-9", 28599},      {"iso-8859-13", 28603},     {"iso-8859-15", 28605},
      {"windows-1250", 1250},     {"windows-1251", 1251},     {"windows-1252", 1252},
      {"windows-1253", 1253},     {"windows-1254", 1254},     {"windows-1257", 1257},
      {"koi8-r", 20866},          {"koi8-u", 21866},          {"shift_jis", 932},
      {"shift-jis", 932},         {"sjis", 932},              {"windows-31j", 932},
      {"cp932", 932},             {"euc-jp", 20932},          {"iso-2022-jp", 50220},
      {"gb2312", 936},            {"gbk", 936},               {"big5", 950},
      {"euc-kr", 949},            {"ks_c_5601-1987", 949},
  };
  for (const auto& n : kNames) {
    if (charset == n.name) return n.code_page;
  }
  return 0;
}

}  // namespace

namespace {

// `bytes` in code page `from`, one character at a time: the shortest run
// of bytes (one to four) that forms a character is taken, and a byte that
// starts none becomes U+FFFD, as UTF-8 text gets it; the conversion goes
// on with the next byte.
std::wstring ReplacingBadBytes(unsigned from, const std::string& bytes) {
  std::wstring out;
  wchar_t wide[4];
  for (std::size_t i = 0; i < bytes.size();) {
    int got = 0;
    std::size_t len = 1;
    for (; len <= 4 && i + len <= bytes.size(); ++len) {
      got = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, bytes.data() + i, static_cast<int>(len), wide, 4);
      if (got > 0) break;
    }
    if (got > 0) {
      out.append(wide, static_cast<std::size_t>(got));
      i += len;
    } else {
      out.push_back(L'\xFFFD');
      ++i;
    }
  }
  return out;
}

// Text in the code page of `charset` as UTF-16; nullopt when Windows does
// not know the charset. A byte that forms no character becomes U+FFFD and
// the rest is kept.
std::optional<std::wstring> CharsetToWide(const std::string& charset, const std::string& bytes) {
  const unsigned from = CodePageOf(charset);
  if (from == 0) return std::nullopt;
  if (bytes.empty()) return std::wstring();
  // In UTF-8 Windows itself puts U+FFFD for a byte that forms no
  // character. Other code pages have no such replacement: there a bad
  // byte fails the whole conversion, which is then made a character at a
  // time (not for the stateful ISO-2022 code page, which takes no flags
  // and replaces such a byte itself).
  const DWORD strict = from == CP_UTF8 || from == 50220 ? 0 : MB_ERR_INVALID_CHARS;
  const int n = static_cast<int>(bytes.size());
  const int wide_len = MultiByteToWideChar(from, strict, bytes.data(), n, nullptr, 0);
  if (wide_len <= 0) {
    if (strict == 0 || GetLastError() != ERROR_NO_UNICODE_TRANSLATION) return std::nullopt;
    return ReplacingBadBytes(from, bytes);
  }
  std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
  MultiByteToWideChar(from, strict, bytes.data(), n, wide.data(), wide_len);
  return wide;
}

// UTF-16 into the ANSI code page; a character it lacks becomes "_", and
// `*lossy` tells whether one did. A UTF-8 code page holds everything.
std::string WideToAnsi(const std::wstring& wide, bool* lossy) {
  if (lossy) *lossy = false;
  if (wide.empty()) return std::string();
  const int n = static_cast<int>(wide.size());
  if (GetACP() == CP_UTF8) return WideToUtf8(wide);
  BOOL used = FALSE;
  const int len = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0,
                                      "_", nullptr);
  std::string out(static_cast<std::size_t>(len > 0 ? len : 0), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, out.data(), len, "_", &used);
  if (lossy) *lossy = used != FALSE;
  return out;
}

}  // namespace

namespace {

std::wstring ToWide(const std::string& text, UINT code_page) {
  if (text.empty()) return std::wstring();
  const int n = static_cast<int>(text.size());
  const int len = MultiByteToWideChar(code_page, 0, text.data(), n, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(len > 0 ? len : 0), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), n, out.data(), len);
  return out;
}

}  // namespace

std::wstring Utf8ToWide(const std::string& utf8) { return ToWide(utf8, CP_UTF8); }

std::wstring AnsiToWide(const std::string& ansi) { return ToWide(ansi, CP_ACP); }

std::string WideToUtf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n = static_cast<int>(wide.size());
  const int len = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(len > 0 ? len : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), len, nullptr, nullptr);
  return out;
}

// A raw name is taken as UTF-8 when it is whole UTF-8 beyond ASCII, as mail
// programs that write raw header bytes today write them: Shift_JIS names
// are hardly ever valid UTF-8, and they, as any other raw name, stay the
// code page's own bytes.
std::string Win32TextRules::FileNameToSystem(const std::string& name) {
  const bool beyond_ascii =
      std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (!beyond_ascii || !IsValidUtf8(name)) return name;
  return WideToAnsi(Utf8ToWide(name), nullptr);
}

std::optional<std::string> Win32TextRules::FromCharset(const std::string& charset,
                                                       const std::string& bytes) {
  const std::optional<std::wstring> wide = CharsetToWide(charset, bytes);
  if (!wide) return std::nullopt;
  return WideToAnsi(*wide, nullptr);
}

std::optional<std::string> Win32TextRules::CharsetToUtf8(const std::string& charset,
                                                         const std::string& bytes) {
  const std::optional<std::wstring> wide = CharsetToWide(charset, bytes);
  if (!wide) return std::nullopt;
  return WideToUtf8(*wide);
}

std::string Win32TextRules::SystemToUtf8(const std::string& text) {
  return ConvertCodePage(text, CP_ACP, CP_UTF8);
}

bool Win32TextRules::CodePageHolds(const std::string& utf8) {
  bool lossy = false;
  WideToAnsi(Utf8ToWide(utf8), &lossy);
  return !lossy;
}

// The ANSI code page (932) leaves most of Unicode out.
bool Win32TextRules::CodePageHoldsEverything() { return false; }

std::string Win32TextRules::PathCase(const std::string& path) {
  std::string out = path;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (IsLead(out[i])) {
      ++i;
      continue;
    }
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return out;
}

std::size_t Win32TextRules::FindChar(char c, const std::string& s) { return SjisPos(c, s); }

std::string Win32TextRules::FileNamePart(const std::string& path) {
  return AfterLastSeparator(path, "\\:");
}

std::string Win32TextRules::LastNameComponent(const std::string& name) {
  return AfterLastSeparator(name, "\\/:");
}

std::string Win32TextRules::ChangeExtension(const std::string& path, const std::string& ext) {
  const std::size_t name_start = NameStart(path, "\\:");
  // "." is no trail byte in Shift_JIS, so the last one is the extension's.
  const std::size_t dot = path.rfind('.');
  std::string out = dot != std::string::npos && dot >= name_start ? path.substr(0, dot) : path;
  return out + ext;
}

}  // namespace parvonel::win32
