// Finding the archiver, the extraction folder and the BinHex decoder
// through the recording fake's registry.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "decoders/discovery.h"
#include "base/error.h"
#include "tests/fake/fake_platform.h"

namespace parvonel {
namespace {

// The archiver's settings are looked up under the current user, the BinHex decoder's command under
// the classes root, so the two searches never share a key.
constexpr RegistryRoot kCU = RegistryRoot::CurrentUser;
constexpr RegistryRoot kCR = RegistryRoot::ClassesRoot;
const std::string kArchiver = "Software\\Quimbo\\Vostrel";
const std::string kExtract = "Software\\Quimbo\\Vostrel\\m_tbsExtract1";
const std::string kEo = "EoDecompressor\\shell\\open\\command";
const std::string kStuff = "StuffItEncoded\\shell\\open\\command";
// What ExtractDir comes to on an otherwise untouched fake when the registry gives no usable
// folder: the Desktop folder, the base name of the running program and a closing slash.
const std::string kDesktopOut = "/home/user/Desktop/parvonel/";

// Folds the outcome into one string, so that a test can compare success and failure alike: "" when
// the discovery returned, the error's text when it threw. Only PlatformError is caught; an
// exception of another type leaves this function and fails the test.
std::string Discover(fake::FakePlatform& f) {
  try {
    DiscoverDecoders(*f.app);
  } catch (const PlatformError& e) {
    return e.what();
  }
  return "";
}

// Each case starts from an archiver command already in place and then changes the registry. A
// folder is used only when the choice is 1 and the folder text is not empty; it then gets a slash
// if it lacks one, and "parvonel/" after it. The choices 0 and 2 both lead to the Desktop.
TEST(DiscoverDecoders, ExtractionFolder) {
  struct Case {
    const char* what;
    std::function<void(fake::FakeRegistry&)> set;
    std::string extract_dir;
    std::string archiver = "/opt/arc/arc";
  };
  const Case cases[] = {
      {"specified folder",
       [](auto& r) {
         r.SetDword(kCU, kExtract, "m_rdbSpecifiedFolder", 1);
         r.SetString(kCU, kExtract, "m_edtExtractDir", "/data/out");
       },
       "/data/out/parvonel/"},
      {"specified folder with its separator",
       [](auto& r) {
         r.SetDword(kCU, kExtract, "m_rdbSpecifiedFolder", 1);
         r.SetString(kCU, kExtract, "m_edtExtractDir", "/data/out/");
       },
       "/data/out/parvonel/"},
      {"archiver's own folder choice",
       [](auto& r) {
         r.SetDword(kCU, kExtract, "m_rdbSpecifiedFolder", 0);
         r.SetString(kCU, kExtract, "m_edtExtractDir", "/data/out");
       },
       kDesktopOut},
      {"another folder choice",
       [](auto& r) {
         r.SetDword(kCU, kExtract, "m_rdbSpecifiedFolder", 2);
         r.SetString(kCU, kExtract, "m_edtExtractDir", "/data/out");
       },
       kDesktopOut},
      {"specified, but no folder",
       [](auto& r) { r.SetDword(kCU, kExtract, "m_rdbSpecifiedFolder", 1); }, kDesktopOut},
      {"specified, empty folder",
       [](auto& r) {
         r.SetDword(kCU, kExtract, "m_rdbSpecifiedFolder", 1);
         r.SetString(kCU, kExtract, "m_edtExtractDir", "");
       },
       kDesktopOut},
      {"expandable folder is taken as it stands",
       [](auto& r) {
         r.SetDword(kCU, kExtract, "m_rdbSpecifiedFolder", 1);
         // The explicit length of 12 keeps the NUL and the four characters behind it, which a
         // plain literal would lose. The value must end at that NUL, and $HOME must stay
         // unexpanded.
         r.SetRaw(kCU, kExtract, "m_edtExtractDir", kRegExpandSz, std::string("$HOME/x\0junk", 12));
       },
       "$HOME/x/parvonel/"},
      {"no subkey: the archiver's own key is read instead",
       [](auto& r) {
         // The extraction subkey does not exist here, which is what sends the look-up to the
         // archiver's own key. A subkey that exists but lacks the choice is an error instead, as
         // the error test below shows.
         r.SetDword(kCU, kArchiver, "m_rdbSpecifiedFolder", 1);
         r.SetString(kCU, kArchiver, "m_edtExtractDir", "/arc/own");
       },
       "/arc/own/parvonel/"},
      {"no archiver key: extraction settings are not consulted",
       [](auto& r) {
         // Takes away the archiver command that the loop has put in place. The choice under an
         // unrelated key then has no effect, and the missing choice raises no error.
         r.current_user.clear();
         r.SetDword(kCU, "Software\\Quimbo\\Other", "m_rdbSpecifiedFolder", 1);
       },
       kDesktopOut, ""},
      {"archiver key without a default value",
       [](auto& r) {
         r.current_user.clear();
         r.SetDword(kCU, kExtract, "m_rdbSpecifiedFolder", 0);
         r.AddKey(kCU, kArchiver);
       },
       kDesktopOut, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::FakePlatform f;
    // Comes before the case's own changes, so that a case can clear or overwrite it.
    f.registry.SetString(kCU, kArchiver, "", "/opt/arc/arc");
    c.set(f.registry);
    EXPECT_EQ(Discover(f), "");
    EXPECT_EQ(f.app->rs.ExtractDir, c.extract_dir);
    EXPECT_EQ(f.app->rs.ArchiverProg, c.archiver);
    // One discovery loads the registry once, however many keys it then looks at.
    EXPECT_EQ(f.registry.refreshes, 1);
  }
}

TEST(DiscoverDecoders, ProgramBaseNameAndDesktopSeparator) {
  struct Case {
    std::string program;
    std::string desktop;
    std::string extract_dir;
  };
  // The registry stays empty, so the folder comes from the Desktop alone. The program's folder is
  // dropped before the full stop is sought: "/opt/v1.2/Parvonel.bin.old" gives "Parvonel", not a
  // cut inside "v1.2". A Desktop of "/" gives "/a/", without a doubled slash.
  const Case cases[] = {
      {"/opt/parvonel/parvonel", "/home/u/Desktop", "/home/u/Desktop/parvonel/"},
      {"/opt/parvonel/parvonel", "/home/u/Desktop/", "/home/u/Desktop/parvonel/"},
      {"/opt/v1.2/Parvonel.bin.old", "/d", "/d/Parvonel/"},  // up to the first full stop of the name
      {"/opt/x/a.b.exe", "/", "/a/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    fake::FakePlatform f;
    f.system.program_path = c.program;
    f.system.desktop = c.desktop;
    EXPECT_EQ(Discover(f), "");
    EXPECT_EQ(f.app->rs.ExtractDir, c.extract_dir);
  }
}

// Errors of the registry pass through; what was not reached keeps its value.
TEST(DiscoverDecoders, RegistryErrorsEndTheDiscovery) {
  struct Case {
    const char* what;
    std::function<void(fake::FakeRegistry&)> set;
    std::string error;
  };
  // A missing value and a 64-bit one both give "Failed to get data". Text where an integer is due,
  // and bytes or an integer where text is due, give "Invalid data type".
  const Case cases[] = {
      {"no folder choice anywhere", [](auto&) {}, "Failed to get data for 'm_rdbSpecifiedFolder'"},
      {"subkey without the folder choice", [](auto& r) { r.AddKey(kCU, kExtract); },
       "Failed to get data for 'm_rdbSpecifiedFolder'"},
      {"folder choice as text",
       [](auto& r) { r.SetString(kCU, kExtract, "m_rdbSpecifiedFolder", "1"); },
       "Invalid data type for 'm_rdbSpecifiedFolder'"},
      {"folder choice as 64 bits",
       [](auto& r) { r.SetRaw(kCU, kExtract, "m_rdbSpecifiedFolder", kRegQword, std::string(8, '\1')); },
       "Failed to get data for 'm_rdbSpecifiedFolder'"},
      {"archiver command as raw bytes",
       [](auto& r) { r.SetRaw(kCU, kArchiver, "", kRegBinary, "/opt/arc/arc"); },
       "Invalid data type for ''"},
      {"folder as an integer",
       [](auto& r) {
         r.SetDword(kCU, kExtract, "m_rdbSpecifiedFolder", 1);
         r.SetDword(kCU, kExtract, "m_edtExtractDir", 7);
       },
       "Invalid data type for 'm_edtExtractDir'"},
      {"unreadable registry", [](auto& r) { r.refresh_error = "Registry file /r.reg, line 3: bad"; },
       "Registry file /r.reg, line 3: bad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::FakePlatform f;
    f.registry.SetString(kCU, kArchiver, "", "/opt/arc/arc");
    // A usable decoder is registered, so a discovery that carried on after the error would set
    // AssocProg to "/opt/eo". That "earlier" survives shows that it stopped before the file
    // classes.
    f.registry.SetString(kCR, kEo, "", "/opt/eo \"%1\"");
    c.set(f.registry);
    f.app->rs.AssocProg = "earlier";
    EXPECT_EQ(Discover(f), c.error);
    EXPECT_EQ(f.app->rs.AssocProg, "earlier");
  }
}

TEST(DiscoverDecoders, DesktopErrorPassesThrough) {
  fake::FakePlatform f;
  // With no archiver registered the Desktop is needed, so its absence cannot go unnoticed.
  f.system.desktop.reset();
  EXPECT_EQ(Discover(f), "Cannot find the Desktop folder");
}

TEST(DiscoverDecoders, BinHexDecoderFromTheFileClasses) {
  struct Case {
    const char* what;
    std::function<void(fake::FakeRegistry&)> set;
    std::string assoc;
  };
  // The program is what stands before the first quoted "%1", less the one character in front of
  // it. So two blanks leave one, and x "%1" leaves "x". With nothing or a single blank in front,
  // the result is empty.
  const Case cases[] = {
      {"quoted program", [](auto& r) { r.SetString(kCR, kEo, "", "\"/opt/eo dec/eo\" \"%1\""); },
       "\"/opt/eo dec/eo\""},
      {"arguments after the file",
       [](auto& r) { r.SetString(kCR, kEo, "", "/dec/dec \"%1\" /x"); }, "/dec/dec"},
      {"two blanks keep one", [](auto& r) { r.SetString(kCR, kEo, "", "/dec/dec  \"%1\""); },
       "/dec/dec "},
      {"bare %1, and the second class is not consulted",
       [](auto& r) {
         // The first class has a command, though no program can be cut from it without the quotes.
         // That is enough to keep the second class out, unlike the empty and missing commands
         // below.
         r.SetString(kCR, kEo, "", "/dec/dec %1");
         r.SetString(kCR, kStuff, "", "/stuff \"%1\"");
       },
       ""},
      {"first class empty: second class",
       [](auto& r) {
         r.SetString(kCR, kEo, "", "");
         r.SetString(kCR, kStuff, "", "/stuff \"%1\"");
       },
       "/stuff"},
      {"first class without a default value: second class",
       [](auto& r) {
         r.AddKey(kCR, kEo);
         r.SetString(kCR, kStuff, "", "/stuff \"%1\"");
       },
       "/stuff"},
      {"first class absent: second class",
       [](auto& r) { r.SetString(kCR, kStuff, "", "/stuff \"%1\""); }, "/stuff"},
      {"first class preferred",
       [](auto& r) {
         // Written in the reverse order of preference, so that the result cannot come from the
         // order in which the values were stored.
         r.SetString(kCR, kStuff, "", "/stuff \"%1\"");
         r.SetString(kCR, kEo, "", "/eo \"%1\"");
       },
       "/eo"},
      {"neither class", [](auto&) {}, ""},
      {"placeholder at position 1", [](auto& r) { r.SetString(kCR, kEo, "", "\"%1\""); }, ""},
      {"placeholder at position 2", [](auto& r) { r.SetString(kCR, kEo, "", " \"%1\""); }, ""},
      {"placeholder at position 3", [](auto& r) { r.SetString(kCR, kEo, "", "x \"%1\""); }, "x"},
      {"cut at the first placeholder", [](auto& r) { r.SetString(kCR, kEo, "", "a \"%1\" \"%1\""); },
       "a"},
      {"only the classes root is read",
       [](auto& r) { r.SetString(kCU, kEo, "", "/user \"%1\""); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::FakePlatform f;
    c.set(f.registry);
    // A stale value must not outlast a run that succeeds: the cases that find no decoder expect ""
    // here, not "earlier".
    f.app->rs.AssocProg = "earlier";
    EXPECT_EQ(Discover(f), "");
    EXPECT_EQ(f.app->rs.AssocProg, c.assoc);
  }
}

TEST(DiscoverDecoders, EveryRunReadsTheRegistryAfresh) {
  fake::FakePlatform f;
  f.registry.SetString(kCU, kArchiver, "", "/opt/arc/arc");
  f.registry.SetDword(kCU, kExtract, "m_rdbSpecifiedFolder", 1);
  f.registry.SetString(kCU, kExtract, "m_edtExtractDir", "/out");
  f.registry.SetString(kCR, kEo, "", "/eo \"%1\"");
  ASSERT_EQ(Discover(f), "");
  EXPECT_EQ(f.app->rs.ExtractDir, "/out/parvonel/");

  // Empties both roots between the runs, so a value remembered from the first run would show up in
  // the three fields checked below.
  f.registry.current_user.clear();
  f.registry.classes_root.clear();
  ASSERT_EQ(Discover(f), "");
  EXPECT_EQ(f.app->rs.ArchiverProg, "");
  EXPECT_EQ(f.app->rs.ExtractDir, kDesktopOut);
  EXPECT_EQ(f.app->rs.AssocProg, "");
  EXPECT_EQ(f.registry.refreshes, 2);
}

}  // namespace
}  // namespace parvonel
