/*
 * Reads, on X11 builds, the XdndFinished client message a drop target sends back. The constructor
 * interns the two atoms and installs itself as a native event filter only when both are found.
 * nativeEventFilter copies each 32-bit client message's five words and passes them to
 * finishedAction, emitting finished on a match. Without XCB nothing is installed.
 */
#include "text_view/drop_outcome.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

#ifdef SORV_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace sorv {

std::optional<Qt::DropAction> finishedAction(const XdndFinishedAtoms& atoms, std::uint32_t type,
                                             const std::uint32_t (&data)[5]) {
  // A zero atom means interning failed, so no message type matches it.
  if (atoms.finished == 0 || type != atoms.finished) return std::nullopt;
  // A target that took nothing sends no action; one of before version 5
  // sends neither, and is taken at its word that it took nothing.
  if ((data[1] & 1U) == 0) return Qt::IgnoreAction;
  return data[2] == atoms.actionMove ? Qt::MoveAction : Qt::CopyAction;
}

namespace {

#ifdef SORV_HAVE_XCB
std::uint32_t internAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  // A failed request gives no reply, and 0 stands for no atom, which the constructor checks.
  if (reply == nullptr) return 0;
  const std::uint32_t atom = reply->atom;
  std::free(reply);
  return atom;
}
#endif

}  // namespace

DropOutcome::DropOutcome(QObject* parent) : QObject(parent) {
#ifdef SORV_HAVE_XCB
  // There is no X11 interface before the application exists or when not running on X11.
  auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  atoms_.finished = internAtom(x11->connection(), "XdndFinished");
  atoms_.actionMove = internAtom(x11->connection(), "XdndActionMove");
  if (atoms_.finished == 0 || atoms_.actionMove == 0) return;
  // The destructor removes the filter only when this records that it was installed.
  QCoreApplication::instance()->installNativeEventFilter(this);
  listening_ = true;
#endif
}

DropOutcome::~DropOutcome() {
  if (listening_ && QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

bool DropOutcome::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#ifdef SORV_HAVE_XCB
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The high bit of response_type marks an event sent by another client, as XdndFinished is, so it
  // is masked off.
  if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = static_cast<const xcb_client_message_event_t*>(message);
  if (client->format != 32) return false;
  std::uint32_t data[5];
  for (int i = 0; i < 5; ++i) data[i] = client->data.data32[i];
  if (const std::optional<Qt::DropAction> done = finishedAction(atoms_, client->type, data)) emit finished(*done);
#else
  (void)eventType;
  (void)message;
#endif
  // Qt still reads the message, to free the drag.
  return false;
}

}  // namespace sorv
