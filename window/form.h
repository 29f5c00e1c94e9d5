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
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "window/form_layout.h"
#include "window/journal_keeper.h"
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
    QObject::connect(&window_, event, &window_, [this, handler] { run([&] { handler(state_, window_); }); });
  }

  // Runs `handler` when the menu command `name` is chosen; throws
  // std::invalid_argument when there is no such command.
  void onCommand(std::string_view name, Handler handler) {
    QObject::connect(window_.command(name), &QAction::triggered, &window_,
                     [this, handler] { run([&] { handler(state_, window_); }); });
  }

  // Asks `query` whether a close by the window's frame may go ahead.
  void onClose(Query query) {
    window_.setCloseQuery([this, query] {
      bool mayClose = false;
      run([&] { mayClose = query(state_, window_); });
      return mayClose;
    });
  }

  // Asks `query` whether the program may end with the desktop session, when
  // the session manager asks for the programs' data; `mayAsk` asks the
  // session manager for leave to ask the user. A refusal cancels the logout.
  void onSessionEnd(SessionQuery query) {
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, &window_,
        [this, query](QSessionManager& manager) {
          bool interacting = false;
          bool mayEnd = false;
          run([&] { mayEnd = query(state_, window_, [&] { return interacting = manager.allowsInteraction(); }); });
          // The session may end the program without another word.
          if (keeper_) keeper_->flush();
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
      run([&] { handler(state_, window_, path.toStdString()); });
    });
  }

  // Runs `handler` now: the start-up, once every control exists.
  void load(Handler handler) {
    run([&] { handler(state_, window_); });
  }

  // Runs `handler` on `fileName` as soon as the event loop starts, after the
  // window has been shown, so that a warning has the window behind it.
  void openOnceRunning(FileHandler handler, std::string fileName) {
    QTimer::singleShot(0, &window_, [this, handler, fileName = std::move(fileName)] {
      tellStartNotice();
      run([&] { handler(state_, window_, fileName); });
    });
  }

  // Shows `text` (UTF-8) in a warning box once the window is up, before the
  // file named is opened or left work is offered, so that one box follows
  // the other instead of opening inside it. Nothing for an empty text.
  void warnOnceRunning(std::string text) { startNotice_ = std::move(text); }

  // Journals the window's unsaved edits under the user's state folder, and
  // offers back those of a file it loads when a journal of it was left
  // behind.
  void keepJournal(JournalTexts texts) {
    texts_ = texts;
    keeper_ = std::make_unique<JournalKeeper>(window_.textArea(), std::move(texts));
  }
  // Offers back, once the event loop runs, the newest work this program
  // left behind, if any.
  void offerLeftWorkOnceRunning() {
    QTimer::singleShot(0, &window_, [this] {
      tellStartNotice();
      recover(nullptr);
    });
  }

  QtWindow& window() { return window_; }
  const State& state() const { return state_; }

 private:
  void tellStartNotice() {
    if (startNotice_.empty()) return;
    const std::string text = std::exchange(startNotice_, {});
    window_.showMessage(text, MessageStyle::WarningOk);
  }

  // Runs a handler between the journal's brackets.
  template <class Call>
  void run(Call&& call) {
    if (!keeper_) return call();
    keeper_->handlerStarting();
    call();
    keeper_->handlerEnded(state_.unsaved, state_.knownFile, state_.path, state_.key);
    if (keeper_->loadedFile()) recover(&state_.path);
  }

  // Offers back work left in a journal (of the file at `path`, or any), and
  // takes it as the window's unsaved text when the user agrees.
  void recover(const std::string* path) {
    if (!keeper_) return;
    const std::string loaded = path ? *path : std::string();
    const auto recovered = keeper_->offer(window_, state_.key, path ? &loaded : nullptr);
    if (!recovered) return;
    if (recovered->base) {
      state_.path = recovered->base->path;
      state_.knownFile = recovered->base;
    } else {
      state_.path = texts_.untitled;
    }
    state_.unsaved = true;
    window_.setCaption(state_.path + texts_.captionSuffix);
  }

  State state_{};  // outlives the window, whose last events still reach it
  QtWindow window_;
  JournalTexts texts_;
  std::string startNotice_;  // shown once the event loop runs
  // Declared last, so it goes before the window: its last flush reads the
  // text area.
  std::unique_ptr<JournalKeeper> keeper_;
};

}  // namespace sorv
