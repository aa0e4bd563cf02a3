// The memo's text as lines of bytes, with the rules of the window's memo:
// for front ends that keep the memo themselves (batch mode) and for the
// recording fake, so that both read back exactly what the window would.
#pragma once

#include <string>
#include <vector>

namespace parvonel {

class MemoLines {
 public:
  // Empties the text.
  void Clear();
  // Adds a line as the window's memo does: after a final line end the new
  // line gets a line end of its own; after a last line without one, a line
  // end goes first and the new line has none.
  void Append(const std::string& line);
  // Lines counted as the memo counts them: an empty piece after a final
  // line end is no line.
  int LineCount() const;
  // Line `n` from 0; "" when there is no such line.
  std::string Line(int n) const;
  // Replaces the text; `text` has CR LF line ends, a final one is kept.
  void SetText(const std::string& text);
  // The text: lines separated by CR LF, a CR LF after the last line only
  // where the text has one.
  std::string Text() const;

 private:
  // The text cut at its CR LF line ends; the last piece is empty when the
  // text ends with a line end. Never empty.
  std::vector<std::string> blocks_{std::string()};
};

}  // namespace parvonel
