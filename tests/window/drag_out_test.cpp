// A selection dragged from one window of Sorvane to another, each a process
// of its own, on a real X server under a window manager, with the mouse
// moved and pressed through the server's XTEST extension: the text arrives,
// a move then takes it from the first window, and a Ctrl-drag leaves it; a
// drop the second window refuses, or one outside any window, takes nothing.
//
// The second window is this same program run again as a child, with
// SORV_DRAG_TARGET set ("take", or "refuse" to refuse every drop after
// taking the drag over it, as a program that cannot use the text does): it
// says on its standard output where its text area is, when a drag is over
// it, when it refused a drop, and its text (as hexadecimal code page 932)
// whenever that changes.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "codec/cp932_codec.h"
#include "testkit/hex_text.h"
#include "text_view/text_view.h"
#include "typed_keys.h"
#include "wired_program.h"

namespace sorv {
namespace {

constexpr const char* kTargetRole = "SORV_DRAG_TARGET";

std::string sjis(const char16_t* text) { return encodeCp932(text, RawBytes::Refuse); }

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Tells the parent when a drag moves over the text area, and, set to refuse,
// refuses the drop there before the view sees it.
class DragWatch : public QObject {
 public:
  DragWatch(QObject* parent, bool refuse) : QObject(parent), refuse_(refuse) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::DragMove && !said_) {
      said_ = true;
      say("over");
    }
    if (event->type() == QEvent::Drop && refuse_) {
      event->ignore();
      say("refused");
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool refuse_;
  bool said_ = false;
};

TEST(DragOutTarget, SaysWhatArrives) {
  if (qEnvironmentVariableIsEmpty(kTargetRole)) GTEST_SKIP() << "the second window of DragOutX11, run by it";
  auto program = test::wireProgram("sorvane");
  QWidget& window = program->window();
  window.resize(420, 300);
  window.move(560, 60);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto* view = window.findChild<TextView*>();
  ASSERT_NE(view, nullptr);
  const bool refuse = qEnvironmentVariable(kTargetRole) == u"refuse";
  view->viewport()->installEventFilter(new DragWatch(view, refuse));
  QObject::connect(view, &TextView::contentsChanged, view,
                   [view] { say("text " + testkit::hexText(view->cp932Text())); });
  const QPoint middle = view->viewport()->mapToGlobal(view->viewport()->rect().center());
  say("at " + std::to_string(middle.x()) + " " + std::to_string(middle.y()));
  // Until the parent ends it.
  QEventLoop().exec();
}

// The second window, and the lines it has said.
class TargetWindow {
 public:
  explicit TargetWindow(bool refuse) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kTargetRole), refuse ? QStringLiteral("refuse") : QStringLiteral("take"));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
      while (process_.canReadLine()) lines_.push_back(process_.readLine().trimmed().toStdString());
    });
    process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DragOutTarget.*")});
  }
  ~TargetWindow() {
    process_.kill();
    process_.waitForFinished();
  }
  // Whether it has said `line`.
  bool hasSaid(const std::string& line) const {
    for (const std::string& said : lines_) {
      if (said == line) return true;
    }
    return false;
  }
  // The first line said that starts with `start`, without it; empty if none.
  std::string said(const std::string& start) const {
    for (const std::string& line : lines_) {
      if (line.rfind(start, 0) == 0) return line.substr(start.size());
    }
    return {};
  }
  // The last text it said it holds.
  std::string lastText() const {
    std::string text;
    for (const std::string& line : lines_) {
      if (line.rfind("text ", 0) == 0) text = line.substr(5);
    }
    return text;
  }

 private:
  QProcess process_;
  std::vector<std::string> lines_;
};

void fakeInput(xcb_connection_t* connection, std::uint8_t type, std::uint8_t detail, QPoint at = {}) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_test_fake_input(connection, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE,
                      static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()), 0);
  xcb_flush(connection);
}

// A point of the view's viewport that it reads as byte `pos`.
QPoint pointOf(TextView& view, std::size_t pos) {
  for (int y = 2; y < view.viewport()->height(); y += 3) {
    for (int x = 0; x < view.viewport()->width(); ++x) {
      if (view.pointAt(QPointF(x, y)).byte == pos) return {x, y};
    }
  }
  ADD_FAILURE() << "no point shows byte " << pos;
  return {};
}

// Sees the XdndFinished a drop's target sends back to this program, which
// comes after the drag's run has returned.
class FinishedWatch : public QAbstractNativeEventFilter {
 public:
  explicit FinishedWatch(xcb_connection_t* connection) {
    const char name[] = "XdndFinished";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (reply != nullptr) finished_ = reply->atom;
    std::free(reply);
    qApp->installNativeEventFilter(this);
  }
  ~FinishedWatch() override { qApp->removeNativeEventFilter(this); }
  FinishedWatch(const FinishedWatch&) = delete;
  FinishedWatch& operator=(const FinishedWatch&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    if (finished_ != XCB_NONE && static_cast<const xcb_client_message_event_t*>(message)->type == finished_) {
      seen_ = true;
    }
    return false;
  }
  bool seen() const { return seen_; }

 private:
  xcb_atom_t finished_ = XCB_NONE;
  bool seen_ = false;
};

// Whether a drag moved over the view it was installed on.
class DraggedOver : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::DragMove) seen_ = true;
    return QObject::eventFilter(watched, event);
  }
  bool seen() const { return seen_; }

 private:
  bool seen_ = false;
};

enum class DropOn { SecondWindow, NoWindow };

struct DragCase {
  const char* name;
  bool withCtrl;
  DropOn on;
  bool targetRefuses;
  bool arrives;  // the second window ends holding the word
  bool keeps;    // the first window ends holding its whole text
};

void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }

class DragOutX11 : public testing::TestWithParam<DragCase> {};

TEST_P(DragOutX11, TextArrivesOrStays) {
  if (!qEnvironmentVariableIsEmpty(kTargetRole)) GTEST_SKIP();
  if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X server";
  xcb_connection_t* connection = test::xConnection();
  ASSERT_NE(connection, nullptr);
  const DragCase& c = GetParam();

  auto program = test::wireProgram("sorvane");
  QWidget& window = program->window();
  window.resize(420, 300);
  window.move(40, 60);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* view = window.findChild<TextView*>();
  ASSERT_NE(view, nullptr);
  auto* draggedOver = new DraggedOver(view);
  view->viewport()->installEventFilter(draggedOver);
  const std::string before = sjis(u"いろは にほへと ちりぬる");
  const std::string word = sjis(u"にほへと");
  const std::size_t from = sjis(u"いろは ").size();
  view->setCp932Text(before);
  view->setSelection({from, 0}, {from + word.size(), 0});
  view->viewport()->repaint();
  const QPoint grip = view->viewport()->mapToGlobal(pointOf(*view, from + 2));

  TargetWindow target(c.targetRefuses);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !target.said("at ").empty(); }, 20000)) << "the second window never showed";
  int x = 0;
  int y = 0;
  ASSERT_EQ(std::sscanf(target.said("at ").c_str(), "%d %d", &x, &y), 2);
  // Below both windows and their frames, on the bare root window.
  const QPoint drop = c.on == DropOn::SecondWindow ? QPoint(x, y) : QPoint(500, 650);
  FinishedWatch finished(connection);

  // The steps of the hand, one a tick: they go on while the drag runs its
  // own event loop. Over the second window the button is let go once it has
  // seen the drag over it (or, so that a drag that never gets there still
  // ends, a hundred ticks later).
  if (c.withCtrl) test::xPress(connection, Qt::Key_Control, true);
  int step = 0;
  const int moves = 8;
  bool released = false;
  QTimer hand;
  QObject::connect(&hand, &QTimer::timeout, [&] {
    const bool waitForTarget = c.on == DropOn::SecondWindow && !target.hasSaid("over");
    if (step == 0) {
      fakeInput(connection, XCB_MOTION_NOTIFY, 0, grip);
      fakeInput(connection, XCB_BUTTON_PRESS, 1);
    } else if (step <= moves) {
      fakeInput(connection, XCB_MOTION_NOTIFY, 0, grip + (drop - grip) * step / moves);
    } else if (waitForTarget && step < moves + 100) {
      fakeInput(connection, XCB_MOTION_NOTIFY, 0, drop + QPoint(step % 2, 0));  // still over it
    } else {
      fakeInput(connection, XCB_BUTTON_RELEASE, 1);
      released = true;
      hand.stop();
    }
    ++step;
  });
  hand.start(60);
  // The end of the drop: the second window's word that it is done, or, with
  // no window to answer, the drag's run over once the button is let go (this
  // wait is read only between runs of events, never inside the drag's own).
  const bool ended = QTest::qWaitFor(
      [&] { return c.on == DropOn::SecondWindow ? finished.seen() : released; }, 20000);
  hand.stop();
  if (c.withCtrl) test::xPress(connection, Qt::Key_Control, false);
  test::waitForQtToHandleX(connection);
  ASSERT_TRUE(ended) << "the drop never ended";
  EXPECT_TRUE(draggedOver->seen()) << "no drag ever started";
  if (c.on == DropOn::SecondWindow) {
    EXPECT_TRUE(target.hasSaid("over")) << "the second window never saw the drag";
  }
  if (c.targetRefuses) {
    EXPECT_TRUE(target.hasSaid("refused")) << "the drop never reached the second window";
  }

  if (c.arrives) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.lastText() == testkit::hexText(word); }, 10000))
        << "the second window holds " << target.lastText();
  } else {
    // The second window says its text before it says it is done.
    EXPECT_EQ(target.lastText(), "");
  }
  const std::string kept = c.keeps ? before : sjis(u"いろは  ちりぬる");
  EXPECT_EQ(testkit::hexText(view->text().all()), testkit::hexText(kept));
}

INSTANTIATE_TEST_SUITE_P(
    Drags, DragOutX11,
    testing::Values(DragCase{"Move", false, DropOn::SecondWindow, false, true, false},
                    DragCase{"CopyWithCtrl", true, DropOn::SecondWindow, false, true, true},
                    // It takes the drag over it as a move, then refuses the drop.
                    DragCase{"MoveRefusedAtTheDrop", false, DropOn::SecondWindow, true, false, true},
                    DragCase{"MoveOntoNoWindow", false, DropOn::NoWindow, false, false, true}),
    [](const testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorv
