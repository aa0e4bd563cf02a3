// The decoding engine of parvonel-extract: reads one input, a MIME mail of
// any shape or a text holding uuencode, xxencode, yEnc or BinHex blocks,
// and writes every file it carries into the extraction folder. It reads
// the input once, a line at a time, and never holds a part: memory stays
// bounded whatever the input.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"
#include "platform/filesystem.h"
#include "platform/text_rules.h"

namespace parvonel::extract {

struct Options {
  // The extraction folder, ending in the system's separator.
  std::string folder;
  // What a hard line break of quoted-printable text becomes.
  std::string line_end = "\n";
  // How deep containers and embedded messages may nest; a deeper one is
  // read as text.
  int max_depth = 40;
  // The name of the mail, after which an unnamed attachment is named as
  // the program names it: "mail-part3.pdf" is the third part of mail.eml.
  std::string mail_name;
};

// What the engine tells as it goes.
class Report {
 public:
  virtual ~Report() = default;
  // A file was completed under `path`.
  virtual void Written(const std::string& path, std::uint64_t size) = 0;
  // Something went wrong with `what` (a file name, or a part's
  // description): `why` says what. A file may have been written all the
  // same, with what could be decoded.
  virtual void Failed(const std::string& what, const std::string& why) = 0;
};

class Extractor {
 public:
  Extractor(FileSystem& fs, TextRules& rules, Options options, Report& report);
  // Decodes everything found in `in`. An input error throws PlatformError.
  void Run(InputStream& in);

  int written() const { return written_; }
  int failed() const { return failed_; }

  // Used by the engine's parts.
  struct Context;

 private:
  FileSystem& fs_;
  TextRules& rules_;
  Options options_;
  Report& report_;
  int written_ = 0;
  int failed_ = 0;
};

}  // namespace parvonel::extract
