#include "frontend/win32/form1.h"

#include <shellapi.h>

#include <map>
#include <optional>
#include <vector>

#include "app/commands.h"
#include "app/events.h"
#include "app/startup.h"
#include "base/error.h"
#include "base/byte_rules.h"
#include "platform/win32/system.h"
#include "platform/win32/text_rules.h"

namespace parvonel::win32 {

namespace {

constexpr const char* kClassName = "TForm1";
// Command i of the command table has the menu id kFirstCommandId + i.
constexpr UINT kFirstCommandId = 1000;
constexpr UINT_PTR kTimer1 = 1;
constexpr UINT kTimer1Interval = 1000;
constexpr int kMemoId = 100;
// The drop buffer: 255 characters, so a path of at most 254.
constexpr UINT kDropBuffer = 255;
constexpr const char* kBoxTitle = "Parvonel";

// The window font: a proportional Japanese font, 12 pixels; the memo's: a
// fixed-width one, 19 pixels; both with the Shift_JIS character set. These
// and the window's place and size are for 96 DPI (100%) and scaled for the
// DPI of the monitor the window is on.
constexpr const char* kFormFontUtf8 = "ＭＳ Ｐゴシック";
constexpr const char* kMemoFont = "FixedSys";
constexpr int kFormFontHeight = 12;
constexpr int kMemoFontHeight = 19;
constexpr int kLeft = 82;
constexpr int kTop = 108;
constexpr int kWidth = 636;
constexpr int kHeight = 388;
constexpr UINT kBaseDpi = 96;
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

int Scaled(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), kBaseDpi); }

// GetDpiForWindow exists from Windows 10 1607 on; before it, and in a
// program without a DPI-aware manifest, the screen's DPI is the window's.
UINT DpiOf(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  if (get_dpi) {
    if (const UINT dpi = get_dpi(hwnd)) return dpi;
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

HFONT MakeFont(const std::string& face, int height, BYTE pitch) {
  LOGFONTA lf = {};
  lf.lfHeight = -height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfPitchAndFamily = pitch;
  lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

void RegisterClassOnce(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXA wc = {};
  if (GetClassInfoExA(instance, kClassName, &wc)) return;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // The program's own icon (its resource 1); a test program has none.
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
  if (!wc.hIcon) wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  if (!RegisterClassExA(&wc)) throw PlatformError("Cannot register the window class");
}

}  // namespace

Form1::Form1(HINSTANCE instance) {
  RegisterClassOnce(instance, &Form1::Procedure);
  // Left 82, top 108, outer size 636 x 388 at 96 DPI; ApplyDpi below
  // scales them once the window knows its monitor.
  hwnd_ = CreateWindowExA(0, kClassName, "Form1", WS_OVERLAPPEDWINDOW, kLeft, kTop, kWidth,
                          kHeight, nullptr, nullptr, instance, this);
  if (!hwnd_) throw PlatformError("Cannot create the main window");
  BuildMenu();

  // Both scroll bars and no wrapping: a memo line is always a text line.
  memo_ = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL |
                              ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN,
                          0, 0, 0, 0, hwnd_, reinterpret_cast<HMENU>(kMemoId), instance, nullptr);
  if (!memo_) throw PlatformError("Cannot create the memo");
  SetMemoLimit(0);
  const UINT dpi = DpiOf(hwnd_);
  const RECT place = {Scaled(kLeft, dpi), Scaled(kTop, dpi), Scaled(kLeft + kWidth, dpi),
                      Scaled(kTop + kHeight, dpi)};
  ApplyDpi(dpi, place);
}

void Form1::ApplyDpi(UINT dpi, const RECT& place) {
  Win32TextRules text;
  const HFONT old_form = form_font_;
  const HFONT old_memo = memo_font_;
  const HFONT form_font = MakeFont(text.FromUtf8(kFormFontUtf8), Scaled(kFormFontHeight, dpi),
                                   VARIABLE_PITCH | FF_SWISS);
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(form_font), FALSE);
  memo_font_ = MakeFont(kMemoFont, Scaled(kMemoFontHeight, dpi), FIXED_PITCH | FF_MODERN);
  SendMessageA(memo_, WM_SETFONT, reinterpret_cast<WPARAM>(memo_font_), TRUE);
  if (old_form) DeleteObject(old_form);
  if (old_memo) DeleteObject(old_memo);
  // WM_SIZE then fits the memo to the new client area.
  SetWindowPos(hwnd_, nullptr, place.left, place.top, place.right - place.left,
               place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(hwnd_, &client);
  MoveWindow(memo_, 0, 0, client.right, client.bottom, TRUE);
}

Form1::~Form1() {
  if (hwnd_ && IsWindow(hwnd_)) {
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (form_font_) DeleteObject(form_font_);
  if (memo_font_) DeleteObject(memo_font_);
}

void Form1::BuildMenu() {
  Win32TextRules text;
  HMENU bar = CreateMenu();
  // Each menu opens on its first item, so the bar keeps the table's order.
  std::map<MenuPlace, HMENU> menus;
  const auto commands = Commands();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const Command& command = commands[i];
    if (command.place == MenuPlace::kNone) continue;
    HMENU target = bar;
    if (const MenuHeading* heading = FindMenuHeading(command.place)) {
      HMENU& menu = menus[command.place];
      if (!menu) {
        menu = CreatePopupMenu();
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu),
                    text.FromUtf8(heading->caption).c_str());
      }
      target = menu;
    }
    AppendMenuA(target, MF_STRING, kFirstCommandId + i, text.FromUtf8(command.caption).c_str());
  }
  SetMenu(hwnd_, bar);
}

void Form1::AcceptDrops() { DragAcceptFiles(hwnd_, TRUE); }

LRESULT CALLBACK Form1::Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    // Messages of the creation itself arrive before CreateWindowExA returns.
    static_cast<Form1*>(cs->lpCreateParams)->hwnd_ = hwnd;
  }
  auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!form) return DefWindowProcA(hwnd, msg, wp, lp);
  return form->Handle(msg, wp, lp);
}

LRESULT Form1::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      if (memo_) MoveWindow(memo_, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    // Moved to a monitor of another DPI, or the user changed the scale:
    // the system suggests the place and size; the fonts follow.
    case WM_DPICHANGED:
      if (memo_) ApplyDpi(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
      return 0;
    // A top-level window keeps no font of its own; the form does.
    case WM_SETFONT:
      form_font_ = reinterpret_cast<HFONT>(wp);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(form_font_);
    case WM_SETFOCUS:
      if (memo_) SetFocus(memo_);
      return 0;
    case WM_COMMAND: {
      const auto commands = Commands();
      const UINT id = LOWORD(wp);
      if (HIWORD(wp) == 0 && id >= kFirstCommandId && id < kFirstCommandId + commands.size()) {
        Run(commands[id - kFirstCommandId].handler);
        return 0;
      }
      break;
    }
    case WM_DROPFILES:
      OnDrop(reinterpret_cast<HDROP>(wp));
      return 0;
    case WM_TIMER:
      // A tick during a drop is left for the next one, after the drop.
      if (wp == kTimer1 && !dropping_) Run(Timer1Timer);
      return 0;
    case WM_CLOSE:
      closed_ = true;
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd_, msg, wp, lp);
}

void Form1::Run(const std::function<void(App&)>& handler) {
  if (!app_) return;
  RunEvent(*app_, [&] { handler(*app_); });
}

void Form1::OnDrop(HDROP drop) {
  // Every file of the drop goes through the dispatch, one after the other,
  // each with its own temporary file where it needs one. Each path is
  // asked for whole, in UTF-16, and given to the program in the code page
  // (through its short name when the code page cannot hold it), then cut
  // as the ANSI buffer of 255 characters cuts it. A path that cannot be
  // given is refused with a box of its own; the others still go.
  std::vector<std::wstring> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring wide(length + 1, L'\0');
    const UINT got = length ? DragQueryFileW(drop, i, wide.data(), length + 1) : 0;
    if (got == 0) continue;
    wide.resize(got);
    paths.push_back(std::move(wide));
  }
  DragFinish(drop);
  // The close timer waits until the last file is through: a box left open
  // for a while on one file must not close the window on the files after
  // it. It closes the window a tick after the drop, as after one file.
  const bool outer = dropping_;
  dropping_ = true;
  for (const std::wstring& wide : paths) {
    if (closed_ || !IsWindow(hwnd_)) break;
    const std::optional<std::string> path = AnsiPathOf(wide);
    if (!path) {
      MessageBoxW(hwnd_, UnusableNameText(wide).c_str(), L"Parvonel", MB_OK | MB_ICONERROR);
      continue;
    }
    const std::string dropped = path->substr(0, kDropBuffer - 1);
    Run([&](App& app) { FormDropFile(app, dropped); });
  }
  dropping_ = outer;
}

// --- message boxes, caption, timer

void Form1::ShowMessage(const std::string& text) {
  MessageBoxA(hwnd_, text.c_str(), kBoxTitle, MB_OK);
}

void Form1::ShowError(const std::string& text) {
  MessageBoxA(hwnd_, text.c_str(), kBoxTitle, MB_OK | MB_ICONERROR);
}

void Form1::SetCaption(const std::string& text) { SetWindowTextA(hwnd_, text.c_str()); }

std::string Form1::Caption() {
  const int n = GetWindowTextLengthA(hwnd_);
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  const int got = GetWindowTextA(hwnd_, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

void Form1::MakeVisible() {
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
}

void Form1::Close() {
  closed_ = true;
  PostMessageA(hwnd_, WM_CLOSE, 0, 0);
}

void Form1::EnableTimer() { SetTimer(hwnd_, kTimer1, kTimer1Interval, nullptr); }

bool Form1::ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }

// --- Memo1

void Form1::SetMemoLimit(unsigned chars) { SendMessageA(memo_, EM_SETLIMITTEXT, chars, 0); }

void Form1::ProgramReplace(const std::string& text, bool whole) {
  const bool modified = SendMessageA(memo_, EM_GETMODIFY, 0, 0) != 0;
  const std::size_t limit = static_cast<std::size_t>(SendMessageA(memo_, EM_GETLIMITTEXT, 0, 0));
  const std::size_t kept = whole ? 0 : static_cast<std::size_t>(GetWindowTextLengthA(memo_));
  // Lengths here count bytes, the limit characters: a double-byte
  // character is never more than one character, so this refuses no text
  // that would fit.
  std::size_t chars = kept;
  for (std::size_t i = 0; i < text.size(); ++i, ++chars) {
    if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size()) ++i;
  }
  if (chars > limit) throw PlatformError("Text exceeds memo capacity");
  if (whole) {
    SetWindowTextA(memo_, text.c_str());
  } else {
    const int end = GetWindowTextLengthA(memo_);
    SendMessageA(memo_, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
    SendMessageA(memo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessageA(memo_, EM_SETMODIFY, modified ? TRUE : FALSE, 0);
}

void Form1::MemoClear() { ProgramReplace(std::string(), true); }

void Form1::MemoAppend(const std::string& line) {
  // As the memo adds a line: after a final line end the new line gets one
  // of its own; after a last line without one, a line end goes first.
  // The last line is empty exactly when the text is, or ends with a line
  // end; asking for it spares reading the whole text at every line.
  const LRESULT lines = SendMessageA(memo_, EM_GETLINECOUNT, 0, 0);
  const LRESULT last = SendMessageA(memo_, EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0);
  if (SendMessageA(memo_, EM_LINELENGTH, static_cast<WPARAM>(last), 0) == 0) {
    ProgramReplace(line + "\r\n", false);
  } else {
    ProgramReplace("\r\n" + line, false);
  }
}

int Form1::MemoLineCount() {
  const std::vector<std::string> blocks = SplitAtCrLf(MemoText());
  return static_cast<int>(blocks.size() - (blocks.back().empty() ? 1 : 0));
}

std::string Form1::MemoLine(int n) {
  const std::vector<std::string> blocks = SplitAtCrLf(MemoText());
  const int count = static_cast<int>(blocks.size() - (blocks.back().empty() ? 1 : 0));
  if (n < 0 || n >= count) return std::string();
  return blocks[static_cast<std::size_t>(n)];
}

void Form1::MemoSetReadOnly(bool read_only) {
  SendMessageA(memo_, EM_SETREADONLY, read_only ? TRUE : FALSE, 0);
}

bool Form1::MemoReadOnly() { return (GetWindowLongA(memo_, GWL_STYLE) & ES_READONLY) != 0; }

bool Form1::MemoModified() { return SendMessageA(memo_, EM_GETMODIFY, 0, 0) != 0; }

void Form1::MemoClearModified() { SendMessageA(memo_, EM_SETMODIFY, FALSE, 0); }

void Form1::MemoSetText(const std::string& text) {
  ProgramReplace(text, true);
  MemoClearModified();
}

std::string Form1::MemoText() {
  const int n = GetWindowTextLengthA(memo_);
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  const int got = GetWindowTextA(memo_, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

int RunMessageLoop() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace parvonel::win32
