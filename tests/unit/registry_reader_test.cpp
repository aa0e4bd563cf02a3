// The registry layer's rules over the recording fake's store: which key is
// current after a failed open or a root switch, and how strings and
// integers read, with their error texts.
#include <gtest/gtest.h>

#include <string>

#include "decoders/registry_reader.h"
#include "base/error.h"
#include "tests/fake/fake_platform.h"

namespace parvonel {
namespace {

using namespace std::string_literals;
constexpr RegistryRoot kCU = RegistryRoot::CurrentUser;
constexpr RegistryRoot kCR = RegistryRoot::ClassesRoot;

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const PlatformError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(RegistryReader, FailedOpenKeepsTheCurrentKeyAndRootSwitchClosesIt) {
  fake::FakeRegistry store;
  store.SetString(kCU, "Software\\A", "v", "from A");
  store.SetString(kCR, "Software\\A", "v", "classes A");
  RegistryReader reg(store);

  // No key is current yet: a read finds nothing.
  EXPECT_EQ(reg.ReadString("v"), "");
  EXPECT_TRUE(reg.OpenKey("\\SOFTWARE\\a"));
  EXPECT_FALSE(reg.OpenKey("\\Software\\A\\Missing"));
  EXPECT_EQ(reg.ReadString("v"), "from A");

  // The switch closed the key: the same path under the new root holds a
  // value, and the read still finds nothing.
  reg.SetRoot(kCR);
  EXPECT_EQ(reg.ReadString("v"), "");
  EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("v"); }), "Failed to get data for 'v'");
  EXPECT_TRUE(reg.OpenKey("Software\\A"));
  EXPECT_EQ(reg.ReadString("v"), "classes A");
  reg.CloseKey();
  EXPECT_EQ(reg.ReadString("v"), "");
  // Nothing is ever created by an open.
  EXPECT_EQ(store.current_user.size(), 1u);
  EXPECT_EQ(store.classes_root.size(), 1u);
}

TEST(RegistryReader, StringReads) {
  struct Case {
    const char* what;
    std::uint32_t type;
    std::string data;
    std::string result;  // or the error text
  };
  const Case cases[] = {
      {"plain string with its zero", kRegSz, "C:\\dec.exe\0"s, "C:\\dec.exe"},
      {"no terminating zero", kRegSz, "abc", "abc"},
      {"cut at the first zero", kRegSz, "ab\0cd\0"s, "ab"},
      {"empty", kRegSz, "", ""},
      {"expandable, not expanded", kRegExpandSz, "%HOME%/x\0"s, "%HOME%/x"},
      {"raw bytes", kRegBinary, "abc", "Invalid data type for 'Name'"},
      {"integer", kRegDword, "\x01\0\0\0"s, "Invalid data type for 'Name'"},
      {"multi string", kRegMultiSz, "a\0\0"s, "Invalid data type for 'Name'"},
      {"no type", kRegNone, "", "Invalid data type for 'Name'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::FakeRegistry store;
    store.SetRaw(kCU, "K", "name", c.type, c.data);
    RegistryReader reg(store);
    ASSERT_TRUE(reg.OpenKey("K"));
    std::string got;
    const std::string error = ErrorOf([&] { got = reg.ReadString("Name"); });
    EXPECT_EQ(error == "(no error)" ? got : error, c.result);
  }
  // The default value is named by an empty name in the error text.
  fake::FakeRegistry store;
  store.SetRaw(kCU, "K", "", kRegBinary, "x");
  RegistryReader reg(store);
  reg.OpenKey("K");
  EXPECT_EQ(ErrorOf([&] { reg.ReadString(""); }), "Invalid data type for ''");
  EXPECT_EQ(reg.ReadString("absent"), "");
}

TEST(RegistryReader, IntegerReads) {
  struct Case {
    const char* what;
    std::uint32_t type;
    std::string data;
    std::string result;  // the number or the error text
  };
  const Case cases[] = {
      {"one", kRegDword, "\x01\0\0\0"s, "1"},
      {"little-endian", kRegDword, "\x78\x56\x34\x12"s, "305419896"},
      {"all bits set", kRegDword, "\xFF\xFF\xFF\xFF"s, "-1"},
      {"shorter than 4 bytes", kRegDword, "\x02\x01"s, "258"},
      {"string of 2 bytes", kRegSz, "1\0"s, "Invalid data type for 'm'"},
      {"raw 4 bytes", kRegBinary, "\x01\0\0\0"s, "Invalid data type for 'm'"},
      {"raw 5 bytes", kRegBinary, "\x01\0\0\0\0"s, "Failed to get data for 'm'"},
      {"64-bit integer", kRegQword, "\x01\0\0\0\0\0\0\0"s, "Failed to get data for 'm'"},
      {"long string", kRegSz, "12345\0"s, "Failed to get data for 'm'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::FakeRegistry store;
    store.SetRaw(kCU, "K", "m", c.type, c.data);
    RegistryReader reg(store);
    ASSERT_TRUE(reg.OpenKey("K"));
    std::string got;
    const std::string error = ErrorOf([&] { got = std::to_string(reg.ReadInteger("m")); });
    EXPECT_EQ(error == "(no error)" ? got : error, c.result);
  }
  fake::FakeRegistry store;
  store.AddKey(kCU, "K");
  RegistryReader reg(store);
  EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("m"); }), "Failed to get data for 'm'");
  reg.OpenKey("K");
  EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("m"); }), "Failed to get data for 'm'");
}

}  // namespace
}  // namespace parvonel
