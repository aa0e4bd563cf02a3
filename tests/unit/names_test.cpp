// What the header-text routine changes in a part's content header, and
// what it leaves as written: most texts need nothing, and those take a
// shorter way than the ones it rebuilds, so both kinds stand side by side.
#include <gtest/gtest.h>

#include <string>

#include "headertext/names.h"
#include "tests/fake/fake_platform.h"

namespace parvonel {
namespace {

TEST(DecodeNameParams, RebuildsOnlyWhatMustChange) {
  struct Case {
    const char* name;
    std::string text;
    // Turns on the cut of folders and drive letters: with true "../../up.bin" becomes "up.bin",
    // with false the same text comes back unchanged.
    bool last_component;
    // The complete header text, so the parameters around the name are checked too: x="a/b" keeps
    // its slash although the cut is on, and size=3 stays behind the shortened file name.
    std::string want;
  };
  const std::string t = "Content-Type: application/octet-stream";
  const Case cases[] = {
      {"no parameter", t, true, t},
      {"quoted plain name", t + "; name=\"file-1.bin\"", true, t + "; name=\"file-1.bin\""},
      {"other parameters only", t + "; charset=us-ascii; x=\"a/b\"", true, t + "; charset=us-ascii; x=\"a/b\""},
      {"bare name is quoted", t + "; name=file 1.bin", true, t + "; name=\"file 1.bin\""},
      {"quoted name with folders", t + "; name=\"../../up.bin\"", true, t + "; name=\"up.bin\""},
      {"folders kept without the cut", t + "; name=\"../../up.bin\"", false, t + "; name=\"../../up.bin\""},
      {"Windows folders", t + "; NAME=\"C:\\\\dir\\\\a.txt\"", true, t + "; NAME=\"a.txt\""},
      {"drive letter", t + "; filename=\"c:a.txt\"; size=3", true, t + "; filename=\"a.txt\"; size=3"},
      {"escaped quotes stay escaped", t + "; name=\"say \\\"hi\\\".txt\"", true,
       t + "; name=\"say \\\"hi\\\".txt\""},
      {"UTF-8 name", t + "; name=\"\xE8\xAA\x9E.txt\"", true, t + "; name=\"\xE8\xAA\x9E.txt\""},
      {"UTF-8 name with folders", t + "; name=\"\xE6\x97\xA5/\xE8\xAA\x9E.txt\"", true,
       t + "; name=\"\xE8\xAA\x9E.txt\""},
      {"encoded word, then a plain name", t + "; name=\"=?utf-8?B?w6kudHh0?=\"", true,
       t + "; name=\"\xC3\xA9.txt\""},
      {"encoded word with a folder", t + "; name=\"=?utf-8?Q?a/b.txt?=\"", true, t + "; name=\"b.txt\""},
      {"RFC 2231 name", t + "; name*=utf-8''%C3%A9.txt", true, t + "; name=\"\xC3\xA9.txt\""},
      {"RFC 2231 beside a plain name", t + "; name=\"x.txt\"; name*=utf-8''y.txt", true,
       t + "; name=\"y.txt\""},
  };
  for (const Case& c : cases) {
    fake::FakeTextRules rules;
    EXPECT_EQ(headertext::DecodeNameParams(c.text, rules, c.last_component), c.want) << c.name;
  }
}

}  // namespace
}  // namespace parvonel
