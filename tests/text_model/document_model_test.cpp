// Random scripts of writes, undos and redos made on the document itself,
// each step checked against a plain model of its items and bytes and
// against the document's own invariants. No view: the runs can be long.
//
// SORV_DOCUMENT_STEPS sets how many steps the random test takes in all
// (whole scripts), SORV_DOCUMENT_SEED the first script's seed. A failure
// names the seed of its script.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "text_model/item_reader.h"
#include "text_model/text_document.h"

namespace sorv {
namespace {

// An item as the model holds it: what the user sees, and the bytes it takes.
struct ModelItem {
  enum class Kind { Character, Kept, LineBreak, Uncoded } kind;
  char32_t value;     // the character, or the kept byte
  std::string bytes;  // none for a character without a code
  friend bool operator==(const ModelItem&, const ModelItem&) = default;
};

using Items = std::vector<ModelItem>;

ModelItem character(char32_t value, std::string bytes) { return {ModelItem::Kind::Character, value, std::move(bytes)}; }
ModelItem kept(unsigned char byte) { return {ModelItem::Kind::Kept, byte, std::string(1, static_cast<char>(byte))}; }

// What a user may write, each with its code page 932 bytes, written out by
// hand: characters of one and two bytes (the second of some a byte that could
// start a character, or one below 0x80), a line break, characters without a code.
const std::vector<ModelItem>& writable() {
  static const std::vector<ModelItem> items{
      character(U'a', "a"),
      character(U'@', "@"),
      character(U' ', " "),
      character(U'\u3042', "\x82\xa0"),   // あ
      character(U'\u65E5', "\x93\xfa"),   // 日
      character(U'\uFF71', "\xb1"),       // ｱ
      character(U'\u30BD', "\x83\x5c"),   // ソ, whose second byte is a backslash
      character(U'\uFF42', "\x82\x82"),   // ｂ, both bytes lead bytes
      {ModelItem::Kind::LineBreak, 0, "\r\n"},
      {ModelItem::Kind::Uncoded, U'\U0001F600', ""},
      {ModelItem::Kind::Uncoded, U'\uD55C', ""},  // 한
  };
  return items;
}

// What a file may hold besides: bytes kept as they are, each followed by
// what keeps it so (a lead byte alone before a space, a lone CR before a
// space, a lone LF, a pair the code page leaves unassigned).
const std::vector<Items>& loadable() {
  static const std::vector<Items> runs{
      {kept(0x82), character(U' ', " ")},
      {kept('\r'), character(U' ', " ")},
      {kept('\n')},
      {kept(0x85), kept(0x40)},
      {kept(0xEF), kept(0xFC)},  // unassigned too
  };
  return runs;
}

std::string bytesOf(const Items& items, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  std::string bytes;
  for (std::size_t i = from; i < std::min(to, items.size()); ++i) bytes += items[i].bytes;
  return bytes;
}

// The place before item `index`: its byte, and the characters without a
// code before it at that byte.
TextPoint pointOf(const Items& items, std::size_t index) {
  TextPoint at;
  for (std::size_t i = 0; i < index; ++i) {
    at = items[i].bytes.empty() ? TextPoint{at.byte, at.uncoded + 1} : TextPoint{at.byte + items[i].bytes.size(), 0};
  }
  return at;
}

TextSpan spanOf(const Items& items) {
  TextSpan span;
  for (const ModelItem& item : items) {
    if (item.kind == ModelItem::Kind::Uncoded) span.uncoded.push_back({span.bytes.size(), item.value});
    span.bytes += item.bytes;
  }
  return span;
}

// The document's items as the model writes them, read with their bytes.
Items itemsOf(const TextDocument& document) {
  Items items;
  const ChunkedText& bytes = document.text().bytes();
  for (ItemReader reader(document.text(), {}); const std::optional<TextItem> item = reader.next();) {
    const std::string held = bytes.bytes(item->start.byte, item->end.byte);
    switch (item->kind) {
      case TextItem::Kind::Character:
        items.push_back(character(item->codePoint, held));
        break;
      case TextItem::Kind::Uncoded:
        items.push_back({ModelItem::Kind::Uncoded, item->codePoint, ""});
        break;
      case TextItem::Kind::KeptByte:
      case TextItem::Kind::LoneBreak:
        items.push_back({ModelItem::Kind::Kept, static_cast<unsigned char>(held[0]), held});
        break;
      case TextItem::Kind::LineBreak:
        items.push_back({ModelItem::Kind::LineBreak, 0, held});
        break;
    }
  }
  return items;
}

std::string described(const Items& items) {
  std::string out;
  char piece[24];
  for (const ModelItem& item : items) {
    switch (item.kind) {
      case ModelItem::Kind::Character:
      case ModelItem::Kind::Uncoded:
        std::snprintf(piece, sizeof piece, "U+%04X ", static_cast<unsigned>(item.value));
        break;
      case ModelItem::Kind::Kept:
        std::snprintf(piece, sizeof piece, "<%02X> ", static_cast<unsigned>(item.value));
        break;
      case ModelItem::Kind::LineBreak:
        std::snprintf(piece, sizeof piece, "CRLF ");
        break;
    }
    out += piece;
  }
  return out;
}

std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

// Runs one script of `steps` steps from `seed`; the first disagreement
// fails the test. Gives how many steps agreed.
std::size_t runScript(std::uint64_t seed, std::size_t steps) {
  std::mt19937_64 random(seed);
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  Items model;
  for (std::size_t i = below(40); i > 0; --i) {
    if (below(4) == 0) {
      const Items& run = loadable()[below(loadable().size())];
      model.insert(model.end(), run.begin(), run.end());
    } else {
      const ModelItem& item = writable()[below(writable().size())];
      if (item.kind != ModelItem::Kind::Uncoded) model.push_back(item);
    }
  }
  TextDocument document;
  {
    EditedText loaded(4);  // small chunks, so that edits split and mend them
    loaded.append(bytesOf(model));
    document.load(std::move(loaded));
  }
  // The texts the history held, from the load on, and which one the
  // document holds now, each with what the model knows of the write that
  // made it. Runs of Backspaces at adjacent places are one step, and runs of
  // Deletes; a run of typing may be (the bytes typed decide where it ends).
  struct Snapshot {
    Items items;
    std::size_t caretBefore = 0;  // an undo puts the caret there
    std::size_t madeEnd = 0;      // after what was written: a redo puts the caret there
    EditHistory::Kind kind = EditHistory::Kind::Other;
    std::size_t erasedFrom = 0;
    bool mustJoin = false;  // one step with the write before it
    bool mayJoin = false;   // perhaps one step with it
  };
  std::vector<Snapshot> history{Snapshot{model}};
  std::size_t now = 0;
  std::size_t caret = 0;
  std::string log = "seed " + std::to_string(seed) + ": load " + described(model) + "\n";
  const auto placeOf = [](const std::optional<TextPoint>& at) {
    return at ? std::to_string(at->byte) + "+" + std::to_string(at->uncoded) : std::string("none");
  };
  for (std::size_t step = 0; step < steps; ++step) {
    const std::size_t action = below(12);
    if (action == 0) {
      log += "undo\n";
      const std::optional<TextPoint> at = document.undo();
      if (at.has_value() != (now > 0)) {
        ADD_FAILURE() << "the document's undo is not the model's\n" << log;
        return step;
      }
      if (now > 0) {
        // Back to the nearest text the history held, across the writes that
        // are one step with the one before them.
        const Items read = itemsOf(document);
        std::size_t k = now - 1;
        while (read != history[k].items || history[k + 1].mustJoin) {
          if (k == 0 || !(history[k + 1].mustJoin || history[k + 1].mayJoin)) {
            ADD_FAILURE() << "undo gave a text the step it took back never held: " << described(read) << "\n"
                          << log;
            return step;
          }
          --k;
        }
        now = k;
        model = history[k].items;
        caret = history[k + 1].caretBefore;
        if (at != pointOf(model, caret)) {
          ADD_FAILURE() << "undo put the caret at " << placeOf(at) << ", not before item " << caret << "\n" << log;
          return step;
        }
      }
    } else if (action == 1) {
      log += "redo\n";
      const std::optional<TextPoint> at = document.redo();
      if (at.has_value() != (now + 1 < history.size())) {
        ADD_FAILURE() << "the document's redo is not the model's\n" << log;
        return step;
      }
      if (at) {
        const Items read = itemsOf(document);
        std::size_t k = now + 1;
        while (read != history[k].items || (k + 1 < history.size() && history[k + 1].mustJoin)) {
          if (k + 1 == history.size() || !(history[k + 1].mustJoin || history[k + 1].mayJoin)) {
            ADD_FAILURE() << "redo gave a text the step it did again never held: " << described(read) << "\n"
                          << log;
            return step;
          }
          ++k;
        }
        now = k;
        model = history[k].items;
        caret = history[k].madeEnd;
        if (at != pointOf(model, caret)) {
          ADD_FAILURE() << "redo put the caret at " << placeOf(at) << ", not before item " << caret << "\n" << log;
          return step;
        }
      }
    } else if (action == 2) {
      caret = below(model.size() + 1);
      log += "caret to " + std::to_string(caret) + "\n";
      continue;
    } else {
      // Backspace, Delete or typing at the caret, or any write anywhere.
      EditHistory::Kind kind = action == 3   ? EditHistory::Kind::Backspaced
                               : action == 4 ? EditHistory::Kind::Deleted
                               : action == 5 ? EditHistory::Kind::Typed
                                             : EditHistory::Kind::Other;
      std::size_t from = caret;
      std::size_t to = caret;
      Items written;
      if (kind == EditHistory::Kind::Backspaced) {
        if (caret == 0) continue;
        from = caret - 1;
        log += "Backspace at " + std::to_string(caret) + "\n";
      } else if (kind == EditHistory::Kind::Deleted) {
        if (caret == model.size()) continue;
        to = caret + 1;
        log += "Delete at " + std::to_string(caret) + "\n";
      } else if (kind == EditHistory::Kind::Typed) {
        written.push_back(writable()[below(writable().size())]);
        log += "type " + described(written) + "at " + std::to_string(caret) + "\n";
      } else {
        from = below(model.size() + 1);
        to = below(4) == 0 ? below(model.size() + 1) : from + below(3);
        to = std::min(to, model.size());
        if (to < from) std::swap(from, to);
        for (std::size_t i = below(4); i > 0; --i) written.push_back(writable()[below(writable().size())]);
        log += "write " + described(written) + "over items " + std::to_string(from) + "-" + std::to_string(to) +
               "\n";
        if (from == to && written.empty()) continue;
      }
      document.write(pointOf(model, from), pointOf(model, to), spanOf(written), kind, pointOf(model, caret));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(from), model.begin() + static_cast<std::ptrdiff_t>(to));
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(from), written.begin(), written.end());
      Snapshot made{model, caret, from + written.size(), kind, from};
      // A write drops what was undone; one made while something could be
      // redone joins nothing.
      const Snapshot& last = history[now];
      if (now + 1 == history.size() && kind == last.kind) {
        if (kind == EditHistory::Kind::Typed) made.mayJoin = last.madeEnd == caret;
        if (kind == EditHistory::Kind::Backspaced || kind == EditHistory::Kind::Deleted) {
          made.mustJoin = last.erasedFrom == caret;
        }
      }
      history.resize(now + 1);
      history.push_back(std::move(made));
      ++now;
      caret = from + written.size();
    }
    try {
      document.checkInvariants();
    } catch (const std::logic_error& broken) {
      ADD_FAILURE() << broken.what() << "\n" << log;
      return step;
    }
    const Items read = itemsOf(document);
    if (read != model || document.text().bytes().all() != bytesOf(model)) {
      ADD_FAILURE() << "the document reads\n  " << described(read) << "\nthe model holds\n  " << described(model)
                    << "\n" << log;
      return step;
    }
  }
  return steps;
}

TEST(DocumentModel, RandomScriptsAgreeWithTheModel) {
  const std::uint64_t steps = std::max<std::uint64_t>(1, fromEnvironment("SORV_DOCUMENT_STEPS", 20000));
  const std::uint64_t firstSeed = fromEnvironment("SORV_DOCUMENT_SEED", 1);
  constexpr std::size_t kScriptSteps = 200;
  std::uint64_t done = 0;
  std::uint64_t scripts = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::uint64_t seed = firstSeed; done < steps; ++seed, ++scripts) {
    const std::size_t agreed = runScript(seed, kScriptSteps);
    done += agreed;
    if (agreed < kScriptSteps) break;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu steps in %llu scripts, %.0f steps a second\n", static_cast<unsigned long long>(done),
              static_cast<unsigned long long>(scripts), static_cast<double>(done) / seconds);
}

}  // namespace
}  // namespace sorv
