// parvonel-extract, the decoder shipped beside the program, run on every
// shape the program hands to its decoders and on mails given to it
// directly. Every fixture is encoded here from a known original; the
// decoded file must equal it byte for byte, and where an independent
// decoder exists (Python's email and binascii, unar for BinHex) that one
// must read the same bytes out of the same input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/backend/decoder_fixtures.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using FileMap = std::map<std::string, std::string>;

// Runs the built decoder as a separate process and compares the folder it fills, its exit status
// and its messages with what the test expects. Inputs are put together from Crlf, Part, Mail and
// the encoders, written below a temporary folder that the fixture makes for the test, and handed
// over through Run or Spawn; Files then reads the result back as a map from name to bytes.
// Settings reach the decoder through environment variables, so a test that calls Spawn itself has
// to set the extraction folder too. Several tests also need zip, unar, python3 or GNU time on the
// machine.
const std::string kProgram = std::string(PARVONEL_BIN_DIR) + "/parvonel-extract";

// Python's own decoders, as a second opinion on a fixture: "email" saves
// every part that names a file, "uu" every begin ... end block, "textuu"
// every begin ... end block in the decoded text of a part without a name,
// "embedded" what "email" saves, also from messages sent in base64 or
// quoted-printable.
constexpr const char* kPythonDecoder = R"(
import binascii, email, os, quopri, sys
from email import policy
mode, src, out = sys.argv[1:4]
data = open(src, 'rb').read()
os.makedirs(out, exist_ok=True)
def save(name, payload):
    open(os.path.join(out, name), 'wb').write(payload)
def uu(data):
    lines = data.replace(b'\r\n', b'\n').split(b'\n')
    i = 0
    while i < len(lines):
        if lines[i].startswith(b'begin '):
            name, buf = lines[i].split(b' ', 2)[2].decode(), b''
            i += 1
            while i < len(lines) and lines[i].strip() != b'end':
                if lines[i].strip():
                    buf += binascii.a2b_uu(lines[i])
                i += 1
            save(name, buf)
        i += 1
def embedded(data):
    # A message sent in base64 or quoted-printable is parsed by email as a
    # message of its encoded text: decoded here and read once more.
    for part in email.message_from_bytes(data, policy=policy.compat32).walk():
        cte = str(part.get('content-transfer-encoding', '')).strip().lower()
        if part.get_content_type() == 'message/rfc822' and cte in ('base64', 'quoted-printable'):
            raw = part.get_payload()[0].as_bytes()
            embedded(binascii.a2b_base64(b''.join(raw.split())) if cte == 'base64' else quopri.decodestring(raw))
        elif not part.is_multipart() and part.get_filename():
            save(part.get_filename(), part.get_payload(decode=True))
if mode == 'uu':
    uu(data)
elif mode == 'embedded':
    embedded(data)
else:
    for part in email.message_from_bytes(data, policy=policy.default).walk():
        if part.is_multipart():
            continue
        if mode == 'email' and part.get_filename():
            save(part.get_filename(), part.get_payload(decode=True))
        if mode == 'textuu' and not part.get_filename():
            uu(part.get_payload(decode=True))
)";

// An empty string in the list becomes an empty line, which is how callers end a header block: {"A:
// b", ""} gives "A: b\r\n\r\n".
std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Drops a CR only when an LF follows it, so a lone CR survives: "a\r\nb\rc" becomes "a\nb\rc". It
// serves both to build inputs with LF line ends and to level the output of Python's decoder.
std::string ToLf(std::string s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

// The empty string ends the mail's header, and "preamble" is text before the first boundary, which
// belongs to no part and must not turn up in a result.
std::string Mail(const std::string& boundary, const std::vector<std::string>& parts) {
  std::string out = Crlf({"From: a@example.org", "Subject: s", "MIME-Version: 1.0",
                          "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"", "", "preamble"});
  // The boundary line is appended directly, so a part has to end with its own CR LF or the next
  // "--" would not start a line. In MIME that last CR LF belongs to the boundary and not to the
  // part's content.
  for (const std::string& p : parts) out += "--" + boundary + "\r\n" + p;
  return out + "--" + boundary + "--\r\n";
}

// Crlf ends the last header line and the added CR LF makes the empty line after it; the body
// follows unchanged, so its line ends are the caller's business.
std::string Part(const std::vector<std::string>& header, const std::string& body) {
  return Crlf(header) + "\r\n" + body;
}

// Names and sizes, for a failure message that stays readable.
std::string Summary(const FileMap& files) {
  std::string out = "{";
  for (const auto& [name, bytes] : files) out += " " + name + ":" + std::to_string(bytes.size());
  return out + " }";
}

// Gives a test its own folder, which is also the working directory of the programs it starts
// through Run, so that relative names resolve there. TearDown deletes the folder with everything
// in it, after a failed assertion too.
class ExtractProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX inside `tmpl` and returns a pointer into that same buffer, so
    // the path is copied into dir_ before `tmpl` goes out of scope.
    std::string tmpl = (fs::temp_directory_path() / "parvonel-extract-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The files in `folder`, by name, and every other kind of entry as "?".
  static FileMap Files(const std::string& folder) {
    FileMap files;
    // A folder that does not exist reads as an empty map, so comparing with {} cannot tell a
    // missing folder from an empty one.
    if (!fs::is_directory(folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      const std::string name = e.path().lexically_relative(folder).string();
      // is_regular_file follows a symbolic link, so the link is tested for separately; otherwise a
      // link to a file would be read as if it were the file. Subfolders appear as "?" themselves,
      // and the files in them under names such as "b/out/x.bin".
      files[name] = e.is_regular_file() && !e.is_symlink() ? ReadAll(e.path().string()) : "?";
    }
    return files;
  }
  Outcome Run(const std::string& input, const std::string& out,
              std::map<std::string, std::optional<std::string>> env = {}) {
    // Assigned, so `out` wins over an entry of the same name in `env`.
    env["PARVONEL_EXTRACT_DIR"] = out;
    // emplace leaves an existing entry alone: a test that passes a bus address keeps it, and for
    // the others the variable is removed, which keeps desktop notifications out of the run.
    env.emplace("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    return Spawn({kProgram, input}, dir_, env);
  }
  std::string dir_;
};

// Which second decoder reads the fixture. kNone skips that step, kUnar runs unar, and the rest
// select a mode of the Python script. kEmailText uses the same mode as kEmail but brings the line
// ends of Python's result to LF before comparing.
enum class Check { kNone, kEmail, kEmailText, kUu, kTextUu, kEmbedded, kUnar };

TEST_F(ExtractProgram, DecodesEachKindIntoTheExtractionFolder) {
  // The sizes leave different remainders in groups of three bytes: 5000 = 3 * 1666 + 2 ends in one
  // "=" in base64, and 700 = 3 * 233 + 1 ends in two. RandomBytes also puts three 0x90 bytes at
  // offsets 10 to 12, so the BinHex cases go through its escape.
  const std::string binary = RandomBytes(5000, 7);
  const std::string small = RandomBytes(700, 8);
  // Holds what quoted-printable has to treat specially: bytes above 126, "=" (written =3D), a
  // blank at the end of a line (written =20) and a line too long for one encoded line, which is
  // split by a trailing "=".
  const std::string text =
      "Grüße aus Tōkyō: 添付ファイル\n"
      "a=b, 100% sure; trailing blank \n"
      "tab\tinside and a very long line that goes on and on past the seventy-six characters that one "
      "quoted-printable line may hold\n"
      "the end\n";
  ASSERT_EQ(Spawn({"mkdir", "zipsrc"}, dir_).status, 0);
  Write(Path("zipsrc/inner.bin"), binary);
  // Run inside zipsrc, so that the archive holds "inner.bin" without a folder in front and the
  // expected map needs just that name.
  const Outcome zip = Spawn({"zip", "-q", "-X", "../archive.zip", "inner.bin"}, Path("zipsrc"));
  ASSERT_EQ(zip.status, 0) << "zip (Debian package zip) is needed: " << zip.output;

  std::string binary_body = binary;  // raw bytes whose lines end in CR LF, LF and CR
  // The "binary part" case puts one more CR LF behind these bytes. It belongs to the boundary
  // line, so the decoded file must stop at "end", with the mixed line ends before it untouched.
  binary_body += "\r\nline\nline\rend";
  std::string deep = Part({"Content-Type: application/octet-stream; name=\"deep.bin\"",
                           "Content-Transfer-Encoding: base64"},
                          Base64Lines(small));
  // Wraps the mail built so far as a message/rfc822 part of a new multipart mail. The attachment
  // goes in at level 0, level 3 is the outermost, and the levels use the boundaries f0 to f3, so
  // that an inner boundary line cannot be taken for one of an outer mail.
  for (int level = 0; level < 4; ++level) {
    deep = Crlf({"Subject: forwarded " + std::to_string(level), "Content-Type: multipart/mixed; boundary=\"f" +
                                                                    std::to_string(level) + "\"",
                 ""}) +
           "--f" + std::to_string(level) + "\r\n" + Part({"Content-Type: text/plain"}, "see the forwarded one\r\n") +
           "--f" + std::to_string(level) + "\r\n" + Part({"Content-Type: message/rfc822"}, deep) + "--f" +
           std::to_string(level) + "--\r\n";
  }

  // Forwarded messages sent in an encoding: a mail of two attachments,
  // whose second part is itself a message sent in base64.
  const std::string forwarded =
      Mail("in1", {Part({"Content-Type: text/plain"}, "see below\r\n"),
                   Part({"Content-Type: application/octet-stream; name=\"fwd.bin\"", "Content-Transfer-Encoding: base64"},
                        Base64Lines(binary))});
  // Case b12 sends this mail in quoted-printable, so the way to fwd.bin undoes three encodings:
  // quoted-printable for the outer message, base64 for the inner message and base64 for the
  // attachment.
  const std::string twice =
      Mail("in2", {Part({"Content-Type: application/octet-stream; name=\"outer.bin\"",
                         "Content-Transfer-Encoding: base64"},
                        Base64Lines(small)),
                   Part({"Content-Type: message/rfc822", "Content-Transfer-Encoding: base64"}, Base64Lines(forwarded))});

  struct Case {
    const char* what;
    std::string input;
    // The whole expected content of the folder: an additional file fails the case just as a
    // missing one does.
    FileMap decoded;  // name -> bytes
    Check check;
  };
  const std::string hqx = BinHexLines("h.bin", binary);
  // The expected maps also settle which name wins. In b5 the file is called named.bin after the
  // part's header, not other-name.bin after the begin line. In b3 the second image001.png becomes
  // "image001 (1).png". In the one-line uuencode case, the later "begin 644 not-this" has no end
  // line and must yield neither a file nor a failure.
  const Case cases[] = {
      {"MIME envelope, base64", MimeEnvelope("att.bin", "base64", Base64Lines(binary)), {{"att.bin", binary}},
       Check::kEmail},
      {"MIME envelope, base64 of one line", MimeEnvelope("s.bin", "base64", Base64Lines("ab")), {{"s.bin", "ab"}},
       Check::kEmail},
      {"MIME envelope, empty body", MimeEnvelope("empty.bin", "base64", ""), {{"empty.bin", ""}}, Check::kEmail},
      {"MIME envelope, quoted-printable", MimeEnvelope("notes.txt", "quoted-printable", QuotedPrintableLines(text)),
       {{"notes.txt", text}}, Check::kEmailText},
      {"uuencode envelope", Uuencode("u.bin", binary), {{"u.bin", binary}}, Check::kUu},
      {"uuencode envelope of an empty body", "begin 644 nothing.bin\r\nend\r\n", {{"nothing.bin", ""}},
       Check::kNone},
      {"uuencode of one line, and the rest of a mail after it",
       "\r\n" + Uuencode("small.bin", "tiny\x90") + "\r\n--b--\r\n\r\nbegin 644 not-this\r\n",
       {{"small.bin", "tiny\x90"}}, Check::kNone},
      {"uuencode after junk lines, twice in one text",
       "Here they are:\r\nsome more words\r\n" + Uuencode("one.bin", small) + "and the second\r\n" +
           Uuencode("two.bin", binary),
       {{"one.bin", small}, {"two.bin", binary}}, Check::kUu},
      {"uuencode with LF line ends and the blanks at the line ends lost",
       ToLf(Uuencode("lost.bin", std::string(90, '\0'))), {{"lost.bin", std::string(90, '\0')}}, Check::kNone},
      {"xxencode", Uuencode("x.bin", binary, kXxAlphabet), {{"x.bin", binary}}, Check::kNone},
      {"xxencode of one line", Uuencode("xs.bin", "tiny", kXxAlphabet), {{"xs.bin", "tiny"}}, Check::kNone},
      {"yEnc in a text", "see below\r\n" + Yenc("y.bin", binary) + "bye\r\n", {{"y.bin", binary}}, Check::kNone},
      {"BinHex with its header line, as saved from a mail",
       "\r\n(This file must be converted with BinHex 4.0)\r\n\r\n" + hqx + "\r\n", {{"h.bin", binary}},
       Check::kUnar},
      {"BinHex body under the header line the program adds",
       "(This file must be converted with BinHex 4.0)\r\n" + BinHexLines("h2.bin", binary), {{"h2.bin", binary}},
       Check::kUnar},
      {"BinHex with a resource fork",
       "(This file must be converted with BinHex 4.0)\r\n" + BinHexLines("fork.bin", small, "RSRC\x90\x90"),
       {{"fork.bin", small}, {"fork.bin.rsrc", "RSRC\x90\x90"}}, Check::kNone},
      {"mail with a base64 part and BinHex in a text part",
       "Content-Type: multipart/mixed;\tboundary=\"ParvonelBoundary2001\"\r\n\r\n"
       "--ParvonelBoundary2001\r\n"
       "Content-Type: application/octet-stream; name=\"a.bin\"\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\n" +
           Base64Lines(text) +
           "--ParvonelBoundary2001\r\n"
           "Content-Type: text/plain\r\n\r\n"
           "Here it is:\r\n(This file must be converted with BinHex 4.0)\r\n" +
           hqx + "--ParvonelBoundary2001--\r\n",
       {{"a.bin", text}, {"h.bin", binary}}, Check::kNone},
      {"x-uuencode part",
       Mail("b1", {Part({"Content-Type: application/octet-stream; name=\"xu.bin\"",
                         "Content-Transfer-Encoding: x-uuencode"},
                        Uuencode("xu.bin", binary))}),
       {{"xu.bin", binary}}, Check::kEmail},
      {"binary part",
       Mail("b2", {Part({"Content-Type: application/octet-stream; name=\"raw.bin\"",
                         "Content-Transfer-Encoding: binary"},
                        binary_body + "\r\n")}),
       {{"raw.bin", binary_body}}, Check::kNone},
      {"two parts of one name",
       Mail("b3", {Part({"Content-Type: image/png; name=\"image001.png\"", "Content-Transfer-Encoding: base64"},
                        Base64Lines(small)),
                   Part({"Content-Type: image/png; name=\"image001.png\"", "Content-Transfer-Encoding: base64"},
                        Base64Lines(binary))}),
       {{"image001.png", small}, {"image001 (1).png", binary}}, Check::kNone},
      {"a 7bit text part with uuencode after junk lines",
       Mail("b4", {Part({"Content-Type: text/plain", "Content-Transfer-Encoding: 7bit"},
                        "Hello,\r\n\r\nthe file:\r\n\r\n" + Uuencode("in7bit.bin", binary) + "\r\nregards\r\n")}),
       {{"in7bit.bin", binary}}, Check::kNone},
      {"a named 8bit part that holds a uuencode block",
       Mail("b5", {Part({"Content-Type: application/octet-stream; name=\"named.bin\"",
                         "Content-Transfer-Encoding: 8bit"},
                        "junk\r\n" + Uuencode("other-name.bin", small))}),
       {{"named.bin", small}}, Check::kNone},
      {"base64 typed text/plain",
       Mail("b6", {Part({"Content-Type: text/plain; charset=us-ascii", "Content-Transfer-Encoding: 7bit"}, "hi\r\n"),
                   Part({"Content-Type: text/plain; name=\"report.pdf\"", "Content-Transfer-Encoding: base64"},
                        Base64Lines(binary))}),
       {{"report.pdf", binary}}, Check::kEmail},
      {"an attachment in a message forwarded three times", deep, {{"deep.bin", small}}, Check::kEmail},
      {"uuencode in a base64 text body",
       Mail("b9", {Part({"Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: base64"},
                        Base64Lines("Hello,\r\n\r\n" + Uuencode("in-b64.bin", binary) + "regards\r\n"))}),
       {{"in-b64.bin", binary}}, Check::kTextUu},
      {"uuencode in a quoted-printable text body",
       Mail("b10", {Part({"Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: quoted-printable"},
                         QuotedPrintableLines("Hello,\n\n" + ToLf(Uuencode("in-qp.bin", small)) + "regards\n"))}),
       {{"in-qp.bin", small}}, Check::kTextUu},
      {"a forwarded message sent in base64",
       Mail("b11", {Part({"Content-Type: text/plain"}, "forwarded:\r\n"),
                    Part({"Content-Type: message/rfc822", "Content-Transfer-Encoding: base64"},
                         Base64Lines(forwarded))}),
       {{"fwd.bin", binary}}, Check::kEmbedded},
      {"a forwarded message sent in quoted-printable, with one in base64 inside",
       Mail("b12", {Part({"Content-Type: message/rfc822", "Content-Transfer-Encoding: quoted-printable"},
                         QuotedPrintableLines(ToLf(twice)))}),
       {{"outer.bin", small}, {"fwd.bin", binary}}, Check::kEmbedded},
      {"names in other charsets and forms",
       Mail("b7", {Part({"Content-Type: application/octet-stream; name=\"=?iso-8859-1?Q?caf=E9.bin?=\"",
                         "Content-Transfer-Encoding: base64"},
                        Base64Lines(small)),
                   Part({"Content-Type: application/octet-stream", "Content-Transfer-Encoding: base64",
                         "Content-Disposition: attachment; filename*=utf-8''na%C3%AFve.bin"},
                        Base64Lines(binary)),
                   Part({"Content-Type: application/octet-stream; name=\"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=.txt\"",
                         "Content-Transfer-Encoding: base64"},
                        Base64Lines("jis"))}),
       {{"caf\u00e9.bin", small}, {"na\u00efve.bin", binary}, {"\u30c6\u30b9\u30c8.txt", "jis"}}, Check::kEmail},
      // Python's email takes the plain form here; the RFC 2231 form carries
      // the name as the sender wrote it.
      {"filename* preferred to filename",
       Mail("b8", {Part({"Content-Type: application/octet-stream", "Content-Transfer-Encoding: base64",
                         "Content-Disposition: attachment; filename=\"plain.bin\";",
                         " filename*=utf-8''%C3%BCber.bin"},
                        Base64Lines(small))}),
       {{"\u00fcber.bin", small}}, Check::kNone},
      {"begin-base64 block", "begin-base64 644 b64.bin\r\n" + Base64Lines(small) + "====\r\n", {{"b64.bin", small}},
       Check::kNone},
      {"zip archive", ReadAll(Path("archive.zip")), {{"inner.bin", binary}}, Check::kNone},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Path("input" + std::to_string(n));
    // The folders "not" and "yet" do not exist, so the decoder has to create the whole path.
    const std::string out = Path("out" + std::to_string(n) + "/not/yet");
    // The increment stands in the last of the three names, so input, output and second opinion of
    // a case share one number.
    const std::string second = Path("second" + std::to_string(n++));
    Write(input, c.input);
    const Outcome run = Run(input, out);
    EXPECT_EQ(run.status, 0) << run.output;
    const FileMap files = Files(out);
    // Compared inside EXPECT_TRUE and reported through Summary, because EXPECT_EQ would print
    // thousands of binary bytes when it fails.
    EXPECT_TRUE(files == c.decoded) << Summary(files) << " wanted " << Summary(c.decoded) << "\n" << run.output;
    // One line per file written, naming it and its size.
    for (const auto& [name, bytes] : c.decoded) {
      // For the zip archive the folder's content is compared above but no message is required. The
      // break leaves just this inner loop.
      if (c.check == Check::kNone && std::string(c.what) == "zip archive") break;
      // For the first case this looks for the path of att.bin followed by " (5000 bytes)" in
      // standard output.
      EXPECT_NE(run.out.find(out + "/" + name + " (" + std::to_string(bytes.size()) + " bytes)"), std::string::npos)
          << run.out;
    }
    if (c.check == Check::kNone) continue;
    Outcome other;
    if (c.check == Check::kUnar) {
      // -D keeps unar from making an extra folder around the files, so the names in `second`
      // compare directly with the expected ones.
      other = Spawn({"unar", "-q", "-D", "-o", second, input}, dir_);
    } else {
      // kEmail and kEmailText both end up at "email"; their difference is applied after the run.
      const char* mode = c.check == Check::kUu       ? "uu"
                         : c.check == Check::kTextUu ? "textuu"
                         : c.check == Check::kEmbedded ? "embedded"
                                                       : "email";
      // With -c, Python sets sys.argv[0] to "-c", so the script's argv[1:4] are the mode, the
      // input and the output folder.
      other = Spawn({"python3", "-c", kPythonDecoder, mode, input, second}, dir_);
    }
    // An assertion rather than an expectation: Spawn returns status -1 for a program that cannot
    // be started, so without python3 or unar the test stops here and the remaining cases do not
    // run.
    ASSERT_EQ(other.status, 0) << other.output;
    FileMap theirs = Files(second);
    if (c.check == Check::kEmailText) {
      // Python returns the decoded text with the CR LF line ends of the encoded body. The program
      // under test gets no such levelling: its file has to hold LF already.
      for (auto& [name, bytes] : theirs) bytes = ToLf(bytes);
    }
    EXPECT_TRUE(theirs == c.decoded) << "the independent decoder reads the fixture otherwise: " << Summary(theirs);
  }
}

TEST_F(ExtractProgram, SaysWhatFailedAndKeepsWhatItCould) {
  const std::string data = RandomBytes(2000, 21);
  std::string uu = Uuencode("cut.bin", data);
  // Half of the 2830 characters is 1415, which falls inside the 23rd encoded line. The next
  // statement cuts back to the last line end, leaving the begin line and 22 whole lines (990 bytes
  // of data) without an end line. The block is thus short of lines but has no broken one.
  uu.resize(uu.size() / 2);
  uu = uu.substr(0, uu.rfind("\r\n") + 2);
  std::string hqx = BinHexLines("crc.bin", data);
  // Index 300 is four lines of 66 characters plus 36, so it is no line end. It lies about 218
  // bytes into the decoded stream, past the 29 bytes of header and header CRC. Both replacement
  // letters belong to the BinHex alphabet, so just the checksum can reveal the change.
  hqx[300] = hqx[300] == 'A' ? 'B' : 'A';  // one character of the data fork changed
  std::string b64 = Base64Lines(data);
  // The first line takes 76 characters and its CR LF, so offset 80 is two characters into the
  // second line. "!" is not in the base64 alphabet; a decoder that skips it recovers the original
  // in full, which is why the case expects complete data together with status 1.
  b64.insert(80, "!!");
  struct Case {
    const char* what;
    std::string input;
    int status;
    std::string says;
    // Files that must be there. Unlike in the test above, others do not fail the case: cut.bin and
    // crc.bin are checked by name further down although their maps are empty here.
    FileMap decoded;
  };
  // A failure message does not always mean a lost file. The multipart mail without a closing
  // boundary counts as success with status 0, while the part with the unknown encoding "x-odd"
  // gives status 1 and is still saved as it came: "abc", without the CR LF that belongs to the
  // boundary.
  const Case cases[] = {
      {"bad characters", MimeEnvelope("bad.bin", "base64", b64), 1, "bad.bin: failed: bad characters",
       {{"bad.bin", data}}},
      {"a truncated uuencode block", uu, 1, "cut.bin: failed: truncated", {}},
      {"a wrong CRC", "(This file must be converted with BinHex 4.0)\r\n" + hqx, 1,
       "crc.bin: failed: CRC mismatch in the data fork", {}},
      {"a part that never ends",
       Crlf({"Content-Type: multipart/mixed; boundary=\"open\"", "", "--open",
             "Content-Type: application/octet-stream; name=\"open.bin\"", "Content-Transfer-Encoding: base64", ""}) +
           Base64Lines(data),
       0, "open.bin (2000 bytes)", {{"open.bin", data}}},
      {"an x-uuencode part without uuencode",
       Mail("x", {Part({"Content-Type: application/octet-stream; name=\"none.bin\"",
                        "Content-Transfer-Encoding: x-uuencode"},
                       "only words\r\n")}),
       1, "none.bin: failed: no encoded data found", {}},
      {"an unknown transfer encoding",
       Mail("u", {Part({"Content-Type: application/octet-stream; name=\"odd.bin\"",
                        "Content-Transfer-Encoding: x-odd"},
                       "abc\r\n")}),
       1, "odd.bin: failed: unknown transfer encoding \"x-odd\"", {{"odd.bin", "abc"}}},
      {"nothing encoded", "just a letter\r\nwith two lines\r\n", 1, "failed: nothing encoded found", {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Path("bad" + std::to_string(n));
    const std::string out = Path("out" + std::to_string(n++));
    Write(input, c.input);
    const Outcome run = Run(input, out);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.output;
    FileMap files = Files(out);
    // A cut or damaged file is kept with what could be decoded; only its
    // presence is checked where the bytes cannot be whole.
    for (const auto& [name, bytes] : c.decoded) {
      ASSERT_TRUE(files.count(name)) << name << "\n" << run.output;
      if (c.status == 0 || name == "bad.bin" || name == "odd.bin") {
        EXPECT_TRUE(files[name] == bytes) << name;
      }
    }
    if (std::string(c.what) == "a truncated uuencode block") {
      ASSERT_TRUE(files.count("cut.bin"));
      // Compares with a prefix of the original as long as the file itself, so the decoder is free
      // in how much it keeps, but what it keeps must be right.
      EXPECT_EQ(files["cut.bin"], data.substr(0, files["cut.bin"].size()));
    }
    if (std::string(c.what) == "a wrong CRC") {
      EXPECT_TRUE(files.count("crc.bin"));
    }
  }
}

TEST_F(ExtractProgram, HostileNamesStayInsideTheFolder) {
  // 304 characters in total. The expected name has 251 + 4 = 255, the usual limit of a file name
  // on Linux file systems, so the cut is made before the extension and ".bin" survives.
  const std::string long_name = std::string(300, 'n') + ".bin";
  // Pairs of header parameter and expected file name. Folders are dropped with either kind of
  // separator, and control characters turn into "_". ".." leaves no usable name, so the file gets
  // attachment-1.bin, although it is the sixth part of the mail.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"filename=\"../../escape.bin\"", "escape.bin"},
      {"filename=\"/etc/passwd\"", "passwd"},
      {"filename=\"C:\\\\Windows\\\\evil.bin\"", "evil.bin"},
      {"filename=\"=?utf-8?B?YQBiLmJpbg==?=\"", "a_b.bin"},  // a NUL in an encoded word
      {"filename=\"ctl\x01\x1f.bin\"", "ctl__.bin"},
      {"filename=\"..\"", "attachment-1.bin"},
      {"filename=\"" + long_name + "\"", std::string(251, 'n') + ".bin"},
  };
  std::vector<std::string> parts;
  FileMap expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The content carries the index, so a file stored under another part's name shows up in the
    // comparison.
    const std::string bytes = "file " + std::to_string(i);
    parts.push_back(Part({"Content-Type: application/octet-stream", "Content-Transfer-Encoding: base64",
                          "Content-Disposition: attachment; " + names[i].first},
                         Base64Lines(bytes)));
    expected[names[i].second] = bytes;
  }
  Write(Path("hostile.eml"), Mail("h", parts));
  // Two folders above "out", so that "../../escape.bin", if it were followed, would land in "a".
  // The count of entries below "a" covers that place, and the last check covers the test folder
  // one level further up.
  fs::create_directories(Path("a/b/out"));
  const Outcome run = Run(Path("hostile.eml"), Path("a/b/out"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Files(Path("a/b/out")), expected) << run.output;
  // Nothing anywhere else.
  EXPECT_EQ(Files(Path("a")).size(), expected.size() + 2) << "a/b and a/b/out and the files";
  EXPECT_FALSE(fs::exists(Path("escape.bin")));
}

TEST_F(ExtractProgram, NeverReplacesAnythingAtTheName) {
  fs::create_directories(Path("out/folder.bin"));
  Write(Path("outside"), "the user's file");
  // Writing through this link would change the file "outside", which is why its content is read
  // again after the run.
  fs::create_symlink(Path("outside"), Path("out/link.bin"));
  Write(Path("out/mine.bin"), "the user's own");
  // An executable script under the decoder's own name, standing for a program the user keeps in
  // the folder; the attachment of that name must not take its place.
  Write(Path("out/parvonel-extract"), "#!/bin/sh\necho companion\n");
  fs::permissions(Path("out/parvonel-extract"), fs::perms::owner_all);
  std::vector<std::string> parts;
  for (const char* name : {"folder.bin", "link.bin", "mine.bin", "parvonel-extract"}) {
    // The content "new " plus the name differs from what stood there before, so the comparison
    // shows which of the two files a name leads to.
    parts.push_back(Part({"Content-Type: application/octet-stream; name=\"" + std::string(name) + "\"",
                          "Content-Transfer-Encoding: base64"},
                         Base64Lines(std::string("new ") + name)));
  }
  Write(Path("m.eml"), Mail("n", parts));
  const Outcome run = Run(Path("m.eml"), Path("out"));
  EXPECT_EQ(run.status, 0) << run.output;
  const FileMap files = Files(Path("out"));
  // The number goes before the extension, or to the end when there is none, as in
  // "parvonel-extract (1)". The "?" entries are the folder and the link, still in place under
  // their old names.
  const FileMap expected = {
      {"folder.bin", "?"},
      {"folder (1).bin", "new folder.bin"},
      {"link.bin", "?"},
      {"link (1).bin", "new link.bin"},
      {"mine.bin", "the user's own"},
      {"mine (1).bin", "new mine.bin"},
      {"parvonel-extract", "#!/bin/sh\necho companion\n"},
      {"parvonel-extract (1)", "new parvonel-extract"},
  };
  EXPECT_EQ(files, expected) << run.output;
  EXPECT_EQ(ReadAll(Path("outside")), "the user's file");
  // The new file is no program, and nothing unfinished is left.
  struct stat st {};
  ASSERT_EQ(stat(Path("out/parvonel-extract (1)").c_str(), &st), 0);
  // 0111 covers the execute bits of owner, group and others.
  EXPECT_EQ(st.st_mode & 0111, 0u);
}

TEST_F(ExtractProgram, AHundredMegabyteLineInBoundedMemory) {
  // 100 MiB of base64 on one line: "eHh4" is "xxx". Written and checked a
  // piece at a time, so that the test itself stays small.
  const std::size_t groups = 25u << 20;
  {
    std::ofstream out(Path("long.txt"), std::ios::binary);
    // The "@" stands in for the body. It occurs nowhere else in the envelope, so the two halves
    // around it can be written before and after the long line.
    const std::string envelope = MimeEnvelope("long.bin", "base64", "@");
    out << envelope.substr(0, envelope.find('@'));
    std::string piece;
    for (int i = 0; i < 1 << 16; ++i) piece += "eHh4";
    // A piece is 65536 groups of four characters, 256 KiB. 25 * 2^20 groups make exactly 400
    // pieces, 100 MiB in all, with no remainder to write.
    for (std::size_t i = 0; i < groups; i += 1 << 16) out << piece;
    out << envelope.substr(envelope.find('@') + 1);
  }
  // The peak as GNU time sees it: a process spawned from this one would
  // count this one's memory as its own.
  const Outcome run = Spawn({"/usr/bin/time", "-f", "peak %M", kProgram, Path("long.txt")}, dir_,
                            {{"PARVONEL_EXTRACT_DIR", Path("out")}});
  EXPECT_EQ(run.status, 0) << run.output;
  // Three bytes for a group: 78,643,200 bytes, or 75 MiB.
  ASSERT_EQ(fs::file_size(Path("out/long.bin")), groups * 3);
  std::ifstream in(Path("out/long.bin"), std::ios::binary);
  std::string piece(1 << 20, '\0');
  bool all_x = true;
  // A read that meets the end of the file sets the stream to failed even if it delivered bytes;
  // the gcount test lets such a last, shorter piece through.
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    // find_first_not_of returns npos, the largest size_t, for a piece of x alone. The comparison
    // with gcount ignores what an earlier read left behind in the buffer.
    all_x = all_x && piece.find_first_not_of('x') >= static_cast<std::size_t>(in.gcount());
  }
  EXPECT_TRUE(all_x);
  // Searched from the end, because time writes its line after the program has finished, behind
  // whatever the decoder itself put on standard error.
  const std::size_t at = run.err.rfind("peak ");
  ASSERT_NE(at, std::string::npos) << run.err;
  // %M counts in KiB, so the limit is 64 MiB. That is less than the 75 MiB result and the 100 MiB
  // line, so a decoder that held either of them in memory would fail here.
  EXPECT_LT(std::stol(run.err.substr(at + 5)), 64 * 1024) << "peak memory in KiB";
}

TEST_F(ExtractProgram, TheProgramsTemporaryFileGoesWhenEverythingDecoded) {
  struct Case {
    const char* what;
    std::string input;
    // Also decides the expected exit status: 0 when the input goes, 1 when it stays.
    bool removed;
  };
  const Case cases[] = {
      {"decoded", Uuencode("t.bin", "abc"), true},
      {"something failed", "nothing here\r\n", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string prog = Path("prog" + std::to_string(n));
    const std::string out = Path("tout" + std::to_string(n++));
    fs::create_directories(prog);
    Write(prog + "/parvonel.tmp", c.input);
    // The variable names the same path as the argument, which marks the input as the program's own
    // temporary file and not one of the user's.
    const Outcome run = Run(prog + "/parvonel.tmp", out, {{"PARVONEL_TEMP_FILE", prog + "/parvonel.tmp"}});
    EXPECT_EQ(run.status, c.removed ? 0 : 1) << run.output;
    // Nothing left but the input when it is kept, under its own name.
    const FileMap left = c.removed ? FileMap{} : FileMap{{"parvonel.tmp", c.input}};
    // Compares the whole folder, so an input left behind under a different name would be noticed
    // as well.
    EXPECT_EQ(Files(prog), left) << run.output;
  }
  // Another file than the one named is left alone.
  Write(Path("other.uu"), Uuencode("o.bin", "abc"));
  // The variable points to a file other than the argument, so the input counts as the user's and
  // has to survive although everything in it decoded.
  EXPECT_EQ(Run(Path("other.uu"), Path("oout"), {{"PARVONEL_TEMP_FILE", Path("prog0/parvonel.tmp")}}).status, 0);
  EXPECT_TRUE(fs::exists(Path("other.uu")));
}

TEST_F(ExtractProgram, TemporaryFilesOfAKilledRunAreRemovedByTheNext) {
  // A process id that is no longer in use.
  const Outcome gone = Spawn({"sh", "-c", "echo $$"}, dir_);
  // The shell prints its own process id, and Spawn returns after that shell has ended.
  const std::string pid = gone.out.substr(0, gone.out.find('\n'));
  fs::create_directories(Path("out"));
  const std::string stale = Path("out/.parvonel-" + pid + "-3.part");
  const std::string named = Path("out/.parvonel-" + pid + "-4.part");
  Write(stale, "half a file");
  // The permissions are what tells the two files apart, since both names carry the id of an ended
  // process. The one without permission bits is a leftover and must go; the other has ordinary
  // permissions and must stay.
  fs::permissions(stale, fs::perms::none);
  Write(named, "a file a mail named so");
  Write(Path("in.uu"), Uuencode("new.bin", "abc"));
  const Outcome run = Run(Path("in.uu"), Path("out"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(named));
}

// The program's temporary file, moved aside by a run that is then killed
// with SIGKILL, is removed by the next run given a temporary file in that
// folder. A file of a run still going and a file the user named so stay.
TEST_F(ExtractProgram, TheInputOfAKilledRunIsRemovedByTheNext) {
  fs::create_directories(Path("prog"));
  const std::string input = Path("prog/parvonel.tmp");
  {
    // A mail whose body is read for a while (not binary data, which would
    // go to unar); sparse, so it costs no disk.
    std::ofstream out(input, std::ios::binary);
    // The empty line ends the header, so everything resize_file adds belongs to the body.
    out << "Subject: a long letter\r\n\r\n";
  }
  // 8 GiB, computed in uintmax_t because 8 << 30 does not fit into an int.
  fs::resize_file(input, std::uintmax_t{8} << 30);
  // Spawn would wait for the end of the run and does not give out the process id. exec keeps the
  // id that fork returned, so the name of the file moved aside can be worked out from it.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("PARVONEL_EXTRACT_DIR", Path("out").c_str(), 1);
    ::setenv("PARVONEL_TEMP_FILE", input.c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::execl(kProgram.c_str(), kProgram.c_str(), input.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string aside = Path("prog/.parvonel-" + std::to_string(pid) + "-0.part");
  struct stat st {};
  bool moved = false;
  // Waits for the file to have the new name and no permission bits, both of which the next run
  // must find. It polls up to 5000 times with a pause of 1 ms, so roughly five seconds at least
  // before giving up.
  for (int i = 0; i < 5000 && !moved; ++i) {
    moved = ::stat(aside.c_str(), &st) == 0 && (st.st_mode & 07777) == 0;
    if (!moved) ::usleep(1000);
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  // The killed process keeps its id until it is waited for; without this step the next run could
  // take the file's owner for one that is still running.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Checked after the kill and the wait, so a failure here leaves no child process behind.
  ASSERT_TRUE(moved) << "the input was not moved aside";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
  EXPECT_FALSE(fs::exists(input));

  // Beside it: one of a run that is still going (this test), and a file of
  // the user's with the same kind of name.
  const std::string running = Path("prog/.parvonel-" + std::to_string(::getpid()) + "-0.part");
  const std::string users = Path("prog/.parvonel-" + std::to_string(pid) + "-1.part");
  // No permission bits, but the id of this living test process: a file still in use, which must
  // stay.
  Write(running, "still read");
  fs::permissions(running, fs::perms::none);
  // The reverse: the id has ended, but the file has ordinary permissions, so it counts as the
  // user's own.
  Write(users, "mine");

  // The first run moved the file of this name away, so this creates a new one in the same folder,
  // which is the folder the second run has to clean up.
  Write(input, Uuencode("next.bin", "abc"));
  const Outcome run = Run(input, Path("out"), {{"PARVONEL_TEMP_FILE", input}});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(fs::exists(aside));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_EQ(ReadAll(users), "mine");
  // The killed run used the same extraction folder, so this also shows that it left nothing there.
  EXPECT_EQ(Files(Path("out")), (FileMap{{"next.bin", "abc"}}));
  fs::permissions(running, fs::perms::owner_all);
}

TEST_F(ExtractProgram, WithoutAFolderItUsesTheCurrentOne) {
  Write(Path("in.uu"), Uuencode("here.bin", "abc"));
  ASSERT_EQ(Spawn({"mkdir", "-p", "cwd"}, dir_).status, 0);
  // nullopt removes the variable in case the test itself was started with it. The input lies
  // outside "cwd", so the file has to follow the working directory and not the place of the input.
  const Outcome run = Spawn({kProgram, Path("in.uu")}, Path("cwd"), {{"PARVONEL_EXTRACT_DIR", std::nullopt}});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Files(Path("cwd")), (FileMap{{"here.bin", "abc"}}));
}

TEST_F(ExtractProgram, FileNamesThatLookLikeOptions) {
  Write(Path("-i.uu"), Uuencode("dash.bin", "xyz"));
  // Both names are relative and start with a dash. They resolve in the test folder, which is the
  // working directory given to Spawn, and must not be read as options by the decoder or by
  // something it passes them to.
  const Outcome run = Spawn({kProgram, "-i.uu"}, dir_, {{"PARVONEL_EXTRACT_DIR", "-out"}});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Files(Path("-out")), (FileMap{{"dash.bin", "xyz"}}));
}

TEST_F(ExtractProgram, SaysWhyItCannotGoOn) {
  Write(Path("in.uu"), Uuencode("x.bin", "abc"));
  Write(Path("plain"), "a file where a folder should be");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string extract_dir;
    int status;
    std::string says;
  };
  // Status 2 is expected for a wrong call or a missing input, status 1 for an extraction folder
  // that cannot be made, here because its parent is a plain file.
  const Case cases[] = {
      {"folder under a file", {kProgram, Path("in.uu")}, Path("plain/out"), 1,
       "parvonel-extract: cannot create the extraction folder " + Path("plain/out")},
      {"missing input", {kProgram, Path("gone.uu")}, Path("out"), 2,
       "parvonel-extract: " + Path("gone.uu") + ": no such file"},
      {"no argument", {kProgram}, Path("out"), 2, "usage: parvonel-extract FILE"},
      {"two arguments", {kProgram, Path("in.uu"), Path("in.uu")}, Path("out"), 2, "usage: parvonel-extract FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = Spawn(c.args, dir_, {{"PARVONEL_EXTRACT_DIR", c.extract_dir}});
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  // Three of the cases name this folder as their target, so the input and the arguments have to be
  // checked before the folder is created.
  EXPECT_FALSE(fs::exists(Path("out")));
}

// The desktop notification, through stand-ins for notify-send and xdg-open
// on PATH that write down what they were given. The notify-send stand-in,
// like the real one with an action, waits for an answer: here for the test
// to create "release", which the test does only once the decoder and
// everything reading its output are done, so a decoder that waited for
// the notification would hang until the stand-in gives up.
TEST_F(ExtractProgram, TellsTheDesktopWhatItDidWithoutWaitingForIt) {
  const std::string tools = Path("tools"), rec = Path("rec");
  fs::create_directories(tools);
  fs::create_directories(rec);
  // Records one argument a line under a name made from its process id and then renames the file,
  // so the polling test cannot see a half-written one. The tag tells the runs apart. It gives up
  // after 200 pauses of 0.1 s, about 20 seconds, and leaves "gave-up" as evidence. "open" is its
  // answer that the action was chosen.
  Write(tools + "/notify-send",
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$REC/notify.$$\"\n"
        "mv \"$REC/notify.$$\" \"$REC/notify.$PARVONEL_EXTRACT_DIR_TAG\"\n"
        "echo \"$PARVONEL_EXTRACT_DIR_TAG\" >> \"$REC/log\"\n"
        "i=0\n"
        "while [ ! -e \"$REC/release\" ]; do\n"
        "  i=$((i+1)); [ $i -gt 200 ] && { echo gave up > \"$REC/gave-up\"; exit 1; }\n"
        "  sleep 0.1\n"
        "done\n"
        "echo open\n");
  Write(tools + "/xdg-open",
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$REC/open.$$\"\nmv \"$REC/open.$$\" \"$REC/open.$PARVONEL_EXTRACT_DIR_TAG\"\n");
  fs::permissions(tools + "/notify-send", fs::perms::owner_all);
  fs::permissions(tools + "/xdg-open", fs::perms::owner_all);
  auto wait_for = [](const std::string& path) {
    for (int i = 0; i < 300 && !fs::exists(path); ++i) usleep(100000);
    return fs::exists(path);
  };
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  };

  Write(Path("two.eml"),
        Mail("t", {Part({"Content-Type: application/octet-stream; name=\"a.bin\"", "Content-Transfer-Encoding: base64"},
                        Base64Lines("aaa")),
                   Part({"Content-Type: application/octet-stream; name=\"b.bin\"", "Content-Transfer-Encoding: base64"},
                        Base64Lines("bbb")),
                   Part({"Content-Type: application/octet-stream; name=\"c.bin\"", "Content-Transfer-Encoding: x-odd"},
                        "ccc\r\n")}));
  // "&", "<" and ">" need escaping in the notification's text but must reach xdg-open unchanged;
  // the two comparisons below check one side each.
  const std::string folder = Path("out & <more>");
  const std::string path_env = tools + ":/usr/bin:/bin";
  // Without a session bus: no notification.
  const Outcome quiet = Run(Path("two.eml"), Path("quiet"),
                            {{"PATH", path_env}, {"REC", rec}, {"PARVONEL_EXTRACT_DIR_TAG", "quiet"}});
  // Status 1 comes from c.bin with its unknown transfer encoding, not from the absent session bus.
  EXPECT_EQ(quiet.status, 1) << quiet.output;
  // With one, and standard output read through a pipe to its end.
  const Outcome told = Run(Path("two.eml"), folder,
                           {{"PATH", path_env},
                            {"REC", rec},
                            {"PARVONEL_EXTRACT_DIR_TAG", "told"},
                            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Path("no-bus")}});
  EXPECT_EQ(told.status, 1) << told.output;
  const Outcome piped = Spawn({"sh", "-c", "\"$0\" \"$1\" | cat > \"$PIPE_TO\"", kProgram, Path("two.eml")}, dir_,
                              {{"PARVONEL_EXTRACT_DIR", Path("piped-out")},
                               {"PATH", path_env},
                               {"REC", rec},
                               {"PARVONEL_EXTRACT_DIR_TAG", "piped"},
                               {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Path("no-bus")},
                               {"PIPE_TO", Path("piped")}});
  EXPECT_EQ(piped.status, 0) << "the status of cat";
  EXPECT_NE(ReadAll(Path("piped")).find("a.bin (3 bytes)"), std::string::npos);
  EXPECT_FALSE(fs::exists(rec + "/gave-up")) << "the decoder's output stayed open until the notification ended";

  ASSERT_TRUE(wait_for(rec + "/notify.told"));
  ASSERT_TRUE(wait_for(rec + "/notify.piped"));
  // c.bin is saved undecoded and reported as failed, so it enters both counts: three files, one of
  // them failed.
  EXPECT_EQ(lines(ReadAll(rec + "/notify.told")),
            (std::vector<std::string>{"--app-name=Parvonel", "--icon=parvonel", "--action=open=Open folder",
                                      "3 files decoded, 1 failed", Path("out &amp; &lt;more&gt;") + "/"}));
  Write(rec + "/release", "");
  ASSERT_TRUE(wait_for(rec + "/open.told"));
  EXPECT_EQ(lines(ReadAll(rec + "/open.told")), std::vector<std::string>{folder + "/"})
      << "the action opens the folder as it is named, without markup";
  ASSERT_TRUE(wait_for(rec + "/open.piped"));
  EXPECT_FALSE(fs::exists(rec + "/gave-up"));
  std::vector<std::string> log = lines(ReadAll(rec + "/log"));
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"piped", "told"})) << "no notification without a session bus";
}

TEST_F(ExtractProgram, AnArchiveWithoutUnarIsNamed) {
  ASSERT_EQ(Spawn({"mkdir", "zipsrc", "tools"}, dir_).status, 0);
  Write(Path("zipsrc/inner.bin"), "abc");
  ASSERT_EQ(Spawn({"zip", "-q", "-X", "../a.zip", "inner.bin"}, Path("zipsrc")).status, 0);
  Write(Path("in.uu"), Uuencode("x.bin", "abc"));
  // A PATH without unar: archives are named, text still decodes.
  const Outcome zip = Run(Path("a.zip"), Path("out"), {{"PATH", Path("tools")}});
  EXPECT_EQ(zip.status, 1);
  EXPECT_NE(zip.out.find("zip archive; unar is not installed (Debian package unar)"), std::string::npos)
      << zip.output;
  const Outcome text = Run(Path("in.uu"), Path("out"), {{"PATH", Path("tools")}});
  EXPECT_EQ(text.status, 0) << text.output;
  // Both runs share the folder, so this also shows that the refused archive left no file in it.
  EXPECT_EQ(Files(Path("out")), (FileMap{{"x.bin", "abc"}}));
}

}  // namespace
}  // namespace parvonel
