#include "base/textfile.h"

#include <algorithm>
#include <cstring>

namespace parvonel {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfFile = 0x1A;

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
  pos_ = len_ = 0;
  at_end_ = false;
  skip_lf_ = false;
  lf_ends_ = ends == LineEnds::kCrOrLf;
  lf_known_ = false;
}

void TextFile::Rewrite(std::unique_ptr<OutputStream> out, const std::string& path) {
  Close();
  out_ = std::move(out);
  path_ = path;
  buf_.clear();
  buf_.reserve(kBufferSize);
}

bool TextFile::Fill() {
  if (pos_ < len_) return true;
  if (at_end_) return false;
  pos_ = 0;
  lf_known_ = false;
  len_ = in_->Read(buf_.data(), buf_.size());
  if (len_ == 0) {
    at_end_ = true;
    return false;
  }
  return true;
}

bool TextFile::Eof() {
  if (!in_) return true;
  for (;;) {
    if (!Fill()) return true;
    if (skip_lf_) {
      skip_lf_ = false;
      if (buf_[pos_] == kLf) {
        ++pos_;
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

// The search runs once per LF, not once per line: lines that end in a CR
// alone would otherwise rescan the rest of the buffer each time.
std::size_t TextFile::NextLf() {
  if (!lf_known_ || lf_at_ < pos_) {
    const void* lf = std::memchr(buf_.data() + pos_, kLf, len_ - pos_);
    lf_at_ = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - buf_.data()) : len_;
    lf_known_ = true;
  }
  return lf_at_;
}

// Appends the current line's bytes to `out` up to its end, reading at most
// `take` of them and keeping `out` at most `keep` long. True when the line
// ended (a CR, a 0x1A or the end of the file); false when `take` ran out.
bool TextFile::Take(std::string& out, std::size_t keep, std::size_t take) {
  for (;;) {
    if (!Fill()) return true;
    const char* start = buf_.data() + pos_;
    const std::size_t avail = std::min(len_ - pos_, take);
    // With lone LFs as line ends, the CR is looked for only ahead of the
    // first LF: a CR LF pair is found by its CR, a lone LF by itself.
    const std::size_t lf_at = lf_ends_ ? NextLf() : len_;
    // An LF past what may be taken now is found again on the next piece.
    const char* lf = lf_at - pos_ < avail ? buf_.data() + lf_at : nullptr;
    const std::size_t cr_span = lf ? static_cast<std::size_t>(lf - start) : avail;
    const char* cr = static_cast<const char*>(std::memchr(start, kCr, cr_span));
    const char* end = cr ? cr : lf;
    const std::size_t seg = end ? static_cast<std::size_t>(end - start) : avail;
    const char* eof = static_cast<const char*>(std::memchr(start, kEndOfFile, seg));
    const std::size_t room = keep - std::min(keep, out.size());
    if (eof) {
      out.append(start, std::min(room, static_cast<std::size_t>(eof - start)));
      at_end_ = true;
      pos_ = len_;
      return true;
    }
    out.append(start, std::min(room, seg));
    pos_ += seg;
    take -= seg;
    if (end) {
      ++pos_;  // the CR or the lone LF
      skip_lf_ = end == cr;
      return true;
    }
    if (take == 0) return false;
  }
}

void TextFile::ReadLine(std::string& line) { ReadLine(line, std::string::npos); }

void TextFile::ReadLine(std::string& line, std::size_t longest) {
  line.clear();
  if (Eof()) return;
  Take(line, longest, std::string::npos);
}

bool TextFile::ReadPiece(std::string& piece, std::size_t longest) {
  piece.clear();
  if (Eof()) return true;
  return Take(piece, longest, longest);
}

void TextFile::WriteLine(std::string_view line) {
  if (buf_.size() + line.size() + 2 > kBufferSize && !buf_.empty()) {
    out_->Write(buf_.data(), buf_.size());
    buf_.clear();
  }
  if (line.size() + 2 > kBufferSize) {
    out_->Write(line.data(), line.size());
    buf_.push_back(kCr);
    buf_.push_back(kLf);
    return;
  }
  buf_.insert(buf_.end(), line.begin(), line.end());
  buf_.push_back(kCr);
  buf_.push_back(kLf);
}

void TextFile::WriteText(std::string_view text) {
  if (buf_.size() + text.size() > kBufferSize && !buf_.empty()) {
    out_->Write(buf_.data(), buf_.size());
    buf_.clear();
  }
  if (text.size() > kBufferSize) {
    out_->Write(text.data(), text.size());
    return;
  }
  buf_.insert(buf_.end(), text.begin(), text.end());
}

void TextFile::Close() {
  in_.reset();
  if (out_) {
    // Take the stream first, so a failing flush leaves the file closed.
    std::unique_ptr<OutputStream> out = std::move(out_);
    std::vector<char> pending;
    pending.swap(buf_);
    if (!pending.empty()) out->Write(pending.data(), pending.size());
    out->Close();
  }
  pos_ = len_ = 0;
  at_end_ = false;
  skip_lf_ = false;
}

void TextFile::Abandon() noexcept {
  in_.reset();
  out_.reset();
  buf_.clear();
}

std::string_view ShownPart(std::string_view line) {
  return line.substr(0, kLongestShownLine);
}

std::vector<std::string> SplitTextLines(std::string_view data, LineEnds ends) {
  TextFile file;
  file.ResetFrom(std::make_unique<MemoryInput>(data), ends);
  std::vector<std::string> lines;
  std::string line;
  while (!file.Eof()) {
    file.ReadLine(line);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace parvonel
