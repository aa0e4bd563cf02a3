// The main window as the program's routines see it: caption, visibility,
// message boxes, the close timer, the Shift key and the memo Memo1.
//
// Backends: frontend/qt (the real window), frontend/batch (no window, a
// transcript on standard error), tests/fake (recording fake).
#pragma once

#include <string>

namespace parvonel {

class Window {
 public:
  virtual ~Window() = default;

  // Modal message box with one OK button; returns when the user closes it.
  // `text` is in the system's code page.
  virtual void ShowMessage(const std::string& text) = 0;
  // The error box of the event boundary; `text` already ends in a full stop.
  virtual void ShowError(const std::string& text) = 0;

  virtual void SetCaption(const std::string& text) = 0;
  virtual std::string Caption() = 0;
  // Makes the main window visible (the event loop would show it anyway).
  virtual void MakeVisible() = 0;
  // Closes the main window, which ends the program once the running
  // handler returns.
  virtual void Close() = 0;
  // Enables Timer1 (1000 ms, repeating). It is never disabled again.
  virtual void EnableTimer() = 0;
  // The Shift key as the window system reports it for the input now being
  // handled.
  virtual bool ShiftDown() = 0;

  // --- Memo1. Lines are byte strings; what is appended reads back byte for
  // byte. Line numbers count from 0.
  virtual void MemoClear() = 0;
  virtual void MemoAppend(const std::string& line) = 0;
  virtual int MemoLineCount() = 0;
  virtual std::string MemoLine(int n) = 0;
  virtual void MemoSetReadOnly(bool read_only) = 0;
  virtual bool MemoReadOnly() = 0;
  // The modified mark: set only by the user's typing.
  virtual bool MemoModified() = 0;
  virtual void MemoClearModified() = 0;
  // Replaces the whole text. `text` uses CR LF line ends only (the loader
  // has normalised them); a CR LF at its end is kept as the text's final
  // line end. Leaves the modified mark clear.
  virtual void MemoSetText(const std::string& text) = 0;
  // The whole text: lines separated by CR LF, a CR LF after the last line
  // only where the text has one.
  virtual std::string MemoText() = 0;
};

}  // namespace parvonel
