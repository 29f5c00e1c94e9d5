// A main window together with the state its handlers work on, for the whole
// run: each program's main builds one and hands every event to its handler.
#pragma once

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QSessionManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <string_view>

#include "window/form_layout.h"
#include "window/qt_window.h"

namespace sorv {

template <class State>
class Form {
 public:
  using Handler = void (*)(State&, WindowOps&);
  using Query = bool (*)(State&, WindowOps&);
  using FileHandler = void (*)(State&, WindowOps&, const std::string& fileName);
  using SessionQuery = bool (*)(State&, WindowOps&, const std::function<bool()>& mayAsk);

  Form(const FormLayout& layout, const QString& keyBoxText) : window_(layout, keyBoxText) {}
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Runs `handler` on every emission of the window's `event`.
  void on(void (QtWindow::*event)(), Handler handler) {
    QObject::connect(&window_, event, &window_, [this, handler] { handler(state_, window_); });
  }

  // Runs `handler` when the menu command `name` is chosen; throws
  // std::invalid_argument when there is no such command.
  void onCommand(std::string_view name, Handler handler) {
    QObject::connect(window_.command(name), &QAction::triggered, &window_,
                     [this, handler] { handler(state_, window_); });
  }

  // Asks `query` whether a close by the window's frame may go ahead.
  void onClose(Query query) {
    window_.setCloseQuery([this, query] { return query(state_, window_); });
  }

  // Asks `query` whether the program may end with the desktop session, when
  // the session manager asks for the programs' data; `mayAsk` asks the
  // session manager for leave to ask the user. A refusal cancels the logout.
  void onSessionEnd(SessionQuery query) {
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, &window_,
        [this, query](QSessionManager& manager) {
          bool interacting = false;
          const bool mayEnd = query(state_, window_, [&] { return interacting = manager.allowsInteraction(); });
          if (!mayEnd) {
            manager.cancel();
          } else if (interacting) {
            manager.release();
          }
        },
        Qt::DirectConnection);
  }

  // Runs `handler` on every file dropped on the window, named as the file
  // dialog names a file: a full path in the file system's bytes.
  void onFileDropped(FileHandler handler) {
    QObject::connect(&window_, &QtWindow::fileDropped, &window_, [this, handler](const QByteArray& path) {
      handler(state_, window_, path.toStdString());
    });
  }

  // Runs `handler` now: the start-up, once every control exists.
  void load(Handler handler) { handler(state_, window_); }

  // Runs `handler` on `fileName` as soon as the event loop starts, after the
  // window has been shown, so that a warning has the window behind it.
  void openOnceRunning(FileHandler handler, std::string fileName) {
    QTimer::singleShot(0, &window_, [this, handler, fileName = std::move(fileName)] {
      handler(state_, window_, fileName);
    });
  }

  QtWindow& window() { return window_; }
  const State& state() const { return state_; }

 private:
  State state_{};  // outlives the window, whose last events still reach it
  QtWindow window_;
};

}  // namespace sorv
