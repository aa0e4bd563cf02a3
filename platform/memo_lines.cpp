/*
 * Holds the text as pieces cut at CR LF; whether the last piece is empty steers both Append and
 * LineCount.
 */
#include "platform/memo_lines.h"

#include "base/byte_rules.h"

namespace parvonel {

void MemoLines::Clear() { blocks_.assign(1, std::string()); }

void MemoLines::Append(const std::string& line) {
  // Appending "a" to cleared text gives {"a", ""}, which Text() joins to "a\r\n".
  if (blocks_.back().empty()) {
    blocks_.back() = line;
    blocks_.emplace_back();
  } else {
    blocks_.push_back(line);
  }
}

int MemoLines::LineCount() const {
  // Cleared text is one empty piece, so this gives 0.
  const std::size_t n = blocks_.size() - (blocks_.back().empty() ? 1 : 0);
  return static_cast<int>(n);
}

std::string MemoLines::Line(int n) const {
  if (n < 0 || n >= LineCount()) return "";
  return blocks_[static_cast<std::size_t>(n)];
}

void MemoLines::SetText(const std::string& text) { blocks_ = SplitAtCrLf(text); }

std::string MemoLines::Text() const {
  std::string out;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (i) out += "\r\n";
    out += blocks_[i];
  }
  return out;
}

}  // namespace parvonel
