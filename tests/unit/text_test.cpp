#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/byte_blocks.h"
#include "base/byte_rules.h"
#include "base/crlf_scan.h"
#include "base/textfile.h"
#include "tests/fake/fake_platform.h"

namespace parvonel {
namespace {

TEST(TextRules, PositionsCountFromOneAndEmptyIsFoundNowhere) {
  EXPECT_EQ(Pos("b", "abc"), 2u);
  EXPECT_EQ(Pos("x", "abc"), 0u);
  EXPECT_EQ(Pos("", "abc"), 0u);
  EXPECT_EQ(Copy("abcdef", 3), "cdef");
  EXPECT_EQ(Copy("abcdef", 3, 2), "cd");
  EXPECT_EQ(Copy("abc", 9), "");
}

TEST(TextRules, LowerCasingTouchesOnlyAToZ) {
  const std::string in = "AZaz\x83\x41\xC4@[";  // a Shift_JIS pair whose second byte is 'A'
  const std::string out = LowerAnsi(in);
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(out, std::string("azaz\x83\x61\xC4@["));
}

// FindNoCase answers as a search of the lower-cased text would, from any
// starting place, without making the copy.
TEST(TextRules, FindNoCaseIsASearchOfTheLowerCasedText) {
  const std::string hays[] = {"", "a", "Content-Type: A/B; NAME=\"x\"; name=\"y\"", "nAmE=nAMe=name=",
                              "FileName*=x; Name=", "\x83\x4E\x83\x6E name=", "@[`{ AZaz", "aaaaA",
                              // Long enough to be searched in blocks, with hits across their edges.
                              "Content-Type: aNAME=\"x\"; [{@`NAme=\xC1\xE1\x81\xA1\"; fileNAME",
                              "0123456789abcdNAME=0123456789abNaMe=\xCE\xEE{[name"};
  const std::string needles[] = {"name=", "n", "filename", "content-type:", "a", "aa", "@", "`", "name*",
                                 "z", "[", "{", "name"};
  for (const std::string& hay : hays) {
    const std::string low = LowerAnsi(hay);
    for (const std::string& needle : needles) {
      for (std::size_t from = 0; from <= hay.size() + 1; ++from) {
        EXPECT_EQ(FindNoCase(hay, needle, from), low.find(needle, from))
            << "'" << needle << "' in '" << hay << "' from " << from;
      }
    }
  }
  EXPECT_EQ(FindNoCase("abc", ""), std::string::npos);
}

TEST(TextRules, Utf8Validity) {
  struct Case {
    std::string s;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"説明書", true},
      {"\xF0\x9F\x98\x80", true},                 // U+1F600
      {"\xC3", false},                            // cut short
      {"\xC0\xAF", false},                        // overlong "/"
      {"\xE0\x80\xAF", false},                    // overlong
      {"\xED\xA0\x80", false},                    // surrogate
      {"\xF4\x90\x80\x80", false},                // above U+10FFFF
      {"\x82\xA0", false},                        // Shift_JIS "あ"
      {"\x83\x41", false},                        // Shift_JIS "ア"
      {"\xE3\x81", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.s), c.valid) << c.s;
}

// FindEither gives the first of its two bytes wherever it stands: in a block of
// sixteen, on a block's edge or in the bytes after the last whole block.
TEST(TextRules, FindEitherGivesTheFirstWantedByte) {
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t first = 0; first <= size; ++first) {
      // `first` holds a "-" (none where it equals the size), a later byte a
      // ";", and a byte not asked for stands before both.
      std::string text(size, 'x');
      if (first < size) text[first] = '-';
      if (first + 3 < size) text[first + 3] = ';';
      if (first > 0) text[first - 1] = '"';
      const char* const hit = FindEither(text.data(), text.data() + size, ';', '-');
      EXPECT_EQ(static_cast<std::size_t>(hit - text.data()), std::min(first, size)) << size << " " << first;
      const char* const other = FindEither(text.data(), text.data() + size, ';', ';');
      const std::size_t semicolon = first + 3 < size ? first + 3 : size;
      EXPECT_EQ(static_cast<std::size_t>(other - text.data()), semicolon) << size << " " << first;
    }
  }
}

// Every pair of bytes, in the first byte, in the part compared eight at a
// time and in the tail: only A to Z and a to z are taken as equal.
TEST(TextRules, StartsWithNoCaseFoldsOnlyLetters) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const bool same = FoldAsciiCase(static_cast<char>(a)) == FoldAsciiCase(static_cast<char>(b));
      for (const std::size_t at : {0, 1, 5, 8, 9, 10}) {
        std::string s = "AbCdEfGhIjK", prefix = "aBcDeFgHiJk";
        s[at] = static_cast<char>(a);
        prefix[at] = static_cast<char>(b);
        ASSERT_EQ(StartsWithNoCase(s, prefix), same) << a << " " << b << " at " << at;
      }
    }
  }
  EXPECT_TRUE(StartsWithNoCase("Content-Transfer-Encoding: x", "content-transfer-encoding:"));
  EXPECT_FALSE(StartsWithNoCase("Content-Transfer-Encodin", "content-transfer-encoding:"));
  EXPECT_TRUE(StartsWithNoCase("x", ""));
}

TEST(TextRules, FullStopIsAddedOnce) {
  EXPECT_EQ(WithFullStop("Cannot open file /x"), "Cannot open file /x.");
  EXPECT_EQ(WithFullStop("Done."), "Done.");
  EXPECT_EQ(WithFullStop(""), ".");
}

// Where each case comes from: the line rules the whole program shares.
TEST(TextFileReader, LineRules) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty file", "", {}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"bare CR ends a line", "a\rb\r", {"a", "b"}},
      {"lone LF stays in the line", "a\nb\r\nc", {"a\nb", "c"}},
      {"LF after CR belongs to it, a second one does not", "a\r\n\nb", {"a", "\nb"}},
      {"empty lines", "\r\n\r\nx", {"", "", "x"}},
      {"last line without line end", "a\r\nlast", {"a", "last"}},
      {"0x1A ends the file", std::string("a\r\nb\x1A" "c\r\nd", 9), {"a", "b"}},
      {"0x1A at a line start", std::string("a\r\n\x1A" "b", 5), {"a"}},
      {"NUL bytes are text", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitTextLines(c.data), c.lines) << c.name;
  }
}

// Linux's rule: a lone LF ends a line too; everything else as above.
TEST(TextFileReader, LoneLfEndsALineWhereThePlatformSaysSo) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<std::string> lines;
  } cases[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF is one line end", "a\r\nb\r\n", {"a", "b"}},
      {"CR LF then a lone LF is an empty line", "a\r\n\nb", {"a", "", "b"}},
      {"bare CR still ends a line", "a\rb\nc", {"a", "b", "c"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"mixed in one file", "a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"last line without line end", "a\nlast", {"a", "last"}},
      {"0x1A still ends the file", std::string("a\nb\x1A" "c\nd", 8), {"a", "b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitTextLines(c.data, LineEnds::kCrOrLf), c.lines) << c.name;
  }
  // A CR as the last byte of one block and its LF the first of the next.
  std::string data(65535, 'x');
  data += "\r\nnext\n";
  const auto lines = SplitTextLines(data, LineEnds::kCrOrLf);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "next");

  // The line ends are looked for many bytes at a time: lines of every
  // length up to 70, each kind of line end in turn, so that every kind
  // stands at every position of such a stretch.
  const char* const ends[] = {"\n", "\r\n", "\r"};
  std::string mixed;
  std::vector<std::string> expected;
  for (int len = 0; len <= 70; ++len) {
    for (const char* end : ends) {
      expected.emplace_back(static_cast<std::size_t>(len), static_cast<char>('a' + len % 26));
      mixed += expected.back() + end;
    }
  }
  EXPECT_EQ(SplitTextLines(mixed, LineEnds::kCrOrLf), expected);
}

TEST(TextFileReader, CrLfSplitAcrossTheBufferBoundary) {
  // The CR is the last byte of the first 64 KiB block, its LF the first of
  // the next: it must still be one line end.
  std::string data(65535, 'x');
  data += "\r\nnext\r\n";
  const auto lines = SplitTextLines(data);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 65535u);
  EXPECT_EQ(lines[1], "next");
}

class BytesInput : public InputStream {
 public:
  explicit BytesInput(std::string data) : data_(std::move(data)) {}
  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t take = std::min(n, data_.size() - at_);
    std::copy_n(data_.data() + at_, take, buf);
    at_ += take;
    return take;
  }

 private:
  std::string data_;
  std::size_t at_ = 0;
};

// What ended each line, as a copy that keeps a text's own line ends needs
// it: CR LF, CR, LF, or nothing at the end of the file; a CR LF split
// across two buffers is one CR LF once the next line is asked for.
TEST(TextFileReader, LineEndsAreReported) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<std::string> ends;  // what ended each line in turn
  } cases[] = {
      {"mixed", "a\r\nb\nc\rd", {"\r\n", "\n", "\r", ""}},
      {"last line ended", "a\nb\n", {"\n", "\n"}},
      {"0x1A ends the file", "a\r\nb\x1A\r\n", {"\r\n", ""}},
      {"CR LF across buffers", std::string(65535, 'x') + "\r\nnext\n", {"\r\n", "\n"}},
  };
  for (const Case& c : cases) {
    for (const bool pieces : {false, true}) {
      TextFile f;
      f.Reset(std::make_unique<BytesInput>(c.data), "mem", LineEnds::kCrOrLf);
      std::vector<std::string> ends;
      std::string line;
      for (int n = 0; !f.Eof(); ++n) {
        if (pieces) {
          for (bool ended = false; !ended;) f.ReadPieceView(1000, ended);
        } else {
          f.ReadLine(line);
        }
        // Each line's end is told in full when the next line is read.
        if (n > 0) ends.emplace_back(f.LineEndBefore());
      }
      ends.emplace_back(f.LastLineEnd());
      EXPECT_EQ(ends, c.ends) << c.name << (pieces ? " (pieces)" : "");
    }
  }
}

// The memo gets at most 64 KiB of a line, never part of a character.
TEST(TextFileReader, ShownPartCutsBetweenCharacters) {
  std::string kana;
  while (kana.size() < 70000) kana += "\xE3\x81\x82";  // U+3042, three bytes
  const std::string_view shown = ShownPart(kana);
  EXPECT_LE(shown.size(), kLongestShownLine);
  EXPECT_EQ(shown.size() % 3, 0u);
  EXPECT_GE(shown.size(), kLongestShownLine - 3);
  EXPECT_EQ(ShownPart(std::string(70000, 'a')).size(), kLongestShownLine);
  EXPECT_EQ(ShownPart("short"), "short");
}

// ReadLineView hands out most lines in place and gathers the rest: either
// way it must give what ReadLine gives, across buffer boundaries too.
TEST(TextFileReader, LineViewsGiveTheSameLines) {
  const std::string block(65535, 'x');
  const std::string inputs[] = {
      std::string("a\r\n\nb\rc\n\r\n\r\nlast"),
      block + "\r\nnext\r\n",                       // CR last in the buffer, LF first in the next
      block + "\r\r\n",                              // a bare CR last in the buffer, then a CR LF
      block + "xx\r\nsecond",                         // a line running into the next buffer
      std::string(200000, 'y') + "\r\nz",             // a line across four buffers
      block + "x" + std::string("\x1A" "after\r\n", 8),  // 0x1A first in the next buffer
      std::string("ab\r\ncd\x1A" "ef\r\ngh", 13),    // 0x1A ahead of a CR
      block + "\n" + std::string(70000, 'm') + "\rn\nend",  // lone LFs, a CR-only line end
      std::string(100000, '\r'),                       // empty lines ended by CR alone
  };
  for (const LineEnds ends : {LineEnds::kCr, LineEnds::kCrOrLf}) {
    for (const std::string& data : inputs) {
      fake::FakePlatform f;
      f.fs.files["/in"] = data;
      TextFile in;
      in.Reset(f.fs.OpenRead("/in"), "/in", ends);
      std::vector<std::string> views;
      while (!in.Eof()) views.emplace_back(in.ReadLineView());
      EXPECT_EQ(views, SplitTextLines(data, ends))
          << data.size() << " bytes, lone LF ends a line: " << (ends == LineEnds::kCrOrLf);
    }
  }
}

// PassOverLines reads past the lines a scan has no use for: reading with it
// between lines must give exactly the lines that start as asked, in order,
// each with the line end before it as a plain reading reports it.
TEST(TextFileReader, PassingOverLinesKeepsTheLinesAskedFor) {
  const std::string block(65535, 'x');
  std::string short_lines;  // every line end at every place of a 16-byte stretch
  for (int len = 0; len <= 40; ++len) {
    for (const char* end : {"\n", "\r\n", "\r"}) short_lines += std::string(len, len % 3 ? 'q' : 'c') + end;
  }
  std::string mixed;  // lines to stop at among others, after each kind of line end
  for (int i = 0; i < 400; ++i) {
    mixed += std::string(static_cast<std::size_t>((i * 7) % 53), i % 11 == 0 ? 'c' : 'q');
    mixed += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
  }
  const std::string inputs[] = {
      short_lines,
      mixed,
      std::string("c1\r\nq2\r\n\r\nc3\nq4\rq5\n\nc6"),
      block + "\r\nc-next\r\n",                      // CR last in the buffer, LF first in the next
      block + "\rc-after-a-bare-cr\r\n",              // a bare CR last in the buffer
      std::string(65534, 'x') + "\r\rc\r\n",           // a bare CR, then a CR LF across the buffers
      block + "xx\r\ncsecond",                         // a line running into the next buffer
      "c" + std::string(200000, 'y') + "\r\nz\r\nc",   // a line across four buffers, stopped at
      std::string(200000, 'y') + "\r\nc",               // the same, passed over
      block + "x" + std::string("\x1A" "c-after\r\n", 10),  // 0x1A first in the next buffer
      std::string("ab\r\ncd\x1A" "c\r\ngh", 12),        // 0x1A within the buffer
      block + "\n" + std::string(70000, 'c') + "\rn\nend",  // lone LFs, a CR-only line end
      std::string(100000, '\r') + "c",                  // empty lines ended by CR alone
      std::string("\nc\r\n\nq"),                        // a line that starts with a lone LF
  };
  const LineStarts starts[] = {LineStarts("c", false), LineStarts("c", true), LineStarts("", true),
                               LineStarts("", false), LineStarts("cqxyz\n", false)};
  for (const LineEnds ends : {LineEnds::kCr, LineEnds::kCrOrLf}) {
    for (const std::string& data : inputs) {
      // What a plain reading gives: each line, and the line ends it reports
      // ahead of each line (the last line's end and the one before it).
      fake::FakePlatform f;
      f.fs.files["/in"] = data;
      std::vector<std::string> lines, ends_ahead;
      TextFile plain;
      plain.Reset(f.fs.OpenRead("/in"), "/in", ends);
      std::string line;
      while (!plain.Eof()) {
        ends_ahead.push_back(std::string(plain.LineEndBefore()) + "|" + std::string(plain.LastLineEnd()));
        plain.ReadLine(line);
        lines.push_back(line);
      }
      const std::string last_end(plain.LastLineEnd());
      const std::string end_before_last(plain.LineEndBefore());
      for (std::size_t s = 0; s < std::size(starts); ++s) {
        std::vector<std::string> want, want_ends, got, got_ends;
        for (std::size_t k = 0; k < lines.size(); ++k) {
          const bool stop = lines[k].empty() ? starts[s].StopsAtEmpty()
                                             : starts[s].StopsAt(static_cast<unsigned char>(lines[k][0]));
          if (!stop) continue;
          want.push_back(lines[k]);
          want_ends.push_back(ends_ahead[k]);
        }
        TextFile in;
        in.Reset(f.fs.OpenRead("/in"), "/in", ends);
        for (;;) {
          in.PassOverLines(starts[s]);
          if (in.Eof()) break;
          // Stopped ahead of a line: the lines passed over count as read.
          got_ends.push_back(std::string(in.LineEndBefore()) + "|" + std::string(in.LastLineEnd()));
          in.ReadLine(line);
          got.push_back(line);
        }
        const std::string where = std::to_string(data.size()) + " bytes, starts " + std::to_string(s) +
                                  ", lone LF ends a line: " + std::to_string(ends == LineEnds::kCrOrLf);
        EXPECT_EQ(got, want) << where;
        EXPECT_EQ(got_ends, want_ends) << where;
        // Passed over to the end, the last line's end and the one before
        // it are known as well.
        EXPECT_EQ(std::string(in.LastLineEnd()), last_end) << where;
        EXPECT_EQ(std::string(in.LineEndBefore()), end_before_last) << where;
      }
    }
  }
}

// ReadCrLfLines hands out runs of lines that a copy of the non-empty lines
// would write unchanged: a copy that takes them as runs where it can must
// write the same bytes as one that goes line by line, and leave the same
// line ends reported.
TEST(TextFileReader, CrLfRunsCopyAsLineByLine) {
  std::string crlf;  // lines of every length; each defect placed once at every place of a block
  for (int len = 1; len <= 40; ++len) crlf += std::string(len, 'b') + "\r\n";
  std::vector<std::string> inputs = {crlf, crlf + "tail", "\r\n" + crlf, crlf + std::string(65536, 'q') + "\r\n" + crlf};
  for (std::size_t at = 0; at < 40; ++at) {
    for (const char* defect : {"\r\n", "\n", "\r", "\x1A", "\n\r"}) {
      std::string data = crlf;
      const std::size_t place = (at * 7) % data.size();
      data.insert(place, defect);
      inputs.push_back(data);
    }
  }
  inputs.push_back(std::string(65535, 'x') + "\r\n" + crlf);  // a CR LF across two buffers
  inputs.push_back(std::string(65534, 'x') + "\r\n" + crlf);
  for (const LineEnds ends : {LineEnds::kCr, LineEnds::kCrOrLf}) {
    for (const std::string& data : inputs) {
      fake::FakePlatform f;
      f.fs.files["/in"] = data;
      // Line by line, with the line ends reported after each line.
      std::string want;
      std::vector<std::string> want_ends;
      TextFile plain;
      plain.Reset(f.fs.OpenRead("/in"), "/in", ends);
      while (!plain.Eof()) {
        // Empty lines are dropped, as the envelope's copy drops them: a run
        // must never hold one.
        if (const std::string_view line = plain.ReadLineView(); !line.empty()) want += std::string(line) + "\r\n";
        want_ends.emplace_back(plain.LineEndBefore());
        want_ends.emplace_back(plain.LastLineEnd());
      }
      std::string got;
      std::vector<std::string> got_ends;
      TextFile in;
      in.Reset(f.fs.OpenRead("/in"), "/in", ends);
      while (!in.Eof()) {
        const std::string_view run = in.ReadCrLfLines();
        if (run.empty()) {
          if (const std::string_view line = in.ReadLineView(); !line.empty()) got += std::string(line) + "\r\n";
        } else {
          got += run;
          // A run reports what its last line would: only the ends are checked
          // for it, and the lines it took stand in `want` in full.
          const std::size_t lines = static_cast<std::size_t>(std::count(run.begin(), run.end(), '\n'));
          ASSERT_GE(got_ends.size() + 2 * lines, 2u);
          got_ends.resize(got_ends.size() + 2 * (lines - 1), "skip");
        }
        got_ends.emplace_back(in.LineEndBefore());
        got_ends.emplace_back(in.LastLineEnd());
      }
      EXPECT_EQ(got, want) << data.size() << " bytes";
      ASSERT_EQ(got_ends.size(), want_ends.size()) << data.size() << " bytes";
      for (std::size_t k = 0; k < got_ends.size(); ++k) {
        if (got_ends[k] != "skip") {
          EXPECT_EQ(got_ends[k], want_ends[k]) << data.size() << " bytes, end " << k;
        }
      }
    }
  }
}

// A reader that takes only part of a run (up to a line it must look at on
// its own) and reads that line the general way must read what a reading
// line by line reads, across buffer edges, with the same line ends.
TEST(TextFileReader, PartOfACrLfRunThenLineByLine) {
  std::string crlf;
  for (int len = 1; len <= 90; ++len) crlf += std::string(len, 'b') + "\r\n";
  std::string data;
  while (data.size() < 3 * 65536) data += crlf;
  data += "tail";
  for (const LineEnds ends : {LineEnds::kCr, LineEnds::kCrOrLf}) {
    fake::FakePlatform f;
    f.fs.files["/in"] = data;
    TextFile plain;
    plain.Reset(f.fs.OpenRead("/in"), "/in", ends);
    std::vector<std::string> want, want_ends;
    while (!plain.Eof()) {
      want.emplace_back(plain.ReadLineView());
      want_ends.push_back(std::string(plain.LineEndBefore()) + "|" + std::string(plain.LastLineEnd()));
    }
    // Each run is cut after `take` of its lines (0: none), and one line is
    // then read on its own.
    for (std::size_t take = 0; take <= 3; ++take) {
      TextFile in;
      in.Reset(f.fs.OpenRead("/in"), "/in", ends);
      std::vector<std::string> got, got_ends;
      while (!in.Eof()) {
        const std::string_view run = in.CrLfLinesAhead();
        std::size_t bytes = 0;
        for (std::size_t k = 0; k < take && bytes < run.size(); ++k) {
          const std::size_t lf = run.find('\n', bytes);
          ASSERT_NE(lf, std::string_view::npos);
          got.emplace_back(run.substr(bytes, lf - 1 - bytes));
          got_ends.emplace_back("skip");  // only the last line taken has its ends reported
          bytes = lf + 1;
        }
        in.TakeCrLfLines(bytes);
        if (bytes > 0) got_ends.back() = std::string(in.LineEndBefore()) + "|" + std::string(in.LastLineEnd());
        if (in.Eof()) break;
        got.emplace_back(in.ReadLineView());
        got_ends.push_back(std::string(in.LineEndBefore()) + "|" + std::string(in.LastLineEnd()));
      }
      EXPECT_EQ(got, want) << "take " << take;
      ASSERT_EQ(got_ends.size(), want_ends.size()) << "take " << take;
      for (std::size_t k = 0; k < got_ends.size(); ++k) {
        if (got_ends[k] != "skip") {
          EXPECT_EQ(got_ends[k], want_ends[k]) << "take " << take << ", line " << k;
        }
      }
    }
  }
}

// A run with stops never holds a line they name, wherever in a stretch of
// 64 bytes or a buffer that line stands; read on line by line from there,
// every line comes out as a reading line by line gives it.
TEST(TextFileReader, CrLfRunEndsAheadOfEveryStoppedLine) {
  const RunStops stops{'-', '=', "(mark"};
  const auto stopped = [&](std::string_view line) {
    return (!line.empty() && line[0] == '-') || (line.size() > 2 && line[2] == '=') ||
           line.find(stops.marker) != std::string_view::npos;
  };
  std::string crlf;
  for (int len = 1; len <= 90; ++len) crlf += std::string(len, 'b') + "\r\n";
  std::vector<std::string> inputs;
  // Each kind of stopped line at many places, short lines among them, and
  // one across the edge of the 64 KiB buffer.
  for (const std::string stop : {"-", "--x", "ab=", "ab=cd", "a-=", "x(mark", "(mark y", "xy(mar", "a=b", "-="}) {
    for (std::size_t at = 0; at < 130; at += 3) {
      std::string data = crlf;
      const std::size_t place = data.find("\r\n", at) + 2;
      data.insert(place, stop + "\r\n");
      inputs.push_back(data);
    }
    std::string edge(65536 - 40, 'x');
    edge += "\r\n";
    while (edge.size() < 65536 + 40) edge += "b\r\n" + stop + "\r\n";
    inputs.push_back(edge + crlf);
  }
  for (const std::string& data : inputs) {
    fake::FakePlatform f;
    f.fs.files["/in"] = data;
    TextFile plain;
    plain.Reset(f.fs.OpenRead("/in"), "/in", LineEnds::kCrOrLf);
    std::vector<std::string> want;
    while (!plain.Eof()) want.emplace_back(plain.ReadLineView());
    TextFile in;
    in.Reset(f.fs.OpenRead("/in"), "/in", LineEnds::kCrOrLf);
    std::vector<std::string> got;
    while (!in.Eof()) {
      const std::string_view run = in.CrLfLinesAhead(stops);
      for (std::size_t from = 0; from < run.size();) {
        const std::size_t lf = run.find('\n', from);
        const std::string_view line = run.substr(from, lf - 1 - from);
        EXPECT_FALSE(stopped(line)) << "\"" << line << "\" in a run";
        got.emplace_back(line);
        from = lf + 1;
      }
      in.TakeCrLfLines(run.size());
      if (run.empty()) got.emplace_back(in.ReadLineView());
    }
    EXPECT_EQ(got, want) << data.size() << " bytes";
  }
}

TEST(TextFileReader, TenMegabyteLine) {
  std::string data(10 * 1024 * 1024, 'Q');
  data += "\r\nend";
  const auto lines = SplitTextLines(data);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 10u * 1024 * 1024);
  EXPECT_EQ(lines[1], "end");
}

TEST(TextFileWriter, EveryLineEndsWithCrLfAndLongLinesSurvive) {
  fake::FakePlatform f;
  TextFile out;
  out.Rewrite(f.fs.Create("/tmp/out"), "/tmp/out");
  out.WriteLine("one");
  out.WriteLine("");
  const std::string big(200000, 'b');
  out.WriteLine(big);
  out.WriteLine("last");
  out.Close();
  EXPECT_EQ(f.fs.files["/tmp/out"], "one\r\n\r\n" + big + "\r\nlast\r\n");
}

TEST(TextFileReader, ReadErrorPassesThrough) {
  fake::FakePlatform f;
  f.fs.files["/in"] = std::string(100000, 'a');
  f.fs.fail_read_after["/in"] = 70000;
  TextFile in;
  in.Reset(f.fs.OpenRead("/in"), "/in", LineEnds::kCr);
  std::string line;
  EXPECT_THROW(in.ReadLine(line), PlatformError);
}

}  // namespace
}  // namespace parvonel

namespace parvonel {
namespace {

// The AVX2 form of the run scan against the general one, on texts made of
// CR LF lines of every short length with the stopping bytes, the marked
// byte and stray line ends strewn in, cut at every length around the
// 64-byte stretches. Where the AVX2 form says the run holds no marked
// byte, it holds none.
TEST(CrLfScan, BothFormsAgree) {
  if (!crlf_scan::HasAvx2Form() || !crlf_scan::MachineHasAvx2()) GTEST_SKIP() << "no AVX2 form here";
  // Lines whose third byte lies past the stretch their first byte is in.
  for (std::size_t start : {std::size_t{62}, std::size_t{63}}) {
    const std::string text = std::string(start - 2, 'A') + "\r\nAAx\r\n" + std::string(100, 'A') + "\r\n";
    const crlf_scan::Stops stops{true, '-', 'x', '('};
    EXPECT_EQ(crlf_scan::RunBytesGeneric(text.data(), text.size(), stops).bytes, start);
    EXPECT_EQ(crlf_scan::RunBytesAvx2(text.data(), text.size(), stops).bytes, start);
  }
  std::mt19937 random(64);
  const std::string alphabet = "AAAAAAAAAAAAAAAAbbbbbbbbbbbb--xx";
  int stopped_early = 0;
  int marked_seen = 0;
  int marked_not_seen = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    while (text.size() < 400) {
      const std::size_t length = random() % 12;
      for (std::size_t k = 0; k < length; ++k) text.push_back(alphabet[random() % alphabet.size()]);
      // Now and then a lone CR or LF, which ends a run, or a marked byte.
      if (random() % 60 == 0) text.push_back(random() % 2 == 0 ? '\r' : '\n');
      if (random() % 80 == 0) text.push_back('(');
      text += "\r\n";
    }
    for (const crlf_scan::Stops stops : {crlf_scan::Stops{false, 0, 0, '('}, crlf_scan::Stops{true, '-', 'x', '('},
                                         crlf_scan::Stops{true, '-', '-', '('}}) {
      for (std::size_t avail : {std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{130},
                                std::size_t{191}, std::size_t{256}, text.size()}) {
        const crlf_scan::Run general = crlf_scan::RunBytesGeneric(text.data(), avail, stops);
        const crlf_scan::Run avx2 = crlf_scan::RunBytesAvx2(text.data(), avail, stops);
        ASSERT_EQ(avx2.bytes, general.bytes) << testing::PrintToString(text.substr(0, avail)) << " stops " << stops.on;
        const bool holds = text.substr(0, avx2.bytes).find('(') != std::string::npos;
        ASSERT_TRUE(avx2.may_hold_marked || !holds) << testing::PrintToString(text.substr(0, avail));
        if (holds) ++marked_seen;
        if (!avx2.may_hold_marked && avx2.bytes > 0) ++marked_not_seen;
        if (stops.on && general.bytes < crlf_scan::RunBytesGeneric(text.data(), avail, {}).bytes) ++stopped_early;
      }
    }
  }
  EXPECT_GT(stopped_early, 100);
  EXPECT_GT(marked_seen, 100);
  EXPECT_GT(marked_not_seen, 100);
}

}  // namespace
}  // namespace parvonel
