// The end of a measurement on screen: a repaint counts once the X server has
// handled the image it sent, which an X round trip tells.
#pragma once

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>

#include <xcb/xcb.h>

namespace sorv::bench {

// The application's connection to the X server; none off screen.
inline xcb_connection_t* xConnection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 == nullptr ? nullptr : x11->connection();
}

// Waits until the X server has handled every request sent so far, the image
// of the last repaint among them; nothing to wait for off screen.
inline void waitForTheServer() {
  if (xcb_connection_t* connection = xConnection()) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
}

}  // namespace sorv::bench
