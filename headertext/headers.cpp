#include "headertext/headers.h"

#include "base/byte_rules.h"
#include "headertext/limits.h"

namespace parvonel::headertext {

namespace {

bool IsFolded(const std::string& entry) { return !entry.empty() && IsBlank(entry[0]); }

}  // namespace

std::string JoinedHeader(const std::vector<std::string>& entries, std::string_view name) {
  // The last entry is the empty one added after the header.
  const std::size_t n = entries.empty() ? 0 : entries.size() - 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (!StartsWithNoCase(entries[i], name)) continue;
    std::string text = entries[i];
    // Bounded like every value taken from a header.
    while (i + 1 < n && IsFolded(entries[i + 1]) && text.size() < kMaxHeldHeader) {
      text += entries[++i];
    }
    return text;
  }
  return std::string();
}

std::optional<std::string> ParamValue(std::string_view text, std::string_view name) {
  const std::string low = LowerAnsi(std::string(text));
  std::size_t at = low.find(':');
  while (at != std::string::npos) {
    at = low.find(name, at + 1);
    if (at == std::string::npos) return std::nullopt;
    // Only a whole parameter name counts: "name" is not "filename".
    const char before = low[at - 1];
    std::size_t eq = at + name.size();
    if ((before != ';' && !IsBlank(before)) || eq >= low.size() || low[eq] != '=') continue;
    std::size_t v = eq + 1;
    while (v < text.size() && IsBlank(text[v])) ++v;
    if (v < text.size() && text[v] == '"') {
      const std::string_view window = text.substr(v + 1, kValueWindow);
      const std::size_t quote = window.find('"');
      if (quote == std::string_view::npos) return std::nullopt;
      return std::string(window.substr(0, quote));
    }
    std::string_view bare = text.substr(v, kValueWindow);
    bare = bare.substr(0, bare.find(';'));
    while (!bare.empty() && IsBlank(bare.back())) bare.remove_suffix(1);
    return std::string(bare);
  }
  return std::nullopt;
}

std::string ContainerBoundary(const std::vector<std::string>& entries) {
  const std::string type = JoinedHeader(entries, "content-type:");
  if (Pos("multipart/", LowerAnsi(type)) == 0) return std::string();
  return ParamValue(type, "boundary").value_or(std::string());
}

std::optional<std::string> TransferEncoding(const std::vector<std::string>& entries) {
  const std::string cte = JoinedHeader(entries, "content-transfer-encoding:");
  if (cte.empty()) return std::nullopt;
  std::string value = LowerAnsi(cte.substr(cte.find(':') + 1));
  const std::size_t first = value.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  value = value.substr(first);
  return value.substr(0, value.find_first_of(" \t;("));
}

bool IsEmbeddedMessage(const std::vector<std::string>& entries) {
  if (Pos("message/rfc822", LowerAnsi(JoinedHeader(entries, "content-type:"))) == 0) return false;
  const std::optional<std::string> cte = TransferEncoding(entries);
  return !cte || *cte == "7bit" || *cte == "8bit" || *cte == "binary";
}

bool IsBinHexPart(const std::vector<std::string>& entries) {
  return Pos("application/mac-binhex40", LowerAnsi(JoinedHeader(entries, "content-type:"))) != 0;
}

bool NamesAFile(const std::vector<std::string>& entries) {
  const std::string type = LowerAnsi(JoinedHeader(entries, "content-type:"));
  const std::string disposition = LowerAnsi(JoinedHeader(entries, "content-disposition:"));
  return Pos("filename", disposition) != 0 || ParamValue(type, "name").has_value() ||
         Pos("name*", type) != 0;
}

}  // namespace parvonel::headertext
