// Line-oriented text files, with the program's line rules.
//
// Reading: a line ends at CR (0x0D); an LF directly after that CR belongs to
// the same line end; an LF on its own stays in the line's text; the byte
// 0x1A ends the file wherever it stands; lines have no length limit.
// Writing: every line ends with CR LF.
//
// Both directions are buffered (64 KiB); the reading loop scans with
// memchr and reuses the caller's string, so a file of hundreds of megabytes
// costs no allocation per line. Errors of the underlying streams are
// PlatformError and pass through.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/stream.h"

namespace parvonel {

class TextFile {
 public:
  TextFile();
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Reads the file `path`, opened as `in`, from its first line (closing
  // whatever was open). The caller opens it (FileSystem::OpenRead), which
  // throws PlatformError when it cannot.
  void Reset(std::unique_ptr<InputStream> in, const std::string& path);
  // Writes the file `path`, created or emptied as `out` (closing whatever
  // was open).
  void Rewrite(std::unique_ptr<OutputStream> out, const std::string& path);
  // Reads from an already opened stream (tests and in-memory use).
  void ResetFrom(std::unique_ptr<InputStream> in);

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
  // Reads the next line without copying it where it can: the view stays
  // valid until the next read or Close(). At the end of the file it is
  // empty. For loops that look at a line once and move on.
  std::string_view ReadLineView();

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

  // Flushes and closes; throws when the final write fails. Closing a
  // closed file does nothing.
  void Close();
  // Closes after an error has ended the event: tries to write what is
  // buffered, swallows any failure.
  void Abandon() noexcept;

 static constexpr char kEndOfFileByte = 0x1A;

 private:
  bool Fill();
  bool EofSlow();
  void AppendLine(std::string& line);
  void TakeLineEnd(std::size_t text_len);
  void WriteLineSlow(std::string_view line);

  std::string path_;
  std::unique_ptr<InputStream> in_;
  std::unique_ptr<OutputStream> out_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;   // next unread byte in buf_
  std::size_t len_ = 0;   // bytes valid in buf_
  std::size_t eof_at_ = 0;  // the first 0x1A in buf_, or len_
  std::string spill_;       // a line read by ReadLineView across buffers
  std::size_t out_len_ = 0;  // bytes waiting in buf_ when writing
  bool at_end_ = false;   // the stream gave 0 or a 0x1A was met
  bool skip_lf_ = false;  // the last line ended at a CR: drop an LF next
};

// Splits `data` into lines with the reading rules above (for texts already
// in memory, such as a loaded file or a test fixture).
std::vector<std::string> SplitTextLines(std::string_view data);

}  // namespace parvonel
