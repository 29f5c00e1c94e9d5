// What another program says it did with text dragged to it. On X11 the
// target of a drop answers with an XdndFinished message, which Qt reads only
// to free the drag: whether the target took the drop, and whether it moved
// or copied the text, is read here.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <optional>

namespace sorv {

// The XdndFinished message as the protocol (version 5) lays it out: the
// target's window, the accepted flag in bit 0 of `flags`, and the atom of the
// action it performed.
struct XdndFinishedAtoms {
  std::uint32_t finished = 0;    // XdndFinished
  std::uint32_t actionMove = 0;  // XdndActionMove
};
// What a client message of `type` with `data` (its five 32-bit words) says
// the target did: none when it is no XdndFinished; IgnoreAction when the
// target refused the drop (or, before version 5, did not say); MoveAction
// when it took the text away; CopyAction for any other action.
std::optional<Qt::DropAction> finishedAction(const XdndFinishedAtoms& atoms, std::uint32_t type,
                                             const std::uint32_t (&data)[5]);

class DropOutcome : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Listens on X11 from now on; on another platform it says nothing.
  explicit DropOutcome(QObject* parent = nullptr);
  ~DropOutcome() override;
  // Whether the platform tells how a drop in another program ended.
  bool listening() const { return listening_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  // The target of a drop has finished with it (see finishedAction).
  void finished(Qt::DropAction done);

 private:
  XdndFinishedAtoms atoms_;
  bool listening_ = false;
};

}  // namespace sorv
