// Parts without a transfer encoding written into ExtractDir, and Japanese
// file names on their way into the rewritten mail and the folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "tests/unit/mail_fixture.h"

namespace parvonel {
namespace {

using namespace mailtest;

// A mail whose only part after a passed-over 7bit part is a plain part with
// the given Content-Disposition line(s) and the body "data".
std::string Repeat(const std::string& s, int n) {
  std::string out;
  // Adds no line ends, as the results are used inside a single file name.
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The header lines must not name base64 as transfer encoding, or the part would go to the
// decoder's file instead of the folder. The empty line ends the header, and the line end after
// "data" belongs to the closing boundary, so the extracted file holds four bytes.
std::string PlainPart(const std::vector<std::string>& header) {
  std::string mail = Lines({"Content-Type: multipart/mixed; boundary=\"b1\"", "", "--b1",
                            "Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", "", "Hello", "--b1"});
  for (const auto& h : header) mail += h + "\r\n";
  return mail + Lines({"", "data", "--b1--"});
}

// The name goes in raw, without escaping, so separators and NUL bytes reach the parser as they
// are. A quote inside the name would end the value early.
std::string Disposition(const std::string& name) {
  return "Content-Disposition: attachment; filename=\"" + name + "\"";
}

// The order of the steps matters. The name is cut at the first NUL, then reduced to what follows
// the last separator or drive colon, and what is left is refused if it is empty, "." or "..". With
// the NUL cut last, "x.txt", NUL, "/../../y" would give "y" instead of "x.txt".
TEST(MailExtract, NamesStayInsideTheExtractionFolder) {
  // Built by count, because a "\0" literal turned into a std::string would be empty.
  const std::string nul(1, '\0');
  struct Case {
    const char* name;
    std::string filename;
    std::string file;  // the file written, or "" for none
  } cases[] = {
      {"plain name", "n.txt", "n.txt"},
      {"backslash folder part", "sub\\x.txt", "x.txt"},
      {"slash folder part", "a/b/c.txt", "c.txt"},
      {"drive letter", "C:evil.txt", "evil.txt"},
      {"absolute path", "/etc/passwd", "passwd"},
      {"climbing up", "../../x.txt", "x.txt"},
      {"climbing up with backslashes", "..\\..\\x.txt", "x.txt"},
      {"dot dot", "..", ""},
      {"dot", ".", ""},
      {"dot dot after a folder", "a/..", ""},
      {"folder only", "dir/", ""},
      {"NUL cuts the name", "x.txt" + nul + "/../../y", "x.txt"},
      {"NUL leaving dot dot", ".." + nul + "abc", ""},
      {"NUL first", nul + "abc", ""},
      {"511 bytes: cut to the 255 a file name may have", std::string(511, 'n'), std::string(255, 'n')},
      {"86 kana: cut between characters, the extension kept", Repeat("カ", 86) + ".txt", Repeat("カ", 83) + ".txt"},
      {"5000 bytes: no closing quote within the window", std::string(5000, 'n'), ""},
      {"5000 bytes of folders and a name", std::string(4990, '/') + "z.txt", ""},
  };
  // The length limit counts UTF-8 bytes: 86 kana of 3 bytes and ".txt" make 262. With 83 kana the
  // name has 253 bytes, while 84 would give 256, one more than the 255 allowed.
  for (const auto& c : cases) {
    Mail m;
    m.Convert(PlainPart({Disposition(c.filename)}));
    // The folder is opened even for the mails whose part had no usable name, so this flag does not
    // prove that a file was written.
    EXPECT_TRUE(m.OpenFolder()) << c.name;
    EXPECT_EQ(m.Code(), 16) << c.name;
    // A refused name must leave no trace: neither a file nor a message announcing one.
    if (c.file.empty()) {
      EXPECT_TRUE(m.Extracted().empty()) << c.name;
      EXPECT_TRUE(m.f.window.messages.empty()) << c.name;
    } else {
      // Comparing the whole list also catches a second file written under some other name.
      EXPECT_EQ(m.Extracted(), std::vector<std::string>{kDir + c.file}) << c.name;
      // The line end before the boundary line is the boundary's.
      EXPECT_EQ(m.f.fs.files[kDir + c.file], "data") << c.name;
      EXPECT_EQ(m.f.window.messages, std::vector<std::string>{"A file will be extracted to:\n\r" + kDir + c.file})
          << c.name;
    }
    // Nothing of a plain part reaches the decoder.
    EXPECT_EQ(m.f.fs.files[m.tmp], Lines({kFixedHead, "", "", PB})) << c.name;
    // The mail has no base64 part, so there is nothing for the decoder to work on.
    EXPECT_FALSE(m.CanLaunch()) << c.name;
  }
}

// A filename= from a content header wins over name=, and among several filename= values the last
// one counts. An unquoted value runs to the semicolon and loses its trailing blanks, so "a b.txt ;
// x=1" gives "a b.txt". A quoted value that is never closed gives no name.
TEST(MailExtract, WhereTheNameComesFrom) {
  struct Case {
    const char* name;
    std::vector<std::string> header;
    std::string file;
  } cases[] = {
      {"no file name: written nowhere", {"Content-Type: application/x; charset=\"n.bin\""}, ""},
      {"name= of the Content-Type when there is no filename=",
       {"Content-Type: application/x; name=\"n.bin\""}, "n.bin"},
      {"filename= wins over name=",
       {"Content-Type: application/x; name=\"n.bin\"", "Content-Disposition: attachment; filename=\"f.bin\""},
       "f.bin"},
      {"filename= on a Content-Type line", {"Content-Type: application/x; filename=\"t.bin\""}, "t.bin"},
      {"folded filename=", {"Content-Disposition: attachment;", " \tfilename=\"f.bin\""}, "f.bin"},
      {"a later filename= replaces an earlier one",
       {"Content-Type: a/b; filename=\"one.bin\"", "Content-Disposition: attachment; filename=\"two.bin\""},
       "two.bin"},
      {"filename= on a header that is no content header is ignored",
       {"X-Note: filename=\"x.bin\"", "Content-Type: a/b"}, ""},
      {"filename= without its closing quote", {"Content-Disposition: attachment; filename=\"open"}, ""},
      {"filename= without quotes", {"Content-Disposition: attachment; filename=abc"}, "abc"},
      {"filename= without quotes and with blanks", {"Content-Disposition: attachment; filename=a b.txt ; x=1"},
       "a b.txt"},
  };
  for (const auto& c : cases) {
    Mail m;
    m.Convert(PlainPart(c.header));
    // An empty expected name means the part's body is dropped, not written under a made-up name.
    if (c.file.empty()) {
      EXPECT_TRUE(m.Extracted().empty()) << c.name;
    } else {
      EXPECT_EQ(m.Extracted(), std::vector<std::string>{kDir + c.file}) << c.name;
    }
  }
}

// On a system whose code page lacks some characters (here: all but ASCII
// and "é"), a name it cannot hold is not lost: a plain part is written
// under its real name, and the decoder gets the name in UTF-8 as well, in
// RFC 2231 form, after the code page's form with "_" for what it lacks. A
// name the code page holds is written as before.
TEST(MailExtract, NamesTheCodePageCannotHold) {
  Mail m;
  // Asked about one character at a time, given in UTF-8: a size of 1 means ASCII, while "é" takes
  // two bytes and is let through by name. The "ï" of the fourth part is therefore not held.
  m.f.text.holds = [](const std::string& c) { return c.size() == 1 || c == "é"; };
  const std::string b64 = "Content-Transfer-Encoding: base64";
  // Three syllables of three bytes each. The same text serves as RFC 2231 input in the first part
  // and as expected output for the decoder, where the name arrived as a base64 word.
  const std::string korean = "%ED%95%9C%EA%B5%AD%EC%96%B4";
  // Four plain parts bring their names by different routes: RFC 2231, a base64 word, a Q word and
  // name= on the Content-Type. The two base64 parts after them go to the decoder, one with a name
  // the code page lacks and one with a name it holds.
  const std::string out = m.Convert(Lines({
      "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
      "Content-Type: text/plain",
      "Content-Disposition: attachment; filename*=UTF-8''" + korean + ".txt", "", "k", "--b",
      "Content-Type: text/plain",
      "Content-Disposition: attachment; filename=\"=?UTF-8?B?7KSR6rWt7Ja0LnR4dA==?=\"", "", "c", "--b",
      "Content-Type: text/plain",
      "Content-Disposition: attachment; filename=\"=?iso-8859-1?Q?caf=E9.txt?=\"", "", "e", "--b",
      "Content-Type: text/plain; name=\"=?iso-8859-1?Q?na=EFve.txt?=\"", "", "i", "--b",
      "Content-Type: a/b; name=\"=?UTF-8?B?7ZWc6rWt7Ja0LmJpbg==?=\"", b64, "Content-Disposition: attachment", "",
      "QUJD", "--b",
      "Content-Type: a/b; name=\"=?iso-8859-1?Q?caf=E9.bin?=\"", b64, "", "QUJD", "--b--"}));
  // The files keep their real names, in the order of the parts, whatever the code page can show.
  EXPECT_EQ(m.Extracted(), (std::vector<std::string>{kDir + "한국어.txt", kDir + "중국어.txt",
                                                      kDir + "café.txt", kDir + "naïve.txt"}));
  EXPECT_EQ(m.f.fs.files[kDir + "한국어.txt"], "k");
  EXPECT_EQ(m.f.fs.files[kDir + "중국어.txt"], "c");
  // The messages show the names as the code page can.
  const std::string shown = "A file will be extracted to:\n\r" + kDir;
  // One "_" stands for one character, not for one byte, so nine bytes of UTF-8 become "___". The
  // first two messages come out equal although their files differ.
  EXPECT_EQ(m.f.window.messages,
            (std::vector<std::string>{shown + "___.txt", shown + "___.txt", shown + "café.txt",
                                      shown + "na_ve.txt"}));
  // The bare "Content-Disposition: attachment" gains a file name in both forms, taken from name=.
  // The last part has no such line and gets none, and its "café.bin" needs no UTF-8 form.
  EXPECT_EQ(out, Lines({kFixedHead, "", "", PB,
                        "Content-Type: a/b; name=\"___.bin\"; name*=UTF-8''" + korean + ".bin", b64,
                        "Content-Disposition: attachment; filename=\"___.bin\"; filename*=UTF-8''" + korean +
                            ".bin",
                        "", "QUJD", PB, "Content-Type: a/b; name=\"café.bin\"", b64, "", "QUJD", PBEnd}));
}

// A name the code page cannot hold replaces nothing either: a file of that
// name, and one extracted a moment ago, are kept, and the message numbers
// the name as the code page shows it.
TEST(MailExtract, ANameTheCodePageCannotHoldReplacesNothing) {
  Mail m;
  m.f.text.holds = [](const std::string& c) { return c.size() == 1; };
  // kDir ends in a slash, while the set of folders holds paths without one. The folder has to be
  // there beforehand because a file is placed in it next.
  m.f.fs.folders.insert(kDir.substr(0, kDir.size() - 1));
  m.f.fs.files[kDir + "한국어.txt"] = "mine";
  const std::string part = "Content-Disposition: attachment; filename*=UTF-8''%ED%95%9C%EA%B5%AD%EC%96%B4.txt";
  // Both parts ask for the same name. The first finds it taken by the existing file and becomes
  // (1); the second finds that one taken as well and becomes (2). The number goes in front of the
  // extension.
  m.Convert(Lines({"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b", "Content-Type: text/plain", part, "",
                   "one", "--b", "Content-Type: text/plain", part, "", "two", "--b--"}));
  EXPECT_EQ(m.f.fs.files[kDir + "한국어.txt"], "mine");
  EXPECT_EQ(m.f.fs.files[kDir + "한국어 (1).txt"], "one");
  EXPECT_EQ(m.f.fs.files[kDir + "한국어 (2).txt"], "two");
  const std::string shown = "A file will be extracted to:\n\r" + kDir;
  // The number comes from the check on the real name: nothing called "___.txt" exists in the
  // folder, yet the message already shows (1).
  EXPECT_EQ(m.f.window.messages, (std::vector<std::string>{shown + "___ (1).txt", shown + "___ (2).txt"}));
}

// Where the code page holds every name (Linux), nothing is added.
TEST(MailExtract, NoUtf8FormWhereTheCodePageHoldsEveryName) {
  Mail m;
  // The same encoded word as in NamesTheCodePageCannotHold, where it comes out in two forms. Here
  // the fixture's text conversion is left at its default, and the single plain form must remain.
  const std::string out = m.Convert(Lines({
      "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
      "Content-Type: a/b; name=\"=?UTF-8?B?7ZWc6rWt7Ja0LmJpbg==?=\"", "Content-Transfer-Encoding: base64", "", "QUJD",
      "--b--"}));
  EXPECT_EQ(out, Lines({kFixedHead, "", "", PB, "Content-Type: a/b; name=\"한국어.bin\"",
                        "Content-Transfer-Encoding: base64", "", "QUJD", PBEnd}));
}

TEST(MailExtract, BodyUpToTheBoundaryGoesIntoTheFile) {
  Mail m;
  // The plain part stands between two base64 parts, so the output must switch from the decoder's
  // file to the extracted file and back again.
  m.Convert(Lines({"Content-Type: multipart/mixed; boundary=\"b1\"", "", "--b1",
                   "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", "--b1",
                   "Content-Disposition: attachment; filename=\"p.txt\"", "", "line 1", "", "  line 3",
                   "--b1", "Content-Type: a/c", "Content-Transfer-Encoding: base64", "", "REVG", "--b1--"}));
  // Empty lines and leading blanks inside the body are kept. The last line has no line end, since
  // the one before the boundary line is not part of the body.
  EXPECT_EQ(m.f.fs.files[kDir + "p.txt"], "line 1\r\n\r\n  line 3");
  // The plain part's boundary line is written nowhere; the next part follows
  // the boundary line that ended the first.
  EXPECT_EQ(m.f.fs.files[m.tmp],
            Lines({kFixedHead, "", "", PB, "Content-Type: a/b", "Content-Transfer-Encoding: base64", "", "QUJD", PB,
                   "Content-Type: a/c", "Content-Transfer-Encoding: base64", "", "REVG", PBEnd}));
  // One mail can ask for both: the decoder for its base64 parts and the folder for its plain part.
  EXPECT_TRUE(m.CanLaunch());
  EXPECT_TRUE(m.OpenFolder());
  // PartFile sits in the application's state and outlives the part, so it has to be closed when
  // the part ends.
  EXPECT_FALSE(m.f.app->rs.PartFile.IsOpen());
}

TEST(MailExtract, TheMessageComesBeforeTheFileAndTheFolderIsCreated) {
  Mail m;
  // The fixture starts with this folder in place; without it the conversion has to create the
  // folder itself.
  m.f.fs.folders.erase("/home/user/Desktop/parvonel");
  // Starts as true so that the test also fails if no message is ever shown.
  bool file_existed = true;
  // Runs while the message is being shown, so it records whether the file is there at that moment.
  m.f.window.on_message = [&](const std::string&) { file_existed = m.f.fs.files.count(kDir + "n.txt") > 0; };
  m.Convert(PlainPart({Disposition("n.txt")}));
  EXPECT_FALSE(file_existed);
  EXPECT_EQ(m.f.fs.created_folders, std::vector<std::string>{kDir});
  EXPECT_EQ(m.f.fs.files[kDir + "n.txt"], "data");
}

TEST(MailExtract, FileFailuresEndTheConversion) {
  {
    // A folder above ExtractDir is missing: only ExtractDir itself is made,
    // so this fails before any message.
    Mail m;
    // The parent folder "Gone" does not exist in the fixture, and creating it is not attempted.
    m.f.app->rs.ExtractDir = "/home/user/Gone/parvonel/";
    EXPECT_THROW(m.Convert(PlainPart({Disposition("n.txt")})), PlatformError);
    EXPECT_TRUE(m.f.fs.created_folders.empty());
    EXPECT_TRUE(m.f.window.messages.empty());
    EXPECT_TRUE(m.Extracted().empty());
  }
  {
    // The file system refuses the name.
    Mail m;
    m.f.fs.unwritable.insert(kDir + "n.txt");
    EXPECT_THROW(m.Convert(PlainPart({Disposition("n.txt")})), PlatformError);
    // The message is shown before the file is opened, so one message stands although the write
    // then failed.
    EXPECT_EQ(m.f.window.messages.size(), 1u);
    // The exception leaves the conversion halfway, and PartFile must not be left open by it.
    EXPECT_FALSE(m.f.app->rs.PartFile.IsOpen());
  }
  {
    // No extraction folder at all: nothing is written beside the program.
    Mail m;
    // With an empty folder the target path would be the bare name "n.txt", relative to wherever
    // the program runs, so the conversion has to throw.
    m.f.app->rs.ExtractDir.clear();
    EXPECT_THROW(m.Convert(PlainPart({Disposition("n.txt")})), PlatformError);
    EXPECT_TRUE(m.Extracted().empty());
  }
}

// Japanese names: the encoded word's payloads below are テ (GyRCJUYbKEI=),
// スト (GyRCJTklSBsoQg==), ソ (GyRCJT0bKEI=) and テスト (GyRCJUYlOSVIGyhC).
TEST(MailJapanese, EncodedPartHeaders) {
  const std::string tesuto_sjis = "\x83\x65\x83\x58\x83\x67";
  struct Case {
    const char* name;
    // False keeps the fixture's own conversion, under which the Shift_JIS bytes come through
    // unchanged; true installs the Linux one, which gives UTF-8.
    bool linux_conversion;
    std::vector<std::string> header;
    // Header lines as the decoder gets them. A folded header comes out as a single line without
    // the leading blank of its continuation, hence "application/zip;name=" with nothing between.
    std::vector<std::string> written;
  } cases[] = {
      {"prefix in capitals, Shift_JIS kept by the identity rule",
       false,
       {"Content-Type: application/zip; name=\"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=.zip\"",
        "Content-Disposition: attachment"},
       {"Content-Type: application/zip; name=\"" + tesuto_sjis + ".zip\"",
        "Content-Disposition: attachment; filename=\"" + tesuto_sjis + ".zip\""}},
      {"UTF-8 on Linux",
       true,
       {"Content-Type: application/zip; name=\"=?iso-2022-jp?b?GyRCJUYlOSVIGyhC?=.zip\"",
        "Content-Disposition: attachment"},
       {"Content-Type: application/zip; name=\"テスト.zip\"",
        "Content-Disposition: attachment; filename=\"テスト.zip\""}},
      {"words on a continuation line, each decoded",
       true,
       {"Content-Type: application/zip;", "\tname=\"=?iso-2022-jp?b?GyRCJUYbKEI=?=", " =?ISO-2022-JP?B?GyRCJTklSBsoQg==?=.zip\""},
       {"Content-Type: application/zip;name=\"テスト.zip\""}},
      {"second byte 0x5C kept whole", true,
       {"Content-Type: text/x; name=\"=?iso-2022-jp?b?GyRCJT0bKEI=?=.txt\"", "Content-Disposition: inline"},
       {"Content-Type: text/x; name=\"ソ.txt\"", "Content-Disposition: inline; filename=\"ソ.txt\""}},
      {"CR, LF and NUL carried by an encoded word never break the line written", true,
       {"Content-Type: application/zip; name=\"=?iso-2022-jp?b?YQ1i?=\"",
        "Content-Disposition: attachment; filename=\"=?iso-2022-jp?b?YQpi?=.zip\""},
       {"Content-Type: application/zip; name=\"a_b\"",
        "Content-Disposition: attachment; filename=\"a_b.zip\""}},
  };
  // The payload YQ1i decodes to 61 0D 62 and YQpi to 61 0A 62. Written raw, the CR or LF would
  // split the header line in two, so both come out as "a_b".
  for (const auto& c : cases) {
    Mail m;
    if (c.linux_conversion) UseLinuxConversions(m.f);
    std::string mail = Lines({"Content-Type: multipart/mixed; boundary=\"b1\"", "", "--b1"});
    for (const auto& h : c.header) mail += h + "\r\n";
    // The transfer encoding follows the case's own lines, so Content-Disposition is read before
    // the part is known to be base64, and it must still get its file name.
    mail += Lines({"Content-Transfer-Encoding: base64", "", "QUJD", "--b1--"});
    std::string expected = Lines({kFixedHead, "", "", PB});
    for (const auto& h : c.written) expected += h + "\r\n";
    expected += Lines({"Content-Transfer-Encoding: base64", "", "QUJD", PBEnd});
    EXPECT_EQ(m.Convert(mail), expected) << c.name;
  }
}

// Words are decoded before the name is cut at separators. The payload GyRCJUYbKEI/LnR4dA==
// contains a "/" that is base64 data; cutting there first would lose the front of the name. The ソ
// is 83 5C in Shift_JIS, and its second byte must not be taken for a backslash.
TEST(MailJapanese, ExtractedNames) {
  struct Case {
    const char* name;
    std::vector<std::string> header;
    std::string file;
  } cases[] = {
      {"lower-case prefix on the first line, words on its continuation decoded too",
       {"Content-Disposition: attachment; filename=\"=?iso-2022-jp?b?GyRCJUYbKEI=?=",
        " =?ISO-2022-JP?B?GyRCJTklSBsoQg==?=.txt\""},
       "テスト.txt"},
      {"second byte 0x5C is not a folder separator",
       {"Content-Disposition: attachment; filename=\"=?iso-2022-jp?b?GyRCJT0bKEI=?=.txt\""},
       "ソ.txt"},
      {"prefix in capitals on the first line",
       {"Content-Disposition: attachment; filename=\"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=.txt\""},
       "テスト.txt"},
      {"prefix only on the continuation",
       {"Content-Disposition: attachment;", " filename=\"=?iso-2022-jp?b?GyRCJUYlOSVIGyhC?=.txt\""},
       "テスト.txt"},
      {"Q encoding",
       {"Content-Disposition: attachment; filename=\"=?ISO-2022-JP?Q?=1B$B%F%9%H=1B(B.txt?=\""},
       "テスト.txt"},
      {"the blank between two adjacent words goes",
       {"Content-Disposition: attachment; filename=\"=?ISO-2022-JP?B?GyRCJUYbKEI=?= "
        "=?ISO-2022-JP?B?GyRCJTklSBsoQg==?=.txt\""},
       "テスト.txt"},
      {"a '/' in the base64 of a folded word",
       {"Content-Type: text/plain;", " name=\"=?ISO-2022-JP?B?GyRCJUYbKEI/LnR4dA==?=\""},
       "テ?.txt"},
      {"raw Shift_JIS name with a 0x5C second byte reaches the disk as UTF-8",
       {"Content-Disposition: attachment; filename=\"\x83\x5C.txt\""},
       "ソ.txt"},
      {"a folder part in front of a Japanese name is dropped",
       {"Content-Disposition: attachment; filename=\"=?iso-2022-jp?b?GyRCJUYlOSVIGyhC?=\\x.txt\""},
       "x.txt"},
  };
  for (const auto& c : cases) {
    Mail m;
    // Needed in each run, as the expected names are UTF-8 and the names decoded from ISO-2022-JP
    // pass through Shift_JIS.
    UseLinuxConversions(m.f);
    m.Convert(PlainPart(c.header));
    EXPECT_EQ(m.Extracted(), std::vector<std::string>{kDir + c.file}) << c.name;
    // Looks the body up under the UTF-8 name, so a file written under the undecoded name would
    // fail here.
    EXPECT_EQ(m.f.fs.files[kDir + c.file], "data") << c.name;
  }
}

}  // namespace
}  // namespace parvonel
