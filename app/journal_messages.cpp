/*
 * Words the recovery question and the message shown when a recovery fails; each failure message
 * ends with where the journal was kept.
 */
#include "app/journal_messages.h"

#include "app/command_messages.h"
#include "journal/journal_format.h"
#include "journal/recovery.h"
#include "shared/file_error.h"

namespace sorv {

std::string recoveryQuestion(const std::string& name) {
  return "保存されていない編集が残っています。\r" + name + "\r前回の編集を復元しますか？";
}

std::optional<std::string> recoveryFailureOf(const std::function<void()>& recovery, const std::string& journalPath) {
  const std::string kept = "\r編集の記録は次の場所に残してあります。\r" + journalPath;
  try {
    // A failure that failureOf knows gets its usual message plus the kept note. The journal's own
    // exceptions pass through failureOf and are caught below.
    if (std::optional<std::string> failure = failureOf(recovery)) return *failure + kept;
  } catch (const JournalNotReplayable& refused) {
    if (refused.reason() == JournalNotReplayable::Reason::BaseChanged) {
      return "編集を記録した後に、このファイルが変更されたか削除されたため、編集を復元できません。\r" +
             refused.path() + kept;
    }
    return "編集の記録がこのファイルの内容と合わないため、編集を復元できません。\r" + refused.path() + kept;
  } catch (const NotAJournal&) {
    return "編集の記録が壊れているため、編集を復元できません。" + kept;
  }
  return std::nullopt;
}

}  // namespace sorv
