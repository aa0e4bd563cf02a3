#include "headertext/headers.h"

#include "base/byte_rules.h"
#include "headertext/limits.h"

namespace parvonel::headertext {

namespace {

bool IsFolded(const std::string& entry) { return !entry.empty() && IsBlank(entry[0]); }

// Where the content header at `i` ends: its folded lines are joined on,
// bounded like every value taken from a header. `n` leaves out the empty
// entry added after the header.
std::size_t EndOfHeader(const std::vector<std::string>& entries, std::size_t i, std::size_t n) {
  std::size_t size = entries[i].size();
  std::size_t end = i + 1;
  while (end < n && IsFolded(entries[end]) && size < kMaxHeldHeader) size += entries[end++].size();
  return end;
}

// Whether `lower_needle` stands in the content header, in any letter case.
// The needle holds no blank, so it cannot run across a fold (a folded line
// begins with one), and each line is searched where it stands.
bool HeaderHas(const ContentHeaders& part, ContentHeaders::Which which, std::string_view lower_needle) {
  const auto [first, end] = part.Span(which);
  for (std::size_t i = first; i < end; ++i) {
    if (FindNoCase(part.Entries()[i], lower_needle) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

ContentHeaders::ContentHeaders(const std::vector<std::string>& entries) : entries_(entries) {
  // The last entry is the empty one added after the header.
  const std::size_t n = entries.empty() ? 0 : entries.size() - 1;
  constexpr std::string_view kContent = "content-";
  std::size_t found = 0;
  for (std::size_t i = 0; i < n && found < spans_.size(); ++i) {
    const std::string& entry = entries[i];
    if (entry.size() <= kContent.size() || FoldAsciiCase(entry[0]) != 'c' || !StartsWithNoCase(entry, kContent)) {
      continue;
    }
    // The byte after "content-" tells the three apart.
    const std::string_view rest = std::string_view(entry).substr(kContent.size());
    Which which;
    std::string_view name;
    switch (FoldAsciiCase(rest[0])) {
      case 't':
        which = rest.size() > 1 && FoldAsciiCase(rest[1]) == 'y' ? kType : kTransferEncoding;
        name = which == kType ? "type:" : "transfer-encoding:";
        break;
      case 'd':
        which = kDisposition;
        name = "disposition:";
        break;
      default:
        continue;
    }
    if (spans_[which].second != 0 || !StartsWithNoCase(rest, name)) continue;
    spans_[which] = {i, EndOfHeader(entries, i, n)};
    ++found;
  }
  // The marks are found by their "/": each needle holds one, and a header
  // has few. A needle holds no blank, so it never runs across a fold.
  const auto [first, end] = spans_[kType];
  for (std::size_t i = first; i < end; ++i) {
    const std::string_view line = entries[i];
    for (std::size_t slash = line.find('/'); slash != std::string_view::npos; slash = line.find('/', slash + 1)) {
      const auto before = [&](std::string_view word) {
        return slash >= word.size() && StartsWithNoCase(line.substr(slash - word.size()), word);
      };
      const std::string_view after = line.substr(slash + 1);
      if (before("multipart")) type_marks_ |= kMultipart;
      if (before("message") && StartsWithNoCase(after, "rfc822")) type_marks_ |= kMessage;
      if (before("application") && StartsWithNoCase(after, "mac-binhex40")) type_marks_ |= kBinHex;
    }
  }
}

std::string JoinedHeader(const ContentHeaders& part, ContentHeaders::Which which) {
  const auto [first, end] = part.Span(which);
  std::string text;
  for (std::size_t i = first; i < end; ++i) text += part.Entries()[i];
  return text;
}

std::optional<std::string> ParamValue(std::string_view text, std::string_view name) {
  // An RFC 2231 name ("name*") stands only in a text with a "*": most
  // texts have none, and are not searched for it.
  if (!name.empty() && name.back() == '*' && text.find('*') == std::string_view::npos) return std::nullopt;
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

std::string ContainerBoundary(const ContentHeaders& part) {
  if (!part.TypeHas(ContentHeaders::kMultipart)) return std::string();
  return ParamValue(JoinedHeader(part, ContentHeaders::kType), "boundary").value_or(std::string());
}

std::optional<std::string> TransferEncoding(const ContentHeaders& part) {
  const std::vector<std::string>& entries = part.Entries();
  const auto [first, end] = part.Span(ContentHeaders::kTransferEncoding);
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

bool IsEmbeddedMessage(const ContentHeaders& part) {
  if (!part.TypeHas(ContentHeaders::kMessage)) return false;
  const std::optional<std::string> cte = TransferEncoding(part);
  return !cte || *cte == "7bit" || *cte == "8bit" || *cte == "binary";
}

bool IsBinHexPart(const ContentHeaders& part) {
  return part.TypeHas(ContentHeaders::kBinHex);
}

bool NamesAFile(const ContentHeaders& part) {
  return HeaderHas(part, ContentHeaders::kDisposition, "filename") || HeaderHas(part, ContentHeaders::kType, "name*") ||
         ParamValue(JoinedHeader(part, ContentHeaders::kType), "name").has_value();
}

}  // namespace parvonel::headertext
