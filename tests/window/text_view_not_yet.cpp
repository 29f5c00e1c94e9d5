#include "text_view_not_yet.h"

#include <algorithm>
#include <iterator>

#include "text_area/qt_strings.h"

namespace sorv::model {
namespace {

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
    case NotYet::Seams: {
      // Ctrl+Backspace and Ctrl+Delete take a word, whose extent is the text
      // area's to say: at least the item next to the caret.
      Step least = step;
      if (step.kind == Step::Kind::Key && (step.key == Qt::Key_Backspace || step.key == Qt::Key_Delete)) {
        least.modifiers &= ~Qt::ControlModifier;
      }
      const std::optional<TextEdit> edit = runner.editOf(least);
      if (!edit || (edit->from == edit->to && edit->items.empty())) return false;
      // What the view still reads otherwise is beside a kept byte other than
      // a lone CR or LF: the second of a pair the code page leaves unassigned
      // parted from the first reads alone as a character, and the view checks
      // an edit's neighbours by how their bytes are cut, item by item, so it
      // misjudges some after a pair of kept bytes whose second could lead a
      // character (EF FC, 85 85) or bringing two kept bytes together that
      // still read as kept bytes (EF and 40). A seam made beside a kept byte
      // is always beside one, so this leaves out every seam but a lone CR
      // meeting a lone LF.
      const Items& now = runner.model().items();
      const auto kept = [](const Item& item) {
        return item.kind == Item::Kind::KeptByte && item.value != U'\r' && item.value != U'\n';
      };
      return (edit->from > 0 && kept(now[edit->from - 1])) || (edit->to < now.size() && kept(now[edit->to]));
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
