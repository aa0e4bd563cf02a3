#include "frontend/qt/form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <map>

#include "base/byte_rules.h"
#include "app/commands.h"
#include "app/events.h"
#include "app/startup.h"
#include "platform/posix/codepage.h"

namespace parvonel::qt {

namespace {

// The bytes a memo line holds and the text shown for them. A line whose
// shown text the user has since changed is read back as what it now shows.
class LineBytes : public QTextBlockUserData {
 public:
  LineBytes(std::string bytes, QString shown) : bytes(std::move(bytes)), shown(std::move(shown)) {}
  std::string bytes;
  QString shown;
};

// Lines longer than this are shown cut, ending in "…": laying out a line of
// megabytes (a base64 body saved without line ends) would freeze the window
// for a minute. The memo still holds and reads back all of its bytes.
constexpr qsizetype kLongestShownLine = 16384;

QString ShowLine(const std::string& bytes) {
  QString s = QString::fromStdString(posix::DisplayLine(bytes));
  if (s.size() > kLongestShownLine) {
    s.truncate(kLongestShownLine);
    if (s.back().isHighSurrogate()) s.chop(1);
    s.append(QChar(0x2026));
  }
  // A paragraph separator would split the line in the widget.
  s.replace(QChar(QChar::ParagraphSeparator), QChar(0x240D));
  return s;
}

QString ShowBoxText(const std::string& text) {
  QString s = QString::fromStdString(posix::DisplayText(text));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

void Keep(QTextBlock block, const std::string& bytes) {
  block.setUserData(new LineBytes(bytes, block.text()));
}

void DefaultMessageBox(QWidget* parent, Form1::BoxKind kind, const QString& text) {
  QMessageBox box(parent);
  box.setWindowTitle(QStringLiteral("Parvonel"));
  box.setText(text);
  box.setIcon(kind == Form1::BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

// The program's icon in every size built into the window. Message boxes
// take their parent's icon.
QIcon ProgramIcon() {
  QIcon icon;
  const QDir icons(QStringLiteral(":/icons"));
  for (const QString& name : icons.entryList({QStringLiteral("parvonel-*.png")})) {
    icon.addFile(icons.filePath(name));
  }
  return icon;
}

}  // namespace

Form1::MessageBoxFunction& Form1::MessageBox() {
  static MessageBoxFunction box = DefaultMessageBox;
  return box;
}

std::vector<std::string> LocalFiles(const QList<QUrl>& urls) {
  std::vector<std::string> files;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    // A file on another host is no file of this system.
    if (!url.host().isEmpty() && url.host() != QStringLiteral("localhost")) continue;
    // Percent-decoding the encoded path gives the file system's own bytes,
    // also for a name that is no valid UTF-8.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!bytes.isEmpty()) files.push_back(bytes.toStdString());
  }
  return files;
}

Form1::Form1(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  setWindowIcon(ProgramIcon());
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPixelSize(12);
  setFont(font);
  setAcceptDrops(true);

  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  BuildMenus(bar);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("Memo1"));
  QFont fixed(QStringLiteral("IPAGothic"));
  fixed.setPixelSize(19);
  fixed.setStyleHint(QFont::Monospace);
  fixed.setFixedPitch(true);
  memo_->setFont(fixed);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Drops belong to the window, not to the memo's text.
  memo_->setAcceptDrops(false);
  memo_->viewport()->setAcceptDrops(false);
  setCentralWidget(memo_);
  memo_->setFocus();
  connect(memo_->document(), &QTextDocument::contentsChange, this,
          [this](int, int removed, int added) {
            if (!program_change_ && (removed || added)) modified_ = true;
          });

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setInterval(1000);
  // A tick during a drop is left for the next one, after the drop: a box
  // left open on one file must not close the window on the files after it.
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!dropping_) Run(Timer1Timer);
  });

  // Left 82, top 108, as the window was laid out for Windows' fonts; the
  // size follows the memo's font: a whole preview with the lines after it
  // (the encoding, the decoder's command) and the help text's widest line
  // fit without scrolling, within the screen.
  move(82, 108);
  constexpr int kColumns = 90, kLines = 21;
  const QFontMetrics metrics(fixed);
  const int frame = 2 * memo_->frameWidth() + 2 * static_cast<int>(memo_->document()->documentMargin());
  int width = metrics.horizontalAdvance(QLatin1Char('M')) * kColumns +
              memo_->verticalScrollBar()->sizeHint().width() + frame;
  int height = metrics.lineSpacing() * kLines + memo_->horizontalScrollBar()->sizeHint().height() +
               frame + bar->sizeHint().height();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect room = screen->availableGeometry();
    // Room is left for the frame and the title bar the desktop adds.
    width = std::min(width, room.width() - 82 - 16);
    height = std::min(height, room.height() - 108 - 40);
  }
  resize(width, height);
}

Form1::~Form1() = default;

void Form1::BuildMenus(QMenuBar* bar) {
  // Each menu opens on its first item, so the bar keeps the table's order.
  std::map<MenuPlace, QMenu*> menus;
  for (const Command& command : Commands()) {
    if (command.place == MenuPlace::kNone) continue;
    QWidget* target = bar;
    if (const MenuHeading* heading = FindMenuHeading(command.place)) {
      QMenu*& menu = menus[command.place];
      if (!menu) {
        menu = bar->addMenu(QString::fromUtf8(heading->caption));
        menu->setObjectName(QString::fromLatin1(heading->name));
      }
      target = menu;
    }
    auto* action = new QAction(QString::fromUtf8(command.caption), target);
    action->setObjectName(QString::fromLatin1(command.name));
    target->addAction(action);
    connect(action, &QAction::triggered, this, [this, handler = command.handler] { Run(handler); });
  }
}

void Form1::Run(const std::function<void(App&)>& handler) {
  if (!app_) return;
  RunEvent(*app_, [&] { handler(*app_); });
}

void Form1::DropFile(const std::string& path) {
  Run([path](App& app) { FormDropFile(app, path); });
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && !LocalFiles(event->mimeData()->urls()).empty()) {
    event->acceptProposedAction();
  }
}

void Form1::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void Form1::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  // Every file of the drop goes through the dispatch, one after the other.
  const std::vector<std::string> paths = LocalFiles(event->mimeData()->urls());
  if (paths.empty()) return;
  event->acceptProposedAction();
  // The handler may show modal boxes: run it once the drop has finished,
  // so the program the files came from is not kept waiting.
  QTimer::singleShot(0, this, [this, paths] {
    const bool outer = dropping_;
    dropping_ = true;
    for (const std::string& path : paths) {
      if (closed_) break;
      DropFile(path);
    }
    dropping_ = outer;
  });
}

void Form1::closeEvent(QCloseEvent* event) {
  closed_ = true;
  event->accept();
}

// --- Window

void Form1::ShowMessage(const std::string& text) {
  MessageBox()(this, BoxKind::Message, ShowBoxText(text));
}

void Form1::ShowError(const std::string& text) {
  MessageBox()(this, BoxKind::Error, ShowBoxText(text));
}

void Form1::SetCaption(const std::string& text) {
  caption_ = text;
  setWindowTitle(ShowLine(text));
}

void Form1::MakeVisible() { show(); }

void Form1::Close() {
  closed_ = true;
  close();
}

void Form1::EnableTimer() {
  if (!timer_->isActive()) timer_->start();
}

bool Form1::ShiftDown() {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void Form1::ProgramChange(const std::function<void()>& change) {
  program_change_ = true;
  memo_->setUndoRedoEnabled(false);
  change();
  memo_->setUndoRedoEnabled(true);
  program_change_ = false;
}

void Form1::MemoClear() {
  ProgramChange([this] { memo_->clear(); });
}

void Form1::MemoAppend(const std::string& line) {
  ProgramChange([this, &line] {
    QTextDocument* doc = memo_->document();
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    if (doc->lastBlock().text().isEmpty()) {
      // After a final line end the new line gets a line end of its own.
      c.insertText(ShowLine(line));
      c.insertBlock();
      doc->lastBlock().setUserData(nullptr);
      Keep(doc->lastBlock().previous(), line);
    } else {
      c.insertBlock();
      c.insertText(ShowLine(line));
      Keep(doc->lastBlock(), line);
    }
  });
}

int Form1::MemoLineCount() {
  const QTextDocument* doc = memo_->document();
  return doc->blockCount() - (doc->lastBlock().text().isEmpty() ? 1 : 0);
}

std::string Form1::MemoLine(int n) {
  if (n < 0 || n >= MemoLineCount()) return "";
  const QTextBlock block = memo_->document()->findBlockByNumber(n);
  const auto* data = static_cast<const LineBytes*>(block.userData());
  if (data && data->shown == block.text()) return data->bytes;
  return block.text().toStdString();
}

void Form1::MemoSetReadOnly(bool read_only) { memo_->setReadOnly(read_only); }

bool Form1::MemoReadOnly() { return memo_->isReadOnly(); }

void Form1::MemoSetText(const std::string& text) {
  const std::vector<std::string> lines = SplitAtCrLf(text);
  QStringList shown;
  shown.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& line : lines) shown.push_back(ShowLine(line));
  ProgramChange([&] {
    memo_->setPlainText(shown.join(QChar('\n')));
    QTextBlock block = memo_->document()->firstBlock();
    for (const std::string& line : lines) {
      if (!block.isValid()) break;
      Keep(block, line);
      block = block.next();
    }
  });
  modified_ = false;
}

std::string Form1::MemoText() {
  std::string out;
  const int blocks = memo_->document()->blockCount();
  for (int i = 0; i < blocks; ++i) {
    if (i) out += "\r\n";
    const QTextBlock block = memo_->document()->findBlockByNumber(i);
    const auto* data = static_cast<const LineBytes*>(block.userData());
    if (data && data->shown == block.text()) {
      out += data->bytes;
    } else {
      out += block.text().toStdString();
    }
  }
  return out;
}

}  // namespace parvonel::qt
