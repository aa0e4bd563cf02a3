// Encoding detection of a text input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "state/app.h"

namespace parvonel {

// What detection judges of one preview line, gathered piece by piece as
// the line is read: a line of any length costs no memory.
class PreviewLine {
 public:
  void Add(std::string_view piece);

  std::size_t length() const { return length_; }
  // Starts with "M" or "h", the length characters of full uuencode and
  // xxencode lines.
  bool uu_lead() const { return uu_lead_; }
  // A byte outside the base64 alphabet, "=" padding in the last four
  // places left out.
  bool outside_base64() const { return outside_base64_ || (first_equals_ != 0 && first_equals_ + 3 < length_); }
  bool outside_printable() const { return outside_printable_; }
  bool has_equals() const { return first_equals_ != 0; }

 private:
  std::size_t length_ = 0;
  std::size_t first_equals_ = 0;  // 1-based; 0 for none
  bool uu_lead_ = false;
  bool outside_base64_ = false;
  bool outside_printable_ = false;
};

// Leaves 1, 2, 3, 4, 6, 7 or 8 in EncodingCode, judging TargetFile (read
// again from its start on InFile) and `preview`, the lines the dispatch
// put into the memo as they were read, whole (the memo shows a long line
// cut).
void DetermineEncoding(App& app, const std::vector<PreviewLine>& preview);
// The same for preview lines held whole.
void DetermineEncoding(App& app, const std::vector<std::string>& preview);

}  // namespace parvonel
