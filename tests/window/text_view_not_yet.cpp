/*
 * Decides which script steps the text view cannot take yet, going by the entries of kUnsupported.
 * notYetOnView tries the entries in table order and returns the first whose kind the step brings.
 * brings matches on the step's kind, keys and modifiers; for uncoded characters it asks the runner
 * for the edit the step would make. nameOf and unsupportedByView look the same table up by kind.
 */
#include "text_view_not_yet.h"

#include <algorithm>
#include <iterator>


namespace sorv::model {
namespace {

// True only when the expected save is refused for a character outside the code page; a refusal for
// any other reason gives false.
bool hasUncoded(const Items& items) {
  const Save save = expectedSave(items);
  return save.refusal && save.refusal->reason == UnencodableCharacter::Reason::NotInCodePage;
}

bool brings(const Step& step, NotYet what, ScriptRunner& runner) {
  const bool control = step.modifiers.testFlag(Qt::ControlModifier);
  switch (what) {
    case NotYet::Clipboard:
      return step.kind == Step::Kind::Paste ||
             (step.kind == Step::Kind::Key && control &&
              (step.key == Qt::Key_C || step.key == Qt::Key_X || step.key == Qt::Key_V));
    case NotYet::UndoRedo:
      return step.kind == Step::Kind::Undo || step.kind == Step::Kind::Redo;
    case NotYet::Accessibility:
      return step.kind == Step::Kind::AccessibleDelete || step.kind == Step::Kind::AccessibleInsert ||
             step.kind == Step::Kind::AccessibleReplace;
    case NotYet::UncodedCharacters: {
      // Only what the step brings, the clipboard's text for Ctrl+V too: with
      // this entry in force the text never holds such a character before it.
      const std::optional<TextEdit> edit = runner.editOf(step);
      return edit && hasUncoded(edit->items);
    }
  }
  return false;
}

}  // namespace

bool unsupportedByView(NotYet what) {
  return std::any_of(std::begin(kUnsupported), std::end(kUnsupported),
                     [what](const Unsupported& entry) { return entry.what == what; });
}

std::optional<NotYet> notYetOnView(const Step& step, ScriptRunner& runner) {
  // The table's order decides which kind is reported when a step brings more than one.
  for (const Unsupported& entry : kUnsupported) {
    if (brings(step, entry.what, runner)) return entry.what;
  }
  return std::nullopt;
}

const char* nameOf(NotYet what) {
  for (const Unsupported& entry : kUnsupported) {
    if (entry.what == what) return entry.name;
  }
  return "?";
}

}  // namespace sorv::model
