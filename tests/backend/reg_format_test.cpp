// The registry file reader against the Registry Editor's export format:
// what each value line reads as, the encodings Windows writes, the
// deletions of an import over an existing registry, and the lines it must
// refuse with the file and line named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/reg_format.h"
#include "base/error.h"

namespace parvonel {
namespace {

using reg_format::Parse;
using reg_format::Tree;

constexpr const char* kV5 = "Windows Registry Editor Version 5.00\r\n\r\n";
constexpr const char* kV4 = "REGEDIT4\r\n\r\n";

// Applies the files in the order given, each over the result of those before it, as a user's file
// is imported over the defaults. The path is only a label for error messages; the content is
// passed in directly.
Tree Load(const std::vector<std::string>& files) {
  Tree tree;
  for (const std::string& f : files) tree.Apply(Parse(f, "/x/r.reg"));
  return tree;
}

// Returns the parser's message, or a fixed text when the file is accepted, so that a wrongly
// accepted file shows up as a plain mismatch in the comparison.
std::string ErrorOf(const std::string& file) {
  try {
    Parse(file, "/x/r.reg");
  } catch (const PlatformError& e) {
    return e.what();
  }
  return "(no error)";
}

// UTF-8 to UTF-16LE with a byte-order mark, as the Registry Editor saves
// its version-5 exports.
std::string Utf16LeWithBom(const std::string& utf8) {
  // FF FE is U+FEFF with its low byte first, which marks the text as little-endian.
  std::string out = "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = c;
    std::size_t len = 1;
    // The lead byte tells the length of the sequence and holds the top bits of the code point. The
    // tests run from the highest bound down because a lead byte such as F0 would also pass the
    // lower ones. The input must be well-formed UTF-8, since the bytes that follow are not
    // checked.
    if (c >= 0xF0) {
      cp = c & 0x07, len = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0F, len = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1F, len = 2;
    }
    // Each following byte adds six bits. For デ, E3 83 87, the value goes from 3 to 0xC3 to 0x30C7,
    // which is then written as C7 30.
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    auto put = [&](std::uint32_t u) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    };
    // Code points above U+FFFF do not fit one 16-bit unit and become a surrogate pair. U+1F600
    // less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give
    // DE00.
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

// Reads one value line at a time and compares type and raw data. Text comes back as UTF-8 with its
// closing NUL counted in the data, whatever encoding the file used for it.
TEST(RegFile, ValueLinesReadAsTypeAndBytes) {
  struct Case {
    const char* header;
    std::string line;  // under [HKEY_CURRENT_USER\T]
    // The name to look up, in lower case even where the line has capitals, so that lookups are
    // shown to ignore case. The empty name stands for the key's default value, written as @.
    std::string name;
    std::uint32_t type;
    // Expected data with any NUL included. Rows that contain a NUL need the s suffix, because a
    // plain literal would be cut at the first one.
    std::string bytes;
  };
  using namespace std::string_literals;
  // A dword may have fewer than eight digits and is stored low byte first, so 1a gives 1A 00 00
  // 00. Hex bytes may have one digit and blanks around them. In the row with an odd byte count,
  // 41,00 gives A and the lone 42 becomes U+FFFD. Type numbers in hex(N) are themselves
  // hexadecimal: b is the qword type, and ffff0001 is kept although it has no name here.
  const Case cases[] = {
      {kV5, R"(@="abc")", "", kRegSz, "abc\0"s},
      {kV5, R"("Empty"="")", "empty", kRegSz, "\0"s},
      {kV5, R"("p"="C:\\Program Files\\x.exe")", "p", kRegSz, "C:\\Program Files\\x.exe\0"s},
      {kV5, R"("q"="say \"hi\" \\")", "q", kRegSz, "say \"hi\" \\\0"s},
      {kV5, R"("semi"="a;b" ; a comment after the value)", "semi", kRegSz, "a;b\0"s},
      {kV5, "\"sp\" = \t\"x\"  ", "sp", kRegSz, "x\0"s},
      {kV5, R"("Name With Spaces"="v")", "name with spaces", kRegSz, "v\0"s},
      {kV5, "\"utf8\"=\"\xE3\x83\x87\"", "utf8", kRegSz, "\xE3\x83\x87\0"s},
      {kV5, "\"d\"=dword:00000001", "d", kRegDword, "\x01\x00\x00\x00"s},
      {kV5, "\"d\"=dword:FFFFFFFE", "d", kRegDword, "\xFE\xFF\xFF\xFF"s},
      {kV5, "\"d\"=DWORD:1a", "d", kRegDword, "\x1A\x00\x00\x00"s},
      {kV5, "\"b\"=hex:de,AD,be,ef", "b", kRegBinary, "\xDE\xAD\xBE\xEF"},
      {kV5, "\"b\"=hex:", "b", kRegBinary, ""},
      {kV5, "\"b\"=hex: 0, 1 ,ff", "b", kRegBinary, "\x00\x01\xFF"s},
      // Expandable and multi strings are UTF-16LE in a version-5 file.
      {kV5, "\"e\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00", "e", kRegExpandSz, "%HOME%\0"s},
      {kV5, "\"e\"=hex(2):e9,00,3d,d8,00,de,00,00", "e", kRegExpandSz, "\xC3\xA9\xF0\x9F\x98\x80\0"s},
      {kV5, "\"m\"=hex(7):61,00,00,00,62,00,00,00,00,00", "m", kRegMultiSz, "a\0b\0\0"s},
      {kV5, "\"s\"=hex(1):78,00,00,00", "s", kRegSz, "x\0"s},
      {kV5, "\"odd\"=hex(2):41,00,42", "odd", kRegExpandSz, "A\xEF\xBF\xBD"},
      // ... and bytes as they stand in a REGEDIT4 file.
      {kV4, "\"e\"=hex(2):25,48,4f,4d,45,25,00", "e", kRegExpandSz, "%HOME%\0"s},
      {kV5, "\"q\"=hex(b):01,02,00,00,00,00,00,00", "q", kRegQword, "\x01\x02\x00\x00\x00\x00\x00\x00"s},
      {kV5, "\"n\"=hex(0):", "n", kRegNone, ""},
      {kV5, "\"big\"=hex(ffff0001):07", "big", 0xFFFF0001u, "\x07"},
      {kV5, "\"big\"=hex(5):00,00,00,01", "big", 5u, "\x00\x00\x00\x01"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh tree for each row keeps rows that reuse a name, such as the three for d, from seeing
    // each other's values.
    const Tree tree = Load({std::string(c.header) + "[HKEY_CURRENT_USER\\T]\r\n" + c.line + "\r\n"});
    const auto v = tree.Value(RegistryRoot::CurrentUser, "T", c.name);
    // Must stop the test on a missing value, as the next lines dereference it.
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->type, c.type);
    EXPECT_EQ(v->data, c.bytes);
  }
}

// Continuation lines may be indented by blanks or a tab, and the last one has no backslash. The
// dword after it shows that the reader leaves the list at the right place.
TEST(RegFile, HexListsGoOnAfterATrailingBackslash) {
  const Tree tree = Load({std::string(kV5) +
                          "[HKCU\\T]\n"
                          "\"long\"=hex:00,01,02,\\\n"
                          "  03,04,\\\n"
                          "\t05\n"
                          "\"after\"=dword:00000002\n"});
  // The length is given because the data begins with a NUL.
  EXPECT_EQ(tree.Value(RegistryRoot::CurrentUser, "t", "long")->data, std::string("\x00\x01\x02\x03\x04\x05", 6));
  EXPECT_EQ(tree.Value(RegistryRoot::CurrentUser, "t", "after")->data, std::string("\x02\x00\x00\x00", 4));
}

// A version-5 export as the Registry Editor writes it: UTF-16LE with a
// byte-order mark, CR LF line ends, long hex lists wrapped.
TEST(RegFile, Version5ExportInUtf16) {
  // The wrap falls in the middle of the text, between デ (c7,30) and コ (b3,30), so both lines must
  // be read as one list for the folder name to come out whole.
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Quimbo\\Vostrel]\r\n"
      "@=\"C:\\\\Program Files\\\\デコーダ\\\\dec.exe\"\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Quimbo\\Vostrel\\m_tbsExtract1]\r\n"
      "\"m_rdbSpecifiedFolder\"=dword:00000001\r\n"
      "\"m_edtExtractDir\"=hex(2):25,00,55,00,53,00,45,00,52,00,25,00,5c,00,c7,30,\\\r\n"
      "  b3,30,00,00\r\n"
      "\r\n";
  const Tree tree = Load({Utf16LeWithBom(text)});
  const auto prog = tree.Value(RegistryRoot::CurrentUser, "Software\\Quimbo\\Vostrel", "");
  ASSERT_TRUE(prog);
  EXPECT_EQ(prog->data, std::string("C:\\Program Files\\デコーダ\\dec.exe") + '\0');
  // Key path and value name are both written in another case than in the file.
  const auto dir = tree.Value(RegistryRoot::CurrentUser, "software\\quimbo\\vostrel\\M_TBSEXTRACT1",
                              "m_edtextractdir");
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->type, kRegExpandSz);
  // An expandable string keeps its %USER% as written; reading the file does not replace it.
  EXPECT_EQ(dir->data, std::string("%USER%\\デコ") + '\0');
  EXPECT_EQ(tree.Value(RegistryRoot::CurrentUser, "Software\\Quimbo\\Vostrel\\m_tbsExtract1",
                       "m_rdbSpecifiedFolder")->data,
            std::string("\x01\x00\x00\x00", 4));
}

// Mixes short and long root names, a UTF-8 byte-order mark ahead of a REGEDIT4 header, and a key
// line with a doubled and a trailing backslash.
TEST(RegFile, KeysRootsAndByteOrderMark) {
  const Tree tree = Load({"\xEF\xBB\xBF" "REGEDIT4\n"
                          "; a comment\n"
                          "[HKCR\\EoDecompressor\\shell\\open\\command]\n"
                          "@=\"dec \\\"%1\\\"\"\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Quimbo\\Vostrel]\n"
                          "@=\"machine-wide\"\n"
                          "[HKEY_CURRENT_USER\\\\Software\\Other\\]\n"});
  // A key brings its parents with it; both trees are kept apart.
  EXPECT_TRUE(tree.KeyExists(RegistryRoot::ClassesRoot, "EoDecompressor"));
  EXPECT_TRUE(tree.KeyExists(RegistryRoot::ClassesRoot, "eodecompressor\\SHELL\\open\\command"));
  EXPECT_FALSE(tree.KeyExists(RegistryRoot::CurrentUser, "EoDecompressor"));
  EXPECT_EQ(tree.Value(RegistryRoot::ClassesRoot, "EoDecompressor\\shell\\open\\command", "")->data,
            std::string("dec \"%1\"") + '\0');
  // Roots the program never reads are read and dropped.
  EXPECT_FALSE(tree.KeyExists(RegistryRoot::CurrentUser, "Software\\Quimbo"));
  // The key line was written with two backslashes after the root and one at the end; the path is
  // found in its plain form all the same.
  EXPECT_TRUE(tree.KeyExists(RegistryRoot::CurrentUser, "Software\\Other"));
  // A parent made on the way to a deeper key exists but holds no default value.
  EXPECT_FALSE(tree.Value(RegistryRoot::ClassesRoot, "EoDecompressor", "").has_value());
}

// A later file is imported over the earlier ones: it adds, replaces and
// deletes.
TEST(RegFile, LaterFilesAddReplaceAndDelete) {
  // A\BC and "A B" are there as neighbours of A\B: their names begin alike, so a deletion that
  // compared bare text prefixes, or took a blank for a separator, would remove them too.
  const std::string defaults = std::string(kV5) +
                               "[HKEY_CURRENT_USER\\A]\n"
                               "@=\"default\"\n"
                               "\"keep\"=\"k\"\n"
                               "\"gone\"=\"g\"\n"
                               "[HKEY_CURRENT_USER\\A\\B]\n"
                               "\"v\"=dword:00000001\n"
                               "[HKEY_CURRENT_USER\\A\\B\\C]\n"
                               "[HKEY_CURRENT_USER\\A\\BC]\n"
                               "[HKEY_CURRENT_USER\\A B]\n";
  // Key and value names change case against the defaults, so every match here has to ignore it.
  // Deleting a value or key that does not exist is no error, and the value line below a deleted
  // key belongs to no key and is dropped.
  const std::string user = std::string(kV5) +
                           "[HKEY_CURRENT_USER\\a]\n"
                           "@=\"mine\"\n"
                           "\"GONE\"=-\n"
                           "\"missing\"=-\n"
                           "[-HKEY_CURRENT_USER\\A\\b]\n"
                           "\"ignored\"=\"after a deletion\"\n"
                           "[-HKEY_CURRENT_USER\\Never\\There]\n"
                           "[HKEY_CURRENT_USER\\A\\B\\New]\n";
  const Tree tree = Load({defaults, user});
  const RegistryRoot cu = RegistryRoot::CurrentUser;
  EXPECT_EQ(tree.Value(cu, "A", "")->data, std::string("mine") + '\0');
  EXPECT_EQ(tree.Value(cu, "A", "keep")->data, std::string("k") + '\0');
  EXPECT_FALSE(tree.Value(cu, "A", "gone"));
  // Deleting A\B takes its subkeys along, and creating A\B again does not bring C back.
  EXPECT_FALSE(tree.KeyExists(cu, "A\\B\\C"));
  EXPECT_TRUE(tree.KeyExists(cu, "A\\BC"));
  EXPECT_TRUE(tree.KeyExists(cu, "A B"));
  // Re-created by the key line after the deletion, without its old values.
  EXPECT_TRUE(tree.KeyExists(cu, "A\\B"));
  EXPECT_FALSE(tree.Value(cu, "A\\B", "v"));
  EXPECT_FALSE(tree.Value(cu, "A\\B", "ignored"));
}

TEST(RegFile, MalformedLinesNameTheFileAndLine) {
  const std::string key = std::string(kV5) + "[HKEY_CURRENT_USER\\T]\r\n";  // value lines start at line 4
  struct Case {
    std::string file;
    // The start of the message after the file name; a row may leave out the end of a long one.
    std::string error;
  };
  const Case cases[] = {
      {"[HKCU\\T]\n", "line 1: the file does not begin with \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\""},
      {"Windows Registry Editor Version 4.00\n", "line 1: the file does not begin with"},
      {"\xFE\xFF\0W", "line 1: UTF-16 big-endian files are not read"},
      {std::string(kV5) + "\"a\"=\"b\"\n", "line 3: a value before the first key line"},
      {std::string(kV5) + "[HKCU\\T\n", "line 3: a key line must end with \"]\""},
      {std::string(kV5) + "[HKEY_NOWHERE\\T]\n", "line 3: unknown root key \"HKEY_NOWHERE\""},
      {std::string(kV5) + "[-HKEY_CURRENT_USER]\n", "line 3: a root key cannot be deleted"},
      {key + "\"a\"=\"b\n", "line 4: the text has no closing double quote"},
      {key + "\"a=\"b\"\n", "line 4: \"=\" expected after the value name"},
      {key + "\"a\"=\"C:\\dir\"\n", "line 4: unknown escape \"\\d\" in the text"},
      {key + "\"a\\n\"=\"x\"\n", "line 4: unknown escape \"\\n\" in the value name"},
      {key + "\"a\" \"b\"\n", "line 4: \"=\" expected after the value name"},
      {key + "\"a\"=\"b\" c\n", "line 4: unexpected text after the value: \"c\""},
      {key + "\"a\"=dword:123456789\n", "line 4: a dword value takes 1 to 8 hex digits"},
      {key + "\"a\"=dword:\n", "line 4: a dword value takes 1 to 8 hex digits"},
      {key + "\"a\"=dword:12 34\n", "line 4: a dword value takes 1 to 8 hex digits"},
      {key + "\"a\"=hex:0g\n", "line 4: \"0g\" is not a byte of two hex digits"},
      {key + "\"a\"=hex:123\n", "line 4: \"123\" is not a byte of two hex digits"},
      {key + "\"a\"=hex:00,,01\n", "line 4: \"\" is not a byte of two hex digits"},
      {key + "\"a\"=hex(zz):00\n", "line 4: hex(N): takes a type number"},
      {key + "\"a\"=hex(2:00\n", "line 4: hex(N): takes a type number"},
      {key + "\"a\"=hex(2)00\n", "line 4: \":\" expected after hex"},
      {key + "\"a\"=text\n", "line 4: unknown value type"},
      {key + "\"a\"=\n", "line 4: unknown value type"},
      {key + "\"a\"=-x\n", "line 4: unexpected text after the value: \"x\""},
      {key + "a=b\n", "line 4: this line is neither a key, a value nor a comment"},
      {key + "\"a\"=hex:00,\\\n01,\\\n", "line 5: the hex list goes on past the end of the file"},
      {key + "\"a\"=hex:00,\\\n  01,\\\n  zz\n", "line 6: \"zz\" is not a byte of two hex digits"},
      {key + "\"ok\"=\"x\"\r\n\r\n\"a\"=b\r\n", "line 6: unknown value type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string error = ErrorOf(c.file);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the message begins with the expected text.
    EXPECT_EQ(error.rfind("Registry file /x/r.reg, " + c.error, 0), 0u) << error;
  }
  // Line numbers count CR LF, LF and lone CR alike.
  EXPECT_EQ(ErrorOf("REGEDIT4\r[HKCU\\T]\n\r\nbad"), "Registry file /x/r.reg, line 4: this line is neither a key, a value nor a comment");
  // Values under a dropped root are still read for their syntax.
  EXPECT_EQ(ErrorOf(std::string(kV5) + "[HKLM\\X]\n\"a\"=nonsense\n"),
            "Registry file /x/r.reg, line 4: unknown value type; expected \"text\", dword:, hex:, hex(N): or -");
}

TEST(RegFile, EmptyAndCommentOnlyFilesHoldNothing) {
  for (const std::string& f : {std::string(), std::string("\r\n\r\n"), std::string("; nothing\n"),
                                std::string(kV5), std::string("\xEF\xBB\xBF")}) {
    EXPECT_TRUE(Parse(f, "/x/r.reg").empty());
  }
}

// Every cut of a file, in either encoding, reads or is refused with the
// registry's error; nothing else may come out of outside input.
TEST(RegFile, EveryTruncationReadsOrIsRefused) {
  // Holds an escaped string, a dword with a comment, a wrapped list with a surrogate pair, and
  // both kinds of deletion, so that cuts fall inside each of them.
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Quimbo\\Vostrel]\r\n"
      "@=\"say \\\"hi\\\" C:\\\\x\"\r\n"
      "\"d\"=dword:0000001f ; comment\r\n"
      "\"e\"=hex(2):25,00,48,00,3d,d8,00,de,00,00,\\\r\n  00,00\r\n"
      "\"gone\"=-\r\n"
      "[-HKCR\\X]\r\n";
  for (const std::string& file : {text, Utf16LeWithBom(text)}) {
    // Runs from the empty file up to and including the whole one. In the UTF-16 copy every odd
    // length also splits a two-byte unit. Only PlatformError is caught, so another exception type
    // would escape and fail the test.
    for (std::size_t n = 0; n <= file.size(); ++n) {
      try {
        Tree tree;
        tree.Apply(Parse(file.substr(0, n), "/x/r.reg"));
      } catch (const PlatformError&) {
      }
    }
  }
  // The six entries are the key line, the default value, d, e, the deletion of gone and the
  // deletion of the key. The wrapped list counts once, and deletions are entries that take effect
  // when applied.
  EXPECT_EQ(Parse(text, "/x/r.reg").size(), 6u);  // the whole file reads
}

}  // namespace
}  // namespace parvonel
