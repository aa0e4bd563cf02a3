// The working values of one run of the mail conversion, shared by the
// header scan (convert.cpp) and the part loop (parts.cpp). Private to
// mail/: callers use ConvertMail (mail/convert.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_texts.h"
#include "headertext/headers.h"
#include "headertext/limits.h"
#include "headertext/names.h"
#include "state/app.h"

namespace parvonel::mail {

// The conversion reads part headers with the header text rules.
using namespace headertext;

inline constexpr std::string_view kFixedBoundary = texts::kFixedBoundary;
inline constexpr std::string_view kBoundaryLine = texts::kFixedBoundaryLine;
inline constexpr std::string_view kClosingLine = texts::kFixedClosingLine;
// Containers (multipart parts and embedded messages) nest at most this
// deep; a deeper one is handled like a part that is not a container.
inline constexpr std::size_t kMaxDepth = 16;
// An unnamed part without an encoding is held back up to this many bytes,
// to look for a uuencode or BinHex block in it; a longer one is passed over.
inline constexpr std::size_t kHoldBack = 1024 * 1024;
// What holding a header line costs beside its bytes, counted against
// kMaxHeldHeader: millions of short lines are no cheaper than long ones.
inline constexpr std::size_t kHeldLineCost = 32;
// The pieces in which the rest of a long body line is copied.
inline constexpr std::size_t kPiece = 64 * 1024;

// The lines the header scan must look at even while it holds nothing: the
// lines it stops at (a Content-Type line, a uuencode begin line, the BinHex
// marker), content headers, folded lines, possible boundary lines and empty
// lines. Any other line changes nothing the scan keeps.
inline constexpr LineStarts kLinesToScan("cCbB(- \t", true);

// What ends a body: a boundary line of a container (an inner boundary), the
// closing line of one, a boundary line of the mail, or its closing line.
enum class Edge { kNone, kInner, kInnerClosing, kMail, kMailClosing };

// How the part loop treats a part: for the decoder, or by the program.
enum class PartKind { kEncoded, kPlain };

// 1-based: true when the first occurrence of `needle` in `hay` is at
// position `at` (an empty needle is found nowhere). Looks only at the
// start of `hay`, so a long line costs nothing.
bool FirstOccurrenceAt(std::string_view needle, std::string_view hay, std::size_t at);

// The hold-back of an unnamed part without an encoding: its body lines,
// kept in case they carry a uuencode or BinHex block.
struct HeldPart {
  std::vector<std::string> lines;
  std::size_t bytes = 0;     // the lines' bytes with a CR LF each
  bool holding = false;      // the part in hand is being held
  bool has_block = false;    // a held line is a uuencode begin line or the BinHex marker
  std::vector<std::string_view> ends;  // the line end each held line had
};

// One run of the conversion. Containers and embedded messages are entered
// within the same run: their boundaries join inner_boundaries_.
class MailConverter {
 public:
  explicit MailConverter(App& app) : app_(app), rs_(app.rs) {}
  void Run();

 private:
  // convert.cpp: the header scan, copy-through, head and first part.
  void ScanHeader();
  bool CanPassOver() const;
  void PassOver(std::string_view line);
  void KeepContentHeader(std::string_view line);
  void WriteFixedHead();
  void TakeSinglePlainPart();
  void SinglePlainPart();
  bool BoundaryOnFold();
  void TakeBoundary(const std::string& line, std::size_t p);
  void CopyThrough();
  void WriteHeadEnd();
  void SkipToFirstPart();
  void FirstPart();
  bool FirstPartToConvert() const;
  bool FirstPartToPartLoop() const;
  bool PassOverFirstPart();
  void Report(const char* label);

  // parts.cpp: the part loop and the end of the conversion.
  void PartLoop();
  bool HeaderEndedAtEnd() const;
  PartKind Classify(const ContentHeaders& part) const;
  bool EnterContainer(const ContentHeaders& part);
  void PassOverToBoundary();
  void PlainPartHeader();
  void EncodedPartHeader();
  void Body(PartKind kind);
  bool CopyRunOfBodyLines();
  void EndOfBody(Edge edge, std::size_t level, PartKind kind);
  void HoldBack(std::string_view line);
  void WriteHeldPart();
  void DropHeldPart();
  // Whether a part header's `line` is held: a header is held up to
  // kMaxHeldHeader, `held` so far; the lines past it are read and dropped.
  static bool HoldHeaderLine(const std::string& line, std::size_t& held);
  void ReadNextHeader();
  void ReadEmbeddedHeader();
  // `for_decoder`: the text goes into the decoder's input, its names
  // reduced to their last component.
  std::string HeaderText(std::size_t& i, bool for_decoder = false);
  // The same into `text`, which keeps its room.
  void HeaderText(std::size_t& i, bool for_decoder, std::string& text);
  std::string PartFileName(std::string& utf8_name);
  std::string UnnamedAttachmentName(const std::string& type, const std::string& disposition) const;
  void OpenExtractFile(std::string name, const std::string& utf8_name);
  void CloseExtractFile(bool final_end);

  bool IsBoundaryLine(std::string_view line) const;
  bool IsClosingLine(std::string_view line) const;
  Edge ClassifyLine(std::string_view line, std::size_t& level) const;
  void ReadLine(std::string& line);
  // A body line, held up to the longest line kept, as a view valid until
  // the next read; `whole` false when more of it follows, which
  // CopyRestOfLine copies into `out` (or passes over, for nullptr) in
  // pieces. WriteBodyLine writes the line and its rest to the temporary
  // file as one line.
  std::string_view ReadBodyLine(bool& whole);
  void CopyRestOfLine(TextFile* out);
  void WriteBodyLine(std::string_view line, bool whole);
  void Write(std::string_view line);

  App& app_;
  RunState& rs_;

  std::int32_t mail_state_ = code::kMail;  // MailState
  std::string cur_line_;               // CurLine
  std::string prev_long_line_;         // PrevLongLine, when it begins with "--"
  std::string next_line_;              // NextLine
  std::string mail_boundary_;          // MailBoundary, without its "--"
  std::string closing_boundary_;       // MailBoundary followed by "--"
  std::vector<std::string> part_headers_;  // PartHeaders
  bool closing_seen_ = false;          // ClosingSeen
  std::string part_name_;              // PartName, with its closing quote
  std::string part_name_utf8_;         // its RFC 2231 UTF-8 form, when it has one
  std::string low_;                    // scratch: a line lower-cased
  std::string value_;                  // scratch: a parameter's value
  headertext::WordCache words_;        // the last encoded word decoded
  // An encoded part's header texts, and whether each is a content header.
  std::vector<std::pair<std::string, bool>> texts_;

  // The header lines that belong to the part in hand but were read before
  // its Content-Type line: content headers ahead of it (with their folded
  // lines), and the folded lines of a Content-Type line read by the scan.
  std::vector<std::string> ahead_;
  std::vector<std::string> folded_;
  std::size_t ahead_bytes_ = 0;
  bool in_content_header_ = false;     // the last line read began a content header
  // The boundaries of the containers in force, innermost last.
  std::vector<std::string> inner_boundaries_;
  std::size_t embedded_ = 0;           // embedded messages entered since the last boundary line
  HeldPart held_;
  bool part_file_started_ = false;     // a line has been written to PartFile
  std::size_t part_number_ = 0;        // parts met so far, containers not counted
  // A text/plain mail whose own header names a file.
  bool in_mail_header_ = true;         // the scan has met no empty line yet
  bool plain_type_seen_ = false;       // a text/plain Content-Type line in it
  std::vector<std::string> single_header_;
};

}  // namespace parvonel::mail
