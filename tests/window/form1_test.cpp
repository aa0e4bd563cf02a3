// The main window under Qt's offscreen platform.
#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "state/app.h"
#include "app/startup.h"
#include "base/fixed_texts.h"
#include "frontend/qt/form1.h"
#include "tests/fake/fake_platform.h"

using namespace parvonel;

namespace {

// The window over the recording fake for everything but the window.
struct Rig {
  Rig() : platform{form, f.fs, f.profile, f.registry, f.launcher, f.system, f.text}, app(platform) {
    form.Attach(&app);
    f.fs.files[f.HelpPath()] = "Help line\r\n説明\r\n";
  }
  fake::FakePlatform f;
  qt::Form1 form;
  Platform platform;
  App app;
};

struct Box {
  qt::Form1::BoxKind kind;
  QString text;
};

}  // namespace

class Form1Test : public QObject {
  Q_OBJECT

 private:
  std::vector<Box> boxes_;

  static QStringList Captions(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions) {
      if (!a->isSeparator()) out << a->text();
    }
    return out;
  }

 private slots:
  void init() {
    boxes_.clear();
    qt::Form1::MessageBox() = [this](QWidget*, qt::Form1::BoxKind kind, const QString& text) {
      boxes_.push_back({kind, text});
    };
  }

  void menuBarAsTheWindowDescribesIt() {
    Rig r;
    const QList<QAction*> top = r.form.menuBar()->actions();
    QCOMPARE(Captions(top), (QStringList{"&File", "&Decode", "&IniFile", "&Help", "&About"}));
    QVERIFY(top[0]->menu() && top[1]->menu());
    // IniFile, Help and About act at once: no submenu.
    QVERIFY(!top[2]->menu() && !top[3]->menu() && !top[4]->menu());
    QCOMPARE(Captions(top[0]->menu()->actions()), (QStringList{"&Save and Exit", "&Exit"}));
    QCOMPARE(Captions(top[1]->menu()->actions()),
             (QStringList{"&Base64", "&Quoted-printable", "&Uu-encode", "Bin&Hex", "&Archive"}));
    for (const char* name : {"SaveandExit1", "Exit1", "Base641", "Quotedprintable1", "uuencode1",
                             "BinHex1", "Archive1", "IniFile1", "Help2", "About1"}) {
      QVERIFY2(r.form.findChild<QAction*>(name), name);
    }
  }

  void geometryFontsAndMemo() {
    Rig r;
    r.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&r.form));
    QCOMPARE(r.form.windowTitle(), QString("Form1"));
    QCOMPARE(r.form.pos(), QPoint(82, 108));
    QPlainTextEdit* memo = r.form.memo();
    QCOMPARE(memo->objectName(), QString("Memo1"));
    // Sized by the memo's font: the help text's widest line (86 columns)
    // and a preview with its outcome (18 lines) fit, unless the screen is
    // too small, and the window never reaches past the screen.
    const QFontMetrics metrics(memo->font());
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const auto where = [&] {
      QRect g = r.form.frameGeometry();
      return QString("%1,%2 %3x%4 on %5x%6").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
          .arg(room.width()).arg(room.height());
    };
    QVERIFY2(r.form.frameGeometry().right() <= room.right(), qPrintable(where()));
    QVERIFY2(r.form.frameGeometry().bottom() <= room.bottom(), qPrintable(where()));
    const int columns = metrics.horizontalAdvance(QLatin1Char('M')) * 86;
    const int lines = metrics.lineSpacing() * 18;
    QVERIFY2(memo->viewport()->width() >= std::min(columns, room.width() - 82 - 40),
             qPrintable(QString::number(memo->viewport()->width())));
    QVERIFY2(memo->viewport()->height() >= std::min(lines, room.height() - 108 - 80),
             qPrintable(QString::number(memo->viewport()->height())));
    QCOMPARE(memo->geometry().top(), r.form.menuBar()->height());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The fonts are installed and are the ones used.
    QCOMPARE(QFontInfo(r.form.font()).family(), QString("IPAPGothic"));
    QCOMPARE(r.form.font().pixelSize(), 12);
    QCOMPARE(QFontInfo(memo->font()).family(), QString("IPAGothic"));
    QCOMPARE(memo->font().pixelSize(), 19);
    // The memo follows the window's size.
    r.form.resize(800, 600);
    QTRY_COMPARE(memo->width(), 800);
  }

  void initialLinesAndHelpThroughTheMenu() {
    Rig r;
    ShowInitialLines(r.app);
    QCOMPARE(r.form.MemoLineCount(), 5);
    QCOMPARE(r.form.MemoLine(3), std::string(texts::kInitialLine1));
    QCOMPARE(r.form.memo()->document()->findBlockByNumber(4).text(),
             QString::fromUtf8(texts::kInitialLine2));
    r.form.findChild<QAction*>("Help2")->trigger();
    QCOMPARE(r.form.windowTitle(), QString::fromUtf8("Parvonel 説明書  (Read Only)"));
    QCOMPARE(r.form.MemoLineCount(), 2);
    QCOMPARE(r.form.MemoLine(1), std::string("説明"));
    QVERIFY(r.form.memo()->isReadOnly());
    QVERIFY(boxes_.empty());
  }

  void missingHelpFileShowsTheErrorBox() {
    Rig r;
    r.f.fs.files.clear();
    ShowInitialLines(r.app);
    r.form.findChild<QAction*>("Help2")->trigger();
    QCOMPARE(boxes_.size(), std::size_t(1));
    QCOMPARE(boxes_[0].kind, qt::Form1::BoxKind::Error);
    QCOMPARE(boxes_[0].text, QString("Cannot open file /opt/parvonel/parvonel.txt."));
    QCOMPARE(r.form.windowTitle(), QString("Form1"));
    QCOMPARE(r.form.MemoLineCount(), 5);
  }

  void dropDeliversEveryFileAsItIs() {
    Rig r;
    r.f.fs.files[r.f.SettingsPath()] = "[Program]\r\nShiftProg=/usr/bin/dec\r\nAutoClose=0\r\n";
    ShowUp(r.app);
    for (const char* name : {"/tmp/Mail Part.B64", "/tmp/second.txt", "/tmp/third.txt"}) {
      r.f.fs.files[name] = "QUJD\r\n";
    }
    r.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&r.form));
    QMimeData mime;
    mime.setUrls({QUrl("file:///tmp/Mail%20Part.B64"), QUrl("file:///tmp/second.txt"),
                  QUrl("file:///tmp/third.txt")});
    // Delivered to the window system's window over the memo, as a real
    // drop arrives: the memo passes it on to the window.
    QWindow* window = r.form.windowHandle();
    const QPointF over_memo(100, 200);
    QDragEnterEvent enter(over_memo.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(over_memo, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    QVERIFY(drop.isAccepted());
    // The handler runs once the drop is over, for each file in turn.
    QTRY_COMPARE(r.app.rs.TargetFile, std::string("/tmp/third.txt"));
    std::vector<std::string> dispatched;
    for (const std::string& opened : r.f.fs.opened_files) {
      if (opened.starts_with("/tmp/") && (dispatched.empty() || dispatched.back() != opened)) {
        dispatched.push_back(opened);
      }
    }
    QCOMPARE(dispatched, (std::vector<std::string>{"/tmp/Mail Part.B64", "/tmp/second.txt",
                                                   "/tmp/third.txt"}));

    // A name that is no valid UTF-8 arrives as the file system's bytes.
    const QList<QUrl> sjis{QUrl("file:///tmp/%82%A0.txt")};
    using Files = std::vector<std::string>;
    QCOMPARE(qt::LocalFiles(sjis), Files{"/tmp/\x82\xA0.txt"});
    QCOMPARE(qt::LocalFiles({QUrl("https://example.org/a"), QUrl("file:///b")}), Files{"/b"});
    QCOMPARE(qt::LocalFiles({QUrl("https://example.org/a")}), Files{});
    QCOMPARE(qt::LocalFiles({QUrl("file://otherhost/a"), QUrl("file://localhost/tmp/b"),
                             QUrl("file:///tmp/c")}),
             (Files{"/tmp/b", "/tmp/c"}));
  }

  // The close timer starts with the first file handed to the decoder; a
  // box on a later file may stay open for longer than its interval. The
  // window stays until every file of the drop is through, then closes.
  void dropIsNotCutShortByTheCloseTimer() {
    Rig r;
    r.f.fs.files[r.f.SettingsPath()] = "[Program]\r\nShiftProg=/usr/bin/dec\r\n";
    ShowUp(r.app);
    r.f.fs.files["/tmp/a.txt"] = "QUJD\r\n";
    r.f.fs.files["/tmp/c.txt"] = "QUJD\r\n";
    // The user takes a while to read the box about the missing file.
    qt::Form1::MessageBox() = [this](QWidget*, qt::Form1::BoxKind kind, const QString& text) {
      boxes_.push_back({kind, text});
      QTest::qWait(1600);
    };
    r.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&r.form));
    QMimeData mime;
    mime.setUrls({QUrl("file:///tmp/a.txt"), QUrl("file:///tmp/gone.txt"), QUrl("file:///tmp/c.txt")});
    QDragEnterEvent enter(QPoint(100, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(r.form.windowHandle(), &enter);
    QDropEvent drop(QPointF(100, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(r.form.windowHandle(), &drop);
    QTRY_COMPARE_WITH_TIMEOUT(r.f.launcher.started.size(), std::size_t{2}, 5000);
    QCOMPARE(r.app.rs.TargetFile, std::string("/tmp/c.txt"));
    QCOMPARE(boxes_.size(), std::size_t{1});
    QTRY_VERIFY_WITH_TIMEOUT(r.form.closed(), 3000);
  }

  // What file managers put on the clipboard of a drag: text/uri-list with
  // CR LF line ends, names percent-encoded as UTF-8, sometimes with
  // "localhost" or a comment line, and alongside formats of their own.
  void fileManagerDropsArriveAsTheFilesystemBytes() {
    struct Case {
      const char* from;
      QByteArray uri_list;
      std::string file;
    } cases[] = {
        {"GTK file manager",
         "file:///home/u/%E6%97%A5%E6%9C%AC%E8%AA%9E%20%E3%83%A1%E3%83%BC%E3%83%AB.eml\r\n",
         "/home/u/日本語 メール.eml"},
        {"several files, the last one processed last",
         "file:///tmp/caf%C3%A9.b64\r\nfile:///tmp/other.b64\r\n", "/tmp/other.b64"},
        {"comment line and localhost", "# from a file manager\r\nfile://localhost/tmp/a%23b%25c.uue\r\n",
         "/tmp/a#b%c.uue"},
        {"a Shift_JIS name", "file:///tmp/%93%FA.hqx\r\n", "/tmp/\x93\xFA.hqx"},
    };
    for (const Case& c : cases) {
      Rig r;
      r.form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&r.form));
      QMimeData mime;
      mime.setData("text/uri-list", c.uri_list);
      mime.setData("x-special/gnome-copied-files", "copy\n" + c.uri_list);
      mime.setText(QString::fromUtf8(c.uri_list));
      QWindow* window = r.form.windowHandle();
      const QPoint over_memo(300, 150);
      QDragEnterEvent enter(over_memo, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(window, &enter);
      QVERIFY2(enter.isAccepted(), c.from);
      QDropEvent drop(over_memo, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(window, &drop);
      QVERIFY2(drop.isAccepted(), c.from);
      QTRY_COMPARE(r.app.rs.TargetFile, c.file);
    }
    // A drag of text or of a web link is refused at the door.
    Rig r;
    r.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&r.form));
    QMimeData text;
    text.setText("file:///tmp/not-a-drop.txt");
    QMimeData web;
    web.setData("text/uri-list", "https://example.org/a.eml\r\n");
    for (QMimeData* mime : {&text, &web}) {
      QDragEnterEvent enter(QPoint(300, 150), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(r.form.windowHandle(), &enter);
      QVERIFY(!enter.isAccepted());
    }
  }

  // The window carries the program's icon in the sizes a desktop asks for.
  void windowShowsTheProgramIcon() {
    Rig r;
    const QIcon icon = r.form.windowIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 32, 48, 256}) QVERIFY2(sizes.contains(QSize(size, size)), QByteArray::number(size));
    // The pixels themselves: the 48-pixel icon is not an empty picture.
    const QImage image = icon.pixmap(48, 48).toImage();
    QCOMPARE(image.size(), QSize(48, 48));
    QVERIFY(image.pixelColor(24, 24).alpha() == 255);
    QVERIFY(image.pixelColor(0, 0).alpha() == 0);
  }

  void timerClosesOnlyWithDebugModeZero() {
    for (int debug_mode : {0, 1}) {
      Rig r;
      r.app.rs.DebugMode = debug_mode;
      r.form.show();
      QTimer* timer = r.form.timer();
      QCOMPARE(timer->objectName(), QString("Timer1"));
      QVERIFY(!timer->isActive());
      QCOMPARE(timer->interval(), 1000);
      r.form.EnableTimer();
      QVERIFY(timer->isActive());
      timer->setInterval(5);  // no need to wait a second per tick here
      QSignalSpy ticks(timer, &QTimer::timeout);
      QTRY_VERIFY(ticks.count() >= 3 || r.form.closed());
      QCOMPARE(r.form.closed(), debug_mode == 0);
      QCOMPARE(r.form.isVisible(), debug_mode != 0);
    }
  }

  void typingSetsTheModifiedMarkOnly() {
    Rig r;
    r.form.show();
    r.form.MemoAppend("program line");
    r.form.MemoSetText("a\r\nb\r\n");
    QVERIFY(!r.form.MemoModified());
    r.form.memo()->setFocus();
    QTest::keyClicks(r.form.memo(), "typed");
    QVERIFY(r.form.MemoModified());
    r.form.MemoClearModified();
    QVERIFY(!r.form.MemoModified());
    // A read-only memo refuses typing.
    r.form.MemoSetReadOnly(true);
    QTest::keyClicks(r.form.memo(), "more");
    QVERIFY(!r.form.MemoModified());
    QVERIFY(r.form.MemoReadOnly());
  }

  void linesRoundTripAsBytes() {
    Rig r;
    const std::vector<std::string> lines = {
        "ascii",
        "",
        "\x90\xE0\x96\xBE\x8F\x91",           // Shift_JIS
        "説明書",                             // UTF-8
        std::string("nul\0byte", 8),
        "\x80\xFF not text",
        "lone\nLF and lone\rCR",
        "\xEF\xBB\xBF" "bom",
    };
    r.form.MemoClear();
    QCOMPARE(r.form.MemoLineCount(), 0);
    for (const auto& l : lines) r.form.MemoAppend(l);
    QCOMPARE(r.form.MemoLineCount(), static_cast<int>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      QCOMPARE(r.form.MemoLine(static_cast<int>(i)), lines[i]);
    }
    // Shown decoded: the Shift_JIS line as Japanese, one line per line.
    QCOMPARE(r.form.memo()->document()->findBlockByNumber(2).text(), QString::fromUtf8("説明書"));
    QCOMPARE(r.form.memo()->document()->findBlockByNumber(6).text(),
             QString::fromUtf8("lone␊LF and lone␍CR"));

    // The whole text goes back out as it came in.
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    QCOMPARE(r.form.MemoText(), text);
    r.form.MemoSetText(text);
    QCOMPARE(r.form.MemoText(), text);
    r.form.MemoSetText("x\r\ny");
    QCOMPARE(r.form.MemoLineCount(), 2);
    QCOMPARE(r.form.MemoText(), std::string("x\r\ny"));
    // After a last line without a line end, an appended line still ends
    // the text without one.
    r.form.MemoAppend("\x82\xA0");
    QCOMPARE(r.form.MemoText(), std::string("x\r\ny\r\n\x82\xA0"));
  }

  // A line of megabytes (a base64 body saved as one line) is shown cut, so
  // the window stays responsive, and still reads back whole.
  void aVeryLongLineIsShownCutAndReadBackWhole() {
    Rig r;
    std::string longest(3 * 1024 * 1024, 'Q');
    longest += "\x82\xA0";  // not UTF-8: the line is shown as Shift_JIS
    r.form.MemoAppend(longest);
    r.form.MemoSetText("short\r\n" + longest + "\r\n");
    const QString shown = r.form.memo()->document()->findBlockByNumber(1).text();
    QVERIFY(shown.size() < 20000);
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QCOMPARE(r.form.MemoLine(1), longest);
    QCOMPARE(r.form.MemoText(), "short\r\n" + longest + "\r\n");
    r.form.MemoAppend(longest);
    QCOMPARE(r.form.MemoLine(2), longest);
  }

  void typedLinesComeBackAsUtf8OthersKeepTheirBytes() {
    Rig r;
    r.form.show();
    r.form.MemoAppend("\x82\xA0");  // あ in Shift_JIS
    r.form.MemoAppend("keep \x82\xA2");
    QTextCursor c(r.form.memo()->document()->findBlockByNumber(0));
    c.movePosition(QTextCursor::EndOfBlock);
    r.form.memo()->setTextCursor(c);
    r.form.memo()->setFocus();
    QTest::keyClicks(r.form.memo(), "z");
    QCOMPARE(r.form.MemoLine(0), std::string("あz"));
    QCOMPARE(r.form.MemoLine(1), std::string("keep \x82\xA2"));
    QVERIFY(r.form.MemoModified());
  }

  void captionIsShownAndKeptAsBytes() {
    Rig r;
    r.form.SetCaption("Parvonel  \x93\xFA.txt");
    QCOMPARE(r.form.Caption(), std::string("Parvonel  \x93\xFA.txt"));
    QCOMPARE(r.form.windowTitle(), QString::fromUtf8("Parvonel  日.txt"));
  }
};

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
