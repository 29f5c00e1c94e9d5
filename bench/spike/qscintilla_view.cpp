// A spike: QScintilla as the editor's text area. Shows FILE (code page 932
// bytes, CR LF line breaks) in a QsciScintilla that fills the window, as the
// editor would show it: wrapped at the window's width, in the editor's font,
// with no margins. It prints how long the window took to be loaded (shown,
// painted, the event loop idle and an X round trip done) and the peak RSS,
// then stays open, so any probe can measure it as `qscintilla_view FILE`.
//
//   qscintilla_view [--plain] [--cp932] [--wrap=none|char] [--measure] [--checks] [--quit] [--grab=PNG] FILE
//
//   --plain    a QPlainTextEdit with setPlainText instead, for reference
//   --cp932    Scintilla holds the file's bytes itself, in its code page 932;
//              by default it holds UTF-8 from the editor's codec, a byte that
//              is no character (and a lone CR or LF) as its private-use stand-in
//   --wrap     Scintilla's wrap mode other than at words, or none
//   --measure  times a resize, Ctrl+End and typed keys at the start, middle
//              and end of the text, then quits
//   --checks   tries input methods, accessibility, Japanese line breaking,
//              undo, drops and the context menu on a small text, then quits
//   --quit     quits once loaded
//   --grab     saves the window as it was once loaded
//
// Keys are pressed through the X server's XTEST extension (xcb platform), so
// they come back through Qt's whole input path; a timing stops once the
// repaint was flushed and an X round trip has seen the server draw it.
#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <QtGui/qguiapplication_platform.h>
#include <Qsci/qsciscintilla.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "bench_timing.h"
#include "codec/text_area_text.h"
#include "window/form_font.h"
#include "x_server_round_trip.h"

namespace {

using sorv::bench::waitForTheServer;
using sorv::bench::xConnection;

using sorv::bench::Clock;
using sorv::bench::percentile;
using sorv::bench::secondsSince;

struct Options {
  QString file;
  bool plain = false;
  bool cp932 = false;
  bool measure = false;
  bool checks = false;
  bool quit = false;
  QString grab;
  int wrap = QsciScintillaBase::SC_WRAP_WORD;
};

Options optionsOf(const QStringList& arguments) {
  Options options;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QStringLiteral("--plain")) {
      options.plain = true;
    } else if (argument == QStringLiteral("--cp932")) {
      options.cp932 = true;
    } else if (argument == QStringLiteral("--measure")) {
      options.measure = true;
    } else if (argument == QStringLiteral("--quit")) {
      options.quit = true;
    } else if (argument == QStringLiteral("--checks")) {
      options.checks = true;
    } else if (argument == QStringLiteral("--wrap=none")) {
      options.wrap = QsciScintillaBase::SC_WRAP_NONE;
    } else if (argument == QStringLiteral("--wrap=char")) {
      options.wrap = QsciScintillaBase::SC_WRAP_CHAR;
    } else if (argument.startsWith(QStringLiteral("--grab="))) {
      options.grab = argument.section(u'=', 1);
    } else if (argument.startsWith(QStringLiteral("--"))) {
      throw std::invalid_argument("unknown option " + argument.toStdString());
    } else {
      options.file = argument;
    }
  }
  if (options.file.isEmpty()) throw std::invalid_argument("no file given");
  return options;
}

std::string readWhole(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.toStdString());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

void settle() {
  QCoreApplication::processEvents();
  waitForTheServer();
  QCoreApplication::processEvents();
}

// Keycodes of the X server's default keymap.
constexpr std::uint8_t kKeycodeA = 38;
constexpr std::uint8_t kKeycodeBackspace = 22;
constexpr std::uint8_t kKeycodeControl = 37;
constexpr std::uint8_t kKeycodeHome = 110;
constexpr std::uint8_t kKeycodeEnd = 115;

void pressThroughTheServer(std::uint8_t keycode, bool control = false) {
  xcb_connection_t* connection = xConnection();
  if (connection == nullptr) throw std::runtime_error("keys are pressed through X: run on the xcb platform");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  if (control) xcb_test_fake_input(connection, XCB_KEY_PRESS, kKeycodeControl, XCB_CURRENT_TIME, root, 0, 0, 0);
  xcb_test_fake_input(connection, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, root, 0, 0, 0);
  xcb_test_fake_input(connection, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, root, 0, 0, 0);
  if (control) xcb_test_fake_input(connection, XCB_KEY_RELEASE, kKeycodeControl, XCB_CURRENT_TIME, root, 0, 0, 0);
  xcb_flush(connection);
}

// Counts the key presses the application receives and the paints of one widget.
class EventCounter : public QObject {
 public:
  explicit EventCounter(QWidget& painted) : painted_(painted) { qApp->installEventFilter(this); }
  ~EventCounter() override { qApp->removeEventFilter(this); }
  int keys() const { return keys_; }
  int paints() const { return paints_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) ++keys_;
    if (event->type() == QEvent::Paint && watched == &painted_) ++paints_;
    return false;
  }

 private:
  QWidget& painted_;
  int keys_ = 0;
  int paints_ = 0;
};

// ---- The two text areas ---------------------------------------------------

class Area {
 public:
  virtual ~Area() = default;
  virtual QAbstractScrollArea& widget() = 0;
  virtual void load(const std::string& bytes) = 0;
  // The contents as the bytes a save would write.
  virtual std::string save() = 0;
  virtual long lines() = 0;
  virtual void caretAtLineEnd(long line) = 0;
};

// The menu the editor would show in place of Scintilla's own.
void showOwnMenu(QWidget& parent, const QPoint& at) {
  QMenu menu(&parent);
  for (const char* item : {"元に戻す(&U)", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)", "削除(&D)", "すべて選択(&A)"}) {
    menu.addAction(QString::fromUtf8(item));
  }
  menu.exec(at);
}

class SpikeScintilla : public QsciScintilla {
 public:
  bool ownMenu = false;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (!ownMenu) return QsciScintilla::contextMenuEvent(event);
    showOwnMenu(*this, event->globalPos());
  }
};

class ScintillaArea : public Area {
 public:
  ScintillaArea(bool cp932, int wrap) : cp932_(cp932) {
    QsciScintilla& e = edit_;
    e.setUtf8(!cp932);
    if (cp932) send(QsciScintillaBase::SCI_SETCODEPAGE, 932);
    for (int margin = 0; margin < 5; ++margin) send(QsciScintillaBase::SCI_SETMARGINWIDTHN, margin, 0);
    const QByteArray family = sorv::kFormFontFamily.toUtf8();
    e.SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, QsciScintillaBase::STYLE_DEFAULT, family.constData());
    send(QsciScintillaBase::SCI_STYLESETSIZEFRACTIONAL, QsciScintillaBase::STYLE_DEFAULT, 1200);
    send(QsciScintillaBase::SCI_STYLECLEARALL);
    send(QsciScintillaBase::SCI_SETWRAPMODE, static_cast<unsigned long>(wrap));
    send(QsciScintillaBase::SCI_SETHSCROLLBAR, wrap == QsciScintillaBase::SC_WRAP_NONE ? 1 : 0);
    e.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // In UTF-8 every line break Scintilla sees is an LF the codec made of a
    // CR LF; in code page 932 it holds the file's CR LFs themselves.
    send(QsciScintillaBase::SCI_SETEOLMODE, cp932 ? QsciScintillaBase::SC_EOL_CRLF : QsciScintillaBase::SC_EOL_LF);
    if (!cp932) {
      // Each stand-in drawn as a marked box with what it holds.
      for (unsigned byte = 0; byte < 0x100; ++byte) {
        const QByteArray standIn = QString(QChar(static_cast<char16_t>(sorv::kRawByteStandIn + byte))).toUtf8();
        const QByteArray shown = byte == '\r'   ? QByteArrayLiteral("CR")
                                 : byte == '\n' ? QByteArrayLiteral("LF")
                                                : QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        e.SendScintilla(QsciScintillaBase::SCI_SETREPRESENTATION, standIn.constData(), shown.constData());
      }
    }
  }

  QAbstractScrollArea& widget() override { return edit_; }
  SpikeScintilla& edit() { return edit_; }

  void load(const std::string& bytes) override {
    // Set into a wrapping view, a text is laid out whole, every line
    // measured, before the call returns: 80 s for 64 MiB. Wrapping turned on
    // after it, Scintilla wraps what is seen and the rest when idle.
    const long wrap = send(QsciScintillaBase::SCI_GETWRAPMODE);
    send(QsciScintillaBase::SCI_SETWRAPMODE, QsciScintillaBase::SC_WRAP_NONE);
    send(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
    send(QsciScintillaBase::SCI_CLEARALL);
    if (cp932_) {
      append(bytes.data(), bytes.size());
    } else {
      QByteArray utf8;
      {
        const sorv::DecodedText decoded = sorv::textAreaFromCp932(bytes);
        utf8 = QStringView(decoded.text.data(), static_cast<qsizetype>(decoded.text.size())).toUtf8();
      }
      append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    send(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
    send(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    send(QsciScintillaBase::SCI_SETSAVEPOINT);
    send(QsciScintillaBase::SCI_GOTOPOS, 0);
    send(QsciScintillaBase::SCI_SETWRAPMODE, static_cast<unsigned long>(wrap));
  }

  std::string save() override {
    const auto* text = static_cast<const char*>(edit_.SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    const long length = send(QsciScintillaBase::SCI_GETLENGTH);
    if (cp932_) return std::string(text, static_cast<std::size_t>(length));
    const QString contents = QString::fromUtf8(text, length);
    return sorv::cp932FromTextArea(std::u16string_view(reinterpret_cast<const char16_t*>(contents.utf16()),
                                                        static_cast<std::size_t>(contents.size())));
  }

  long lines() override { return send(QsciScintillaBase::SCI_GETLINECOUNT); }

  void caretAtLineEnd(long line) override {
    send(QsciScintillaBase::SCI_GOTOPOS, send(QsciScintillaBase::SCI_GETLINEENDPOSITION, line));
  }

  long send(unsigned message, unsigned long w = 0, long l = 0) { return edit_.SendScintilla(message, w, l); }

  // Sets a short text in the holding code (UTF-8 or code page 932 bytes as given).
  void setRaw(const QByteArray& text) {
    send(QsciScintillaBase::SCI_CLEARALL);
    append(text.constData(), static_cast<std::size_t>(text.size()));
  }

 private:
  void append(const char* text, std::size_t size) {
    send(QsciScintillaBase::SCI_ALLOCATE, size + 1);
    edit_.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(size), text);
  }

  bool cp932_;
  SpikeScintilla edit_;
};

class PlainArea : public Area {
 public:
  PlainArea() {
    edit_.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_.setFont(sorv::formFont(12));
  }
  QAbstractScrollArea& widget() override { return edit_; }
  void load(const std::string& bytes) override {
    QString text;
    {
      const sorv::DecodedText decoded = sorv::textAreaFromCp932(bytes);
      text = QString::fromUtf16(decoded.text.data(), static_cast<qsizetype>(decoded.text.size()));
    }
    edit_.setPlainText(text);
  }
  std::string save() override {
    const QString contents = edit_.toPlainText();
    return sorv::cp932FromTextArea(std::u16string_view(reinterpret_cast<const char16_t*>(contents.utf16()),
                                                        static_cast<std::size_t>(contents.size())));
  }
  long lines() override { return edit_.document()->blockCount(); }
  void caretAtLineEnd(long line) override {
    QTextCursor cursor(edit_.document()->findBlockByNumber(static_cast<int>(line)));
    cursor.movePosition(QTextCursor::EndOfBlock);
    edit_.setTextCursor(cursor);
  }

 private:
  QPlainTextEdit edit_;
};

// ---- Measurements -----------------------------------------------------------

// Waits until `done` after something sent to the X server, then for the
// repaint and a round trip; returns the seconds since `start`.
double finish(Clock::time_point start, const std::function<bool()>& done, double limit = 600) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (secondsSince(start) > limit) {
      throw std::runtime_error("nothing came back from the X server in " + std::to_string(limit) + " s");
    }
  }
  settle();
  return secondsSince(start);
}

double timedKey(Area& area, std::uint8_t keycode, bool control = false) {
  EventCounter events(*area.widget().viewport());
  const Clock::time_point start = Clock::now();
  pressThroughTheServer(keycode, control);
  return finish(start, [&] { return events.keys() > 0 && events.paints() > 0; });
}

void printRow(const char* what, const std::vector<double>& times) {
  std::printf("  %-22s %3zu  median %8.2f  p99 %8.2f  max %8.2f ms\n", what, times.size(),
              percentile(times, 0.5) * 1e3, percentile(times, 0.99) * 1e3, percentile(times, 1.0) * 1e3);
  std::fflush(stdout);
}

void measure(Area& area) {
  QWidget& window = area.widget();
  window.activateWindow();
  window.setFocus();
  settle();

  std::vector<double> narrowed, widened;
  for (int i = 0; i < 3; ++i) {
    for (const int width : {500, 800}) {
      EventCounter events(*area.widget().viewport());
      const Clock::time_point start = Clock::now();
      window.resize(width, window.height());
      const double taken = finish(start, [&] { return window.width() == width && events.paints() > 0; });
      (width == 500 ? narrowed : widened).push_back(taken);
    }
  }
  printRow("resize narrower", narrowed);
  printRow("resize wider", widened);

  timedKey(area, kKeycodeHome, true);
  printRow("Ctrl+End", {timedKey(area, kKeycodeEnd, true)});
  timedKey(area, kKeycodeHome, true);

  const long lines = area.lines();
  const struct {
    const char* name;
    long line;
  } places[] = {{"keys at start", 0}, {"keys in middle", lines / 2}, {"keys at end", std::max(0L, lines - 2)}};
  for (const auto& place : places) {
    area.caretAtLineEnd(place.line);
    settle();
    std::vector<double> times;
    for (int i = 0; i < 30; ++i) times.push_back(timedKey(area, kKeycodeA));
    for (int i = 0; i < 30; ++i) times.push_back(timedKey(area, kKeycodeBackspace));
    printRow(place.name, times);
  }
}

// ---- Checks -----------------------------------------------------------------

QByteArray cp932(const char* utf8) {
  const QString text = QString::fromUtf8(utf8);
  return QByteArray::fromStdString(sorv::encodeCp932(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()))));
}

// The texts of the actions of the next menu shown, which is then closed.
class MenuReader : public QObject {
 public:
  MenuReader() { qApp->installEventFilter(this); }
  ~MenuReader() override { qApp->removeEventFilter(this); }
  QStringList items;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* menu = qobject_cast<QMenu*>(watched)) {
        for (QAction* action : menu->actions()) items << (action->isSeparator() ? QStringLiteral("|") : action->text());
        QTimer::singleShot(0, menu, &QMenu::close);
      }
    }
    return false;
  }
};

void checks(ScintillaArea& area, bool cp932Mode) {
  SpikeScintilla& e = area.edit();
  using B = QsciScintillaBase;
  e.activateWindow();
  e.setFocus();

  // Bytes beside characters: a lone CR, a lone LF, a lead byte with a bad
  // trail, an unassigned pair, 0xA0 and a lead byte at the very end.
  std::string fixture = cp932("あいう").toStdString() + "\r\nA\rB\nC\x82\x20" + "\x85\x40" + "\xA0" + "\r\nend\x81";
  area.load(fixture);
  settle();
  std::printf("fixture: %ld lines in Scintilla (the file has 3: two CR LFs, a lone CR, a lone LF); save %s\n", area.lines(),
              area.save() == fixture ? "gives the file's bytes" : "DIFFERS from the file's bytes");

  // Japanese line breaking: where the rows of one long line of Japanese
  // prose start, at many widths, so that a punctuation mark falls at the
  // edge of some of them.
  const QByteArray comma = cp932Mode ? cp932("、") : QByteArray("、");
  const QByteArray stop = cp932Mode ? cp932("。") : QByteArray("。");
  const char* prose = "日本語の文章を折り返すと、行の頭に句読点が来ないかを見る。";
  QByteArray line;
  for (int i = 0; i < 40; ++i) line += cp932Mode ? cp932(prose) : QByteArray(prose);
  const auto characterAt = [&](long pos) {
    const long next = area.send(B::SCI_POSITIONAFTER, static_cast<unsigned long>(pos));
    QByteArray character;
    for (long i = pos; i < next; ++i) {
      character += static_cast<char>(area.send(B::SCI_GETCHARAT, static_cast<unsigned long>(i)));
    }
    return character;
  };
  const int width = e.width();
  for (const int mode : {int{B::SC_WRAP_WORD}, int{B::SC_WRAP_CHAR}}) {
    area.send(B::SCI_SETWRAPMODE, static_cast<unsigned long>(mode));
    area.setRaw(line);
    int rows = 0, punctuationFirst = 0, betweenLetters = 0, widths = 0;
    for (int w = 300; w <= 800; w += 7, ++widths) {
      e.resize(w, e.height());
      settle();
      long previousY = area.send(B::SCI_POINTYFROMPOSITION, 0, 0);
      const long length = area.send(B::SCI_GETLENGTH);
      long previous = 0;
      for (long pos = 0; pos < length; previous = pos, pos = area.send(B::SCI_POSITIONAFTER, static_cast<unsigned long>(pos))) {
        const long y = area.send(B::SCI_POINTYFROMPOSITION, 0, pos);
        if (y == previousY) continue;
        previousY = y;
        ++rows;
        const QByteArray first = characterAt(pos);
        const QByteArray before = characterAt(previous);
        if (first == comma || first == stop) ++punctuationFirst;
        if (first != comma && first != stop && before != comma && before != stop) ++betweenLetters;
      }
    }
    std::printf("wrap %s, %d widths from 300 to 800 px: %d row breaks, %d between two letters, %d put 、 or 。 first\n",
                mode == B::SC_WRAP_WORD ? "word" : "char", widths, rows, betweenLetters, punctuationFirst);
  }
  e.resize(width, e.height());
  area.send(B::SCI_SETWRAPMODE, B::SC_WRAP_WORD);

  // Input method: preedit, where the candidate window would go, commit.
  area.setRaw(cp932Mode ? cp932("前後") : QByteArray("前後"));
  area.send(B::SCI_GOTOPOS, static_cast<unsigned long>(area.send(B::SCI_POSITIONAFTER, 0)));
  settle();
  const long lengthBefore = area.send(B::SCI_GETLENGTH);
  const QString preedit = QStringLiteral("にほんご");
  QInputMethodEvent composing(preedit, {{QInputMethodEvent::Cursor, 4, 1, QVariant()},
                                        {QInputMethodEvent::TextFormat, 0, 4, QVariant(QTextCharFormat())}});
  QCoreApplication::sendEvent(&e, &composing);
  settle();
  const long caret = area.send(B::SCI_GETCURRENTPOS);
  const QRect caretRect = static_cast<QWidget&>(e).inputMethodQuery(Qt::ImCursorRectangle).toRect();
  std::printf("input method: preedit %s the text (length %ld -> %ld); caret at x %ld y %ld, ImCursorRectangle %d,%d %dx%d;"
              " ImSurroundingText \"%s\"\n",
              area.send(B::SCI_GETLENGTH) > lengthBefore ? "inline in" : "NOT in", lengthBefore,
              area.send(B::SCI_GETLENGTH), area.send(B::SCI_POINTXFROMPOSITION, 0, caret),
              area.send(B::SCI_POINTYFROMPOSITION, 0, caret), caretRect.x(), caretRect.y(), caretRect.width(),
              caretRect.height(), static_cast<QWidget&>(e).inputMethodQuery(Qt::ImSurroundingText).toString().toUtf8().constData());
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("日本語"));
  QCoreApplication::sendEvent(&e, &commit);
  settle();
  std::printf("input method: after commit the text is \"%s\"\n", e.text().toUtf8().constData());

  // Undo and redo of the commit.
  const QString committed = e.text();
  e.undo();
  const QString undone = e.text();
  e.redo();
  std::printf("undo: \"%s\", redo: %s\n", undone.toUtf8().constData(), e.text() == committed ? "back" : "DIFFERENT");

  // Accessibility.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&e);
  if (accessible == nullptr) {
    std::printf("accessibility: no interface\n");
  } else {
    QAccessibleTextInterface* text = accessible->textInterface();
    std::printf("accessibility: role %d, text interface %s, editable text interface %s", int(accessible->role()),
                text ? "yes" : "no", accessible->editableTextInterface() ? "yes" : "no");
    if (text) {
      std::printf(", %d characters, text \"%s\", caret %d", text->characterCount(),
                  text->text(0, text->characterCount()).toUtf8().constData(), text->cursorPosition());
    }
    std::printf(", value/name \"%s\"\n", accessible->text(QAccessible::Value).toUtf8().constData());
  }

  // Drops: text, and a file as the editor opens one.
  for (const bool file : {false, true}) {
    area.setRaw(QByteArray("drop here"));
    settle();
    QMimeData data;
    if (file) {
      data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/dropped.txt"))});
    } else {
      data.setText(QStringLiteral("落とした"));
    }
    QWidget* target = e.viewport();
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    settle();
    std::printf("drop of %s: enter %s, drop %s, text now \"%s\"\n", file ? "a file" : "text",
                enter.isAccepted() ? "accepted" : "refused", drop.isAccepted() ? "accepted" : "refused",
                e.text().toUtf8().constData());
  }

  // The context menu: Scintilla's own, then ours in its place.
  for (const bool own : {false, true}) {
    e.ownMenu = own;
    MenuReader reader;
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), e.viewport()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(e.viewport(), &menuEvent);
    std::printf("context menu (%s): %s\n", own ? "ours" : "Scintilla's",
                reader.items.join(QStringLiteral(", ")).toUtf8().constData());
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  const Clock::time_point start = Clock::now();
  QApplication app(argc, argv);
  try {
    const Options options = optionsOf(QCoreApplication::arguments());
    sorv::installFormFontSubstitute();
    std::printf("%s %s on %s; load average %s\n", options.plain ? "QPlainTextEdit" : "QsciScintilla",
                options.plain ? "setPlainText" : options.cp932 ? "code page 932" : "UTF-8",
                QGuiApplication::platformName().toUtf8().constData(), loadAverage().c_str());

    std::unique_ptr<Area> area;
    if (options.plain) {
      area = std::make_unique<PlainArea>();
    } else {
      area = std::make_unique<ScintillaArea>(options.cp932, options.wrap);
    }
    QAbstractScrollArea& window = area->widget();
    window.setWindowTitle(QFileInfo(options.file).fileName());
    window.resize(800, 600);

    std::string bytes = readWhole(options.file);
    const Clock::time_point setStart = Clock::now();
    area->load(bytes);
    const double set = secondsSince(setStart);
    if (!options.measure && !options.checks) bytes = std::string();  // what the window holds, and no more

    EventCounter events(*window.viewport());
    window.show();
    finish(start, [&] { return events.paints() > 0; }, 900);
    QTimer::singleShot(0, [&] {
      waitForTheServer();
      const double loaded = secondsSince(start);
      std::printf("  loaded in %.2f s (text set in %.2f s), %ld lines, peak RSS %ld MiB\n", loaded, set,
                  area->lines(), peakRssMiB());
      std::fflush(stdout);
      if (options.measure) {
        // Scintilla wraps the rest of the text on a zero timer of its own,
        // which is out of reach; each piece it wraps moves the scroll bar's
        // range, so the last move is when the wrapping ended.
        Clock::time_point lastMove = Clock::now();
        int range = window.verticalScrollBar()->maximum();
        while (secondsSince(lastMove) < 2) {
          QCoreApplication::processEvents();
          if (window.verticalScrollBar()->maximum() != range) {
            range = window.verticalScrollBar()->maximum();
            lastMove = Clock::now();
          }
        }
        std::printf("  scroll range last moved at %.2f s (wrapping done), peak RSS %ld MiB\n",
                    std::chrono::duration<double>(lastMove - start).count(), peakRssMiB());
        std::fflush(stdout);
      }
      if (!options.grab.isEmpty()) window.grab().save(options.grab);
      if (options.measure) {
        const Clock::time_point saveStart = Clock::now();
        const bool same = area->save() == bytes;
        std::printf("  save of the unedited text: %s the file's bytes (%.2f s)\n", same ? "exactly" : "NOT", secondsSince(saveStart));
        if (auto* scintilla = dynamic_cast<ScintillaArea*>(area.get())) {
          // What a count of the characters before a place costs, as anything
          // that turns Scintilla's byte positions into character offsets pays.
          const Clock::time_point countStart = Clock::now();
          const long characters = scintilla->send(QsciScintillaBase::SCI_COUNTCHARACTERS, 0,
                                                  scintilla->send(QsciScintillaBase::SCI_GETLENGTH));
          std::printf("  SCI_COUNTCHARACTERS over the whole text: %ld characters in %.2f ms\n", characters,
                      secondsSince(countStart) * 1e3);
        }
        measure(*area);
        std::printf("  peak RSS %ld MiB; load average %s\n", peakRssMiB(), loadAverage().c_str());
      }
      if (options.checks) {
        if (auto* scintilla = dynamic_cast<ScintillaArea*>(area.get())) checks(*scintilla, options.cp932);
      }
      std::fflush(stdout);
      if (options.measure || options.checks || options.quit) QCoreApplication::quit();
    });
    return app.exec();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qscintilla_view: %s\n", error.what());
    return 1;
  }
}
