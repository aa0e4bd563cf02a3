// The system's text and path rules: its code page, its separator, its
// line ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/textfile.h"

namespace parvonel {

// How text and paths look on this system. Linux: UTF-8 and "/". The Windows
// build: CP932 (Shift_JIS) and "\".
class TextRules {
 public:
  virtual ~TextRules() = default;

  // The program's own fixed texts are written once as UTF-8; this turns one
  // into the system's code page.
  virtual std::string FromUtf8(const std::string& utf8) = 0;
  // Header text that the Japanese routines produced in Shift_JIS, turned
  // into the system's code page (unchanged on a Shift_JIS system).
  virtual std::string FromShiftJis(const std::string& sjis) = 0;
  // A raw file name from a mail that is to reach the file system: turned
  // into the system's code page when its bytes are in another charset. On
  // Linux a name that is not UTF-8 is taken as CP932 where it is valid
  // CP932 without a private-use character, else as Windows-1252; on
  // Windows a name that is whole UTF-8 beyond ASCII is taken as UTF-8 (a
  // character the code page lacks becomes "_"). Unchanged otherwise.
  virtual std::string FileNameToSystem(const std::string& name) = 0;
  // True where ISO-2022-JP text becomes the system's code page by the
  // standard JIS X 0208 mapping (FromCharset), as Linux programs show it;
  // false where it goes through Shift_JIS (FromShiftJis), which keeps code
  // page 932's own forms of a few characters.
  virtual bool StandardJisMapping() { return false; }
  // Text in the charset `charset` (a name from a mail, such as
  // "iso-8859-1" or "utf-8") turned into the system's code page; a
  // character the code page cannot hold becomes "_". A byte that forms no
  // character in the charset becomes the replacement character where the
  // system has one; nullopt when the system does not know the charset or
  // cannot replace such a byte.
  virtual std::optional<std::string> FromCharset(const std::string& charset,
                                                 const std::string& bytes) = 0;
  // A file name the system's code page cannot hold in full (a Korean name
  // on a Japanese Windows) is kept as UTF-8 besides, for the file system's
  // wide-character names and for RFC 2231. On Linux the code page is UTF-8
  // and holds every name.
  // Text in `charset` as UTF-8; nullopt as for FromCharset.
  virtual std::optional<std::string> CharsetToUtf8(const std::string& charset,
                                                   const std::string& bytes) = 0;
  // Text in the system's code page as UTF-8.
  virtual std::string SystemToUtf8(const std::string& text) = 0;
  // True when the system's code page holds every character of the UTF-8
  // text as itself: no stand-in and no look-alike.
  virtual bool CodePageHolds(const std::string& utf8) = 0;
  // True when CodePageHolds is true of every text: the code page is
  // Unicode (Linux), and a name never needs a second form beside it.
  virtual bool CodePageHoldsEverything() = 0;
  // A path as the program lower-cases it before use: the file named on the
  // command line, a registered program, the settings path that IniFile
  // shows. On Windows, whose file names ignore letter case, the ANSI
  // lower-casing; on Linux the path as given, since there a lower-cased
  // path names another file or none.
  virtual std::string PathCase(const std::string& path) = 0;
  // 1-based position of the first one-byte character `c` in `s` that starts
  // a character in the system's code page, or 0.
  virtual std::size_t FindChar(char c, const std::string& s) = 0;

  // The file-name part of a path: everything after its last separator
  // ("/" on Linux; "\" or ":" on Windows).
  virtual std::string FileNamePart(const std::string& path) = 0;
  // A mail's file name reduced to its last component: everything up to and
  // including its last "\", "/" or ":" dropped, without taking the second
  // byte of a double-byte character for one on a Shift_JIS system.
  virtual std::string LastNameComponent(const std::string& name) = 0;
  // Which bytes end a line of a file read as lines. Linux: CR, CR LF and a
  // lone LF, so a text saved on Linux reads as lines and only a bare CR
  // (old Mac text) makes a file "Unix or Mac text". Windows: CR and CR LF;
  // a lone LF stays in the line and makes the file "Unix or Mac text".
  virtual LineEnds TextLineEnds() = 0;
  // The folder separator: "/" on Linux, "\" on Windows.
  virtual char Separator() = 0;
  // `path` with its extension (from the last "." of the file-name part)
  // replaced by `ext` (which starts with "."), or `ext` appended.
  virtual std::string ChangeExtension(const std::string& path, const std::string& ext) = 0;
};

}  // namespace parvonel
