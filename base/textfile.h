// Line-oriented text files, with the program's line rules.
//
// Reading: a line ends at CR (0x0D); an LF directly after that CR belongs to
// the same line end; an LF on its own stays in the line's text, or ends the
// line as well where the platform says so (LineEnds); the byte 0x1A ends
// the file wherever it stands; lines have no length limit.
// Writing: every line ends with CR LF.
//
// Both directions are buffered (64 KiB). Reading looks at each byte once
// to find the line ends (for a 0x1A, once per buffer), and the views hand
// out lines where they lie in the buffer, so a file of hundreds of
// megabytes costs no allocation and no copy per line. A line that runs
// across buffers is gathered, never more of it than the caller asks to
// hold. Errors of the underlying streams are PlatformError and pass
// through.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/stream.h"

namespace parvonel {

// The lines a scan must look at, told by their first byte: for
// TextFile::PassOverLines. An empty line is told by `empty`, whatever
// byte ends it.
class LineStarts {
 public:
  constexpr LineStarts(std::string_view first_bytes, bool empty) : empty_(empty) {
    for (const char c : first_bytes) stops_[static_cast<unsigned char>(c)] = true;
    by_any_end_ = stops_;
    by_any_end_['\r'] = by_any_end_['\n'] = empty;
  }
  bool StopsAt(unsigned char first_byte) const { return stops_[first_byte]; }
  bool StopsAtEmpty() const { return empty_; }
  // Both at once where a lone LF ends a line too: a line whose first byte
  // is a CR or an LF is empty.
  bool StopsAtLineFrom(unsigned char first_byte) const { return by_any_end_[first_byte]; }

 private:
  std::array<bool, 256> stops_{};
  std::array<bool, 256> by_any_end_{};
  bool empty_;
};

// The lines a reader of runs (TextFile::CrLfLinesAhead) must look at on
// their own: a line whose first byte is `first`, one whose third byte is
// `third`, and one that holds `marker` anywhere (its first byte must not be
// a line end). A run ends ahead of the first such line. Some lines stop a
// run that the reader then finds it has no use for; no line it needs is
// ever inside one.
struct RunStops {
  char first;
  char third;
  std::string_view marker;
};

// Which bytes end a line when a file is read as lines. The platform decides
// (TextRules::TextLineEnds): Windows keeps kCr, where a lone LF stays in
// the line; on Linux, where LF is the normal line end, it is kCrOrLf.
enum class LineEnds { kCr, kCrOrLf };

class TextFile {
  // The buffer's bytes are left as the allocator gives them: each is
  // written before it is read, and zeroing 64 KiB (touching every page of
  // it) for every file opened would cost more than a small file's reading.
  template <class T>
  struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
  };

 public:
  TextFile();
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Reads the file `path`, opened as `in`, from its first line (closing
  // whatever was open), with the line ends `ends`. The caller opens it
  // (FileSystem::OpenRead), which throws PlatformError when it cannot.
  void Reset(std::unique_ptr<InputStream> in, const std::string& path, LineEnds ends);
  // Writes the file `path`, created or emptied as `out` (closing whatever
  // was open).
  void Rewrite(std::unique_ptr<OutputStream> out, const std::string& path);

  bool IsOpen() const { return in_ != nullptr || out_ != nullptr; }
  const std::string& Path() const { return path_; }

  // Reading: true when no line is left (the end of the file or a 0x1A).
  // Called before every line: the usual answer, a line's first byte already
  // in the buffer, is given inline.
  bool Eof() {
    if (pos_ < len_ && !skip_lf_ && buf_[pos_] != kEndOfFileByte) return false;
    return EofSlow();
  }
  // Reads the next line into `line` (replacing its content). At the end of
  // the file `line` becomes empty.
  void ReadLine(std::string& line);
  // The same, keeping at most `longest` bytes of the line: the rest is read
  // past without being held, so memory stays bounded whatever the input.
  void ReadLine(std::string& line, std::size_t longest);
  // Reads the next line, at most `longest` bytes of it (the rest is read
  // past), without copying it where it can: the view stays valid until the
  // next Eof(), read or Close(). At the end of the file it is empty. For
  // loops that look at a line once and move on.
  std::string_view ReadLineView(std::size_t longest = std::string::npos);
  // Reads the next piece of a line, at most `longest` bytes, without
  // copying it where it can: the view stays valid until the next Eof(),
  // read or Close(). `ended` is true when the piece ends its line (at a
  // line end or the end of the file), false when more of the same line
  // follows, which the next call returns. For copying lines of any length
  // in bounded memory.
  std::string_view ReadPieceView(std::size_t longest, bool& ended);
  // Reads past whole lines up to the next line that `starts` stops at
  // (which the next read returns) or the end of the file. Nothing of a
  // line passed over is held or copied; the last of them counts as the
  // last line read (LastLineEnd). For scans that look only at lines that
  // begin a certain way: on a long text most lines cost only the search
  // for their end.
  void PassOverLines(const LineStarts& starts);
  // Reads the whole lines from here on that lie in the buffer, end with CR
  // LF and are not empty, and returns them as they stand, line ends and
  // all: bytes that a copy line by line with WriteLine would write
  // unchanged. Empty when the next line is not such a line; a copy then
  // reads it the general way. The view stays valid until the next Eof(),
  // read or Close().
  std::string_view ReadCrLfLines();
  // The run ReadCrLfLines would return, left unread: for a reader that
  // must look at some of its lines on their own. TakeCrLfLines then reads
  // its first `bytes`, which end at one of its line ends.
  std::string_view CrLfLinesAhead();
  // The same run, ended ahead of the first line that `stops` names: the
  // run and the search for those lines are one pass over the bytes.
  std::string_view CrLfLinesAhead(const RunStops& stops);
  void TakeCrLfLines(std::size_t bytes);

  // The bytes that ended the last line read: CR LF, CR, LF, or nothing
  // (the line ran to the end of the file or a 0x1A). A CR LF whose LF
  // comes in the next read of the stream is told from a lone CR once Eof()
  // has been asked after the line.
  std::string_view LastLineEnd() const { return EndBytes(last_end_); }
  // The bytes that ended the line before the last one read, in full: for
  // a copy of a text that keeps its own line ends.
  std::string_view LineEndBefore() const { return EndBytes(prev_end_); }

  // Writing: `line` followed by CR LF. A line that fits the buffer is
  // copied in here, without a call.
  void WriteLine(std::string_view line) {
    if (line.size() + 2 <= buf_.size() - out_len_) {
      char* at = buf_.data() + out_len_;
      if (!line.empty()) std::memcpy(at, line.data(), line.size());
      at[line.size()] = '\r';
      at[line.size() + 1] = '\n';
      out_len_ += line.size() + 2;
      return;
    }
    WriteLineSlow(line);
  }
  // Writing: `text` alone, without a line end (a file whose last line
  // must not end with one).
  void WriteText(std::string_view text);

  // Flushes and closes; throws when the final write fails. Closing a
  // closed file does nothing.
  void Close();
  // Closes after an error has ended the event. A file being written is
  // abandoned, not completed: what is buffered is dropped and the stream
  // is destroyed without Close(), so no partial file takes its name.
  void Abandon() noexcept;

  static constexpr char kEndOfFileByte = 0x1A;

 private:
  // Reset without the path: the reading state set afresh over `in`.
  void ResetFrom(std::unique_ptr<InputStream> in, LineEnds ends);
  enum End : unsigned char { kNoEnd, kCrEnd, kLfEnd, kCrLfEnd };
  static std::string_view EndBytes(End e) {
    switch (e) {
      case kCrEnd: return "\r";
      case kLfEnd: return "\n";
      case kCrLfEnd: return "\r\n";
      default: return {};
    }
  }
  // A new line begins (not the next piece of one): the last line's end
  // becomes the one before.
  void StartLine() {
    if (mid_line_) return;
    prev_end_ = last_end_;
    last_end_ = kNoEnd;
  }

  bool Fill();
  bool EofSlow();
  template <bool kStops>
  std::string_view CrLfRun(const RunStops* stops);
  static const char* PassOverStretches(const char* p, const char* stop, const LineStarts& starts, End& last,
                                       End& before, bool& stopped);
  std::size_t LineEnd();
  void TakeLineEnd(std::size_t end);
  bool Take(std::string& out, std::size_t keep, std::size_t take);
  void WriteLineSlow(std::string_view line);

  std::string path_;
  std::unique_ptr<InputStream> in_;
  std::unique_ptr<OutputStream> out_;
  std::vector<char, UninitializedAllocator<char>> buf_;
  std::size_t pos_ = 0;   // next unread byte in buf_
  std::size_t len_ = 0;   // bytes valid in buf_ when reading
  std::size_t eof_at_ = 0;  // the first 0x1A in buf_, or len_
  std::string spill_;       // a view's line gathered across buffers
  std::size_t out_len_ = 0;  // bytes waiting in buf_ when writing
  bool at_end_ = false;   // the stream gave 0 or a 0x1A was met
  bool skip_lf_ = false;  // the last line ended at a CR: drop an LF next
  bool lf_ends_ = false;  // LineEnds::kCrOrLf: a lone LF ends a line
  End last_end_ = kNoEnd;  // what ended the last line read
  End prev_end_ = kNoEnd;  // what ended the line before it
  bool mid_line_ = false;  // the last piece read did not end its line
};

// The longest line a step holds whole (the preview, a header line): a
// longer one is held cut to this many bytes.
inline constexpr std::size_t kLongestHeldLine = 16u << 20;
// The longest line the memo and the transcript are given: enough for the
// window's display of 16,384 characters in any encoding, and it keeps a
// preview of megabyte lines from costing megabytes per line.
inline constexpr std::size_t kLongestShownLine = 64u << 10;

// `line` cut to kLongestShownLine bytes, or up to three bytes fewer so
// that no UTF-8 character is cut in two.
std::string_view ShownPart(std::string_view line);

// Splits `data` into lines with the reading rules above (for texts already
// in memory, such as a loaded file or a test fixture).
std::vector<std::string> SplitTextLines(std::string_view data, LineEnds ends = LineEnds::kCr);

}  // namespace parvonel
