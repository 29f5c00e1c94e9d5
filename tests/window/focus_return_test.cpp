// After a file dialog or a message box, the keyboard is back in the window
// where it was, so the next key typed goes into the text. Run on the
// offscreen platform and, under Xvfb without any window manager, on X itself,
// where a key goes to whichever window holds the X input focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "next_modal.h"
#include "editor/editor_form.h"
#include "window/key_box.h"
#include "window/key_panel_frame.h"
#include "window/qt_window.h"
#include "text_view_probe.h"

#ifdef SORV_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>

#include "x_key_codes.h"
#endif

namespace {

using sorv::MessageStyle;
using sorv::QtWindow;

// Closes the modal dialog that the next blocking call opens, as a user would:
// Cancel on a file dialog, OK on a message box.
void closeNextModal() {
  sorv::test::whenModalOpens([](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(QMessageBox::Ok)->click();
  });
}

#ifdef SORV_HAVE_XCB
xcb_connection_t* xConnection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// The window that holds the X input focus.
xcb_window_t xFocus(xcb_connection_t* connection) {
  xcb_get_input_focus_reply_t* reply =
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  const xcb_window_t focus = reply != nullptr ? reply->focus : XCB_NONE;
  std::free(reply);
  return focus;
}

// Presses and releases `code` in whichever window holds the X input focus,
// as the server does with a key typed on the keyboard.
void typeIntoXFocus(xcb_connection_t* connection, xcb_keycode_t code) {
  const xcb_window_t focus = xFocus(connection);
  for (const uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
    xcb_key_press_event_t key{};
    key.response_type = type;
    key.detail = code;
    key.time = XCB_CURRENT_TIME;
    key.root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    key.event = focus;
    key.child = XCB_NONE;
    key.same_screen = 1;
    xcb_send_event(connection, 0, focus,
                   type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                   reinterpret_cast<const char*>(&key));
  }
  xcb_flush(connection);
}
#endif

// Types "a" the way the platform delivers a key: on X to the X input focus,
// elsewhere to the window Qt holds active. On X the key comes back from the
// server in its own time: `arrived` says when the test has seen it land, and
// a key that lands elsewhere leaves the test to fail on what it checks next.
void typeA(const std::function<bool()>& arrived) {
#ifdef SORV_HAVE_XCB
  if (xcb_connection_t* connection = xConnection()) {
    const xcb_keycode_t code = sorv::test::xKeyCodeOf(connection, 'a');
    ASSERT_NE(code, 0) << "the X server has no key for 'a'";
    typeIntoXFocus(connection, code);
    static_cast<void>(QTest::qWaitFor(arrived, 5000));
    return;
  }
#endif
  static_cast<void>(arrived);
  // A key typed now comes after the events already waiting, as the window's
  // activation may be.
  QCoreApplication::processEvents();
  if (QWindow* focus = QGuiApplication::focusWindow()) QTest::keyClick(focus, Qt::Key_A);
}

TEST(FocusReturn, AWindowTakesTheKeyboardWhenFirstShown) {
  QtWindow window(sorv::editor::kEditorForm, QStringLiteral("quillbex"));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
#ifdef SORV_HAVE_XCB
  if (xcb_connection_t* connection = xConnection()) {
    EXPECT_EQ(xFocus(connection), window.winId());
  }
#endif
  typeA([&] { return sorv::test::shownText(*window.textArea()) == QStringLiteral("a"); });
  EXPECT_EQ(sorv::test::shownText(*window.textArea()), QStringLiteral("a"));
}

struct Command {
  const char* name;
  std::function<void(QtWindow&)> run;
};

const std::vector<Command> kCommands = {
    {"open dialog", [](QtWindow& w) { w.showOpenDialog(); }},
    {"save dialog", [](QtWindow& w) { w.showSaveDialog(); }},
    {"message box", [](QtWindow& w) { w.showMessage("x", MessageStyle::WarningOk); }},
};

TEST(FocusReturn, AfterEachDialogTheNextKeyGoesIntoTheText) {
  for (const auto& command : kCommands) {
    QtWindow window(sorv::editor::kEditorForm, QStringLiteral("quillbex"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << command.name;

    closeNextModal();
    command.run(window);
#ifdef SORV_HAVE_XCB
    if (xcb_connection_t* connection = xConnection()) {
      EXPECT_EQ(xFocus(connection), window.winId()) << command.name << " (at once)";
    }
#endif
    typeA([&] { return sorv::test::shownText(*window.textArea()) == QStringLiteral("a"); });
    EXPECT_EQ(QApplication::activeWindow(), &window) << command.name;
    EXPECT_EQ(QApplication::focusWidget(), window.textArea()) << command.name;
    EXPECT_EQ(sorv::test::shownText(*window.textArea()), QStringLiteral("a")) << command.name;
  }
}

TEST(FocusReturn, FocusInTheKeyBoxStaysThere) {
  QtWindow window(sorv::editor::kEditorForm, QStringLiteral(""));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.setPanelEnabled(true);
  window.setPanelVisible(true);
  window.keyPanel()->keyBox()->setFocus();

  closeNextModal();
  window.showMessage("x", MessageStyle::WarningOk);
  // The window is given back the keyboard once the box has gone.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  EXPECT_EQ(QApplication::focusWidget(), window.keyPanel()->keyBox());
  typeA([&] { return window.keyPanel()->keyBox()->text() == QStringLiteral("a"); });
  EXPECT_EQ(window.keyPanel()->keyBox()->text(), QStringLiteral("a"));
  EXPECT_EQ(sorv::test::shownText(*window.textArea()), QString());
}

}  // namespace
