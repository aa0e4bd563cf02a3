#include <gtest/gtest.h>

#include <string>

#include "base/byte_rules.h"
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
