// The real-mail round-trip table: mail structures as real mail programs
// write them (nested containers, embedded messages, folded headers, names
// in other charsets, the kinds of attachment decoders used to lose), each
// with the files a reader must get out of it. The Linux test runs the
// built program on them directly; tests/e2e/write_real_mails.cpp writes
// them into a folder for the Windows test under Wine.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/backend/encoders.h"

namespace parvonel::real_mails {

using testing_support::Base64Lines;
using testing_support::RandomBytes;
using testing_support::Uuencode;

// Ends each string with CR LF, the last one too, so an empty string becomes a blank line:
// Crlf({"A: b", ""}) gives "A: b\r\n\r\n", a header block already closed by its blank line. The
// cases lean on this to finish headers. An empty list gives an empty string.
inline std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Turns the CR LF text built here into the form a mail has when saved with LF line ends. It
// doesn't reduce repeated CRs to nothing: "a\r\r\nb" becomes "a\r\nb", since the first CR is
// followed by another CR and stays.
inline std::string ToLf(const std::string& crlf) {
  std::string out;
  for (std::size_t i = 0; i < crlf.size(); ++i) {
    // The length test comes before the look at the next character, so a CR at the very end is kept
    // instead of being compared with something past the text. A CR without LF after it is data and
    // stays too.
    if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') continue;
    out += crlf[i];
  }
  return out;
}

// One part of a mail: its header lines and its body (CR LF text).
inline std::string Part(const std::string& boundary, const std::vector<std::string>& header,
                 const std::string& body) {
  // The body is added as it stands and must end in CR LF, or the next delimiter would not start on
  // its own line. By MIME rules that last CR LF belongs to the delimiter: a body of "x\r\n" is
  // read back as "x". The lone "\r\n" closes the header, so the header list must not end with an
  // empty string of its own. The body may itself be a whole message with headers.
  return Crlf({"--" + boundary}) + Crlf(header) + "\r\n" + body;
}

// The name goes into Content-Type, with no Content-Disposition, so a reader has to accept a name
// from there. name_params is pasted directly behind the type and must bring its own separator, as
// in "; name=\"a.bin\"".
inline std::string B64Part(const std::string& boundary, const std::string& type, const std::string& name_params,
                    const std::string& data) {
  return Part(boundary, {"Content-Type: " + type + name_params, "Content-Transfer-Encoding: base64"},
              Base64Lines(data));
}

// The two trailing hyphens end this multipart. In a nested mail the text after it belongs to the
// enclosing container again, so the closing calls must run from the inside out.
inline std::string Close(const std::string& boundary) { return Crlf({"--" + boundary + "--"}); }

// One row of the table. It is an aggregate filled by position, and the default for the last member
// lets a case without such text files leave it out.
struct MailCase {
  std::string label;
  std::string mail;                               // CR LF
  // A part that must not become a file is simply absent here, while an empty value means a file of
  // zero bytes is expected. Names are unique keys, so two attachments of one name have to be
  // listed under the two names they are written as.
  std::map<std::string, std::string> files;       // name (UTF-8) -> bytes
  // Files the program writes from text parts as they stand: their line
  // ends are the mail's, so a mail saved with LF gives them LF.
  std::set<std::string> text_files = {};
};

// Text and HTML bodies that are no attachments.
inline std::string Alternative(const std::string& b) {
  // Returns its own header lines along with the body, so a caller puts just the outer delimiter
  // line in front, as in Crlf({"--m1"}) + Alternative("alt1"), and doesn't pass it through Part.
  // The preamble and epilogue lie outside the parts and must be ignored. The line end after
  // "epilogue" lets the outer delimiter start a new line.
  return Crlf({"Content-Type: multipart/alternative;", "\tboundary=\"" + b + "\"", "", "preamble"}) +
         Part(b, {"Content-Type: text/plain; charset=us-ascii", "Content-Transfer-Encoding: 7bit"}, "Hi\r\n") +
         Part(b, {"Content-Type: text/html; charset=us-ascii", "Content-Transfer-Encoding: quoted-printable"},
              "<p>Hi</p>\r\n") +
         Close(b) + "epilogue\r\n";
}

inline std::vector<MailCase> Cases() {
  // The five lengths differ, so a swapped attachment shows in its size already. They also cover
  // the three base64 endings: 3000, 1200 and 900 divide by three and need no padding, 700 leaves
  // one byte over ("==") and 500 leaves two ("=").
  const std::string a = RandomBytes(3000, 11), b = RandomBytes(1200, 12), c = RandomBytes(700, 13),
                    d = RandomBytes(900, 14), e = RandomBytes(500, 15);
  // The header is left open on purpose: each case adds its content headers and then the blank line
  // that ends them.
  const std::string head = "From: a@example.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n";
  std::vector<MailCase> cases;

  cases.push_back({"mixed{alternative{text, html}, attachment}",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"m1\"", ""}) +
                       Crlf({"--m1"}) + Alternative("alt1") +
                       B64Part("m1", "application/octet-stream", "; name=\"a.bin\"", a) + Close("m1"),
                   {{"a.bin", a}}});

  // Three containers deep. After alt2 closes, the reader has to be back in rel2 to find the
  // images, and after rel2 closes, back in m2 to find the zip. Images inside multipart/related
  // count as files because they carry names.
  cases.push_back({"mixed{related{alternative{text, html}, image, image}, attachment}",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"m2\"", ""}) + Crlf({"--m2"}) +
                       Crlf({"Content-Type: multipart/related; boundary=\"rel2\"", ""}) + Crlf({"--rel2"}) +
                       Alternative("alt2") +
                       B64Part("rel2", "image/png", "; name=\"one.png\"", b) +
                       B64Part("rel2", "image/png", "; name=\"two.png\"", c) + Close("rel2") +
                       B64Part("m2", "application/zip", "; name=\"z.zip\"", d) + Close("m2"),
                   {{"one.png", b}, {"two.png", c}, {"z.zip", d}}});

  // The boundary can be found only once the folded lines are joined. The type parameter ahead of
  // it names another multipart type, which must not be taken for the type of this container.
  cases.push_back({"related{alternative, image}, boundary on the third header line",
                   head +
                       Crlf({"Content-Type: multipart/related;", "\ttype=\"multipart/alternative\";",
                             "\tboundary=\"rel3\"", ""}) +
                       Crlf({"--rel3"}) + Alternative("alt3") +
                       B64Part("rel3", "image/gif", "; name=\"pic.gif\"", b) + Close("rel3"),
                   {{"pic.gif", b}}});

  // With no multipart around it, the base64 runs to the end of the mail and no delimiter stops it.
  // The encoding has to be remembered until the type and name have been read.
  cases.push_back({"single part, Content-Transfer-Encoding before Content-Type",
                   head + Crlf({"Content-Transfer-Encoding: base64",
                                "Content-Type: application/octet-stream; name=\"s.bin\"", ""}) +
                       Base64Lines(a),
                   {{"s.bin", a}}});

  // A complete message with its own headers and blank line, ready to serve as the body of a
  // message/rfc822 part. Its closing line ends in CR LF, so the outer delimiter can follow
  // directly. The next two cases share it, so a change here alters both.
  const std::string inner =
      Crlf({"From: b@example.org", "Subject: inner", "Content-Type: multipart/mixed; boundary=\"in5\"", ""}) +
      Part("in5", {"Content-Type: text/plain"}, "inner text\r\n") +
      B64Part("in5", "application/octet-stream", "; name=\"inner.bin\"", b) + Close("in5");
  // The file after the embedded message shows that the reader returns to m5 once in5 has closed.
  cases.push_back({"mixed{text, message/rfc822{mixed{text, attachment}}, attachment}",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"m5\"", ""}) +
                       Part("m5", {"Content-Type: text/plain"}, "see below\r\n") +
                       Part("m5", {"Content-Type: message/rfc822"}, inner) +
                       B64Part("m5", "application/octet-stream", "; name=\"after.bin\"", c) + Close("m5"),
                   {{"inner.bin", b}, {"after.bin", c}}});

  // This message is itself the attachment: name and encoding stand in the embedded header and
  // there is no inner boundary. Its base64 therefore ends where the outer delimiter --m6-- begins.
  const std::string inner2 =
      Crlf({"Subject: second", "Content-Type: application/octet-stream; name=\"second.bin\"",
            "Content-Transfer-Encoding: base64", ""}) + Base64Lines(d);
  cases.push_back({"two embedded messages",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"m6\"", ""}) +
                       Part("m6", {"Content-Type: text/plain"}, "two forwarded\r\n") +
                       Part("m6", {"Content-Type: message/rfc822"}, inner) +
                       Part("m6", {"Content-Type: message/rfc822"}, inner2) + Close("m6"),
                   {{"inner.bin", b}, {"second.bin", d}}});

  // The line "--bx-inner" starts with "--bx", so a reader that compares just the beginning would
  // end the inner container too early. A delimiter line has to match as a whole, with "--" as the
  // one permitted suffix apart from trailing blanks.
  cases.push_back({"a boundary that begins an inner boundary",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"bx\"", ""}) + Crlf({"--bx"}) +
                       Crlf({"Content-Type: multipart/related; boundary=\"bx-inner\"", ""}) +
                       B64Part("bx-inner", "image/png", "; name=\"in.png\"", c) + Close("bx-inner") +
                       B64Part("bx", "application/octet-stream", "; name=\"out.bin\"", e) + Close("bx"),
                   {{"in.png", c}, {"out.bin", e}}});

  // The last line end before a delimiter is not content. The body of ends.txt closes with two, so
  // one remains in the file; open.txt closes with one, so none remains. The first part has a name
  // and must be saved, not passed over as the message text. It has no inner line end, so it needs
  // no entry among the text files.
  cases.push_back({"7bit text attachments with and without a final line end, a named first part",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"m8\"", ""}) +
                       Part("m8",
                            {"Content-Type: text/plain; name=\"first.txt\"",
                             "Content-Disposition: attachment; filename=\"first.txt\""},
                            "first part\r\n") +
                       Part("m8",
                            {"Content-Type: text/plain", "Content-Transfer-Encoding: 7bit",
                             "Content-Disposition: attachment; filename=\"ends.txt\""},
                            "line one\r\nline two\r\n\r\n") +
                       Part("m8",
                            {"Content-Type: text/plain", "Content-Transfer-Encoding: 7bit",
                             "Content-Disposition: attachment; filename=\"open.txt\""},
                            "line one\r\nline two\r\n") +
                       Close("m8"),
                   {{"first.txt", "first part"}, {"ends.txt", "line one\r\nline two\r\n"},
                    {"open.txt", "line one\r\nline two"}},
                   {"ends.txt", "open.txt"}});

  // No delimiter follows the body here, so the final CR LF stays in the file, unlike in the
  // multipart case above.
  cases.push_back({"a single-part text/plain mail naming a file",
                   head + Crlf({"Content-Type: text/plain; charset=us-ascii",
                                "Content-Disposition: attachment; filename=\"note.txt\"", ""}) +
                       "first line\r\nsecond line\r\n",
                   {{"note.txt", "first line\r\nsecond line\r\n"}},
                   {"note.txt"}});

  // The CR LF sits inside the encoded data, so it survives even when the mail is saved with LF.
  // That is why this file is not listed among the text files.
  cases.push_back({"a single-part base64 text/plain mail naming a file",
                   head + Crlf({"Content-Type: text/plain; name=\"b64.txt\"", "Content-Transfer-Encoding: base64",
                                ""}) +
                       Base64Lines("text sent as base64\r\n"),
                   {{"b64.txt", "text sent as base64\r\n"}}});

  // The file name comes from the uuencode block, as the part has none. The words before the block
  // yield no file of their own.
  cases.push_back({"an unnamed plain part holding a uuencode block",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"m9\"", ""}) +
                       B64Part("m9", "application/octet-stream", "; name=\"x.bin\"", e) +
                       Part("m9", {"Content-Type: text/plain"}, "Here it is:\r\n\r\n" + Uuencode("u.bin", a)) +
                       Close("m9"),
                   {{"x.bin", e}, {"u.bin", a}}});

  // Here the block sits in the part a reader would show as the message text, so that part has to
  // be searched as well.
  cases.push_back({"a first text part holding a uuencode block",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"m11\"", ""}) +
                       Part("m11", {"Content-Type: text/plain"}, "Here it is:\r\n\r\n" + Uuencode("v.bin", c)) +
                       B64Part("m11", "application/octet-stream", "; name=\"y.bin\"", e) + Close("m11"),
                   {{"v.bin", c}, {"y.bin", e}}});

  // In Latin-1 the Q word's =E9 is e with acute, and the B word decodes to UTF-8 bytes. The two
  // numbered pieces "long%20na" and "me.bin" join to "long name.bin", with the charset given in
  // the first piece alone. The unquoted name keeps what follows its blank, and the raw bytes FC
  // and DF, which have no declared charset, are expected as Latin-1. Seven names share five
  // payloads, so the last two use 100-byte prefixes to stay distinct.
  cases.push_back({"names in other charsets and forms",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"m10\"", ""}) +
                       B64Part("m10", "application/octet-stream", "; name=\"=?iso-8859-1?Q?caf=E9.bin?=\"", a) +
                       B64Part("m10", "application/octet-stream", "; name=\"=?utf-8?B?w7xiZXIuYmlu?=\"", b) +
                       Part("m10",
                            {"Content-Type: application/octet-stream", "Content-Transfer-Encoding: base64",
                             "Content-Disposition: attachment; filename*=utf-8''na%C3%AFve.bin"},
                            Base64Lines(c)) +
                       Part("m10",
                            {"Content-Type: application/octet-stream", "Content-Transfer-Encoding: base64",
                             "Content-Disposition: attachment;", " filename*0*=utf-8''long%20na;",
                             " filename*1*=me.bin"},
                            Base64Lines(d)) +
                       Part("m10",
                            {"Content-Type: application/octet-stream; name=only.bin",
                             "Content-Transfer-Encoding: base64"},
                            Base64Lines(e)) +
                       Part("m10",
                            {"Content-Type: application/octet-stream", "Content-Transfer-Encoding: base64",
                             "Content-Disposition: attachment; filename=with blank.bin"},
                            Base64Lines(a.substr(0, 100))) +
                       Part("m10",
                            {"Content-Type: application/octet-stream", "Content-Transfer-Encoding: base64",
                             "Content-Disposition: attachment; filename=\"gr\xFC\xDF.bin\""},
                            Base64Lines(b.substr(0, 100))) +
                       Close("m10"),
                   {{"caf\u00e9.bin", a},
                    {"\u00fcber.bin", b},
                    {"na\u00efve.bin", c},
                    {"long name.bin", d},
                    {"only.bin", e},
                    {"with blank.bin", a.substr(0, 100)},
                    {"gr\u00fc\u00df.bin", b.substr(0, 100)}}});

  // Names as Japanese mailers write them: upper-case prefixes, folded
  // lines, Q encoding, two adjacent words, characters whose code page 932
  // form differs, and an RFC 2231 name with a byte outside its charset.
  cases.push_back({"ISO-2022-JP names in the forms mailers write",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"j1\"", ""}) +
                       Part("j1", {"Content-Type: text/plain;", " name=\"=?ISO-2022-JP?B?GyRCPEw/PxsoQigyKS5qcGc=?=\""},
                            "folded\r\n") +
                       B64Part("j1", "application/pdf", "; name=\"=?ISO-2022-JP?Q?=1B=24B=3BqNA=1B=28B=2Epdf?=\"", a) +
                       B64Part("j1", "application/octet-stream",
                               "; name=\"=?ISO-2022-JP?B?GyRCJUYbKEI=?= =?ISO-2022-JP?B?GyRCJTklSBsoQi5iaW4=?=\"", b) +
                       Part("j1", {"Content-Type: text/plain; name=\"=?ISO-2022-JP?B?GyRCMnE1RCFBNUQ7dk8/IV0hQhsoQi50eHQ=?=\""},
                            "wave\r\n") +
                       Part("j1",
                            {"Content-Type: application/octet-stream", "Content-Transfer-Encoding: base64",
                             "Content-Disposition: attachment; "
                             "filename*=iso-2022-jp'ja'%1B%24B%25F%259%25H%1B%28Bre%8Aport.bin"},
                            Base64Lines(c)) +
                       Close("j1"),
                   {{"\u5199\u771f(2).jpg", "folded"},
                    {"\u8cc7\u6599.pdf", a},
                    {"\u30c6\u30b9\u30c8.bin", b},
                    {"\u4f1a\u8b70\u301c\u8b70\u4e8b\u9332\u2212\u2016.txt", "wave"},
                    {"\u30c6\u30b9\u30c8re\ufffdport.bin", c}},
                   {"\u5199\u771f(2).jpg", "\u4f1a\u8b70\u301c\u8b70\u4e8b\u9332\u2212\u2016.txt"}});

  // A text part whose only name is an RFC 2231 UTF-8 one with a byte UTF-8
  // does not allow: the name keeps the rest, the byte replaced.
  cases.push_back({"a text part named only in RFC 2231 UTF-8 with a bad byte",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"r1\"", ""}) +
                       Part("r1", {"Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: 7bit"},
                            "body\r\n") +
                       Part("r1",
                            {"Content-Type: text/plain; charset=utf-8;", " name*=utf-8'ja'my%20notes%8A.txt",
                             "Content-Transfer-Encoding: 7bit"},
                            "delta end\r\ntext\r\n") +
                       Close("r1"),
                   {{"my notes\ufffd.txt", "delta end\r\ntext"}},
                   {"my notes\ufffd.txt"}});

  // The second part is inline and nameless, so no file is expected from it, and it must not
  // inherit "first.bin" from the part before. In the third, the disposition comes first without a
  // name, and the name in the later Content-Type still has to count.
  cases.push_back({"a disposition without a name ahead of its type, after a named part",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"d1\""}) + "\r\n" +
                       B64Part("d1", "application/octet-stream", "; name=\"first.bin\"", a) +
                       Part("d1",
                            {"Content-Disposition: inline", "Content-Type: image/png",
                             "Content-Transfer-Encoding: base64"},
                            Base64Lines(b)) +
                       Part("d1",
                            {"Content-Disposition: inline", "Content-Type: image/png; name=\"own.png\"",
                             "Content-Transfer-Encoding: base64"},
                            Base64Lines(c)) +
                       Close("d1"),
                   {{"first.bin", a}, {"own.png", c}}});

  // A nameless part marked as attachment gets a made-up name from its position, counted from one
  // with the text included, and an extension from its type: the calendar is second, giving
  // mail-part2.ics, and the PDF third, giving mail-part3.pdf. The signature has neither a name nor
  // an attachment disposition, so it yields nothing.
  cases.push_back({"unnamed attachments beside a signature",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"u1\"", ""}) +
                       Part("u1", {"Content-Type: text/plain"}, "invitation\r\n") +
                       Part("u1",
                            {"Content-Type: text/calendar; method=REQUEST", "Content-Disposition: attachment",
                             "Content-Transfer-Encoding: 7bit"},
                            "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n") +
                       Part("u1",
                            {"Content-Disposition: attachment", "Content-Type: application/pdf",
                             "Content-Transfer-Encoding: base64"},
                            Base64Lines(d)) +
                       Part("u1", {"Content-Type: application/pgp-signature"}, "-----BEGIN PGP SIGNATURE-----\r\n") +
                       Close("u1"),
                   {{"mail-part2.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR"}, {"mail-part3.pdf", d}},
                   {"mail-part2.ics"}});

  // The closing delimiter is left out, so the last part ends with the mail and must still be
  // saved. Its final line end is dropped as if a delimiter followed, which differs from the
  // single-part text mail that keeps its own.
  cases.push_back({"a uuencoded file in a first part declared 8bit, an open last part",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"o1\"", ""}) +
                       Part("o1", {"Content-Type: text/plain", "Content-Transfer-Encoding: 8bit"},
                            "Attached:\r\n\r\n" + Uuencode("first.uu.bin", e)) +
                       Part("o1", {"Content-Type: text/plain; name=\"open.txt\""}, "no closing line\r\nafter it\r\n"),
                   {{"first.uu.bin", e}, {"open.txt", "no closing line\r\nafter it"}},
                   {"open.txt"}});

  // The mail stops right after the blank line. The file must still be written, with zero bytes.
  cases.push_back({"a single-part mail with an empty base64 body",
                   head + Crlf({"Content-Type: application/octet-stream; name=\"empty.bin\"",
                                "Content-Transfer-Encoding: base64", ""}),
                   {{"empty.bin", ""}}});
  // The kinds of attachment that uudeview behind the program used to lose.
  cases.push_back({"an x-uuencode part",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"k1\"", ""}) +
                       Part("k1", {"Content-Type: text/plain"}, "see attached\r\n") +
                       Part("k1",
                            {"Content-Type: application/octet-stream; name=\"xu.bin\"",
                             "Content-Transfer-Encoding: x-uuencode"},
                            Uuencode("xu.bin", a)) +
                       Close("k1"),
                   {{"xu.bin", a}}});
  // Control bytes and 0xFF have to come through unchanged. The CR LF after them belongs to the
  // delimiter and is not in the expected data.
  cases.push_back({"a binary part",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"k2\"", ""}) +
                       Part("k2",
                            {"Content-Type: application/octet-stream; name=\"raw.bin\"",
                             "Content-Transfer-Encoding: binary"},
                            "raw bytes\x01\x02\xff\r\n") +
                       Close("k2"),
                   {{"raw.bin", "raw bytes\x01\x02\xff"}}});
  // The first part keeps the plain name and the second gets " (1)" before its extension, so
  // neither overwrites the other and the order of the parts decides which is which.
  cases.push_back({"two parts of one name",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"k3\"", ""}) +
                       B64Part("k3", "image/png", "; name=\"image001.png\"", b) +
                       B64Part("k3", "image/png", "; name=\"image001.png\"", c) + Close("k3"),
                   {{"image001.png", b}, {"image001 (1).png", c}}});
  // Text stands on both sides of the block. The decoder has to find the start after two ordinary
  // lines and leave out "bye" after the end, and the first part must yield no file.
  cases.push_back({"uuencode after junk lines in a 7bit part",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"k4\"", ""}) +
                       Part("k4", {"Content-Type: text/plain", "Content-Transfer-Encoding: 7bit"}, "hello\r\n") +
                       Part("k4", {"Content-Type: text/plain", "Content-Transfer-Encoding: 7bit"},
                            "some words\r\nand more\r\n" + Uuencode("junk.bin", d) + "bye\r\n") +
                       Close("k4"),
                   {{"junk.bin", d}}});
  // The innermost message, which holds the attachment directly without a multipart. The loop below
  // wraps it from the inside out.
  std::string deep = Crlf({"Subject: original", "Content-Type: application/octet-stream; name=\"deep.bin\"",
                           "Content-Transfer-Encoding: base64", ""}) +
                     Base64Lines(e);
  for (int level = 0; level < 3; ++level) {
    // Each level needs its own boundary, or an inner delimiter would end an outer container. This
    // b hides the payload of the same name until the loop body ends.
    const std::string b = "fw" + std::to_string(level);
    // The right side is built in full from the old text before the assignment replaces it, so each
    // pass encloses the previous result: fw0 ends up innermost and fw2 outermost.
    deep = Crlf({"Subject: forwarded", "Content-Type: multipart/mixed; boundary=\"" + b + "\"", ""}) +
           Part(b, {"Content-Type: text/plain"}, "forwarded\r\n") + Part(b, {"Content-Type: message/rfc822"}, deep) +
           Close(b);
  }
  // With k5 around the three levels, the way in leads through k5, fw2, fw1 and fw0, four embedded
  // messages in all, before deep.bin is reached. The "forwarded" texts on the way are not files.
  cases.push_back({"an attachment in a message forwarded three times",
                   head + Crlf({"Content-Type: multipart/mixed; boundary=\"k5\"", ""}) +
                       Part("k5", {"Content-Type: message/rfc822"}, deep) + Close("k5"),
                   {{"deep.bin", e}}});
  return cases;
}

}  // namespace parvonel::real_mails
