#include "extract/extractor.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/byte_rules.h"
#include "extract/codecs.h"
#include "extract/lines.h"
#include "extract/names.h"
#include "headertext/headers.h"
#include "headertext/names.h"

namespace parvonel::extract {

namespace {

constexpr std::size_t kOutBuffer = 1 << 18;
// How much of a part without a transfer encoding is looked at for a
// uuencode, BinHex or yEnc block before it is taken as a file as it stands.
constexpr std::size_t kPeekBytes = 1 << 16;
// Header text kept per part; beyond it, fields are dropped.
constexpr std::size_t kMostHeaderBytes = 1 << 18;
constexpr std::size_t kMostBoundary = 200;

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

bool StartsWithNoCase(std::string_view s, std::string_view lower_head) {
  if (s.size() < lower_head.size()) return false;
  for (std::size_t i = 0; i < lower_head.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_head[i]) return false;
  }
  return true;
}

std::string Lower(std::string_view s) { return LowerAnsi(std::string(s)); }

// "Name: value": a field name of printable characters other than the colon.
bool IsFieldLine(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] > ' ' && s[i] < 0x7F && s[i] != ':') ++i;
  return i > 0 && i < s.size() && s[i] == ':';
}

// "begin 644 name" (the mode in octal): the name, or nullopt.
std::optional<std::string> BeginLineName(std::string_view s, std::string_view keyword) {
  if (!StartsWith(s, keyword) || s.size() <= keyword.size() || s[keyword.size()] != ' ') return std::nullopt;
  std::string_view rest = TrimLeft(s.substr(keyword.size()));
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '7') ++digits;
  if (digits == 0 || digits > 6 || digits == rest.size() || (rest[digits] != ' ' && rest[digits] != '\t')) {
    return std::nullopt;
  }
  return std::string(TrimRight(TrimLeft(rest.substr(digits))));
}

// The value of "key=" on a yEnc line: up to the next blank, or for
// "name=" the rest of the line.
std::optional<std::string> YencParam(std::string_view line, std::string_view key) {
  std::size_t at = 0;
  while ((at = line.find(key, at)) != std::string_view::npos) {
    if (at > 0 && line[at - 1] == ' ' && at + key.size() < line.size() + 1) {
      std::string_view v = line.substr(at + key.size());
      if (key != "name=") v = v.substr(0, v.find(' '));
      return std::string(TrimRight(v));
    }
    at += key.size();
  }
  return std::nullopt;
}

std::optional<std::uint64_t> Number(const std::optional<std::string>& s, int base) {
  if (!s || s->empty() || s->size() > 16) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : *s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  return v;
}

std::string Extension(std::string_view type) {
  struct Pair {
    std::string_view type, ext;
  };
  static constexpr Pair kTypes[] = {
      {"image/png", ".png"},       {"image/jpeg", ".jpg"},       {"image/gif", ".gif"},
      {"application/pdf", ".pdf"}, {"application/zip", ".zip"},  {"text/plain", ".txt"},
      {"text/html", ".html"},      {"message/rfc822", ".eml"},   {"text/calendar", ".ics"},
  };
  for (const Pair& p : kTypes) {
    if (type == p.type) return std::string(p.ext);
  }
  return ".bin";
}

}  // namespace

// --- what the engine's parts share

struct Extractor::Context {
  Extractor& x;
  unsigned unnamed = 0;
  unsigned parts = 0;  // the mail's parts so far, containers not counted
  int in_encoded = 0;  // how deep inside messages sent in base64 or quoted-printable

  FileSystem& fs() { return x.fs_; }
  TextRules& rules() { return x.rules_; }
  const Options& options() { return x.options_; }

  // A name for a file that nothing names.
  std::string Unnamed(const std::string& ext) { return "attachment-" + std::to_string(++unnamed) + ext; }
  // The name of the part just counted, when it is an attachment that names
  // no file and is no body text: after the mail, its place and its type,
  // as the program names it. Empty for any other part, and inside a
  // message sent in base64 or quoted-printable, which the program hands on
  // whole and never names parts of.
  std::string UnnamedAttachment(const std::string& ct, const std::string& cd) {
    if (in_encoded > 0) return std::string();
    const std::string made =
        headertext::UnnamedAttachmentName(x.rules_.FileNamePart(x.options_.mail_name), ct, cd, parts);
    return made.empty() ? made : SafeFileName(made, x.rules_);
  }
  // The name `name` may take in the folder, or a made-up one ending in
  // `ext` when it names nothing that may be used.
  std::string Safe(const std::string& name, const std::string& ext) {
    std::string safe = SafeFileName(name, x.rules_);
    return safe.empty() ? Unnamed(ext) : safe;
  }
  void Wrote(const std::string& path, std::uint64_t size) {
    ++x.written_;
    x.report_.Written(path, size);
  }
  void Failed(const std::string& what, const std::string& why) {
    ++x.failed_;
    x.report_.Failed(what, why);
  }
};

namespace {

using Context = Extractor::Context;

// One decoded file: created at once (an empty attachment gives an empty
// file), written through a buffer, put in place by Finish. A write error
// ends the writing but not the reading; the file is then abandoned and
// leaves nothing behind.
class OutFile {
 public:
  // `utf8_name`: the file's real name where the code page cannot hold it
  // (`name` is then its code-page form); empty otherwise.
  OutFile(Context& c, std::string name, std::string utf8_name = std::string()) : c_(c), name_(std::move(name)) {
    try {
      file_ = c_.fs().CreateNew({c_.options().folder + name_, OnClash::kNumber, std::move(utf8_name)});
      buf_.reset(new char[kOutBuffer]);  // not cleared: only what is decoded into it is written
      capacity_ = kOutBuffer;
    } catch (const PlatformError& e) {
      error_ = e.what();
    }
  }
  ~OutFile() {
    if (!finished_) Finish("the input ended inside it");
  }
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  // Room for `n` bytes at the end of the buffer.
  char* Room(std::size_t n) {
    if (held_ + n > capacity_) {
      Flush();
      if (n > capacity_) {
        buf_.reset(new char[n]);
        capacity_ = n;
      }
    }
    return buf_.get() + held_;
  }
  // After Room(n): `used` of those n bytes hold data.
  void Commit(std::size_t /*n*/, std::size_t used) {
    held_ += used;
    size_ += used;
  }
  void Write(const char* data, std::size_t n) {
    if (held_ + n > capacity_) Flush();
    if (n > capacity_) {
      Put(data, n);
    } else if (n > 0) {
      std::memcpy(buf_.get() + held_, data, n);
      held_ += n;
    }
    size_ += n;
  }
  // Completes the file; `problem`, when not empty, is reported for it (the
  // file is kept with what was decoded).
  void Finish(const std::string& problem) {
    if (finished_) return;
    finished_ = true;
    Flush();
    if (file_ && error_.empty()) {
      try {
        file_->Close();
        c_.Wrote(file_->PathTaken(), size_);
      } catch (const PlatformError& e) {
        error_ = e.what();
      }
    }
    file_.reset();
    if (!error_.empty()) {
      c_.Failed(name_, error_);
    } else if (!problem.empty()) {
      c_.Failed(name_, problem);
    }
  }
  const std::string& name() const { return name_; }

 private:
  void Flush() {
    if (held_ > 0) Put(buf_.get(), held_);
    held_ = 0;
  }
  void Put(const char* data, std::size_t n) {
    if (!file_ || !error_.empty()) return;
    try {
      file_->Write(data, n);
    } catch (const PlatformError& e) {
      error_ = e.what();
      file_.reset();  // abandoned: its temporary file goes
    }
  }

  Context& c_;
  std::string name_;
  std::unique_ptr<NewFile> file_;
  std::unique_ptr<char[]> buf_;
  std::size_t capacity_ = 0;
  std::size_t held_ = 0;  // bytes in buf_ not yet written
  std::string error_;
  std::uint64_t size_ = 0;
  bool finished_ = false;
};

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Take(const Line& line) = 0;
  // Whole lines at once, line ends included, for a sink that does not
  // care where lines end (see LineReader::NextRun); false: Take() alone.
  virtual bool TakesRuns() const { return false; }
  virtual void TakeRun(std::string_view) {}
  // The body runs to the end of the input, so its last line end is its
  // own; before a boundary the line end belongs to the boundary.
  virtual void RunsToEnd() {}
  // The body ended: at a boundary, or at the end of the input.
  virtual void End() = 0;
};

class Base64Sink : public Sink {
 public:
  Base64Sink(Context& c, std::string name, std::string utf8_name)
      : out_(c, std::move(name), std::move(utf8_name)) {}
  void Take(const Line& line) override { TakeRun(line.text); }
  // Line ends are blanks to base64: a body goes in runs of lines.
  bool TakesRuns() const override { return true; }
  void TakeRun(std::string_view text) override {
    const std::size_t room = Base64Decoder::MaxOut(text.size());
    char* at = out_.Room(room);
    out_.Commit(room, dec_.Feed(text, at));
  }
  void End() override {
    char tail[4];
    std::size_t n = 0;
    const bool whole = dec_.Finish(tail, &n);
    out_.Write(tail, n);
    std::string problem;
    if (dec_.bad_chars() > 0) {
      problem = "bad characters: " + std::to_string(dec_.bad_chars()) + " outside base64 were skipped";
    } else if (!whole) {
      problem = "truncated: the base64 data ends in the middle of a group";
    }
    out_.Finish(problem);
  }

 private:
  OutFile out_;
  Base64Decoder dec_;
};

class QpSink : public Sink {
 public:
  QpSink(Context& c, std::string name, std::string utf8_name, const std::string& line_end)
      : out_(c, std::move(name), std::move(utf8_name)), dec_(line_end) {}
  void Take(const Line& line) override {
    scratch_.clear();
    dec_.Feed(line.text, !line.more, scratch_);
    out_.Write(scratch_.data(), scratch_.size());
  }
  void End() override {
    scratch_.clear();
    dec_.Finish(scratch_);
    out_.Write(scratch_.data(), scratch_.size());
    out_.Finish(std::string());
  }

 private:
  OutFile out_;
  QpDecoder dec_;
  std::string scratch_;
};

// BinHex 4.0 after its 6-bit coding and run-length coding: the header, the
// data fork and the resource fork, each followed by its CRC.
class BinHexFile {
 public:
  explicit BinHexFile(Context& c) : c_(c) {}
  ~BinHexFile() { End(); }

  void Bytes(const char* p, std::size_t n) {
    while (n > 0 && state_ != State::kDone && state_ != State::kBroken) {
      switch (state_) {
        case State::kHeader: {
          header_.push_back(*p++);
          --n;
          const std::size_t len = static_cast<unsigned char>(header_[0]);
          if (len == 0 || len > 63) {
            Fail("not a BinHex header: the name is " + std::to_string(len) + " bytes long");
            return;
          }
          if (header_.size() == len + 22) StartData(len);
          break;
        }
        case State::kData:
        case State::kRsrc: {
          const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left_, n));
          crc_ = Crc16(crc_, p, take);
          out_->Write(p, take);
          p += take;
          n -= take;
          left_ -= take;
          if (left_ == 0) {
            crc_state_ = state_;
            state_ = State::kCrc;
            stored_.clear();
          }
          break;
        }
        case State::kCrc:
          stored_.push_back(*p++);
          --n;
          if (stored_.size() == 2) EndFork();
          break;
        default:
          return;
      }
    }
  }

  // The closing colon, or the end of the body.
  void End() {
    if (state_ == State::kDone || state_ == State::kBroken) return;
    const std::string problem = "truncated: the BinHex data ends before its last CRC";
    if (out_) {
      out_->Finish(problem);
      out_.reset();
    } else {
      c_.Failed(name_.empty() ? "BinHex data" : name_, problem);
    }
    state_ = State::kBroken;
  }

 private:
  enum class State { kHeader, kData, kRsrc, kCrc, kDone, kBroken };

  static std::uint32_t Be32(const std::string& s, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
  }
  static std::uint16_t Be16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]));
  }

  void Fail(const std::string& why) {
    c_.Failed(name_.empty() ? "BinHex data" : name_, why);
    state_ = State::kBroken;
  }

  void StartData(std::size_t len) {
    std::string raw = header_.substr(1, len);
    std::optional<std::string> name = c_.rules().FromCharset("macintosh", raw);
    name_ = c_.Safe(name ? *name : raw, ".bin");
    if (Crc16(0, header_.data(), len + 20) != Be16(header_, len + 20)) {
      Fail("CRC mismatch in the BinHex header");
      return;
    }
    data_len_ = Be32(header_, len + 12);
    rsrc_len_ = Be32(header_, len + 16);
    out_ = std::make_unique<OutFile>(c_, name_);
    state_ = State::kData;
    left_ = data_len_;
    crc_ = 0;
    if (left_ == 0) {
      crc_state_ = State::kData;
      state_ = State::kCrc;
    }
  }

  void EndFork() {
    const bool good = Be16(stored_, 0) == crc_;
    if (crc_state_ == State::kData) {
      out_->Finish(good ? std::string() : "CRC mismatch in the data fork");
      out_.reset();
      if (rsrc_len_ == 0) {
        state_ = State::kDone;
        return;
      }
      // The resource fork beside the data fork, named so.
      out_ = std::make_unique<OutFile>(c_, name_ + ".rsrc");
      state_ = State::kRsrc;
      left_ = rsrc_len_;
      crc_ = 0;
    } else {
      out_->Finish(good ? std::string() : "CRC mismatch in the resource fork");
      out_.reset();
      state_ = State::kDone;
    }
  }

  Context& c_;
  State state_ = State::kHeader;
  State crc_state_ = State::kData;
  std::string header_;
  std::string stored_;
  std::string name_;
  std::uint64_t data_len_ = 0, rsrc_len_ = 0, left_ = 0;
  std::uint16_t crc_ = 0;
  std::unique_ptr<OutFile> out_;
};

// A text: its uuencode, xxencode, yEnc and BinHex blocks are decoded, the
// text between them passed over. Blocks may follow junk lines and come
// several in one text.
class TextScanner : public Sink {
 public:
  // `preferred` names the first block's file instead of its begin line
  // (a part's own name); `must_find` reports a text with no block in it.
  TextScanner(Context& c, std::string preferred, bool must_find, bool binhex_at_once = false)
      : c_(c), preferred_(std::move(preferred)), must_find_(must_find) {
    if (binhex_at_once) state_ = State::kBinHexWait;
  }

  void Take(const Line& line) override {
    switch (state_) {
      case State::kText:
        if (line.AtStart()) Look(line);
        return;
      case State::kBegin:
        return AfterBegin(line);
      case State::kUu:
        return UuLine(line);
      case State::kBase64Block:
        if (line.AtStart() && TrimRight(line.text) == "====") {
          EndBase64Block();
          return;
        }
        {
          const std::size_t room = Base64Decoder::MaxOut(line.text.size());
          char* at = out_->Room(room);
          out_->Commit(room, b64_.Feed(line.text, at));
        }
        return;
      case State::kYenc:
        return YencLine(line);
      case State::kBinHexWait: {
        const std::string_view t = TrimLeft(line.text);
        if (line.AtStart() && !t.empty() && t[0] == ':') {
          state_ = State::kBinHex;
          found_ = true;
          binhex_ = std::make_unique<BinHexFile>(c_);
          BinHexChars(t.substr(1));
        }
        return;
      }
      case State::kBinHex:
        return BinHexChars(line.text);
    }
  }

  void End() override {
    switch (state_) {
      case State::kUu:
        FinishBlock(seen_zero_ ? "" : "truncated: the uuencoded data ends without its end line");
        break;
      case State::kBase64Block:
        FinishBlock("truncated: the base64 block ends without its ==== line");
        break;
      case State::kYenc:
        FinishBlock("truncated: the yEnc data ends without its =yend line");
        break;
      case State::kBinHex:
        binhex_.reset();  // reports a cut
        break;
      default:
        break;
    }
    state_ = State::kText;
    if (must_find_ && !found_) c_.Failed(preferred_.empty() ? "a part" : preferred_, "no encoded data found in it");
  }

 private:
  enum class State { kText, kBegin, kUu, kBase64Block, kYenc, kBinHexWait, kBinHex };

  std::string NameFor(const std::string& own) {
    std::string name = !preferred_.empty() && !used_preferred_ ? preferred_ : own;
    used_preferred_ = true;
    return c_.Safe(name, ".bin");
  }

  void Look(const Line& line) {
    const std::string_view t = line.text;
    if (t.size() < 6) return;
    if (t[0] == 'b') {
      if (std::optional<std::string> name = BeginLineName(t, "begin")) {
        begin_name_ = *name;
        state_ = State::kBegin;
      } else if (std::optional<std::string> name64 = BeginLineName(t, "begin-base64")) {
        found_ = true;
        out_ = std::make_unique<OutFile>(c_, NameFor(*name64));
        b64_ = Base64Decoder();
        state_ = State::kBase64Block;
      }
    } else if (t[0] == '(' && StartsWithNoCase(t, "(this file must be converted with binhex")) {
      state_ = State::kBinHexWait;
    } else if (t[0] == '=' && StartsWith(t, "=ybegin ")) {
      StartYenc(t);
    }
  }

  void AfterBegin(const Line& line) {
    const std::string_view t = TrimRight(line.text);
    if (t.empty() && !line.more) return;  // blank lines after the begin line
    const UuAlphabet* a = nullptr;
    if (IsUuDataLine(t, UuTable())) a = &UuTable();
    else if (IsUuDataLine(t, XxTable())) a = &XxTable();
    const bool empty_file = t == "end" || t == "`" || t == "+";
    if (!a && !empty_file) {
      // A line that merely began with "begin": back to the text.
      state_ = State::kText;
      if (line.AtStart()) Look(line);
      return;
    }
    found_ = true;
    out_ = std::make_unique<OutFile>(c_, NameFor(begin_name_));
    alphabet_ = a ? a : &UuTable();
    seen_zero_ = false;
    bad_ = 0;
    state_ = State::kUu;
    if (t == "end") {
      FinishBlock("");
      return;
    }
    UuLine(line);
  }

  void UuLine(const Line& line) {
    const std::string_view t = TrimRight(line.text);
    if (!line.AtStart() || line.more) {
      // A line far longer than any uuencoded one.
      FinishBlock(seen_zero_ ? "" : "truncated: the uuencoded data ends without its end line");
      return;
    }
    if (t.empty()) return;
    if (t == "end") {
      FinishBlock(bad_ > 0 ? "bad characters: " + std::to_string(bad_) + " outside the alphabet, decoded as 0" : "");
      return;
    }
    const int n = UuCount(t, *alphabet_);
    if (n == 0 && t.size() <= 2) {
      seen_zero_ = true;
      return;
    }
    if (!seen_zero_ && n > 0) {
      const std::size_t want = static_cast<std::size_t>((n + 2) / 3 * 4);
      const std::size_t have = t.size() - 1;
      if (have + 3 >= want && have <= want + 2) {
        char* at = out_->Room(66);
        out_->Commit(66, DecodeUuLine(t, *alphabet_, at, &bad_));
        return;
      }
    }
    // Not a line of the block: it ends here, and the line is text again.
    FinishBlock(seen_zero_ ? "" : "truncated: the uuencoded data ends without its end line");
    Look(line);
  }

  void StartYenc(std::string_view t) {
    found_ = true;
    yenc_size_ = Number(YencParam(t, "size="), 10);
    std::string name = YencParam(t, "name=").value_or(std::string());
    out_ = std::make_unique<OutFile>(c_, NameFor(name));
    yenc_ = YencDecoder();
    yenc_crc_ = 0;
    yenc_written_ = 0;
    state_ = State::kYenc;
  }

  void YencLine(const Line& line) {
    if (line.AtStart() && StartsWith(line.text, "=ypart ")) return;
    if (line.AtStart() && StartsWith(line.text, "=yend")) {
      const std::optional<std::uint64_t> size = Number(YencParam(line.text, "size="), 10);
      std::optional<std::uint64_t> crc = Number(YencParam(line.text, "crc32="), 16);
      if (!crc) crc = Number(YencParam(line.text, "pcrc32="), 16);
      std::string problem;
      if ((size && *size != yenc_written_) || (yenc_size_ && *yenc_size_ != yenc_written_ && !size)) {
        problem = "truncated: yEnc announced another size";
      } else if (crc && *crc != yenc_crc_) {
        problem = "CRC mismatch in the yEnc data";
      }
      FinishBlock(problem);
      return;
    }
    char* at = out_->Room(line.text.size());
    const std::size_t n = yenc_.Feed(line.text, at);
    yenc_crc_ = Crc32(yenc_crc_, at, n);
    yenc_written_ += n;
    out_->Commit(line.text.size(), n);
  }

  void BinHexChars(std::string_view t) {
    const std::size_t colon = t.find(':');
    bytes_.clear();
    hqx_.Feed(t.substr(0, colon), bytes_);
    binhex_->Bytes(bytes_.data(), bytes_.size());
    if (colon != std::string_view::npos) {
      if (hqx_.bad_chars() > 0) {
        c_.Failed("BinHex data", "bad characters: " + std::to_string(hqx_.bad_chars()) + " outside BinHex were skipped");
      }
      binhex_.reset();
      hqx_ = BinHexBytes();
      state_ = State::kText;
    }
  }

  void EndBase64Block() {
    char tail[4];
    std::size_t n = 0;
    const bool whole = b64_.Finish(tail, &n);
    out_->Write(tail, n);
    FinishBlock(whole ? "" : "truncated: the base64 data ends in the middle of a group");
  }

  void FinishBlock(const std::string& problem) {
    if (out_) out_->Finish(problem);
    out_.reset();
    state_ = State::kText;
  }

  Context& c_;
  std::string preferred_;
  bool must_find_;
  bool used_preferred_ = false;
  bool found_ = false;
  State state_ = State::kText;
  std::string begin_name_;
  std::unique_ptr<OutFile> out_;
  const UuAlphabet* alphabet_ = nullptr;
  bool seen_zero_ = false;
  std::uint64_t bad_ = 0;
  Base64Decoder b64_;
  YencDecoder yenc_;
  std::optional<std::uint64_t> yenc_size_;
  std::uint32_t yenc_crc_ = 0;
  std::uint64_t yenc_written_ = 0;
  BinHexBytes hqx_;
  std::string bytes_;
  std::unique_ptr<BinHexFile> binhex_;
};

// Decoded text cut into lines again, by the reader's rules (LF, CR LF or a
// lone CR; a line longer than kMostLine goes on in pieces), and handed to
// `to`. Holds one unfinished line at most.
class Relines {
 public:
  static constexpr std::size_t kMostLine = 1 << 16;

  explicit Relines(Sink& to) : to_(to) {}

  void Feed(const char* p, std::size_t n) {
    const char* const end = p + n;
    if (cr_pending_ && p < end) {
      cr_pending_ = false;
      if (*p == '\n') {
        Emit({}, "\r\n");
        ++p;
      } else {
        Emit({}, "\r");
      }
    }
    while (p < end) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const char* q = lf ? lf : end;
      if (const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(q - p))) q = static_cast<const char*>(cr);
      const std::string_view text(p, static_cast<std::size_t>(q - p));
      if (q == end) {
        Hold(text);
        return;
      }
      if (*q == '\n') {
        Emit(text, "\n");
        p = q + 1;
      } else if (q + 1 == end) {
        // A CR at the end of what came so far: the next byte tells
        // whether an LF belongs to it.
        Hold(text);
        cr_pending_ = true;
        return;
      } else if (q[1] == '\n') {
        Emit(text, "\r\n");
        p = q + 2;
      } else {
        Emit(text, "\r");
        p = q + 1;
      }
    }
  }

  void End() {
    if (cr_pending_) {
      cr_pending_ = false;
      Emit({}, "\r");
    } else if (!held_.empty()) {
      Emit({}, "");
    }
    to_.End();
  }

 private:
  // A whole line: what is held, then `text`.
  void Emit(std::string_view text, std::string_view end) {
    if (!held_.empty()) {
      held_.append(text);
      text = held_;
    }
    Hand(text, end, false);
  }

  void Hold(std::string_view text) {
    while (held_.size() + text.size() > kMostLine) {
      const std::size_t take = kMostLine - held_.size();
      held_.append(text.substr(0, take));
      text.remove_prefix(take);
      Hand(held_, {}, true);
    }
    held_.append(text);
  }

  // A line, or with `more` a piece of one, to the sink; nothing is held
  // afterwards.
  void Hand(std::string_view text, std::string_view end, bool more) {
    Line line;
    line.text = text;
    line.end = end;
    line.continued = continued_;
    line.more = more;
    to_.Take(line);
    held_.clear();
    continued_ = more;
  }

  Sink& to_;
  std::string held_;
  bool continued_ = false;
  bool cr_pending_ = false;
};

// A body in base64 or quoted-printable decoded into bytes a line at a
// time; a hard line break of quoted-printable becomes LF.
class BodyDecoder {
 public:
  explicit BodyDecoder(bool base64) : base64_(base64) {}
  // Adds to `out` what `line` stands for.
  void Feed(const Line& line, std::string& out) {
    if (base64_) {
      const std::size_t at = out.size();
      out.resize(at + Base64Decoder::MaxOut(line.text.size()));
      out.resize(at + b64_.Feed(line.text, out.data() + at));
    } else {
      qp_.Feed(line.text, !line.more, out);
    }
  }
  // The body ended: adds what was held back.
  void Finish(std::string& out) {
    if (base64_) {
      char tail[4];
      std::size_t n = 0;
      b64_.Finish(tail, &n);
      out.append(tail, n);
    } else {
      qp_.Finish(out);
    }
  }

 private:
  bool base64_;
  Base64Decoder b64_;
  QpDecoder qp_{"\n"};
};

// A message text in base64 or quoted-printable: decoded and read as a
// text for the blocks it may carry (a uuencoded file in a base64 text
// body). Nothing is written for the text itself.
class EncodedTextSink : public Sink {
 public:
  EncodedTextSink(Context& c, bool base64) : scanner_(c, std::string(), false), lines_(scanner_), dec_(base64) {}

  void Take(const Line& line) override {
    scratch_.clear();
    dec_.Feed(line, scratch_);
    lines_.Feed(scratch_.data(), scratch_.size());
  }

  void End() override {
    scratch_.clear();
    dec_.Finish(scratch_);
    lines_.Feed(scratch_.data(), scratch_.size());
    lines_.End();
  }

 private:
  TextScanner scanner_;
  Relines lines_;
  BodyDecoder dec_;
  std::string scratch_;
};

// A part without a transfer encoding that names a file: its bytes as they
// stand, the line end before the boundary left out. Its first lines are
// held back and looked at first: a uuencode, BinHex or yEnc block there
// (after a few junk lines or none) makes it a text to scan instead.
class RawSink : public Sink {
 public:
  RawSink(Context& c, std::string name, std::string utf8_name, std::string problem)
      : c_(c), name_(std::move(name)), utf8_name_(std::move(utf8_name)), problem_(std::move(problem)) {}

  void Take(const Line& line) override {
    if (scanner_) return scanner_->Take(line);
    if (peeking_) {
      if (line.AtStart() && Switches(line)) return;
      held_.append(pending_end_);
      held_.append(line.text);
      pending_end_.assign(line.end);
      if (held_.size() > kPeekBytes) StopPeeking();
      return;
    }
    out_->Write(pending_end_.data(), pending_end_.size());
    out_->Write(line.text.data(), line.text.size());
    pending_end_.assign(line.end);
  }

  void RunsToEnd() override {
    if (scanner_ || pending_end_.empty()) return;
    if (peeking_) {
      held_.append(pending_end_);
    } else {
      out_->Write(pending_end_.data(), pending_end_.size());
    }
    pending_end_.clear();
  }

  void End() override {
    if (scanner_) return scanner_->End();
    if (peeking_) StopPeeking();
    out_->Finish(problem_);
  }

 private:
  bool Switches(const Line& line) {
    const std::string_view t = line.text;
    if (!begin_line_.empty()) {
      const std::string_view d = TrimRight(t);
      if (IsUuDataLine(d, UuTable()) || IsUuDataLine(d, XxTable()) || d == "end") {
        StartScanner();
        Line begin;
        begin.text = begin_line_;
        scanner_->Take(begin);
        scanner_->Take(line);
        return true;
      }
      begin_line_.clear();
    }
    if (BeginLineName(t, "begin")) {
      begin_line_.assign(t);
      // Held with the rest until the next line decides.
      return false;
    }
    if (StartsWithNoCase(t, "(this file must be converted with binhex") || StartsWith(t, "=ybegin ") ||
        BeginLineName(t, "begin-base64")) {
      StartScanner();
      scanner_->Take(line);
      return true;
    }
    return false;
  }

  void StartScanner() {
    held_.clear();
    held_.shrink_to_fit();
    scanner_ = std::make_unique<TextScanner>(c_, name_, false);
  }

  void StopPeeking() {
    peeking_ = false;
    out_ = std::make_unique<OutFile>(c_, name_, utf8_name_);
    out_->Write(held_.data(), held_.size());
    held_.clear();
    held_.shrink_to_fit();
  }

  Context& c_;
  std::string name_;
  std::string utf8_name_;
  std::string problem_;
  bool peeking_ = true;
  std::string held_;
  std::string pending_end_;
  std::string begin_line_;
  std::unique_ptr<OutFile> out_;
  std::unique_ptr<TextScanner> scanner_;
};

// A body in base64 or quoted-printable as the bytes it stands for, decoded
// a line at a time as they are asked for: `next` hands the body's lines
// and says false at its end.
class DecodedBody : public InputStream {
 public:
  template <typename Source>
  DecodedBody(Source& source, bool base64)
      : next_([&source](Line& line) { return source.NextBodyLine(line); }), dec_(base64) {}

  std::size_t Read(char* buf, std::size_t n) override {
    while (at_ == ready_.size()) {
      if (ended_) return 0;
      ready_.clear();
      at_ = 0;
      Line line;
      if (next_(line)) {
        dec_.Feed(line, ready_);
      } else {
        ended_ = true;
        dec_.Finish(ready_);
      }
    }
    const std::size_t take = std::min(n, ready_.size() - at_);
    std::memcpy(buf, ready_.data() + at_, take);
    at_ += take;
    return take;
  }

  // Reads what the walk inside left of the body.
  void Drain() {
    Line line;
    while (!ended_ && next_(line)) {
    }
    ended_ = true;
  }

 private:
  std::function<bool(Line&)> next_;
  BodyDecoder dec_;
  bool ended_ = false;
  std::string ready_;
  std::size_t at_ = 0;
};

// The walk over a mail: containers, embedded messages, parts.
class Walker {
 public:
  Walker(Context& c, LineReader& reader) : c_(c), reader_(reader) {}

  // The lines of the body being read, up to its boundary; false at the
  // boundary (left for the container) or at the end of the input.
  bool NextBodyLine(Line& line) {
    bool closing = false;
    if (!reader_.Next(line)) return false;
    if (BoundaryLevel(line, &closing) >= 0) {
      reader_.Unread();
      return false;
    }
    return true;
  }

  void Run() {
    Line line;
    bool mail = false;
    while (reader_.Next(line)) {
      if (line.text.empty() && !line.more) continue;
      mail = line.AtStart() && (IsFieldLine(line.text) || StartsWith(line.text, "From "));
      reader_.Unread();
      break;
    }
    if (mail) {
      Entity(ReadHeaders(true), 0);
    } else {
      TextScanner text(c_, std::string(), false);
      Body(text);
    }
  }

 private:
  using Headers = std::vector<std::string>;

  // The level of the boundary that `line` is, or -1; *closing for the
  // closing form.
  int BoundaryLevel(const Line& line, bool* closing) const {
    if (bounds_.empty() || !line.AtStart() || line.more || line.text.size() < 3 || line.text[0] != '-' ||
        line.text[1] != '-') {
      return -1;
    }
    const std::string_view t = TrimRight(line.text);
    for (int i = static_cast<int>(bounds_.size()) - 1; i >= 0; --i) {
      const std::string& b = bounds_[static_cast<std::size_t>(i)];
      if (!StartsWith(t, b)) continue;
      const std::string_view rest = t.substr(b.size());
      if (rest.empty() || rest == "--") {
        *closing = !rest.empty();
        return i;
      }
    }
    return -1;
  }

  void Body(Sink& sink) {
    Line line;
    bool closing = false;
    const bool runs = sink.TakesRuns();
    std::string_view run;
    for (;;) {
      if (runs && reader_.NextRun(&run)) {
        sink.TakeRun(run);
        continue;
      }
      if (!reader_.Next(line)) break;
      if (BoundaryLevel(line, &closing) >= 0) {
        reader_.Unread();
        break;
      }
      sink.Take(line);
    }
    if (bounds_.empty()) sink.RunsToEnd();
    sink.End();
  }

  Headers ReadHeaders(bool top) {
    Headers h;
    std::size_t total = 0;
    Line line;
    bool closing = false;
    bool first = true;
    while (reader_.Next(line)) {
      if (line.continued) continue;  // the rest of an overlong field is dropped
      if (BoundaryLevel(line, &closing) >= 0) {
        reader_.Unread();
        break;
      }
      if (line.text.empty()) break;
      const char c0 = line.text[0];
      if ((c0 == ' ' || c0 == '\t') && !h.empty()) {
        if (total + line.text.size() < kMostHeaderBytes) {
          h.back().append(line.text);
          total += line.text.size();
        }
      } else if (IsFieldLine(line.text)) {
        if (total + line.text.size() < kMostHeaderBytes) {
          h.emplace_back(line.text);
          total += line.text.size();
        }
      } else if (top && first && StartsWith(line.text, "From ")) {
        // the separator line of a mailbox
      } else {
        reader_.Unread();  // no field: the body starts here
        break;
      }
      first = false;
    }
    return h;
  }

  static std::string Field(const Headers& h, std::string_view lower_name) {
    for (const std::string& f : h) {
      if (f.size() > lower_name.size() && f[lower_name.size()] == ':' && StartsWithNoCase(f, lower_name)) return f;
    }
    return std::string();
  }

  static std::string Value(const std::string& field) {
    if (field.empty()) return std::string();
    std::string_view v = TrimLeft(std::string_view(field).substr(field.find(':') + 1));
    v = v.substr(0, v.find_first_of("; \t("));
    return Lower(v);
  }

  void Entity(const Headers& h, int depth) {
    const std::string ct = Field(h, "content-type");
    const std::string cd = Field(h, "content-disposition");
    const std::string cte = Value(Field(h, "content-transfer-encoding"));
    const std::string type = Value(ct);
    const bool plain = cte.empty() || cte == "7bit" || cte == "8bit" || cte == "binary";
    if (depth < c_.options().max_depth) {
      if (StartsWith(type, "multipart/")) {
        const std::string boundary = headertext::ParamValue(ct, "boundary").value_or(std::string());
        if (!boundary.empty() && boundary.size() <= kMostBoundary) return Multipart(boundary, depth);
      }
      if (type == "message/rfc822" || type == "message/global") {
        if (plain) return Entity(ReadHeaders(false), depth + 1);
        if (cte == "base64" || cte == "quoted-printable") return EncodedMessage(cte == "base64", depth);
      }
    }
    Leaf(type, ct, cd, cte, plain);
  }

  // A message sent in base64 or quoted-printable: decoded as it is read
  // and walked as a mail of its own, whose boundaries are its own.
  void EncodedMessage(bool base64, int depth) {
    // One part of the mail, as the program counts it, whatever it holds.
    const unsigned parts = c_.parts;
    ++c_.in_encoded;
    DecodedBody body(*this, base64);
    LineReader inner_reader(body);
    Walker inner(c_, inner_reader);
    inner.Entity(inner.ReadHeaders(false), depth + 1);
    body.Drain();
    --c_.in_encoded;
    c_.parts = parts + 1;
  }

  void Multipart(const std::string& boundary, int depth) {
    bounds_.push_back("--" + boundary);
    const int level = static_cast<int>(bounds_.size()) - 1;
    {
      TextScanner preamble(c_, std::string(), false);
      Body(preamble);
    }
    Line line;
    bool closing = false;
    while (reader_.Next(line)) {
      if (BoundaryLevel(line, &closing) != level) {
        reader_.Unread();  // an outer boundary: this container ends
        break;
      }
      if (closing) {
        bounds_.pop_back();
        TextScanner epilogue(c_, std::string(), false);
        Body(epilogue);
        return;
      }
      Entity(ReadHeaders(false), depth + 1);
    }
    bounds_.pop_back();
  }

  void Leaf(const std::string& type, const std::string& ct, const std::string& cd, const std::string& cte,
            bool plain) {
    ++c_.parts;
    const PartNames names = PartFileNames(ct, cd, c_.rules());
    const std::string& name = names.name;
    const std::string& real = names.utf8;
    const bool attachment = Lower(TrimLeft(std::string_view(cd).substr(cd.empty() ? 0 : cd.find(':') + 1)))
                                .rfind("attachment", 0) == 0;
    const bool textual = type.empty() || StartsWith(type, "text/") || StartsWith(type, "message/") ||
                         StartsWith(type, "multipart/");
    const bool body_text = name.empty() && textual && !attachment;
    const std::string ext = Extension(type.empty() ? "text/plain" : type);
    // The file a part is written to: its own name, or one made for it.
    auto file_name = [&] {
      if (name.empty()) {
        if (std::string made = c_.UnnamedAttachment(ct, cd); !made.empty()) return made;
      }
      return c_.Safe(name, ext);
    };
    if (type == "application/mac-binhex40") {
      TextScanner s(c_, std::string(), true, true);
      return Body(s);
    }
    if (cte == "base64" || cte == "quoted-printable") {
      if (body_text) {
        EncodedTextSink s(c_, cte == "base64");
        return Body(s);
      }
      if (cte == "base64") {
        Base64Sink s(c_, file_name(), real);
        return Body(s);
      }
      QpSink s(c_, file_name(), real, c_.options().line_end);
      return Body(s);
    }
    if (cte == "x-uuencode" || cte == "x-uue" || cte == "uuencode" || cte == "x-uu") {
      TextScanner s(c_, name, true);
      return Body(s);
    }
    if (body_text && plain) {
      TextScanner s(c_, std::string(), false);
      return Body(s);
    }
    RawSink s(c_, file_name(), real,
              plain ? std::string() : "unknown transfer encoding \"" + cte + "\": saved as it stands");
    Body(s);
  }

  Context& c_;
  LineReader& reader_;
  std::vector<std::string> bounds_;  // "--boundary", outermost first
};

}  // namespace

Extractor::Extractor(FileSystem& fs, TextRules& rules, Options options, Report& report)
    : fs_(fs), rules_(rules), options_(std::move(options)), report_(report) {}

void Extractor::Run(InputStream& in) {
  Context c{*this};
  LineReader reader(in);
  Walker(c, reader).Run();
}

}  // namespace parvonel::extract
