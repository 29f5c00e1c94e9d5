// The key codes of an X server's keyboard, for tests that type through the
// server. Include only where the test links xcb.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace sorv::test {

// The key code the server gives the key symbol `symbol`, 0 when none.
inline xcb_keycode_t xKeyCodeOf(xcb_connection_t* connection, xcb_keysym_t symbol) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
      connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<uint8_t>(count)),
      nullptr);
  if (reply == nullptr) return 0;
  const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
  xcb_keycode_t found = 0;
  for (int i = 0; i < count * reply->keysyms_per_keycode && found == 0; ++i) {
    if (symbols[i] == symbol) {
      found = static_cast<xcb_keycode_t>(setup->min_keycode + i / reply->keysyms_per_keycode);
    }
  }
  std::free(reply);
  return found;
}

}  // namespace sorv::test
