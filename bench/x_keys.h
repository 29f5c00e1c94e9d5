// Keys pressed through the X server, as a keyboard would press them, so that
// a measurement includes the way a real key press travels to the window.
#pragma once

#include <cstdint>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "x_server_round_trip.h"

namespace sorv::bench {

// Keycodes in the X server's default keymap.
inline constexpr std::uint8_t kKeycodeA = 38;
inline constexpr std::uint8_t kKeycodeBackspace = 22;
inline constexpr std::uint8_t kKeycodeLeft = 113;
inline constexpr std::uint8_t kKeycodeHome = 110;
inline constexpr std::uint8_t kKeycodeEnd = 115;

// Presses and releases one key (the root window has the focus's keyboard).
inline void pressThroughTheServer(std::uint8_t keycode) {
  xcb_connection_t* connection = xConnection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_test_fake_input(connection, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, root, 0, 0, 0);
  xcb_test_fake_input(connection, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, root, 0, 0, 0);
  xcb_flush(connection);
}

}  // namespace sorv::bench
