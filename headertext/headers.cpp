#include "headertext/headers.h"

#include "base/byte_rules.h"
#include "headertext/limits.h"

namespace parvonel::headertext {

namespace {

bool IsFolded(const std::string& entry) { return !entry.empty() && IsBlank(entry[0]); }

// The entries [first, end) of the first content header `name` and its
// folded lines, as far as JoinedHeader joins them; first == end when the
// header has none.
std::pair<std::size_t, std::size_t> HeaderEntries(const std::vector<std::string>& entries,
                                                  std::string_view name) {
  // The last entry is the empty one added after the header.
  const std::size_t n = entries.empty() ? 0 : entries.size() - 1;
  for (std::size_t i = 0; i < n; ++i) {
    // The name's last byte (its colon) rules out most other headers and
    // every folded line before the whole name is compared.
    const std::string& entry = entries[i];
    if (!name.empty() && (entry.size() < name.size() || FoldAsciiCase(entry[name.size() - 1]) != name.back())) {
      continue;
    }
    if (!StartsWithNoCase(entry, name)) continue;
    std::size_t size = entries[i].size();
    std::size_t end = i + 1;
    // Bounded like every value taken from a header.
    while (end < n && IsFolded(entries[end]) && size < kMaxHeldHeader) size += entries[end++].size();
    return {i, end};
  }
  return {0, 0};
}

// Whether `lower_needle` stands in the joined header `name`, in any letter
// case. The needle holds no blank, so it cannot run across a fold (a folded
// line begins with one), and each line is searched where it stands.
bool HeaderHas(const std::vector<std::string>& entries, std::string_view name,
               std::string_view lower_needle) {
  const auto [first, end] = HeaderEntries(entries, name);
  for (std::size_t i = first; i < end; ++i) {
    if (FindNoCase(entries[i], lower_needle) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string JoinedHeader(const std::vector<std::string>& entries, std::string_view name) {
  const auto [first, end] = HeaderEntries(entries, name);
  std::string text;
  for (std::size_t i = first; i < end; ++i) text += entries[i];
  return text;
}

std::optional<std::string> ParamValue(std::string_view text, std::string_view name) {
  // The text is searched as if lower-cased, which moves no byte.
  std::size_t at = text.find(':');
  while (at != std::string_view::npos) {
    at = FindNoCase(text, name, at + 1);
    if (at == std::string_view::npos) return std::nullopt;
    // Only a whole parameter name counts: "name" is not "filename".
    const char before = text[at - 1];
    std::size_t eq = at + name.size();
    if ((before != ';' && !IsBlank(before)) || eq >= text.size() || text[eq] != '=') continue;
    std::size_t v = eq + 1;
    while (v < text.size() && IsBlank(text[v])) ++v;
    if (v < text.size() && text[v] == '"') {
      // A quoted string: \" and \\ stand for the character escaped (a
      // backslash before any other character is kept, as names with
      // Windows folders are written).
      const std::string_view window = text.substr(v + 1, kValueWindow);
      std::string value;
      for (std::size_t k = 0; k < window.size(); ++k) {
        if (window[k] == '\\' && k + 1 < window.size() && (window[k + 1] == '"' || window[k + 1] == '\\')) {
          value.push_back(window[++k]);
        } else if (window[k] == '"') {
          return value;
        } else {
          value.push_back(window[k]);
        }
      }
      return std::nullopt;
    }
    std::string_view bare = text.substr(v, kValueWindow);
    bare = bare.substr(0, bare.find(';'));
    while (!bare.empty() && IsBlank(bare.back())) bare.remove_suffix(1);
    return std::string(bare);
  }
  return std::nullopt;
}

std::string ContainerBoundary(const std::vector<std::string>& entries) {
  if (!HeaderHas(entries, "content-type:", "multipart/")) return std::string();
  return ParamValue(JoinedHeader(entries, "content-type:"), "boundary").value_or(std::string());
}

std::optional<std::string> TransferEncoding(const std::vector<std::string>& entries) {
  const auto [first, end] = HeaderEntries(entries, "content-transfer-encoding:");
  if (first == end) return std::nullopt;
  // Nearly always one line, looked at where it stands; folded lines are
  // joined first.
  std::string joined;
  std::string_view cte = entries[first];
  if (end - first > 1) {
    for (std::size_t i = first; i < end; ++i) joined += entries[i];
    cte = joined;
  }
  std::string_view value = cte.substr(cte.find(':') + 1);
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  std::size_t len = 0;
  while (len < value.size() && !IsBlank(value[len]) && value[len] != ';' && value[len] != '(') ++len;
  return LowerAnsi(value.substr(0, len));
}

bool IsEmbeddedMessage(const std::vector<std::string>& entries) {
  if (!HeaderHas(entries, "content-type:", "message/rfc822")) return false;
  const std::optional<std::string> cte = TransferEncoding(entries);
  return !cte || *cte == "7bit" || *cte == "8bit" || *cte == "binary";
}

bool IsBinHexPart(const std::vector<std::string>& entries) {
  return HeaderHas(entries, "content-type:", "application/mac-binhex40");
}

bool NamesAFile(const std::vector<std::string>& entries) {
  return HeaderHas(entries, "content-disposition:", "filename") || HeaderHas(entries, "content-type:", "name*") ||
         ParamValue(JoinedHeader(entries, "content-type:"), "name").has_value();
}

}  // namespace parvonel::headertext
