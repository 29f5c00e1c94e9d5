// Keys typed the way the platform delivers a key from the keyboard. On X (when
// built with SORV_HAVE_XTEST) each key goes through the server's XTEST
// extension, modifiers as keys of their own, to whichever window holds the X
// input focus or grabs the keyboard; elsewhere QTest hands the same events to
// Qt's focus window, which passes them through the shortcuts first.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>

#ifdef SORV_HAVE_XTEST
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

#include "x_key_codes.h"
#endif

namespace sorv::test {

#ifdef SORV_HAVE_XTEST
inline xcb_connection_t* xConnection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// The X key symbol of `key`: a letter or digit is its lower-case ASCII code.
inline xcb_keysym_t xSymbolOf(Qt::Key key) {
  switch (key) {
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Enter: return 0xff8d;  // KP_Enter
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_F10: return 0xffc7;
    case Qt::Key_Shift: return 0xffe1;    // Shift_L
    case Qt::Key_Control: return 0xffe3;  // Control_L
    case Qt::Key_Alt: return 0xffe9;      // Alt_L
    default:
      if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<xcb_keysym_t>(key - Qt::Key_A + 'a');
      return static_cast<xcb_keysym_t>(key);
  }
}

// Sees one client message to `window` go past in Qt's own handling of the X
// events, in the order the server sent them.
class XMarkerWatch : public QAbstractNativeEventFilter {
 public:
  explicit XMarkerWatch(xcb_window_t window) : window_(window) { qApp->installNativeEventFilter(this); }
  ~XMarkerWatch() override { qApp->removeNativeEventFilter(this); }
  XMarkerWatch(const XMarkerWatch&) = delete;
  XMarkerWatch& operator=(const XMarkerWatch&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    if (static_cast<const xcb_client_message_event_t*>(message)->window != window_) return false;
    seen_ = true;
    return true;
  }
  bool seen() const { return seen_; }

 private:
  xcb_window_t window_;
  bool seen_ = false;
};

// Returns once Qt has handled every event the server sent it so far: the
// server queues a marker behind them, to a window of Qt's connection that Qt
// does not know, and the marker is waited for as Qt reads it.
inline void waitForQtToHandleX(xcb_connection_t* connection) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const xcb_window_t marker = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, marker, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  XMarkerWatch watch(marker);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = marker;
  message.type = XCB_ATOM_STRING;
  // No event mask: the event goes to the client that made the window, Qt's
  // connection, after whatever the server sent it before.
  xcb_send_event(connection, 0, marker, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  if (!QTest::qWaitFor([&] { return watch.seen(); }, 10000)) ADD_FAILURE() << "Qt never read the X marker";
  // What Qt made of the events read before the marker, delivered.
  QCoreApplication::processEvents();
  xcb_destroy_window(connection, marker);
  xcb_flush(connection);
}

// Presses (or releases) the key of `symbol` on the server's keyboard, and
// waits until Qt has handled what the server made of it.
inline void xPress(xcb_connection_t* connection, Qt::Key key, bool press) {
  const xcb_keycode_t code = xKeyCodeOf(connection, xSymbolOf(key));
  if (code == 0) {
    ADD_FAILURE() << "the X server has no key for Qt key " << key;
    return;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_test_fake_input(connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, root,
                      0, 0, 0);
  waitForQtToHandleX(connection);
}
#endif

// The window a key typed now reaches in Qt: the focus window, else `fallback`'s.
inline QWindow* keyWindow(QWidget& fallback) {
  QCoreApplication::processEvents();
  if (QWindow* focus = QGuiApplication::focusWindow()) return focus;
  return fallback.windowHandle();
}

// Types `key` with `modifiers` held down, into the window that has the keyboard.
inline void typeKey(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
#ifdef SORV_HAVE_XTEST
  if (xcb_connection_t* connection = xConnection()) {
    const std::initializer_list<std::pair<Qt::KeyboardModifier, Qt::Key>> held = {
        {Qt::ControlModifier, Qt::Key_Control},
        {Qt::ShiftModifier, Qt::Key_Shift},
        {Qt::AltModifier, Qt::Key_Alt}};
    for (const auto& [modifier, modifierKey] : held) {
      if (modifiers & modifier) xPress(connection, modifierKey, true);
    }
    xPress(connection, key, true);
    xPress(connection, key, false);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it) {
      if (modifiers & it->first) xPress(connection, it->second, false);
    }
    return;
  }
#endif
  // X turns Tab with Shift held into Backtab.
  if (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier)) key = Qt::Key_Backtab;
  QTest::keyClick(keyWindow(window), key, modifiers);
}

// Types each letter or digit of `letters`, all half-width.
inline void typeLetters(QWidget& window, std::string_view letters) {
  for (char letter : letters) {
#ifdef SORV_HAVE_XTEST
    if (xConnection() != nullptr) {
      const auto key = letter >= 'a' && letter <= 'z' ? static_cast<Qt::Key>(Qt::Key_A + (letter - 'a'))
                                                      : static_cast<Qt::Key>(letter);
      typeKey(window, key);
      continue;
    }
#endif
    QTest::keyClick(keyWindow(window), letter);
  }
}

// Presses Alt and lets it go with no other key between.
inline void tapAlt(QWidget& window) {
#ifdef SORV_HAVE_XTEST
  if (xcb_connection_t* connection = xConnection()) {
    xPress(connection, Qt::Key_Alt, true);
    xPress(connection, Qt::Key_Alt, false);
    return;
  }
#endif
  // As X reports it: the press already carries Alt, the release no longer.
  QWindow* target = keyWindow(window);
  QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
  QTest::keyRelease(target, Qt::Key_Alt, Qt::NoModifier);
}

}  // namespace sorv::test
