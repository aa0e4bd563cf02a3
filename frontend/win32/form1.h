// The main window on Windows: Form1 in plain Win32, with its menu bar built
// from the command table (app/commands.h), the memo Memo1 (a multi-line
// EDIT control) and the close timer Timer1. It is the Window of the
// platform; its handlers run the program's routines through RunEvent.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "state/app.h"
#include "platform/window.h"

namespace parvonel::win32 {

class Form1 : public Window {
 public:
  // Creates the window hidden, at its place and size, with its menu bar,
  // memo, fonts and the five initial memo lines still to be written by
  // the program. Throws PlatformError when the system refuses.
  explicit Form1(HINSTANCE instance);
  ~Form1() override;
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  // The program whose handlers the window's events run.
  void Attach(App* app) { app_ = app; }
  // The first step of start-up: files dropped on the window from now on
  // arrive as WM_DROPFILES.
  void AcceptDrops();

  // --- Window
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void SetCaption(const std::string& text) override;
  std::string Caption() override;
  void MakeVisible() override;
  // Posts WM_CLOSE: the window closes once the running handler returns.
  void Close() override;
  void EnableTimer() override;
  // GetKeyState(VK_SHIFT): down when the high bit is set.
  bool ShiftDown() override;
  void MemoClear() override;
  // Throws PlatformError "Text exceeds memo capacity" when the memo's limit
  // would be passed.
  void MemoAppend(const std::string& line) override;
  int MemoLineCount() override;
  std::string MemoLine(int n) override;
  void MemoSetReadOnly(bool read_only) override;
  bool MemoReadOnly() override;
  bool MemoModified() override;
  void MemoClearModified() override;
  // Throws PlatformError "Text exceeds memo capacity" when the text does
  // not fit.
  void MemoSetText(const std::string& text) override;
  std::string MemoText() override;

  // For tests and the entry point.
  HWND hwnd() const { return hwnd_; }
  HWND memo() const { return memo_; }
  bool closed() const { return closed_; }
  // The memo's limit in characters (the system's maximum by default).
  void SetMemoLimit(unsigned chars);

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void Run(const std::function<void(App&)>& handler);
  void OnDrop(HDROP drop);
  void BuildMenu();
  // Sizes the fonts for `dpi` and puts the window at `place` (screen
  // coordinates, outer edges).
  void ApplyDpi(UINT dpi, const RECT& place);
  // Puts `text` into the memo as the program, not the user: the modified
  // mark keeps its state.
  void ProgramReplace(const std::string& text, bool whole);

  App* app_ = nullptr;
  HWND hwnd_ = nullptr;
  HWND memo_ = nullptr;
  HFONT form_font_ = nullptr;
  HFONT memo_font_ = nullptr;
  bool closed_ = false;
  bool dropping_ = false;  // the files of a drop are being processed
};

// Runs the message loop until the main window is gone; returns the exit
// code that WM_QUIT carried.
int RunMessageLoop();

}  // namespace parvonel::win32
