#include "envelope/decode_as.h"

#include <optional>
#include <string>

#include "base/block_lines.h"
#include "base/byte_rules.h"
#include "base/textfile.h"
#include "base/fixed_texts.h"
#include "envelope/temp_file.h"
#include "mail/convert.h"

namespace parvonel {

namespace {

std::string LabelOf(std::int32_t code) {
  switch (code) {
    case code::kBase64:
      return "base64";
    case code::kQuotedPrintable:
      return "quoted-printable";
    case code::kUuBody:
    case code::kUuencode:
      return "uuencode";
    case code::kBinHexBody:
    case code::kBinHex:
      return "BinHex";
    case code::kMail:
      return "E-mail (Mime) text";
    case code::kUnixMacText:
      return "Unix/Mac Text";
    default:
      return std::string();
  }
}

// The name the decoded file gets: the input's own name, except that a name
// which only tells how the body is encoded (report.b64, REPORT.UUE) loses
// that extension, so that the decoded file is "report" and not a second
// "report.b64" holding other bytes.
std::string AttachmentName(const std::string& file_name) {
  static constexpr const char* kEncodingExtensions[] = {".b64", ".base64", ".uue", ".uu",
                                                        ".hqx", ".bhx",    ".qp"};
  const std::string lower = LowerAnsi(file_name);
  for (const char* ext : kEncodingExtensions) {
    const std::string_view e(ext);
    if (lower.size() > e.size() && lower.ends_with(e)) {
      return file_name.substr(0, file_name.size() - e.size());
    }
  }
  return file_name;
}

bool IsBareBody(std::int32_t code) { return code >= code::kBase64 && code <= code::kBinHexBody; }

bool GoesToBinHexDecoder(std::int32_t code) {
  return code == code::kBinHexBody || code == code::kBinHex || code == code::kMailBinHex;
}

// Every non-empty line of `in` into `out`, in pieces: a body saved as one
// line of gigabytes costs one piece of memory. The pieces are views into
// the reading buffer, so a line is copied once, into the writing buffer.
void CopyNonEmptyLines(TextFile& in, TextFile& out) {
  constexpr std::size_t kPiece = 64 * 1024;
  while (!in.Eof()) {
    // Most bodies are lines ended by CR LF already: those go across as
    // they stand, many lines at a time.
    if (const std::string_view lines = in.ReadCrLfLines(); !lines.empty()) {
      out.WriteText(lines);
      continue;
    }
    bool started = false;
    for (bool ended = false; !ended;) {
      const std::string_view piece = in.ReadPieceView(kPiece, ended);
      if (ended) {
        if (started || !piece.empty()) out.WriteLine(piece);
      } else {
        out.WriteText(piece);
        started = true;
      }
    }
  }
}

// The envelope of a bare body (codes 1 to 4) around the input's non-empty
// lines, or the rewritten mail (code 6), into the temporary file. A
// `utf8_name` (the input's name where the code page cannot hold it) is
// given to a decoder that knows RFC 2231 as well.
void WriteTemporaryFile(App& app, const std::string& file_name, const std::string& utf8_name,
                        const std::string& tmp_path) {
  RunState& rs = app.rs;
  TextFile& tmp = rs.TmpFile;
  const std::int32_t c = rs.EncodingCode;
  const std::string boundary_line(texts::kFixedBoundaryLine);

  tmp.Rewrite(app.pf.fs.Create(tmp_path), tmp_path);
  if (c == code::kBase64 || c == code::kQuotedPrintable) {
    tmp.WriteLine("Content-Type: multipart/mixed;\tboundary=\"" + std::string(texts::kFixedBoundary) + "\"");
    tmp.WriteLine("");
    tmp.WriteLine(boundary_line);
    tmp.WriteLine("Content-Type: application/octet-stream;");
    const std::string whole = utf8_name.empty() ? "" : "*=" + Rfc2231Utf8(utf8_name);
    tmp.WriteLine("\t name=\"" + file_name + "\"" + (whole.empty() ? "" : "; name" + whole));
    tmp.WriteLine("Content-Transfer-Encoding: " + LabelOf(c));
    tmp.WriteLine("Content-Disposition: attachment;");
    tmp.WriteLine("\t filename=\"" + file_name + "\"" + (whole.empty() ? "" : "; filename" + whole));
    tmp.WriteLine("");
  } else if (c == code::kUuBody) {
    tmp.WriteLine("begin 644 " + file_name);
  } else if (c == code::kBinHexBody) {
    tmp.WriteLine(std::string(kBinHexMarker) + " 4.0)");
  }

  OpenInput(app);
  if (IsBareBody(c)) CopyNonEmptyLines(rs.InFile, tmp);

  if (c == code::kUuBody) {
    tmp.WriteLine("end");
  } else if (c == code::kBase64 || c == code::kQuotedPrintable) {
    tmp.WriteLine("");
    tmp.WriteLine(boundary_line);
    tmp.WriteLine("");
  }

  if (IsBareBody(c)) rs.EncodingCode += code::kEnveloped;

  if (c == code::kMail) {
    PrepareConversion(app);
    ConvertMail(app);
  }

  // Both files are closed before anything is started or opened: the
  // decoder reads a complete temporary file, and a failing final write
  // ends the event before any launch.
  rs.InFile.Close();
  tmp.Close();
  if (c == code::kMail && rs.OpenFolder) app.pf.launcher.OpenFolder(rs.ExtractDir);
}

// The temporary file, line by line, into the memo (debug listing).
void ListTemporaryFile(App& app, const std::string& tmp_path) {
  Window& w = app.pf.window;
  w.MemoAppend(std::string());
  TextFile listing;
  listing.Reset(app.pf.fs.OpenRead(tmp_path), tmp_path, app.pf.text.TextLineEnds());
  std::string line;
  while (!listing.Eof()) {
    listing.ReadLine(line, kLongestShownLine);
    w.MemoAppend(line);
  }
  listing.Close();
  w.MemoClearModified();
}

}  // namespace

void DecodeAs(App& app, std::int32_t code) {
  RunState& rs = app.rs;
  Window& w = app.pf.window;

  rs.CanLaunch = true;
  rs.EditFile.clear();
  rs.EncodingCode = code;
  if (rs.DebugMode >= debug::kDetails) w.ShowMessage(IntToStr(code));

  // A Decode menu command forces an encoding by passing its negative.
  const bool forced = code < 0;
  if (forced) rs.EncodingCode = static_cast<std::int32_t>(-static_cast<std::int64_t>(code));

  // The input's own name goes into the envelope's header lines: a quote
  // or a line break in it would end them, as in names taken from mails.
  std::string file_name = AttachmentName(app.pf.text.FileNamePart(rs.TargetFile));
  // An input reached through its short name: its real name goes along.
  std::string utf8_name = AttachmentName(app.pf.fs.Utf8NameOf(rs.TargetFile));
  for (std::string* name : {&file_name, &utf8_name}) {
    for (char& c : *name) {
      if (c == '"' || c == '\r' || c == '\n') c = '_';
    }
  }
  // Claimed while it is written and until a decoder has it.
  std::optional<TemporaryFile> tmp_file;

  if (rs.IsBinary) {
    // Binary input goes to the decoder as it is, whatever the code says.
    w.MemoAppend(std::string());
    w.MemoAppend("Binary file. Expanded if this is an archive.");
    w.MemoClearModified();
  } else {
    if (!forced) {
      w.MemoAppend(std::string());
      w.MemoAppend("Encoding: " + LabelOf(rs.EncodingCode));
      w.MemoClearModified();
    }
    if (rs.EncodingCode < code::kBinHex) {
      tmp_file.emplace(app);
      WriteTemporaryFile(app, file_name, utf8_name, tmp_file->path());
    }
  }
  const std::string tmp_path = tmp_file ? tmp_file->path() : app.TempPath();

  if (rs.DebugMode >= debug::kDetails && rs.EncodingCode > code::kEnveloped) ListTemporaryFile(app, tmp_path);

  if (rs.EncodingCode == code::kMail || rs.EncodingCode == code::kMailNoParts) {
    w.ShowMessage("No files attached.");
    return;
  }

  // Input with Unix or Mac line ends goes to the decoder as it is, even when
  // a forced code wrote an envelope.
  const bool pass_input = rs.UnixMacText || rs.IsBinary || rs.EncodingCode < code::kEnveloped;
  const std::string file = pass_input ? rs.TargetFile : tmp_path;
  std::string shown_file = file;
  if (Pos(" ", file) > 0 && Pos("\"", file) == 0) shown_file = "\"" + file + "\"";

  std::string decoder;
  if (GoesToBinHexDecoder(rs.EncodingCode)) {
    if (rs.BinHexProg.empty()) {
      w.ShowMessage("No BinHex decode program installed.");
    } else {
      decoder = rs.BinHexProg;
    }
  } else {
    decoder = rs.DecodeProg;
  }
  const std::string command = decoder.empty() ? std::string() : decoder + " " + shown_file;

  if (rs.DebugMode >= debug::kDetails) w.ShowMessage("Final code: " + IntToStr(rs.EncodingCode));
  // The command line is shown as formed; the modified mark is left alone.
  if (rs.DebugMode > debug::kOff) w.MemoAppend(command);

  if (rs.CanLaunch && !command.empty()) {
    // Whether the decoder started is not reported in the window; the batch
    // front end's launcher reports it.
    std::string reason;
    LaunchRequest request{command, decoder, file, rs.ExtractDir};
    if (!pass_input) {
      request.temp_file = file;
      request.mail_name = app.pf.text.FileNamePart(rs.TargetFile);
    }
    const bool started = app.pf.launcher.StartDecoder(request, &reason);
    if (started && tmp_file && !pass_input) tmp_file->Handed();
  }
}

}  // namespace parvonel
