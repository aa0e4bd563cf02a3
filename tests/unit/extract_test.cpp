// The decoding engine of parvonel-extract over the recording fake: the
// same bytes however the input is cut into reads, lines longer than the
// reader's buffer, and what a full disk leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "extract/extractor.h"
#include "extract/lines.h"
#include "tests/fake/fake_platform.h"

namespace parvonel {
namespace {

// Hands out at most `step` bytes a read.
class SteppedInput : public InputStream {
 public:
  SteppedInput(std::string data, std::size_t step) : data_(std::move(data)), step_(step) {}
  std::size_t Read(char* buf, std::size_t n) override {
    n = std::min({n, step_, data_.size() - at_});
    std::memcpy(buf, data_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string data_;
  std::size_t step_;
  std::size_t at_ = 0;
};

struct Told : extract::Report {
  void Written(const std::string& path, std::uint64_t size) override {
    said.push_back(path + " " + std::to_string(size));
  }
  void Failed(const std::string& what, const std::string& why) override { said.push_back(what + ": " + why); }
  std::vector<std::string> said;
};

std::string Base64(const std::string& data) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    std::uint32_t v = 0;
    const std::size_t n = std::min<std::size_t>(3, data.size() - i);
    for (std::size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<unsigned char>(data[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::string Part(const std::string& name, const std::string& encoding, const std::string& body) {
  return "--b\r\nContent-Type: application/octet-stream; name=\"" + name +
         "\"\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n" + body + "\r\n";
}

std::string Mail(const std::vector<std::string>& parts) {
  std::string out = "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
  for (const std::string& p : parts) out += p;
  return out + "--b--\r\n";
}

std::string Wrap(const std::string& text, std::size_t width) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += width) out += text.substr(i, width) + "\r\n";
  return out;
}

std::string Uuencode(const std::string& name, const std::string& data) {
  auto put = [](std::uint32_t v) { return static_cast<char>(v == 0 ? '`' : 32 + v); };
  std::string out = "begin 644 " + name + "\r\n";
  for (std::size_t i = 0; i < data.size(); i += 45) {
    std::string chunk = data.substr(i, 45);
    out += put(static_cast<std::uint32_t>(chunk.size()));
    chunk.resize((chunk.size() + 2) / 3 * 3, '\0');
    for (std::size_t k = 0; k < chunk.size(); k += 3) {
      const std::uint32_t v = (static_cast<unsigned char>(chunk[k]) << 16) |
                              (static_cast<unsigned char>(chunk[k + 1]) << 8) | static_cast<unsigned char>(chunk[k + 2]);
      for (int j = 18; j >= 0; j -= 6) out += put((v >> j) & 63);
    }
    out += "\r\n";
  }
  return out + "`\r\nend\r\n";
}

// Quoted-printable of a text with CR LF line ends: "=" and bytes outside
// ASCII escaped, lines cut by soft breaks at 72 characters.
std::string QuotedPrintable(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line;
    for (std::size_t i = at; i < end; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      std::string token(1, static_cast<char>(c));
      if (c == '=' || c > 126 || (c < 32 && c != '\t') || (i + 1 == end && (c == ' ' || c == '\t'))) {
        static const char* kHex = "0123456789ABCDEF";
        token = std::string("=") + kHex[c >> 4] + kHex[c & 15];
      }
      if (line.size() + token.size() > 72) {
        out += line + "=\r\n";
        line.clear();
      }
      line += token;
    }
    out += line + "\r\n";
    at = end + 2;
  }
  return out;
}

std::string TextPart(const std::string& encoding, const std::string& body, const std::string& name = "") {
  return "--b\r\nContent-Type: text/plain; charset=utf-8" + (name.empty() ? "" : "; name=\"" + name + "\"") +
         "\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n" + body + "\r\n";
}

using extract::LineReader;

// `options` with the folder "/out/" unless they name one.
std::map<std::string, std::string> Decode(const std::string& input, std::size_t step, fake::FakeFileSystem& fs,
                                          Told* told = nullptr, extract::Options options = {}) {
  fake::FakeTextRules rules;
  Told own;
  if (options.folder.empty()) options.folder = "/out/";
  extract::Extractor x(fs, rules, options, told ? *told : own);
  SteppedInput in(input, step);
  x.Run(in);
  return fs.files;
}

TEST(Extract, TheSameBytesHoweverTheInputIsCut) {
  std::string data;
  for (int i = 0; i < 3000; ++i) data += static_cast<char>((i * 131) % 256);
  // Lines longer than the reader's buffer: one base64 line and one
  // quoted-printable line of escapes, soft breaks and blanks, cut anywhere.
  std::string big(extract::LineReader::kBufferSize + 1000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7) % 256);
  std::string qp_line, qp_data;
  for (std::size_t i = 0; qp_line.size() < extract::LineReader::kBufferSize + 5000; ++i) {
    qp_line += "=41 =3d\t";
    qp_data += "A =\t";
  }
  std::string lines;
  for (std::size_t i = 0; i < data.size(); i += 57) lines += Base64(data.substr(i, 57)) + "\r\n";
  const std::string input =
      Mail({Part("lines.bin", "base64", lines), Part("one-line.bin", "base64", Base64(big)),
            Part("qp.txt", "quoted-printable", qp_line + "=\r\nend   \r\nnext"),
            Part("raw.bin", "binary", "a\rb\nc\r\nd")});
  const std::map<std::string, std::string> expected = {{"/out/lines.bin", data},
                                                       {"/out/one-line.bin", big},
                                                       {"/out/qp.txt", qp_data + "end\nnext"},
                                                       {"/out/raw.bin", "a\rb\nc\r\nd"}};
  for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{77}, std::size_t{1} << 20}) {
    SCOPED_TRACE(step);
    fake::FakeFileSystem fs;
    const auto files = Decode(input, step, fs);
    ASSERT_EQ(files.size(), expected.size());
    for (const auto& [path, bytes] : expected) EXPECT_TRUE(files.at(path) == bytes) << path;
  }
}

// A single-part mail's body runs to the end of the input, so its last line
// end is its own; in a multipart the line end before the boundary is not.
TEST(Extract, ASinglePartBodyKeepsItsLastLineEnd) {
  const std::string head = "Content-Type: text/plain; name=\"note.txt\"\n\n";
  struct Case {
    const char* what;
    std::string input;
    std::string bytes;
  } cases[] = {
      {"LF", head + "first line\nsecond line\n", "first line\nsecond line\n"},
      {"CR LF", head + "first line\r\nsecond line\r\n", "first line\r\nsecond line\r\n"},
      {"no last line end", head + "first line\nsecond line", "first line\nsecond line"},
      {"blank lines at the end", head + "text\n\n\n", "text\n\n\n"},
      {"past the lines held back", head + std::string(20000, 'x') + "\n", std::string(20000, 'x') + "\n"},
      {"in a multipart", Mail({Part("note.txt", "7bit", "first line\r\nsecond line\r\n")}),
       "first line\r\nsecond line\r\n"},
  };
  for (const Case& c : cases) {
    for (std::size_t step : {std::size_t{1}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(step));
      fake::FakeFileSystem fs;
      const auto files = Decode(c.input, step, fs);
      ASSERT_EQ(files.count("/out/note.txt"), 1u);
      EXPECT_EQ(files.at("/out/note.txt"), c.bytes);
    }
  }
}

// A base64 body is read in runs of whole lines: every kind of line end,
// reads cut anywhere (a CR LF split between two reads), a line that begins
// like a boundary but is none, and the boundary itself right after the data.
TEST(Extract, Base64BodiesReadInRunsOfLines) {
  std::string data;
  for (int i = 0; i < 20000; ++i) data += static_cast<char>((i * 53 + 11) % 256);
  auto lines = [&](const std::string& end) {
    std::string out;
    const std::string b64 = Base64(data);
    for (std::size_t i = 0; i < b64.size(); i += 76) out += b64.substr(i, 76) + end;
    return out;
  };
  std::string with_dashes = lines("\r\n");
  with_dashes.insert(76 * 40 + 2 * 40, "--\r\n-\r\n");
  const std::string bad = "d.bin: bad characters: 3 outside base64 were skipped";
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"CR LF", lines("\r\n"), {"/out/d.bin " + std::to_string(data.size())}},
      {"LF", lines("\n"), {"/out/d.bin " + std::to_string(data.size())}},
      {"lone CR", lines("\r"), {"/out/d.bin " + std::to_string(data.size())}},
      {"lines that begin with a dash inside", with_dashes, {"/out/d.bin " + std::to_string(data.size()), bad}},
  };
  for (const Case& c : cases) {
    // The body's last line end goes with the boundary.
    std::string input = Mail({Part("d.bin", "base64", c.body.substr(0, c.body.size() - 1)),
                              Part("next.bin", "base64", Base64("next"))});
    if (c.body.back() == '\r') {
      // The boundary after a lone CR too, with LFs further on.
      const std::size_t at = input.find("\r\n--b\r\nContent-Type: application/octet-stream; name=\"next");
      input.erase(at + 1, 1);
    }
    for (std::size_t step : {std::size_t{1}, std::size_t{77}, std::size_t{4097}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(step));
      fake::FakeFileSystem fs;
      Told told;
      const auto files = Decode(input, step, fs, &told);
      EXPECT_TRUE(files.at("/out/d.bin") == data);
      EXPECT_EQ(files.at("/out/next.bin"), "next");
      std::vector<std::string> said = c.said;
      said.push_back("/out/next.bin 4");
      EXPECT_EQ(told.said, said);
    }
  }
}

TEST(Extract, BlocksInsideABase64OrQuotedPrintableMessageText) {
  std::string data;
  for (int i = 0; i < 3000; ++i) data += static_cast<char>((i * 89 + 7) % 256);
  const std::string text = "Hello,\r\nthe file:\r\n\r\n" + Uuencode("in-text.bin", data) + "regards\r\n";
  std::string lf_text, cr_text;
  for (char ch : text) {
    if (ch != '\r') lf_text += ch;
    if (ch != '\n') cr_text += ch;
  }
  const std::map<std::string, std::string> found = {{"/out/in-text.bin", data}};
  struct Case {
    const char* what;
    std::string input;
    std::map<std::string, std::string> files;
  };
  const Case cases[] = {
      {"base64 text part", Mail({TextPart("base64", Wrap(Base64(text), 76))}), found},
      // Three bytes a line: every line end of the text is cut somewhere.
      {"base64 text part, four characters a line", Mail({TextPart("base64", Wrap(Base64(text), 4))}), found},
      {"the whole mail one base64 text, LF line ends",
       "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Wrap(Base64(lf_text), 76), found},
      {"base64 text with lone CR line ends", Mail({TextPart("BASE64", Wrap(Base64(cr_text), 76))}), found},
      {"quoted-printable text part", Mail({TextPart("quoted-printable", QuotedPrintable(text))}), found},
      {"a line far longer than a piece before the block",
       Mail({TextPart("base64", Wrap(Base64(std::string(200000, 'w') + "\r\n" + text), 76))}), found},
      {"one base64 line holding two blocks",
       Mail({TextPart("base64", Base64(Uuencode("a.bin", "first") + "text\r\n" + Uuencode("b.bin", data)))}),
       {{"/out/a.bin", "first"}, {"/out/b.bin", data}}},
      {"a text without a block writes nothing", Mail({TextPart("base64", Wrap(Base64("only words\r\n"), 76))}), {}},
      {"a named text attachment keeps its bytes", Mail({TextPart("base64", Wrap(Base64(text), 76), "notes.txt")}),
       {{"/out/notes.txt", text}}},
  };
  for (const Case& c : cases) {
    for (std::size_t step : {std::size_t{1}, std::size_t{77}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(step));
      fake::FakeFileSystem fs;
      Told told;
      const auto files = Decode(c.input, step, fs, &told);
      EXPECT_EQ(files, c.files);
      // One line per file written, and nothing failed.
      EXPECT_EQ(told.said.size(), c.files.size()) << ::testing::PrintToString(told.said);
    }
  }
}

// A forwarded message sent in base64 or quoted-printable is decoded and
// walked as a mail: its parts are found however the input is cut, the
// outer mail goes on after it, nesting stops at the engine's depth, and a
// message cut off inside loses only what it lacks.
TEST(Extract, MessagesSentInAnEncodingAreWalked) {
  std::string data;
  for (int i = 0; i < 2000; ++i) data += static_cast<char>((i * 37 + 1) % 256);
  // Its own boundary: quoted-printable would not hide the outer one.
  std::string inner = "Subject: inner\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n" +
                      Part("in.bin", "base64", Wrap(Base64(data), 76)) +
                      TextPart("7bit", Uuencode("uu.bin", "uu data")) + "--b--\r\n";
  for (std::size_t at = 0; (at = inner.find("\"b\"", at)) != std::string::npos;) inner.replace(at, 3, "\"in\"");
  for (std::size_t at = 0; (at = inner.find("\n--b", at)) != std::string::npos;) inner.replace(at, 5, "\n--in");
  auto message = [](const std::string& encoding, const std::string& body) {
    return "--b\r\nContent-Type: message/rfc822\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n" + body +
           "\r\n";
  };
  // `levels` messages in base64, one inside the other, around `inner`.
  auto nested = [&](int levels) {
    std::string body = inner;
    for (int i = 0; i < levels; ++i) {
      body = "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n" + message("base64", Wrap(Base64(body), 76)) +
             "--b--\r\n";
    }
    return body;
  };
  const std::map<std::string, std::string> both = {{"/out/in.bin", data}, {"/out/uu.bin", "uu data"}};
  std::map<std::string, std::string> and_after = both;
  and_after["/out/after.bin"] = "after";
  const std::string cut = inner.substr(0, inner.find("--in--"));
  struct Case {
    const char* what;
    std::string input;
    std::map<std::string, std::string> files;
    int depth;
  };
  const Case cases[] = {
      {"base64, a part after it", Mail({message("base64", Wrap(Base64(inner), 76)), Part("after.bin", "base64",
                                                                                          Base64("after"))}),
       and_after, 40},
      {"quoted-printable", Mail({message("quoted-printable", QuotedPrintable(inner))}), both, 40},
      {"base64 of one line", Mail({message("BASE64", Base64(inner))}), both, 40},
      {"nested five deep, each with the same boundary", nested(5), both, 40},
      // Deeper than the engine goes: the innermost is searched as text,
      // where its base64 hides the uuencode block.
      {"nested deeper than the engine goes", nested(5), {}, 4},
      {"the message ends before its closing boundary", Mail({message("base64", Wrap(Base64(cut), 76))}), both, 40},
  };
  for (const Case& c : cases) {
    for (std::size_t step : {std::size_t{1}, std::size_t{77}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(step));
      fake::FakeFileSystem fs;
      fake::FakeTextRules rules;
      Told told;
      extract::Options options;
      options.folder = "/out/";
      options.max_depth = c.depth;
      extract::Extractor x(fs, rules, options, told);
      SteppedInput in(c.input, step);
      x.Run(in);
      EXPECT_EQ(fs.files, c.files);
      EXPECT_EQ(x.failed(), 0) << ::testing::PrintToString(told.said);
    }
  }
}

// An attachment that names no file and is no body text is named as the
// program names it: after the mail, its place among the mail's parts
// (containers not counted, a message sent in base64 one part whatever it
// holds) and its type. Any other part without a name, one with a name that
// cannot be used, and any part inside a message sent in base64 (which the
// program hands on whole) keeps a made-up name of its own.
TEST(Extract, UnnamedAttachmentsAreNamedAfterTheMailAndTheirPlace) {
  auto part = [](const std::string& head, const std::string& body) { return "--b\r\n" + head + "\r\n\r\n" + body + "\r\n"; };
  const std::string inner = "Subject: inner\r\nContent-Type: multipart/mixed; boundary=\"i\"\r\n\r\n"
                            "--i\r\nContent-Type: application/octet-stream; name=\"in.bin\"\r\n"
                            "Content-Transfer-Encoding: base64\r\n\r\n" + Base64("inner") + "\r\n"
                            "--i\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment\r\n"
                            "Content-Transfer-Encoding: base64\r\n\r\n" + Base64("inner pdf") + "\r\n--i--\r\n";
  const std::string mail =
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\npreamble\r\n" +
      part("Content-Type: text/plain", "the letter") +                                           // 1
      part("Content-Type: multipart/alternative; boundary=\"a\"",
           "--a\r\nContent-Type: text/plain\r\n\r\nx\r\n--a\r\nContent-Type: text/html\r\n\r\n<p>x\r\n--a--") +  // 2, 3
      part("Content-Type: message/rfc822\r\nContent-Transfer-Encoding: base64", Base64(inner)) +  // 4
      part("Content-Disposition: attachment\r\nContent-Type: application/pdf\r\n"
           "Content-Transfer-Encoding: base64", Base64("%PDF")) +                                 // 5
      part("Content-Type: image/png\r\nContent-Transfer-Encoding: base64", Base64("inline png")) +  // 6
      part("Content-Type: text/calendar; method=REQUEST\r\nContent-Disposition: attachment",
           "BEGIN:VCALENDAR") +                                                                   // 7
      part("Content-Type: application/zip\r\nContent-Disposition: attachment; filename=\"..\"\r\n"
           "Content-Transfer-Encoding: base64", Base64("PK")) +                                    // 8
      "--b--\r\n";
  const struct {
    std::string mail_name, stem;
  } cases[] = {{"/in/Letter of May.eml", "Letter of May"}, {"letter", "letter"}, {"", "mail"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mail_name);
    fake::FakeFileSystem fs;
    Told told;
    extract::Options options;
    options.mail_name = c.mail_name;
    Decode(mail, 1 << 20, fs, &told, options);
    const std::map<std::string, std::string> want = {
        {"/out/in.bin", "inner"},
        {"/out/attachment-1.pdf", "inner pdf"},
        {"/out/" + c.stem + "-part5.pdf", "%PDF"},
        {"/out/attachment-2.png", "inline png"},
        {"/out/" + c.stem + "-part7.ics", "BEGIN:VCALENDAR"},
        {"/out/attachment-3.zip", "PK"},
    };
    EXPECT_EQ(fs.files, want) << ::testing::PrintToString(told.said);
  }
}

TEST(Extract, AFullDiskLosesThatFileAloneAndLeavesNothingOfIt) {
  const std::string input = Mail({Part("big.bin", "base64", Base64(std::string(5000, 'x'))),
                                  Part("after.bin", "base64", Base64("fine")),
                                  Part("shut.bin", "base64", Base64("abc"))});
  fake::FakeFileSystem fs;
  fs.fail_write_after["/out/big.bin"] = 1000;
  fs.fail_close.insert("/out/shut.bin");
  Told told;
  const auto files = Decode(input, 4096, fs, &told);
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"/out/after.bin", "fine"}}));
  EXPECT_EQ(fs.open_streams, 0);
  EXPECT_EQ(told.said, (std::vector<std::string>{
                           "big.bin: Cannot write file /out/big.bin: No space left on device",
                           "/out/after.bin 4",
                           "shut.bin: Cannot write file /out/shut.bin: Input/output error",
                       }));
}

// Where the code page cannot hold a name (here: everything beyond ASCII),
// the file takes its real name from the RFC 2231 or encoded-word UTF-8
// form, cut to its last component; it replaces nothing, and the report
// names it as the code page can. Where the code page holds every name,
// the same mail gives the same names through the code page.
TEST(Extract, ANameTheCodePageCannotHoldIsWrittenWhole) {
  const std::string korean = "%ED%95%9C%EA%B5%AD%EC%96%B4";
  auto part = [](const std::string& disposition, const std::string& body) {
    return "--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment; " + disposition + "\r\n\r\n" + Base64(body) + "\r\n";
  };
  const std::string input = Mail({part("filename*=UTF-8''" + korean + ".bin", "one"),
                                  part("filename*=UTF-8''" + korean + ".bin", "two"),
                                  part("filename=\"=?UTF-8?B?Li4v7ZWc6rWt7Ja0LnR4dA==?=\"", "three"),
                                  part("filename=\"plain.bin\"", "four")});
  for (const bool narrow : {true, false}) {
    SCOPED_TRACE(narrow);
    fake::FakeFileSystem fs;
    fake::FakeTextRules rules;
    if (narrow) rules.holds = [](const std::string& c) { return c.size() == 1; };
    Told told;
    extract::Options options;
    options.folder = "/out/";
    extract::Extractor x(fs, rules, options, told);
    SteppedInput in(input, 4096);
    x.Run(in);
    EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{"/out/한국어.bin", "one"},
                                                            {"/out/한국어 (1).bin", "two"},
                                                            {"/out/한국어.txt", "three"},
                                                            {"/out/plain.bin", "four"}}));
    const std::string shown = narrow ? "___" : "한국어";
    EXPECT_EQ(told.said, (std::vector<std::string>{"/out/" + shown + ".bin 3", "/out/" + shown + " (1).bin 3",
                                                   "/out/" + shown + ".txt 5", "/out/plain.bin 4"}));
  }
}

// ISO-2022-JP allows no byte above 0x7F: where the name goes through
// Shift_JIS, such a byte becomes U+FFFD and the byte after it is read on
// its own, in the mode the text was in, not joined with it into one
// Shift_JIS character.
TEST(Extract, AByteIso2022JpDoesNotAllowIsReplaced) {
  const std::string te = "%1B%24B%25F";  // テ in two-byte mode
  struct Case {
    const char* what;
    std::string value;
    std::string name;
  } cases[] = {
      {"in one-byte mode", te + "%1B%28Bre%8Aport.bin", "テre\uFFFDport.bin"},
      {"in two-byte mode", te + "%8A%25F%1B%28B.bin", "テ\uFFFDテ.bin"},
      {"two in a row", te + "%1B%28Ba%8A%8Ab.bin", "テa\uFFFD\uFFFDb.bin"},
      {"none", te + "%1B%28Breport.bin", "テreport.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::FakeFileSystem fs;
    fake::FakeTextRules rules;
    // Shift_JIS into the code page (UTF-8 here) for the one character used.
    rules.sjis_to_system = [](std::string sjis) {
      for (std::size_t at; (at = sjis.find("\x83\x65")) != std::string::npos;) sjis.replace(at, 2, "テ");
      return sjis;
    };
    extract::Options options;
    options.folder = "/out/";
    Told told;
    extract::Extractor x(fs, rules, options, told);
    SteppedInput in(Mail({"--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
                          "Content-Disposition: attachment; filename*=iso-2022-jp'ja'" + c.value + "\r\n\r\n" +
                          Base64("one") + "\r\n"}),
                     4096);
    x.Run(in);
    EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{"/out/" + c.name, "one"}}));
  }
}

}  // namespace
}  // namespace parvonel
