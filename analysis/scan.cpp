#include "analysis/scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/textfile.h"

namespace parvonel {

namespace {

constexpr std::uint64_t kScanWindow = 1024;

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;
constexpr unsigned char kTab = 9;
constexpr unsigned char kEsc = 27;

// The bytes the scan may look at: the window and one byte of look-ahead
// after a CR at its last offset. Reading stops at the end of the file or at
// the first read error, which the scan meets only when it gets that far.
struct ScanBytes {
  std::array<unsigned char, kScanWindow + 1> data{};
  std::size_t got = 0;
  bool failed = false;
};

void ReadScanBytes(InputStream& in, std::size_t want, ScanBytes& bytes) {
  while (bytes.got < want) {
    std::size_t n = 0;
    try {
      n = in.Read(reinterpret_cast<char*>(bytes.data.data()) + bytes.got, want - bytes.got);
    } catch (const PlatformError&) {
      bytes.failed = true;
      return;
    }
    if (n == 0) return;
    bytes.got += n;
  }
}

}  // namespace

bool IsBinaryFile(App& app) {
  RunState& rs = app.rs;
  rs.UnixMacText = false;

  const std::optional<std::uint64_t> size = app.pf.fs.LookUpPlainFile(rs.TargetFile);
  if (!size) return true;

  // A file that is found but cannot be opened is an error for the event
  // boundary, not a binary file.
  std::unique_ptr<InputStream> in = app.pf.fs.OpenRead(rs.TargetFile);
  const std::size_t limit = static_cast<std::size_t>(std::min(kScanWindow, *size));

  ScanBytes bytes;
  ReadScanBytes(*in, limit + 1, bytes);

  // `b` keeps its value when a read finds the end of the file: a CR that
  // is the file's last byte therefore counts as a bare CR.
  unsigned char b = 0;
  // Reads the byte at `offset` into `b`; false when a read error stands
  // there, which ends the scan as binary.
  auto read_at = [&](std::size_t offset) {
    if (offset < bytes.got) {
      b = bytes.data[offset];
      return true;
    }
    return !bytes.failed;
  };

  // Where a lone LF ends a line (Linux), only a bare CR makes the file
  // "Unix or Mac text".
  const bool lone_lf_is_text = app.pf.text.TextLineEnds() == LineEnds::kCrOrLf;
  std::size_t i = 0;
  while (i < limit) {
    if (!read_at(i)) return true;
    if (b == kCr) {
      if (!read_at(i + 1)) return true;
      if (b != kLf) rs.UnixMacText = true;
      // The byte after a bare CR is passed over unexamined, as is the LF
      // of a pair.
      i += 2;
    } else if (b == kLf) {
      if (!lone_lf_is_text) rs.UnixMacText = true;
      i += 1;
    } else if (b >= 128) {
      // First byte of a double-byte character: its second byte may be
      // anything.
      i += 2;
    } else if (b >= 32 || b == kTab || b == kEsc) {
      i += 1;
    } else {
      rs.UnixMacText = false;
      return true;
    }
  }
  return false;
}

void ShowRawLines(App& app) {
  RunState& rs = app.rs;
  if (!app.pf.fs.LookUpPlainFile(rs.TargetFile)) return;

  std::unique_ptr<InputStream> in = app.pf.fs.OpenRead(rs.TargetFile);
  Window& w = app.pf.window;
  std::string line;
  int added = 0;
  std::uint64_t read = 0;
  std::array<char, 64 * 1024> buf;
  // A line is held only as far as the memo shows it, and reading stops
  // after a bounded number of bytes: a file of one huge line shows
  // nothing, as it would at its end, without being read whole.
  while (added < kPreviewLines && read < kLongestHeldLine) {
    const std::size_t n = in->Read(buf.data(), buf.size());
    if (n == 0) break;
    read += n;
    std::size_t start = 0;
    auto keep = [&](std::size_t end) {
      const std::size_t room = kLongestShownLine - std::min(kLongestShownLine, line.size());
      line.append(buf.data() + start, std::min(room, end - start));
    };
    for (std::size_t k = 0; k < n && added < kPreviewLines; ++k) {
      // Every byte below 32 ends a line, CR, LF, TAB and ESC included.
      if (static_cast<unsigned char>(buf[k]) < 32) {
        keep(k);
        w.MemoAppend(line);
        line.clear();
        ++added;
        start = k + 1;
      }
    }
    if (added < kPreviewLines) keep(n);
  }
  // Text after the last byte below 32 is not shown.
}

}  // namespace parvonel
