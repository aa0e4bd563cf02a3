// Reading an input as lines, in bounded memory: a line ends at LF, CR LF
// or a lone CR, and a line longer than the buffer comes in pieces.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "base/stream.h"

namespace parvonel::extract {

struct Line {
  std::string_view text;  // without its line end
  std::string_view end;   // "\r\n", "\n", "\r", or "" (end of file, or a piece)
  bool continued = false;  // a later piece of a line longer than the buffer
  bool more = false;       // more of this line follows in the next piece
  // True when this is the start of a line (a boundary or a begin line can
  // only stand there).
  bool AtStart() const { return !continued; }
};

class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 1 << 18;

  explicit LineReader(InputStream& in);
  // The next line or piece; false at the end of the input. The views stay
  // valid until the next call.
  bool Next(Line& line);
  // Hands the last line out once more at the next call.
  void Unread() { unread_ = true; }
  // For a body read in bulk: whole lines, line ends included, as many as
  // the buffer holds at once, up to the first line that begins with "-"
  // (a boundary begins so). False when none can be handed so (at such a
  // line, inside a line longer than the buffer, after Unread(), or when no
  // whole line is buffered): Next() then takes the next line. The view
  // stays valid until the next call; a run is never handed out again.
  bool NextRun(std::string_view* run);

 private:
  bool Fill();

  InputStream& in_;
  std::unique_ptr<char[]> buf_;
  std::size_t start_ = 0;  // first byte not yet handed out
  std::size_t size_ = 0;   // bytes in the buffer
  bool eof_ = false;
  bool unread_ = false;
  bool in_piece_ = false;  // the last thing handed out was a piece of a longer line
  bool no_run_ = false;    // no LF in what is buffered: NextRun waits for more
  Line last_;
};

}  // namespace parvonel::extract
