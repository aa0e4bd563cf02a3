#include "platform/win32/text_rules.h"

#include <windows.h>

#include <cstring>

#include "mail/japanese.h"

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

std::string ConvertCodePage(const std::string& text, unsigned from, unsigned to) {
  if (text.empty()) return text;
  const int n = static_cast<int>(text.size());
  const int wide_len = MultiByteToWideChar(from, 0, text.data(), n, nullptr, 0);
  if (wide_len <= 0) return text;
  std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
  MultiByteToWideChar(from, 0, text.data(), n, wide.data(), wide_len);
  const int out_len = WideCharToMultiByte(to, 0, wide.data(), wide_len, nullptr, 0, nullptr, nullptr);
  if (out_len <= 0) return text;
  std::string out(static_cast<std::size_t>(out_len), '\0');
  WideCharToMultiByte(to, 0, wide.data(), wide_len, out.data(), out_len, nullptr, nullptr);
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
  return ConvertCodePage(sjis, kShiftJis, CP_ACP);
}

std::string Win32TextRules::FileNameToSystem(const std::string& name) { return name; }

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
