// The main window on Linux: Form1 with its menu bar, the memo Memo1 and
// the close timer Timer1, built with Qt Widgets. It is the Window of the
// platform; its handlers run the program's routines through RunEvent.
#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "state/app.h"
#include "platform/window.h"

class QAction;
class QMenuBar;
class QPlainTextEdit;
class QTimer;

namespace parvonel::qt {

class Form1 : public QMainWindow, public Window {
  Q_OBJECT

 public:
  enum class BoxKind { Message, Error };
  // Shows a modal box with one OK button and returns when it is closed.
  // Tests replace it so that nothing blocks.
  using MessageBoxFunction =
      std::function<void(QWidget* parent, BoxKind kind, const QString& text)>;
  static MessageBoxFunction& MessageBox();

  explicit Form1(QWidget* parent = nullptr);
  ~Form1() override;

  // The program whose handlers the window's events run. Set once the App
  // over this window exists.
  void Attach(App* app) { app_ = app; }

  // --- Window
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void SetCaption(const std::string& text) override;
  std::string Caption() override { return caption_; }
  void MakeVisible() override;
  void Close() override;
  void EnableTimer() override;
  bool ShiftDown() override;
  void MemoClear() override;
  void MemoAppend(const std::string& line) override;
  int MemoLineCount() override;
  std::string MemoLine(int n) override;
  void MemoSetReadOnly(bool read_only) override;
  bool MemoReadOnly() override;
  bool MemoModified() override { return modified_; }
  void MemoClearModified() override { modified_ = false; }
  void MemoSetText(const std::string& text) override;
  std::string MemoText() override;

  // For tests and the entry point.
  QPlainTextEdit* memo() const { return memo_; }
  QTimer* timer() const { return timer_; }
  bool closed() const { return closed_; }
  // A file dropped on the window: handled once the drop itself is over.
  void DropFile(const std::string& path);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The menu bar from the command table.
  void BuildMenus(QMenuBar* bar);
  void Run(const std::function<void(App&)>& handler);
  // Runs a change the program makes to the memo: it does not count as
  // typing and leaves nothing for the user to undo.
  void ProgramChange(const std::function<void()>& change);
  void Append(const std::string& line, bool line_end);

  App* app_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QTimer* timer_ = nullptr;
  std::string caption_ = "Form1";
  bool modified_ = false;
  bool program_change_ = false;
  bool closed_ = false;
  bool dropping_ = false;  // the files of a drop are being processed
};

// The local files of a drop's URLs, in order, as bytes of the file system
// (percent-decoded, never re-encoded).
std::vector<std::string> LocalFiles(const QList<QUrl>& urls);

}  // namespace parvonel::qt
