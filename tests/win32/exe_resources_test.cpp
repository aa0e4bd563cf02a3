// The built parvonel.exe read back as Windows reads it: the application
// manifest, the version information and the icon in its resources.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/version.h"

namespace {

// Opens the executable named by the PARVONEL_EXE environment variable and compares its resources
// with fixed expectations. Each test builds its own Exe, which holds the module handle until the
// test ends. The manifest and icon tests pull raw bytes through Resource, while the version test
// needs only the path, because the version API opens the file itself.
struct Exe {
  Exe() {
    const char* path = std::getenv("PARVONEL_EXE");
    if (path) {
      this->path = path;
      // Mapped as data, the program's entry point does not run.
      module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
  }
  ~Exe() {
    if (module) FreeLibrary(module);
  }
  std::string Resource(LPCSTR type, LPCSTR name) const {
    // FindResourceA takes the name before the type, the reverse of this method's own order. A
    // resource that isn't found comes back as an empty string.
    const HRSRC found = FindResourceA(module, name, type);
    if (!found) return std::string();
    const HGLOBAL loaded = LoadResource(module, found);
    return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
  }
  std::string path;
  HMODULE module = nullptr;
};

TEST(ExeResources, ManifestAsksForWhatTheWindowDoes) {
  Exe exe;
  ASSERT_NE(exe.module, nullptr) << "PARVONEL_EXE not set or not loadable";
  const std::string manifest = exe.Resource(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));
  ASSERT_FALSE(manifest.empty());
  // Each setting and the value the window relies on.
  const char* const wanted[] = {
      "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
      ">PerMonitorV2, PerMonitor</dpiAwareness>",
      ">true/pm</dpiAware>",
      ">true</longPathAware>",
      "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
      "level=\"asInvoker\"",
  };
  // The match is literal, so a change of spacing or attribute order in the manifest fails too.
  for (const char* text : wanted) EXPECT_NE(manifest.find(text), std::string::npos) << text;
}

TEST(ExeResources, VersionInformationIsTheProjectVersion) {
  Exe exe;
  ASSERT_FALSE(exe.path.empty());
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(exe.path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(exe.path.c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
  // Each DWORD packs two parts, high word first: 1.2.3 is stored as 0x00010002 and 0x00030000.
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, parvonel::kVersion);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 0);

  char* text = nullptr;
  // VerQueryValueA returns pointers into info, so the buffer must outlive text and fixed.
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\ProductVersion",
                             reinterpret_cast<void**>(&text), &len));
  EXPECT_STREQ(text, parvonel::kVersion);
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\OriginalFilename",
                             reinterpret_cast<void**>(&text), &len));
  EXPECT_STREQ(text, "parvonel.exe");
}

TEST(ExeResources, IconInEverySize) {
  Exe exe;
  ASSERT_NE(exe.module, nullptr);
  // The icon group lists its images; Explorer picks the size it needs.
  const std::string group = exe.Resource(MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, MAKEINTRESOURCEA(1));
  ASSERT_GE(group.size(), 6u);
  // The count is little-endian at offset 4: bytes 07 00 give 7.
  const int count = static_cast<unsigned char>(group[4]) | static_cast<unsigned char>(group[5]) << 8;
  std::vector<int> widths;
  // A 6-byte header precedes 14-byte entries, so seven images need 104 bytes; a truncated group
  // stops the loop early.
  for (int i = 0; i < count && 6 + 14 * (i + 1) <= static_cast<int>(group.size()); ++i) {
    const int w = static_cast<unsigned char>(group[6 + 14 * i]);
    // One byte cannot hold 256, so the format stores it as 0.
    widths.push_back(w == 0 ? 256 : w);
  }
  // Order counts as well as the sizes.
  EXPECT_EQ(widths, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
  const HICON icon = LoadIconA(exe.module, MAKEINTRESOURCEA(1));
  EXPECT_NE(icon, nullptr);
}

}  // namespace
