// Text dragged out of the own text view: what the drag carries lives as long
// as the platform holds the drag, a move takes the text away only once the
// target says it moved it, and a move within the view is one undo step. The
// platform's drag is stood in for by a view whose execDrag plays the program
// at the other end.
#include <gtest/gtest.h>

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "shown_view.h"
#include "text_view/drop_outcome.h"
#include "text_view/text_view.h"

namespace sorv {
namespace {

// The view with the platform's drag stood in for: `answer` is what the
// drag's run returns, `told` whether the target says how its drop ended.
// Like X11's, the stand-in keeps the drag until the test lets it go.
class DraggedFrom : public TextView {
 public:
  Qt::DropAction answer = Qt::MoveAction;
  bool told = true;
  // Played while the drag runs, as a drop on this very view would be.
  std::function<Qt::DropAction(QDrag*)> duringDrag;
  QPointer<QDrag> drag;

  using TextView::dropEnded;

 protected:
  Qt::DropAction execDrag(QDrag* running) override {
    drag = running;
    return duringDrag ? duringDrag(running) : answer;
  }
  bool toldHowDropsEnd() const override { return told; }
};

std::unique_ptr<DraggedFrom> shownDraggedFrom(const std::string& bytes) {
  auto view = std::make_unique<DraggedFrom>();
  view->resize(600, 200);
  view->setCp932Text(bytes);
  view->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  view->setFocus();
  view->viewport()->repaint();
  return view;
}

// Selects [from, to) and drags it with the left button far enough to start a drag.
void dragSelection(TextView& view, std::size_t from, std::size_t to) {
  view.setSelection({from, 0}, {to, 0});
  view.viewport()->repaint();
  const QPoint in = pointOf(view, from + 1);
  sendMouse(view, QEvent::MouseButtonPress, in, Qt::LeftButton);
  sendMouse(view, QEvent::MouseMove, in + QPoint(0, 40), Qt::LeftButton);
  sendMouse(view, QEvent::MouseButtonRelease, in + QPoint(0, 40), Qt::LeftButton);
}

// Qt deletes what was given to deleteLater when control returns to the event loop.
void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// On X11 the target asks for the text after the drag's run has returned:
// the view must leave the drag, and its text, to the platform.
TEST(TextViewDragOut, TheTextLivesUntilThePlatformLetsTheDragGo) {
  auto view = shownDraggedFrom("one two three");
  dragSelection(*view, 4, 7);
  ASSERT_FALSE(view->drag.isNull());
  runDeferredDeletes();
  ASSERT_FALSE(view->drag.isNull()) << "the drag was deleted before the target could read it";
  EXPECT_EQ(view->drag->mimeData()->text(), QStringLiteral("two"));
  delete view->drag;
}

struct DragOutCase {
  const char* name;
  Qt::DropAction answer;                // what the drag's run returned
  bool told;                            // the platform tells how the drop ended
  bool typedBeforeTheEnd;               // the user typed before the target said
  std::vector<Qt::DropAction> ended;    // what the target said it did, in order
  std::string bytesAfter;
};

void PrintTo(const DragOutCase& c, std::ostream* out) { *out << c.name; }

class TextViewDragOutEnds : public testing::TestWithParam<DragOutCase> {};

TEST_P(TextViewDragOutEnds, TakesTheTextAwayOnlyWhenTheTargetMovedIt) {
  const DragOutCase& c = GetParam();
  auto view = shownDraggedFrom("one two three");
  view->answer = c.answer;
  view->told = c.told;
  dragSelection(*view, 4, 7);
  if (c.typedBeforeTheEnd) {
    view->setSelection(view->textEnd(), view->textEnd());
    QTest::keyClicks(view.get(), QStringLiteral("!"));
  }
  for (const Qt::DropAction said : c.ended) view->dropEnded(said);
  EXPECT_EQ(view->text().all(), c.bytesAfter);
  delete view->drag;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TextViewDragOutEnds,
    testing::Values(DragOutCase{"TargetMovedIt", Qt::MoveAction, true, false, {Qt::MoveAction}, "one  three"},
                    DragOutCase{"TargetRefusedItAtTheDrop", Qt::MoveAction, true, false, {Qt::IgnoreAction},
                                "one two three"},
                    DragOutCase{"TargetCopiedIt", Qt::MoveAction, true, false, {Qt::CopyAction}, "one two three"},
                    DragOutCase{"TargetHasNotSaidYet", Qt::MoveAction, true, false, {}, "one two three"},
                    DragOutCase{"TextTypedInBeforeTheTargetSaid", Qt::MoveAction, true, true, {Qt::MoveAction},
                                "one two three!"},
                    DragOutCase{"CopiedWithCtrl", Qt::CopyAction, true, false, {Qt::CopyAction}, "one two three"},
                    DragOutCase{"RefusedWhileDragging", Qt::IgnoreAction, true, false, {Qt::IgnoreAction},
                                "one two three"},
                    // A word that comes after the target refused moves nothing.
                    DragOutCase{"RefusedThenAMoveReportedLate", Qt::MoveAction, true, false,
                                {Qt::IgnoreAction, Qt::MoveAction}, "one two three"},
                    // A late word about an earlier drag moves nothing.
                    DragOutCase{"CopiedThenAMoveReportedLate", Qt::CopyAction, true, false, {Qt::MoveAction},
                                "one two three"},
                    // Where the platform says no more, the run's answer is the drop's.
                    DragOutCase{"PlatformSaysOnlyMove", Qt::MoveAction, false, false, {}, "one  three"},
                    DragOutCase{"PlatformSaysOnlyIgnore", Qt::IgnoreAction, false, false, {},
                                "one two three"}),
    [](const testing::TestParamInfo<DragOutCase>& info) { return std::string(info.param.name); });

// Dropped on the view itself during the drag, as the platform delivers it.
Qt::DropAction dropOnItself(TextView& view, QDrag* drag, std::size_t at, Qt::KeyboardModifiers modifiers) {
  const QPoint point = pointOf(view, at);
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(point, actions, drag->mimeData(), Qt::LeftButton, modifiers);
  QCoreApplication::sendEvent(view.viewport(), &enter);
  QDragMoveEvent move(point, actions, drag->mimeData(), Qt::LeftButton, modifiers);
  QCoreApplication::sendEvent(view.viewport(), &move);
  QDropEvent drop(point, actions, drag->mimeData(), Qt::LeftButton, modifiers);
  QCoreApplication::sendEvent(view.viewport(), &drop);
  return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

struct WithinCase {
  const char* name;
  std::size_t dropAt;
  Qt::KeyboardModifiers modifiers;
  std::string bytesAfter;
};

void PrintTo(const WithinCase& c, std::ostream* out) { *out << c.name; }

class TextViewDragWithin : public testing::TestWithParam<WithinCase> {};

// A move or a copy within the view is one step: one undo puts the text back,
// one redo makes it again.
TEST_P(TextViewDragWithin, IsOneUndoStep) {
  const WithinCase& c = GetParam();
  const std::string before = "one two three";
  auto view = shownDraggedFrom(before);
  view->duringDrag = [&](QDrag* drag) { return dropOnItself(*view, drag, c.dropAt, c.modifiers); };
  dragSelection(*view, 4, 7);
  ASSERT_EQ(view->text().all(), c.bytesAfter);
  view->undo();
  EXPECT_EQ(view->text().all(), before);
  EXPECT_FALSE(view->canUndo());
  view->redo();
  EXPECT_EQ(view->text().all(), c.bytesAfter);
  delete view->drag;
}

INSTANTIATE_TEST_SUITE_P(
    Drops, TextViewDragWithin,
    testing::Values(WithinCase{"MovedForward", 13, Qt::NoModifier, "one  threetwo"},
                    WithinCase{"MovedBack", 0, Qt::NoModifier, "twoone  three"},
                    WithinCase{"CopiedWithCtrl", 0, Qt::ControlModifier, "twoone two three"}),
    [](const testing::TestParamInfo<WithinCase>& info) { return std::string(info.param.name); });

// The target's XdndFinished, as version 5 of the protocol lays it out: the
// accepted flag, then the action it performed.
TEST(XdndFinished, SaysWhatTheTargetDid) {
  const XdndFinishedAtoms atoms{/*finished=*/301, /*actionMove=*/302};
  constexpr std::uint32_t kCopy = 303;
  constexpr std::uint32_t kWindow = 0x400001;
  struct Case {
    const char* name;
    std::uint32_t type;
    std::uint32_t data[5];
    std::optional<Qt::DropAction> said;
  };
  const Case cases[] = {
      {"moved", 301, {kWindow, 1, 302, 0, 0}, Qt::MoveAction},
      {"copied", 301, {kWindow, 1, kCopy, 0, 0}, Qt::CopyAction},
      {"refused", 301, {kWindow, 0, 0, 0, 0}, Qt::IgnoreAction},
      // The action of a refused drop means nothing.
      {"refused naming a move", 301, {kWindow, 0, 302, 0, 0}, Qt::IgnoreAction},
      {"another message", 300, {kWindow, 1, 302, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(finishedAction(atoms, c.type, c.data), c.said) << c.name;
  // Without the atoms (no X connection), nothing is read as finished.
  EXPECT_EQ(finishedAction(XdndFinishedAtoms{}, 0, cases[0].data), std::nullopt);
}

}  // namespace
}  // namespace sorv
