#include "extract/lines.h"

#include <cstring>

namespace parvonel::extract {

LineReader::LineReader(InputStream& in) : in_(in), buf_(new char[kBufferSize]) {}

bool LineReader::Fill() {
  if (eof_) return false;
  if (start_ > 0) {
    std::memmove(buf_.get(), buf_.get() + start_, size_ - start_);
    size_ -= start_;
    start_ = 0;
  }
  if (size_ == kBufferSize) return false;
  const std::size_t got = in_.Read(buf_.get() + size_, kBufferSize - size_);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  size_ += got;
  no_run_ = false;
  return true;
}

bool LineReader::Next(Line& line) {
  if (unread_) {
    unread_ = false;
    line = last_;
    return true;
  }
  const bool continued = in_piece_;
  for (;;) {
    const char* base = buf_.get();
    const char* from = base + start_;
    const std::size_t avail = size_ - start_;
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', avail));
    const std::size_t scan = lf ? static_cast<std::size_t>(lf - from) : avail;
    const char* cr = static_cast<const char*>(std::memchr(from, '\r', scan));
    // A CR ends the line when an LF follows it or when a byte other than LF
    // does; a CR that is the last byte read so far waits for the next.
    if (cr && (cr + 1 < from + avail || eof_)) {
      const bool crlf = cr + 1 < from + avail && cr[1] == '\n';
      line.text = std::string_view(from, static_cast<std::size_t>(cr - from));
      line.end = std::string_view(cr, crlf ? 2 : 1);
      line.continued = continued;
      line.more = false;
      start_ += line.text.size() + line.end.size();
      in_piece_ = false;
      last_ = line;
      return true;
    }
    if (lf && !cr) {
      line.text = std::string_view(from, scan);
      line.end = std::string_view(lf, 1);
      line.continued = continued;
      line.more = false;
      start_ += scan + 1;
      in_piece_ = false;
      last_ = line;
      return true;
    }
    if (Fill()) continue;
    // No line end in a full buffer, or the end of the input.
    if (size_ == start_) return false;
    std::size_t n = size_ - start_;
    const bool more = !eof_;
    if (more && base[size_ - 1] == '\r' && n > 1) --n;  // a CR LF must not be split
    line.text = std::string_view(base + start_, n);
    line.end = std::string_view();
    line.continued = continued;
    line.more = more;
    start_ += n;
    in_piece_ = more;
    last_ = line;
    return true;
  }
}

bool LineReader::NextRun(std::string_view* run) {
  if (unread_ || in_piece_ || no_run_ || start_ == size_) return false;
  const char* from = buf_.get() + start_;
  const std::size_t avail = size_ - start_;
  if (*from == '-') return false;
  // The first line beginning with "-": the run ends before it.
  const char* limit = nullptr;
  const char* const end = from + avail;
  for (const char* p = from + 1; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, '-', static_cast<std::size_t>(end - p)));
    if (!p) break;
    if (p[-1] == '\n' || p[-1] == '\r') {
      limit = p;
      break;
    }
  }
  if (!limit) {
    // Up to the last LF: a CR just before the end of what is buffered may
    // still get its LF. Where there is none (lines that end in a lone CR),
    // nothing more is looked for until the buffer is filled again.
    const char* lf = end;
    while (lf > from && lf[-1] != '\n') --lf;
    if (lf == from) {
      no_run_ = true;
      return false;
    }
    limit = lf;
  }
  *run = std::string_view(from, static_cast<std::size_t>(limit - from));
  start_ += run->size();
  return true;
}

}  // namespace parvonel::extract
