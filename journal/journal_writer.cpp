/*
 * Keeps a window's journal: add gathers edits, merging those that continue one another, and flush
 * appends them as encoded records. The file is made only at the first flush with records, under a
 * fresh name, locked, holding the header; fileBytes_ marks the end of the last whole record and
 * every write starts there. compact renames a new file with one record for the whole text over the
 * old name; discard removes the file and forgets it.
 */
#include "journal/journal_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "journal/journal_file.h"
#include "shared/file_error.h"

namespace sorv {
namespace {

// 1 << 20 bytes: smaller journals are never compacted.
constexpr std::uint64_t kCompactionFloor = std::uint64_t{1} << 20;

bool plain(const TextSpan& span) { return span.uncoded.empty() && span.seams.empty() && span.kept.empty(); }

std::string freshName(const std::string& program) {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = program + "-" + std::to_string(::getpid()) + "-";
  // Twelve hex digits, each from the low four bits of a random_device draw, set apart names made
  // by one process.
  for (int i = 0; i < 12; ++i) name.push_back(kHex[random() & 0xFu]);
  return name + ".journal";
}

// A new file `name` in the folder, 0600, never over anything there, held.
UniqueFd createHeld(const StateFolder& folder, const std::string& name) {
  const std::string path = folder.path() + "/" + name;
  UniqueFd fd(::openat(folder.fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) throw FileError(path, FileError::Operation::Open, errno);
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::unlinkat(folder.fd(), name.c_str(), 0);
    throw FileError(path, FileError::Operation::Open, error);
  }
  return fd;
}

}  // namespace

JournalWriter::JournalWriter(const StateFolder& folder, std::string program, JournalBase base, const CipherKey& key)
    : folder_(folder), header_{std::move(program), std::move(base)}, key_(key) {}

JournalWriter::JournalWriter(const StateFolder& folder, std::string name, UniqueFd held, JournalHeader header,
                             const CipherKey& key)
    : folder_(folder), header_(std::move(header)), key_(key), name_(std::move(name)), fd_(std::move(held)) {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) throw FileError(folder_.path() + "/" + name_, FileError::Operation::Open, errno);
  // An adopted journal is appended to after its current length, so its records stay.
  fileBytes_ = static_cast<std::uint64_t>(info.st_size);
}

const CipherKey* JournalWriter::cipher() const {
  return header_.base.kind == JournalBase::Kind::CipherFile ? &key_ : nullptr;
}

void JournalWriter::add(JournalEdit edit) {
  if (!pending_.empty()) {
    JournalEdit& last = pending_.back();
    // Example: "ab" inserted at byte 10 ends at {12, 0}; "c" inserted at {12, 0} then makes it
    // "abc".
    const TextPoint lastEnd{last.from.byte + last.inserted.bytes.size(), 0};
    const bool simple = plain(last.inserted) && plain(edit.inserted) && last.from.uncoded == 0 &&
                        edit.from.uncoded == 0 && edit.erasedTo.uncoded == 0;
    // Typing on: an insertion right where the last one ended.
    if (simple && edit.from == lastEnd && edit.erasedTo == edit.from) {
      last.inserted.bytes += edit.inserted.bytes;
      return;
    }
    // Backspace over what was just typed: an erasure of the last one's end.
    if (simple && edit.inserted.bytes.empty() && edit.erasedTo == lastEnd && edit.from.byte >= last.from.byte) {
      // Erasing bytes 12 to 13 after "abc" at 10 keeps 12 - 10 = 2 bytes, "ab".
      last.inserted.bytes.resize(edit.from.byte - last.from.byte);
      // Typed and rubbed out again: nothing to replay.
      if (last.inserted.bytes.empty() && last.erasedTo == last.from) pending_.pop_back();
      return;
    }
  }
  pending_.push_back(std::move(edit));
}

void JournalWriter::writeAll(int fd, const std::string& path, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) throw FileError(path, FileError::Operation::Write, errno);
    done += static_cast<std::size_t>(wrote);
  }
}

void JournalWriter::create() {
  name_ = freshName(header_.program);
  fd_ = createHeld(folder_, name_);
  const std::string head = encodeHeader(header_);
  // A failed header write removes the half-made file and clears name_, so a later flush starts
  // over under a new name.
  try {
    writeAll(fd_.get(), folder_.path() + "/" + name_, head);
  } catch (...) {
    ::unlinkat(folder_.fd(), name_.c_str(), 0);
    fd_.reset();
    name_.clear();
    throw;
  }
  fileBytes_ = head.size();
}

void JournalWriter::flush() {
  if (pending_.empty()) return;
  if (!fd_) create();
  std::string records;
  for (const JournalEdit& edit : pending_) records += encodeEdit(edit, cipher());
  const std::string path = folder_.path() + "/" + name_;
  // A failed write may have left part of a record: cut back to the last
  // whole one, so that what follows is read.
  try {
    if (::lseek(fd_.get(), static_cast<off_t>(fileBytes_), SEEK_SET) < 0) {
      throw FileError(path, FileError::Operation::Write, errno);
    }
    writeAll(fd_.get(), path, records);
  } catch (const FileError&) {
    [[maybe_unused]] const int cut = ::ftruncate(fd_.get(), static_cast<off_t>(fileBytes_));
    throw;
  }
  // pending_ is cleared only after a whole write; after a failure the edits stay and the next
  // flush writes them again from fileBytes_.
  fileBytes_ += records.size();
  pending_.clear();
}

bool JournalWriter::wantsCompaction(std::uint64_t textBytes) const {
  // Example: a 1 200 000-byte journal for a 500 000-byte text is over the floor and over twice the
  // text.
  return fileBytes_ > kCompactionFloor && fileBytes_ > 2 * textBytes;
}

void JournalWriter::compact(const EditedText& text) {
  const std::size_t end = text.bytes().size();
  // One edit replacing the whole base, from {0, 0} to its end, by the whole current text, so
  // replaying it on the base gives the text now held.
  const JournalEdit whole =
      captureEdit(text, {0, 0}, loadedTextEnd(static_cast<std::size_t>(header_.base.textBytes)), {end, text.uncodedAt(end)});
  const std::string bytes = encodeHeader(header_) + encodeEdit(whole, cipher());
  const std::string name = freshName(header_.program);
  UniqueFd fd = createHeld(folder_, name);
  const std::string path = folder_.path() + "/" + name;
  try {
    writeAll(fd.get(), path, bytes);
    // The rename swaps the name at once, so the name always holds a whole journal, old or new;
    // with no journal yet the new name is kept.
    if (!name_.empty() && ::renameat(folder_.fd(), name.c_str(), folder_.fd(), name_.c_str()) != 0) {
      throw FileError(path, FileError::Operation::Write, errno);
    }
  } catch (...) {
    ::unlinkat(folder_.fd(), name.c_str(), 0);
    throw;
  }
  if (name_.empty()) name_ = name;
  fd_ = std::move(fd);
  fileBytes_ = bytes.size();
  // The captured text already holds every pending edit.
  pending_.clear();
}

void JournalWriter::discard() {
  pending_.clear();
  if (name_.empty()) return;
  // If removal throws, the name and descriptor are kept, though pending edits are already gone.
  removeJournal(folder_, name_);
  fd_.reset();
  name_.clear();
  fileBytes_ = 0;
}

}  // namespace sorv
