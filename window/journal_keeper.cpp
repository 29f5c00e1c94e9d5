/*
 * Keeps a JournalWriter in step with the text view. Edits made outside handlers are added one by
 * one and written out by a single-shot timer. The handler brackets decide whether the journal
 * restarts on a fresh base or is compacted from the whole text. offer finds a journal left behind,
 * asks the user, and takes it over. Without a state folder, no writer exists and offer returns
 * nothing; failures are reported only on standard error.
 */
#include "window/journal_keeper.h"

#include <cstdio>

#include "journal/journal_file.h"
#include "journal/recovery.h"
#include "shared/file_error.h"

namespace sorv {
namespace {

// Within about two seconds of an edit, its record is in the file.
constexpr int kFlushDelayMs = 2000;

// Two absent files count as the same; an absent one and a present one never do.
bool sameFile(const std::optional<KnownFile>& a, const std::optional<KnownFile>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->path == b->path && a->identity == b->identity && a->ciphered == b->ciphered;
}

}  // namespace

JournalKeeper::JournalKeeper(TextView* view, JournalTexts texts) : view_(view), texts_(std::move(texts)) {
  try {
    folder_ = std::make_unique<StateFolder>(StateFolder::openDefault());
  } catch (const FileError& error) {
    // folder_ stays null, which leaves restart without a writer and offer without anything to
    // find.
    complain("作業記録のフォルダーを使えません", error);
  }
  flushTimer_.setSingleShot(true);
  connect(&flushTimer_, &QTimer::timeout, this, &JournalKeeper::flush);
  connect(view_, &TextView::replaced, this, &JournalKeeper::edited);
  restart(std::nullopt, texts_.untitled, CipherKey{});
}

JournalKeeper::~JournalKeeper() { flush(); }

void JournalKeeper::complain(const std::string& what, const std::exception& error) const {
  if (const auto* file = dynamic_cast<const FileError*>(&error)) {
    std::fprintf(stderr, "%s: %s: %s: %s\n", texts_.program.c_str(), what.c_str(), file->path().c_str(),
                 file->reason().c_str());
  } else {
    std::fprintf(stderr, "%s: %s: %s\n", texts_.program.c_str(), what.c_str(), error.what());
  }
}

void JournalKeeper::edited(TextPoint from, TextPoint erasedTo, TextPoint insertedTo) {
  // Inside a handler the text is replaced whole, so the change is only noted for handlerEnded and
  // not journalled.
  if (depth_ > 0) {
    changedInHandler_ = true;
    return;
  }
  if (!writer_) return;
  writer_->add(captureEdit(view_->editedText(), from, erasedTo, insertedTo));
  // The timer is started, never restarted, so a steady run of edits is still written out about two
  // seconds after the first of them.
  if (!flushTimer_.isActive()) flushTimer_.start(kFlushDelayMs);
}

void JournalKeeper::flush() {
  flushTimer_.stop();
  if (!writer_) return;
  try {
    writer_->flush();
    const std::size_t textBytes = view_->editedText().bytes().size();
    // Compaction is judged against the text's current byte size and rewrites the journal from the
    // whole text.
    if (writer_->wantsCompaction(textBytes)) writer_->compact(view_->editedText());
  } catch (const std::exception& error) {
    complain("作業記録を書けません", error);
  }
}

void JournalKeeper::restart(const std::optional<KnownFile>& known, const std::string& path, const CipherKey& key) {
  flushTimer_.stop();
  if (writer_) {
    try {
      writer_->discard();
    } catch (const std::exception& error) {
      complain("作業記録を消せません", error);
    }
  }
  writer_.reset();
  if (!folder_) return;
  JournalBase base;
  // The base is the known file only when it is the file the window now names; otherwise the base
  // stays default-constructed.
  if (known && known->path == path) {
    base = {known->ciphered ? JournalBase::Kind::CipherFile : JournalBase::Kind::PlainFile, known->path,
            known->identity, 0};
  }
  base.textBytes = view_->editedText().bytes().size();
  writer_ = std::make_unique<JournalWriter>(*folder_, texts_.program, std::move(base), key);
}

void JournalKeeper::handlerEnded(bool unsaved, const std::optional<KnownFile>& known, const std::string& path,
                                 const CipherKey& key) {
  // Only the outermost handler acts; nested ones just unwind the count.
  if (--depth_ > 0) return;
  const bool changed = std::exchange(changedInHandler_, false);
  const bool newFile = !sameFile(known, lastKnown_);
  // A load is a handler that replaced the text, left nothing unsaved, and moved to a known file
  // that is the one named path. For example, Open of a.txt from an untitled window gives changed
  // true, unsaved false, newFile true and path a.txt, so the form then offers a journal of a.txt.
  loadedFile_ = changed && !unsaved && newFile && known && known->path == path;
  lastKnown_ = known;
  if (!unsaved) {
    // Saved, loaded, made new, or given up with the user's leave: nothing
    // left to recover. A handler that changed nothing keeps the base.
    if (changed || newFile || (writer_ && !writer_->name().empty())) restart(known, path, key);
    return;
  }
  if (changed && writer_) {
    // A handler replaced the text and left it unsaved (a load cancelled
    // midway that put the old text back): the journal says it whole.
    try {
      writer_->compact(view_->editedText());
    } catch (const std::exception& error) {
      complain("作業記録を書けません", error);
    }
  }
}

std::optional<JournalKeeper::Recovered> JournalKeeper::offer(WindowOps& window, const CipherKey& key,
                                                             const std::string* path) {
  if (!folder_) return std::nullopt;
  std::vector<FoundJournal> found;
  try {
    found = orphanJournals(*folder_, texts_.program);
  } catch (const FileError& error) {
    complain("作業記録を探せません", error);
    return std::nullopt;
  }
  const FoundJournal* chosen = nullptr;
  for (const FoundJournal& journal : found) {
    const bool ofFile = journal.header.base.kind != JournalBase::Kind::NewText;
    // With a path, only a journal of a file at that very path qualifies; without one, the first
    // journal found is taken.
    if (path ? ofFile && journal.header.base.path == *path : true) {
      chosen = &journal;
      break;
    }
  }
  if (chosen == nullptr) return std::nullopt;
  const bool newText = chosen->header.base.kind == JournalBase::Kind::NewText;
  if (window.showMessage(texts_.question(newText ? texts_.untitled : chosen->header.base.path),
                         MessageStyle::OkCancel) != MessageButton::Ok) {
    return std::nullopt;
  }
  const std::string journalPath = folder_->path() + "/" + chosen->name;
  UniqueFd held;
  JournalContents contents;
  RecoveredWork work;
  const std::optional<std::string> failure = texts_.failureOf(
      [&] {
        held = holdJournal(*folder_, chosen->name);
        contents = readJournal(held.get(), journalPath, key);
        work = recoverWork(contents, key);
      },
      journalPath);
  if (failure) {
    window.showMessage(*failure, MessageStyle::WarningOk);
    return std::nullopt;
  }
  // Raising the depth makes edited treat this replacement as a handler's and record nothing for
  // it. The flag is then cleared so that the next handlerEnded does not count it as a change.
  ++depth_;
  view_->setEditedText(std::move(work.text));
  --depth_;
  changedInHandler_ = false;
  flushTimer_.stop();
  // The writer takes over the held journal under its existing name and header, so later edits go
  // on in that same journal.
  writer_ = std::make_unique<JournalWriter>(*folder_, chosen->name, std::move(held), contents.header, key);
  lastKnown_ = work.base;
  return Recovered{work.base};
}

}  // namespace sorv
