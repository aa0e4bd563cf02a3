#include "base/textfile.h"

#include "base/byte_blocks.h"
#include "base/crlf_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace parvonel {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfFile = TextFile::kEndOfFileByte;

// A stream over bytes in memory, for SplitTextLines.
class MemoryInput : public InputStream {
 public:
  explicit MemoryInput(std::string_view data) : data_(data) {}
  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t take = std::min(n, data_.size() - at_);
    std::memcpy(buf, data_.data() + at_, take);
    at_ += take;
    return take;
  }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
};

}  // namespace

TextFile::TextFile() = default;
TextFile::~TextFile() {
  // A file still open here was left by an error; its buffered lines are
  // dropped rather than throwing from a destructor.
  in_.reset();
  out_.reset();
}

void TextFile::Reset(std::unique_ptr<InputStream> in, const std::string& path, LineEnds ends) {
  Close();
  path_ = path;
  ResetFrom(std::move(in), ends);
}

void TextFile::ResetFrom(std::unique_ptr<InputStream> in, LineEnds ends) {
  in_.reset();
  out_.reset();
  in_ = std::move(in);
  buf_.resize(kBufferSize);
  pos_ = len_ = eof_at_ = out_len_ = 0;
  at_end_ = false;
  skip_lf_ = false;
  lf_ends_ = ends == LineEnds::kCrOrLf;
  last_end_ = prev_end_ = kNoEnd;
  mid_line_ = false;
}

void TextFile::Rewrite(std::unique_ptr<OutputStream> out, const std::string& path) {
  Close();
  out_ = std::move(out);
  path_ = path;
  buf_.resize(kBufferSize);
  out_len_ = 0;
}

bool TextFile::Fill() {
  if (pos_ < len_) return true;
  if (at_end_) return false;
  pos_ = 0;
  len_ = in_->Read(buf_.data(), buf_.size());
  if (len_ == 0) {
    at_end_ = true;
    return false;
  }
  // A 0x1A ends the file, so only the first one in the buffer matters:
  // looked for once per buffer rather than once per line.
  const void* eof = std::memchr(buf_.data(), kEndOfFile, len_);
  eof_at_ = eof ? static_cast<std::size_t>(static_cast<const char*>(eof) - buf_.data()) : len_;
  return true;
}

bool TextFile::EofSlow() {
  if (!in_) return true;
  for (;;) {
    if (!Fill()) return true;
    if (skip_lf_) {
      skip_lf_ = false;
      if (buf_[pos_] == kLf) {
        ++pos_;
        last_end_ = kCrLfEnd;
        continue;
      }
    }
    if (buf_[pos_] == kEndOfFile) {
      at_end_ = true;
      pos_ = len_;
      return true;
    }
    return false;
  }
}

namespace {

// The first CR or LF in [from, to), or `to`: both kinds of line end are
// found in one pass over a line, where memchr would take one pass for each.
inline __attribute__((always_inline)) const char* FindCrOrLf(const char* from, const char* to) {
  return FindEither(from, to, kCr, kLf);
}

}  // namespace

// Where the line that starts at pos_ ends in the buffer: the offset of its
// CR or lone LF, or eof_at_ when it runs on. Each search stops at the
// line's end, so no byte is looked at twice, whichever line ends a file
// uses.
std::size_t TextFile::LineEnd() {
  const char* from = buf_.data() + pos_;
  const char* to = buf_.data() + eof_at_;
  if (lf_ends_) return static_cast<std::size_t>(FindCrOrLf(from, to) - buf_.data());
  const void* cr = std::memchr(from, kCr, eof_at_ - pos_);
  return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - buf_.data()) : eof_at_;
}

// Moves past the line end at `end` (a CR or a lone LF). The LF of a CR LF
// pair is taken now when it is in the buffer, so the next Eof() finds the
// next line's first byte.
void TextFile::TakeLineEnd(std::size_t end) {
  const bool cr = buf_[end] == kCr;
  pos_ = end + 1;
  if (!cr) {
    last_end_ = kLfEnd;
    return;
  }
  if (pos_ < eof_at_ && buf_[pos_] == kLf) {
    ++pos_;
    last_end_ = kCrLfEnd;
  } else {
    last_end_ = kCrEnd;
    skip_lf_ = true;
  }
}

// Appends the current line's bytes to `out` up to its end, reading at most
// `take` of them and keeping `out` at most `keep` long. True when the line
// ended (a line end, a 0x1A or the end of the file); false when `take` ran
// out first.
bool TextFile::Take(std::string& out, std::size_t keep, std::size_t take) {
  for (;;) {
    if (!Fill()) return true;
    const std::size_t end = LineEnd();
    const std::size_t seg = std::min(end - pos_, take);
    out.append(buf_.data() + pos_, std::min(seg, keep - std::min(keep, out.size())));
    take -= seg;
    if (seg < end - pos_) {
      pos_ += seg;
      return false;
    }
    if (end < eof_at_) {
      TakeLineEnd(end);
      return true;
    }
    pos_ = len_;
    if (eof_at_ < len_) {
      // Only the bytes before a 0x1A belong to the file.
      at_end_ = true;
      return true;
    }
    if (take == 0) return false;
  }
}

void TextFile::ReadLine(std::string& line) { ReadLine(line, std::string::npos); }

// The copying reads gather straight into the caller's string, so a long
// line is held once, not once more in spill_.
void TextFile::ReadLine(std::string& line, std::size_t longest) {
  line.clear();
  if (Eof()) return;
  StartLine();
  mid_line_ = false;
  const std::size_t end = LineEnd();
  if (end < eof_at_) {
    line.assign(buf_.data() + pos_, std::min(end - pos_, longest));
    TakeLineEnd(end);
    return;
  }
  Take(line, longest, std::string::npos);
}

std::string_view TextFile::ReadLineView(std::size_t longest) {
  if (Eof()) return {};
  StartLine();
  mid_line_ = false;
  // Most lines end inside the buffer: they are handed out where they lie.
  const std::size_t end = LineEnd();
  if (end < eof_at_) {
    const std::string_view line(buf_.data() + pos_, std::min(end - pos_, longest));
    TakeLineEnd(end);
    return line;
  }
  // A line that runs on past the buffer is gathered, as much as is held.
  spill_.clear();
  Take(spill_, longest, std::string::npos);
  return spill_;
}

std::string_view TextFile::ReadPieceView(std::size_t longest, bool& ended) {
  ended = true;
  if (Eof()) {
    mid_line_ = false;
    return {};
  }
  StartLine();
  const std::size_t end = LineEnd();
  if (end < eof_at_ && end - pos_ <= longest) {
    const std::string_view piece(buf_.data() + pos_, end - pos_);
    TakeLineEnd(end);
    mid_line_ = false;
    return piece;
  }
  spill_.clear();
  ended = Take(spill_, longest, longest);
  mid_line_ = !ended;
  return spill_;
}

// Where a lone LF ends a line: passes over the lines from `p` (a line
// start whose line passes) 64 bytes at a time, by a bit per line end, and
// returns the last line start met in the whole stretches of [p, stop):
// the first that `starts` stops at (and `stopped`), or the last one found,
// from which the caller reads on line by line. `last` and `before` follow
// the line ends passed.
const char* TextFile::PassOverStretches(const char* p, const char* stop, const LineStarts& starts, End& last,
                                        End& before, bool& stopped) {
  const char* reached = p;  // the last line start met
  const char* previous = p;  // the one before it
  std::uint64_t end_before = 0;  // the byte before the stretch ends a line (not the line at p)
  std::uint64_t cr_before = 0;   // ... is a CR
  for (const char* at = p; stop - at >= 64 && !stopped; at += 64) {
    std::uint64_t cr, lf;
    LineEndBits(at, cr, lf);
    const std::uint64_t ends = cr | lf;
    // A line starts after a line end, except at the LF of a CR LF.
    std::uint64_t line_starts = ((ends << 1) | end_before) & ~(((cr << 1) | cr_before) & lf);
    end_before = ends >> 63;
    cr_before = cr >> 63;
    for (; line_starts != 0; line_starts &= line_starts - 1) {
      previous = reached;
      reached = at + std::countr_zero(line_starts);
      if (starts.StopsAtLineFrom(static_cast<unsigned char>(*reached))) {
        stopped = true;
        break;
      }
    }
  }
  if (reached == p) return p;
  // The line ends ahead of the last two starts, looked at only now.
  const auto end_ahead = [p](const char* s) {
    if (s[-1] == kCr) return kCrEnd;
    return s - 1 > p && s[-2] == kCr ? kCrLfEnd : kLfEnd;
  };
  before = previous == p ? last : end_ahead(previous);
  last = end_ahead(reached);
  return reached;
}

void TextFile::PassOverLines(const LineStarts& starts) {
  while (!Eof()) {
    // The lines that lie whole in the buffer are passed over here, one after
    // the other, without a call per line: on a text of short lines the
    // bookkeeping would cost more than the search for the line end.
    const char* const begin = buf_.data();
    const char* const stop = begin + eof_at_;
    const char* p = begin + pos_;
    End last = last_end_;
    End before = prev_end_;
    bool stopped = false;
    while (p < stop) {
      const char first = *p;
      const bool empty = first == kCr || (lf_ends_ && first == kLf);
      if (empty ? starts.StopsAtEmpty() : starts.StopsAt(static_cast<unsigned char>(first))) {
        stopped = true;
        break;
      }
      if (lf_ends_ && stop - p >= 128) {
        // Long stretches of lines: 64 bytes at a time rather than a line.
        const char* const reached = PassOverStretches(p, stop, starts, last, before, stopped);
        if (stopped) {
          p = reached;
          break;
        }
        if (reached != p) {
          p = reached;
          continue;
        }
      }
      const char* e = lf_ends_ ? FindCrOrLf(p, stop) : static_cast<const char*>(std::memchr(p, kCr, stop - p));
      // The line runs on past the buffer (or up to a 0x1A): left to the
      // general reading below.
      if (e == nullptr || e == stop || (*e == kCr && e + 1 == stop)) break;
      before = last;
      if (*e == kLf) {
        last = kLfEnd;
        p = e + 1;
      } else if (e[1] == kLf) {
        last = kCrLfEnd;
        p = e + 2;
      } else {
        last = kCrEnd;
        p = e + 1;
      }
    }
    pos_ = static_cast<std::size_t>(p - begin);
    last_end_ = last;
    prev_end_ = before;
    mid_line_ = false;
    if (stopped) return;
    if (p == stop || Eof()) continue;
    // A line the loop above left: one that ends past the buffer, or at a
    // CR that is the buffer's last byte. Passed over by the general reading
    // when it stops nothing, none of it held.
    const char first = buf_[pos_];
    const bool empty = first == kCr || (lf_ends_ && first == kLf);
    if (empty ? starts.StopsAtEmpty() : starts.StopsAt(static_cast<unsigned char>(first))) return;
    StartLine();
    const std::size_t line_end = LineEnd();
    if (line_end < eof_at_) {
      TakeLineEnd(line_end);
      continue;
    }
    spill_.clear();
    Take(spill_, 0, std::string::npos);
  }
}

std::string_view TextFile::ReadCrLfLines() {
  const std::string_view run = CrLfLinesAhead();
  if (!run.empty()) TakeCrLfLines(run.size());
  return run;
}

std::string_view TextFile::CrLfLinesAhead() { return CrLfRun<false>(nullptr); }

std::string_view TextFile::CrLfLinesAhead(const RunStops& stops) { return CrLfRun<true>(&stops); }

template <bool kStops>
std::string_view TextFile::CrLfRun(const RunStops* stops) {
  if (Eof() || mid_line_) return {};
  const char* const from = buf_.data() + pos_;
  const std::size_t avail = eof_at_ - pos_;
  crlf_scan::Stops scan_stops;
  if constexpr (kStops) {
    scan_stops = {true, stops->first, stops->third, stops->marker.empty() ? '\0' : stops->marker[0]};
  }
  const crlf_scan::Run run_found = crlf_scan::RunBytes(from, avail, scan_stops);
  std::size_t good = run_found.bytes;
  if constexpr (kStops) {
    // The marker holds no line end: found in the run, it lies whole in it,
    // and the run ends ahead of its line.
    if (!stops->marker.empty() && good > 0 && run_found.may_hold_marked) {
      const std::string_view run(from, good);
      if (const std::size_t at = run.find(stops->marker); at != std::string_view::npos) {
        const std::size_t lf = run.rfind(kLf, at);
        good = lf == std::string_view::npos ? 0 : lf + 1;
      }
    }
  }
  return {from, good};
}

void TextFile::TakeCrLfLines(std::size_t bytes) {
  if (bytes == 0) return;
  StartLine();
  // More than one line: the one before the last ended with CR LF as well.
  if (std::memchr(buf_.data() + pos_, kLf, bytes - 1) != nullptr) prev_end_ = kCrLfEnd;
  last_end_ = kCrLfEnd;
  pos_ += bytes;
}

void TextFile::WriteLineSlow(std::string_view line) {
  if (out_len_ > 0) {
    out_->Write(buf_.data(), out_len_);
    out_len_ = 0;
  }
  if (line.size() + 2 > buf_.size()) {
    // A line longer than the buffer goes out directly.
    out_->Write(line.data(), line.size());
    buf_[0] = kCr;
    buf_[1] = kLf;
    out_len_ = 2;
    return;
  }
  WriteLine(line);
}

void TextFile::WriteText(std::string_view text) {
  if (out_len_ + text.size() > buf_.size() && out_len_ > 0) {
    // The buffer is filled before it goes out: a copy in runs of lines
    // writes whole buffers, as a copy line by line does.
    const std::size_t room = buf_.size() - out_len_;
    std::memcpy(buf_.data() + out_len_, text.data(), room);
    out_->Write(buf_.data(), buf_.size());
    out_len_ = 0;
    text.remove_prefix(room);
  }
  if (text.size() > buf_.size()) {
    out_->Write(text.data(), text.size());
    return;
  }
  if (!text.empty()) std::memcpy(buf_.data() + out_len_, text.data(), text.size());
  out_len_ += text.size();
}

void TextFile::Close() {
  in_.reset();
  if (out_) {
    // Take the stream first, so a failing flush leaves the file closed.
    std::unique_ptr<OutputStream> out = std::move(out_);
    const std::size_t pending = out_len_;
    out_len_ = 0;
    if (pending > 0) out->Write(buf_.data(), pending);
    decltype(buf_)().swap(buf_);
    out->Close();
  }
  pos_ = len_ = eof_at_ = 0;
  at_end_ = false;
  skip_lf_ = false;
  last_end_ = prev_end_ = kNoEnd;
  mid_line_ = false;
  // A long line gathered for a view is not kept past the file.
  std::string().swap(spill_);
}

void TextFile::Abandon() noexcept {
  in_.reset();
  out_.reset();
  buf_.clear();
  out_len_ = 0;
}

std::string_view ShownPart(std::string_view line) {
  if (line.size() <= kLongestShownLine) return line;
  // Cut between two characters: a UTF-8 character cut in two would leave
  // the whole line invalid, and the window would show it as another
  // encoding. The cut moves back over at most three continuation bytes.
  std::size_t n = kLongestShownLine;
  for (int back = 0; back < 3 && n > 0 && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80; ++back) --n;
  return line.substr(0, n);
}

std::vector<std::string> SplitTextLines(std::string_view data, LineEnds ends) {
  TextFile file;
  file.Reset(std::make_unique<MemoryInput>(data), std::string(), ends);
  std::vector<std::string> lines;
  std::string line;
  while (!file.Eof()) {
    file.ReadLine(line);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace parvonel
