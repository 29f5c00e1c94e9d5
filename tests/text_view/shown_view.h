// What the tests of the own text view's mouse, clipboard and menu share: a
// view on screen, and the points and events that reach its places.
#pragma once

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "codec/cp932_codec.h"
#include "text_view/text_view.h"

namespace sorv {

inline std::string sjis(const char16_t* text) { return encodeCp932(text, RawBytes::Refuse); }

// A view on screen with `bytes`, painted, so that places on it can be pointed at.
inline std::unique_ptr<TextView> shownView(const std::string& bytes) {
  auto view = std::make_unique<TextView>();
  view->resize(600, 200);
  view->setCp932Text(bytes);
  view->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  view->setFocus();
  view->viewport()->repaint();
  return view;
}

// A point of the viewport that the view reads as byte `pos`: over the left
// half of the character starting there.
inline QPoint pointOf(TextView& view, std::size_t pos) {
  for (int y = 2; y < view.viewport()->height(); y += 3) {
    for (int x = 0; x < view.viewport()->width(); ++x) {
      if (view.pointAt(QPointF(x, y)).byte == pos) return {x, y};
    }
  }
  ADD_FAILURE() << "no point shows byte " << pos;
  return {};
}

inline void sendMouse(TextView& view, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                    held, modifiers);
  QCoreApplication::sendEvent(view.viewport(), &event);
}

inline void click(TextView& view, QPoint at, int times, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  for (int i = 0; i < times; ++i) {
    sendMouse(view, i == 1 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
    sendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, modifiers);
  }
}

inline std::pair<std::size_t, std::size_t> selected(const TextView& view) {
  return {std::min(view.caret().byte, view.anchor().byte), std::max(view.caret().byte, view.anchor().byte)};
}

}  // namespace sorv
