// The Win32 window against the real API (under Wine's null graphics driver
// in CI): its layout, menu bar, fonts, memo, drops, timer and message
// boxes. Message boxes are modal; a watcher thread reads and dismisses them.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "state/app.h"
#include "app/events.h"
#include "app/startup.h"
#include "base/fixed_texts.h"
#include "frontend/win32/form1.h"
#include "platform/win32/text_rules.h"
#include "tests/fake/fake_platform.h"
#include "handlers/help.h"

namespace parvonel::win32 {
namespace {

// Form1 over the recording fake for everything but the window, with the
// Windows text rules.
struct Rig {
  Rig() : form(GetModuleHandleA(nullptr)) {
    form.Attach(&app);
    f.fs.files[app.HelpPath()] = "Help line\r\n\x90\xE0\x96\xBE\r\n";
  }
  fake::FakePlatform f;
  Form1 form;
  Win32TextRules text;
  Platform platform{form, f.fs, f.profile, f.registry, f.launcher, f.system, text};
  App app{platform};
};

// Reads and closes every message box this process shows while it lives.
class BoxWatcher {
 public:
  // `hold_ms`: how long a box stays open before it is answered, as a user
  // who takes a while to read it.
  explicit BoxWatcher(DWORD hold_ms = 0) : hold_ms_(hold_ms), thread_([this] { Watch(); }) {}
  ~BoxWatcher() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

 private:
  static BOOL CALLBACK Visit(HWND hwnd, LPARAM self) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[16] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (pid == GetCurrentProcessId() && std::string(cls) == "#32770" && IsWindowVisible(hwnd)) {
      auto* watcher = reinterpret_cast<BoxWatcher*>(self);
      const DWORD seen = watcher->first_seen_.emplace(hwnd, GetTickCount()).first->second;
      if (GetTickCount() - seen < watcher->hold_ms_) return TRUE;
      watcher->first_seen_.erase(hwnd);
      char text[1024] = {};
      GetDlgItemTextA(hwnd, 0xFFFF, text, sizeof text);  // the box's text
      {
        std::lock_guard<std::mutex> lock(watcher->mutex_);
        watcher->texts_.push_back(text);
      }
      PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
      ShowWindow(hwnd, SW_HIDE);  // seen once
    }
    return TRUE;
  }
  void Watch() {
    while (!stop_) {
      EnumWindows(&Visit, reinterpret_cast<LPARAM>(this));
      Sleep(50);
    }
  }

  const DWORD hold_ms_;
  std::map<HWND, DWORD> first_seen_;  // the watcher thread's own
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> texts_;
  std::thread thread_;
};

LOGFONTA FontOf(HWND hwnd) {
  LOGFONTA lf = {};
  const auto font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  GetObjectA(font, sizeof lf, &lf);
  return lf;
}

std::string MenuText(HMENU menu, int pos) {
  char buf[64] = {};
  GetMenuStringA(menu, static_cast<UINT>(pos), buf, sizeof buf, MF_BYPOSITION);
  return buf;
}

// A drop of `paths` as the shell would deliver it: DROPFILES and the
// zero-terminated names, ANSI.
HGLOBAL MakeDrop(const std::vector<std::string>& paths) {
  std::string names;
  for (const std::string& p : paths) names += p + '\0';
  names += '\0';
  const HGLOBAL mem = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
  auto* drop = static_cast<DROPFILES*>(GlobalLock(mem));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = FALSE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
  GlobalUnlock(mem);
  return mem;
}

TEST(Form1, PlaceSizeFontsAndMemoStyle) {
  Rig r;
  RECT rect;
  GetWindowRect(r.form.hwnd(), &rect);
  EXPECT_EQ(rect.left, 82);
  EXPECT_EQ(rect.top, 108);
  EXPECT_EQ(rect.right - rect.left, 636);
  EXPECT_EQ(rect.bottom - rect.top, 388);
  EXPECT_EQ(r.form.Caption(), "Form1");

  const LONG style = GetWindowLongA(r.form.memo(), GWL_STYLE);
  EXPECT_TRUE(style & WS_HSCROLL);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & ES_AUTOHSCROLL);  // no wrapping
  RECT client, memo;
  GetClientRect(r.form.hwnd(), &client);
  GetClientRect(r.form.memo(), &memo);
  GetWindowRect(r.form.memo(), &memo);
  EXPECT_EQ(memo.right - memo.left, client.right);  // fills the client area
  EXPECT_EQ(memo.bottom - memo.top, client.bottom);

  const LOGFONTA memo_font = FontOf(r.form.memo());
  EXPECT_STREQ(memo_font.lfFaceName, "FixedSys");
  EXPECT_EQ(memo_font.lfHeight, -19);
  EXPECT_EQ(memo_font.lfCharSet, SHIFTJIS_CHARSET);
  const LOGFONTA form_font = FontOf(r.form.hwnd());
  EXPECT_EQ(std::string(form_font.lfFaceName), r.text.FromUtf8("ＭＳ Ｐゴシック"));
  EXPECT_EQ(form_font.lfHeight, -12);
  EXPECT_EQ(form_font.lfCharSet, SHIFTJIS_CHARSET);
}

// Moved to a monitor of another scale (Wine never sends this itself): the
// window takes the place the system suggests, the fonts follow the DPI and
// the memo still fills the client area.
TEST(Form1, FollowsTheDpiOfItsMonitor) {
  Rig r;
  struct Case {
    UINT dpi;
    RECT place;
    LONG form_height;
    LONG memo_height;
  };
  const Case cases[] = {
      // Wine's screen without a display is too small for 200%.
      {120, {103, 135, 103 + 795, 135 + 485}, -15, -24},  // 125%: 23.75 rounds up
      {144, {123, 162, 123 + 954, 162 + 582}, -18, -29},  // 150%: 28.5 rounds up
      {96, {82, 108, 82 + 636, 108 + 388}, -12, -19},     // and back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    SendMessageA(r.form.hwnd(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(c.dpi, c.dpi),
                 reinterpret_cast<LPARAM>(&c.place));
    RECT rect;
    GetWindowRect(r.form.hwnd(), &rect);
    EXPECT_EQ(rect.left, c.place.left);
    EXPECT_EQ(rect.top, c.place.top);
    EXPECT_EQ(rect.right, c.place.right);
    EXPECT_EQ(rect.bottom, c.place.bottom);
    EXPECT_EQ(FontOf(r.form.hwnd()).lfHeight, c.form_height);
    const LOGFONTA memo_font = FontOf(r.form.memo());
    EXPECT_EQ(memo_font.lfHeight, c.memo_height);
    EXPECT_STREQ(memo_font.lfFaceName, "FixedSys");
    RECT client, memo;
    GetClientRect(r.form.hwnd(), &client);
    GetWindowRect(r.form.memo(), &memo);
    EXPECT_EQ(memo.right - memo.left, client.right);
    EXPECT_EQ(memo.bottom - memo.top, client.bottom);
  }
}

TEST(Form1, MenuBarWithItsCaptionsAndAccessKeys) {
  Rig r;
  const HMENU bar = GetMenu(r.form.hwnd());
  ASSERT_EQ(GetMenuItemCount(bar), 5);
  const std::vector<std::string> heads = {"&File", "&Decode", "&IniFile", "&Help", "&About"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(MenuText(bar, i), heads[static_cast<std::size_t>(i)]);
  // The last three act at once: no submenu.
  for (int i = 2; i < 5; ++i) EXPECT_EQ(GetSubMenu(bar, i), nullptr) << i;
  const HMENU file = GetSubMenu(bar, 0);
  ASSERT_EQ(GetMenuItemCount(file), 2);
  EXPECT_EQ(MenuText(file, 0), "&Save and Exit");
  EXPECT_EQ(MenuText(file, 1), "&Exit");
  const HMENU decode = GetSubMenu(bar, 1);
  const std::vector<std::string> items = {"&Base64", "&Quoted-printable", "&Uu-encode", "Bin&Hex",
                                          "&Archive"};
  ASSERT_EQ(GetMenuItemCount(decode), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(MenuText(decode, i), items[static_cast<std::size_t>(i)]);
}

TEST(Form1, MenuCommandsRunTheirHandlers) {
  Rig r;
  BoxWatcher boxes;
  const HMENU bar = GetMenu(r.form.hwnd());
  SendMessageA(r.form.hwnd(), WM_COMMAND, GetMenuItemID(bar, 4), 0);  // About
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_NE(boxes.texts()[0].find("Version "), std::string::npos);
  SendMessageA(r.form.hwnd(), WM_COMMAND, GetMenuItemID(bar, 3), 0);  // Help
  EXPECT_EQ(r.form.MemoLine(0), "Help line");
  EXPECT_TRUE(r.form.MemoReadOnly());
  EXPECT_EQ(r.form.Caption(), r.text.FromUtf8(texts::kHelpCaption));
}

TEST(Form1, MemoKeepsLinesAsTheProgramWroteThem) {
  Rig r;
  ShowInitialLines(r.app);
  ASSERT_EQ(r.form.MemoLineCount(), 5);
  EXPECT_EQ(r.form.MemoLine(0), "");
  EXPECT_EQ(r.form.MemoLine(3), r.text.FromUtf8(texts::kInitialLine1));
  EXPECT_EQ(r.form.MemoLine(4), r.text.FromUtf8(texts::kInitialLine2));
  EXPECT_FALSE(r.form.MemoModified());

  // A text without a final line end gets one before the next line.
  r.form.MemoSetText("a\r\nb");
  r.form.MemoAppend("c");
  EXPECT_EQ(r.form.MemoText(), "a\r\nb\r\nc");
  r.form.MemoSetText("a\r\n");
  r.form.MemoAppend("c");
  EXPECT_EQ(r.form.MemoText(), "a\r\nc\r\n");
  EXPECT_EQ(r.form.MemoLineCount(), 2);
  EXPECT_EQ(r.form.MemoLine(2), "");
  r.form.MemoClear();
  EXPECT_EQ(r.form.MemoLineCount(), 0);
  EXPECT_FALSE(r.form.MemoModified());
}

TEST(Form1, ModifiedMarkIsSetByTypingOnly) {
  Rig r;
  r.form.MemoSetText("x\r\n");
  SendMessageA(r.form.memo(), WM_CHAR, 'y', 0);
  EXPECT_TRUE(r.form.MemoModified());
  r.form.MemoAppend("program line");  // keeps the mark as it is
  EXPECT_TRUE(r.form.MemoModified());
  r.form.MemoClearModified();
  r.form.MemoSetReadOnly(true);
  SendMessageA(r.form.memo(), WM_CHAR, 'z', 0);
  EXPECT_FALSE(r.form.MemoModified());
  EXPECT_EQ(r.form.MemoLine(0), "yx");
}

TEST(Form1, TextBeyondTheMemoLimitIsAnError) {
  Rig r;
  BoxWatcher boxes;
  r.form.SetMemoLimit(8);
  r.form.MemoSetText("kept");
  EXPECT_FALSE(RunEvent(r.app, [&] { Help2Click(r.app); }));  // 17 characters
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Text exceeds memo capacity."});
  EXPECT_EQ(r.form.MemoText(), "kept");
  EXPECT_THROW(r.form.MemoAppend("123456"), PlatformError);
}

// A base64 body of `n` bytes, in lines of 76 characters.
std::string Base64Body(std::size_t n) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < n; i += 3) {
    const std::size_t left = n - i;
    const auto byte = [](std::size_t k) { return static_cast<unsigned>(k * 7 + 3) & 0xFF; };
    const unsigned v = byte(i) << 16 | (left > 1 ? byte(i + 1) << 8 : 0) | (left > 2 ? byte(i + 2) : 0);
    text += kAlphabet[v >> 18 & 63];
    text += kAlphabet[v >> 12 & 63];
    text += left > 1 ? kAlphabet[v >> 6 & 63] : '=';
    text += left > 2 ? kAlphabet[v & 63] : '=';
  }
  std::string lines;
  for (std::size_t i = 0; i < text.size(); i += 76) lines += text.substr(i, 76) + "\r\n";
  return lines;
}

// Every file of a drop goes through the dispatch, in the drop's order; a
// file handed to the decoder keeps its temporary file, so the next one
// takes another. A file that fails says so and the rest still go.
TEST(Form1, DropHandsEveryFileToTheDispatchInTurn) {
  Rig r;
  BoxWatcher boxes;
  r.f.system.program_path = "C:\\Prog\\parvonel.exe";
  r.app.rs.ShiftProg = "c:\\decoder.exe";
  r.app.rs.CanLaunch = true;
  const std::string body = Base64Body(600);
  const std::vector<std::string> dropped = {"C:\\In\\First.TXT", "C:\\In\\missing.txt", "C:\\In\\report.b64",
                                            "C:\\In\\third.txt"};
  r.f.fs.files[dropped[0]] = body;
  r.f.fs.files[dropped[2]] = body;
  r.f.fs.files[dropped[3]] = body;
  r.form.AcceptDrops();
  EXPECT_TRUE(GetWindowLongA(r.form.hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  SendMessageA(r.form.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(dropped)), 0);

  const std::vector<std::string> temps = {"C:\\Prog\\parvonel.tmp", "C:\\Prog\\parvonel-2.tmp",
                                          "C:\\Prog\\parvonel-3.tmp"};
  const std::vector<std::string> names = {"First.TXT", "report", "third.txt"};
  ASSERT_EQ(r.f.launcher.started.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(r.f.launcher.started[i].command_line, "c:\\decoder.exe " + temps[i]);
    const std::string& envelope = r.f.fs.files[temps[i]];
    EXPECT_NE(envelope.find("filename=\"" + names[i] + "\""), std::string::npos) << envelope;
    EXPECT_NE(envelope.find(body.substr(0, 78)), std::string::npos);
  }
  const std::vector<std::string> shown = boxes.texts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("C:\\In\\missing.txt"), std::string::npos) << shown[0];
  EXPECT_EQ(r.app.rs.TargetFile, dropped[3]);
  EXPECT_EQ(r.form.Caption(), "Parvonel  third.txt");
}

// The close timer starts with the first file handed over, and a box on a
// later file may stay open longer than its interval: the window stays
// until the drop is through, then closes on the next tick.
TEST(Form1, DropIsNotCutShortByTheCloseTimer) {
  Rig r;
  BoxWatcher boxes(1600);
  r.f.system.program_path = "C:\\Prog\\parvonel.exe";
  r.app.rs.ShiftProg = "c:\\decoder.exe";
  r.app.rs.CanLaunch = true;
  r.app.rs.AutoClose = true;
  r.app.rs.DebugMode = 0;
  r.f.fs.files["C:\\In\\a.txt"] = Base64Body(300);
  r.f.fs.files["C:\\In\\c.txt"] = Base64Body(300);
  r.form.MakeVisible();
  SendMessageA(r.form.hwnd(), WM_DROPFILES,
               reinterpret_cast<WPARAM>(MakeDrop({"C:\\In\\a.txt", "C:\\In\\gone.txt", "C:\\In\\c.txt"})), 0);
  EXPECT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(r.f.launcher.started.size(), 2u);
  EXPECT_FALSE(r.form.closed());

  static bool guard_fired;
  guard_fired = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
    guard_fired = true;
    PostQuitMessage(1);
  });
  EXPECT_EQ(RunMessageLoop(), 0);
  KillTimer(nullptr, guard);
  EXPECT_FALSE(guard_fired);
  EXPECT_TRUE(r.form.closed());
}

// A path longer than the drop buffer is cut as the buffer cuts it.
TEST(Form1, DroppedPathIsCutAt254) {
  Rig r;
  BoxWatcher boxes;
  const std::string long_path = "C:\\" + std::string(296, 'd') + ".txt";
  SendMessageA(r.form.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({long_path})), 0);
  EXPECT_EQ(r.app.rs.TargetFile, long_path.substr(0, 254));
}

TEST(Form1, TimerClosesTheWindowAndEndsTheLoop) {
  Rig r;
  r.app.rs.DebugMode = 0;
  r.form.MakeVisible();
  r.form.EnableTimer();
  // A guard: should the timer never close the window, end the loop anyway.
  static bool guard_fired;
  guard_fired = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
    guard_fired = true;
    PostQuitMessage(1);
  });
  const DWORD start = GetTickCount();
  EXPECT_EQ(RunMessageLoop(), 0);
  KillTimer(nullptr, guard);
  EXPECT_FALSE(guard_fired);
  EXPECT_TRUE(r.form.closed());
  EXPECT_FALSE(IsWindow(r.form.hwnd()));
  EXPECT_GE(GetTickCount() - start, 900u);  // about one second
}

TEST(Form1, MessageBoxesWaitForTheUser) {
  Rig r;
  BoxWatcher boxes;
  r.form.ShowMessage("Param1:c:\\a.txt");
  r.form.ShowError("Cannot open file x.");
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Param1:c:\\a.txt", "Cannot open file x."}));
}

TEST(Form1, ShiftKeyIsReadFromTheKeyboardState) {
  Rig r;
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  EXPECT_TRUE(r.form.ShiftDown());
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_FALSE(r.form.ShiftDown());
}

}  // namespace
}  // namespace parvonel::win32
