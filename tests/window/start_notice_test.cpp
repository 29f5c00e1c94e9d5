// A missing Japanese font is said once in a box over the window at start-up,
// before the file named is opened or left work is offered. The missing font
// is real: the tests without "Found" run with a fontconfig that knows only
// Latin fonts (see CMakeLists.txt), the others with the machine's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <string>

#include "editor/editor_form.h"
#include "editor/editor_window.h"
#include "message_catcher.h"
#include "reader/reader_form.h"
#include "reader/reader_handlers.h"
#include "reader/reader_window.h"
#include "start/application_setup.h"

namespace sorv {
namespace {

const QString kMissingFont = QStringLiteral("日本語のフォントが見つかりません。");

// Starts the form as the program's main does, with `notice`, and gives what
// the boxes that then opened said, in the order they opened.
template <class Window>
QStringList boxesAtStart(Window& form, const std::string& notice, typename Window::FileHandler open = nullptr,
                         const std::string& file = {}) {
  test::MessageCatcher catcher;
  form.window().show();
  form.warnOnceRunning(notice);
  if (file.empty()) {
    form.offerLeftWorkOnceRunning();
  } else {
    form.openOnceRunning(open, file);
  }
  const int expected = (notice.empty() ? 0 : 1) + (file.empty() ? 0 : 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return catcher.texts.size() >= expected; }, 5000));
  // The start-up's timers have all run once these events are handled.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  return catcher.texts;
}

TEST(StartNotice, AMissingJapaneseFontIsSaidOnceOverTheEditor) {
  const std::string notice = prepareApplication(*qApp, QStringLiteral("sorvane"));
  ASSERT_TRUE(QString::fromStdString(notice).startsWith(kMissingFont)) << notice;
  editor::EditorWindow form(editor::kEditorForm, QStringLiteral("quillbex"));
  editor::startEditorWindow(form);
  const QStringList boxes = boxesAtStart(form, notice);
  ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
  EXPECT_TRUE(boxes.front().startsWith(kMissingFont)) << boxes.front().toStdString();
  EXPECT_TRUE(boxes.front().contains(QStringLiteral("fonts-ipafont-gothic")));
}

// With a file named on the command line the notice comes first, and the
// load's own warning (a file that is not there) only after it was closed.
TEST(StartNotice, AMissingJapaneseFontIsSaidBeforeTheReaderOpensAFile) {
  const std::string notice = prepareApplication(*qApp, QStringLiteral("sorvread"));
  ASSERT_FALSE(notice.empty());
  reader::ReaderWindow form(reader::kReaderForm, QStringLiteral("quillbex"));
  reader::startReaderWindow(form);
  const QStringList boxes = boxesAtStart(form, notice, reader::OpenFile, "/nonexistent/memo.mqd");
  ASSERT_EQ(boxes.size(), 2) << boxes.join(u'|').toStdString();
  EXPECT_TRUE(boxes[0].startsWith(kMissingFont)) << boxes[0].toStdString();
  EXPECT_FALSE(boxes[1].startsWith(kMissingFont)) << boxes[1].toStdString();
}

TEST(StartNoticeFound, AJapaneseFontInstalledIsNoNotice) {
  EXPECT_EQ(prepareApplication(*qApp, QStringLiteral("sorvane")), "");
  editor::EditorWindow form(editor::kEditorForm, QStringLiteral("quillbex"));
  editor::startEditorWindow(form);
  EXPECT_TRUE(boxesAtStart(form, "").isEmpty());
}

}  // namespace
}  // namespace sorv
