// The text view against a plain model of its text: random edit scripts
// (loads with long lines and kept bytes, keys, selections, typing, the
// clipboard, undo, input methods, assistive technology) and after every step
// the bytes a save writes, or its refusal, must be the model's, and the
// view's document and a unit index following its changes must keep their rules.
//
// SORV_MODEL_STEPS sets how many steps the random test takes (whole scripts,
// at least one; a failing script counts up to its failure), SORV_MODEL_SEED
// the first script's seed, and SORV_MODEL_FAILURES how many failing scripts
// a long run shows before it stops (1). A failure names the seed of its
// script, which run alone with SORV_MODEL_STEPS=1 replays it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "edit_script_driver.h"
#include "text_view/text_view.h"
#include "view_under_test.h"

namespace {

using sorv::model::Pick;
using sorv::model::ScriptRunner;
using sorv::model::Step;

using sorv::model::ViewUnderTest;

// Shown, so that the keys that move by what is seen act on a laid out text.
class ShownView {
 public:
  ShownView() : view_(nullptr), underTest_(view_) {
    view_.resize(640, 480);
    view_.show();
    QApplication::processEvents();
  }
  ViewUnderTest& view() { return underTest_; }

 private:
  sorv::TextView view_;
  ViewUnderTest underTest_;
};

Step load(std::string bytes) {
  Step step;
  step.kind = Step::Kind::Load;
  step.bytes = std::move(bytes);
  return step;
}

Step key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  Step step;
  step.kind = Step::Kind::Key;
  step.key = key;
  step.modifiers = modifiers;
  return step;
}

Step undoByKey() {
  Step step;
  step.kind = Step::Kind::Undo;
  step.key = Qt::Key_Z;
  return step;
}

Step withText(Step::Kind kind, const QString& text) {
  Step step;
  step.kind = kind;
  step.text = text;
  return step;
}

Pick itemPick(std::uint32_t item) { return {Pick::Mode::Item, item, 0}; }

Step select(Pick from, Pick to) {
  Step step;
  step.kind = Step::Kind::Select;
  step.from = from;
  step.to = to;
  return step;
}

Step accessible(Step::Kind kind, Pick from, Pick to, const QString& text = {}) {
  Step step = withText(kind, text);
  step.from = from;
  step.to = to;
  return step;
}

// Runs `steps` from a new view; the first disagreement fails the test
// with the steps that led to it. Returns how many steps agreed.
std::size_t runScript(const std::vector<Step>& steps, const std::string& name) {
  ShownView shown;
  ScriptRunner runner(shown.view());
  EXPECT_TRUE(runner.accessibleEditing()) << "the accessibility interface edits no text offscreen";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (const auto failed = runner.run(steps[i])) {
      // The first steps and the last ones; the seed replays them all.
      std::string log;
      for (std::size_t j = 0; j <= i; ++j) {
        if (j < 10 || j + 40 > i) {
          log += "  " + std::to_string(j + 1) + ". " + sorv::model::describe(steps[j]) + "\n";
        }
        if (j == 10 && j + 40 <= i) log += "  …\n";
      }
      ADD_FAILURE() << name << ", step " << i + 1 << ": " << *failed << "\nsteps:\n" << log;
      return i;
    }
  }
  return steps.size();
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The scripts that first showed the faults, each kept as it was found.
TEST(TextViewModel, ScriptsThatOnceFailedAgreeWithTheModel) {
  // A short line, then a long line of one word: item 11 starts the long
  // line, and item 11 + 4096 is where the view cuts it, having nowhere
  // else a row may end.
  const std::string shortThenLong = "first line\r\n" + repeat("x", 3 * 4096 + 10) + "\r\nthird line";
  const Pick longLine = itemPick(11);
  const Pick pieceCut = itemPick(11 + 4096);
  struct Case {
    const char* description;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a selection up to where a long line is cut into pieces, deleted",
       {load(shortThenLong), select(longLine, pieceCut), key(Qt::Key_Delete)}},
      {"the same selection cut", {load(shortThenLong), select(longLine, pieceCut), key(Qt::Key_X, Qt::ControlModifier)}},
      {"the same selection typed over",
       {load(shortThenLong), select(longLine, pieceCut), withText(Step::Kind::Type, QStringLiteral("q"))}},
      {"the same range deleted through the accessibility interface",
       {load(shortThenLong), accessible(Step::Kind::AccessibleDelete, longLine, pieceCut)}},
      {"the break between two kept bytes deleted",
       {load("x\x82\r\n\x85\x40y\r\n"), select(itemPick(2), itemPick(2)), key(Qt::Key_Delete)}},
      {"the symbols of CR and LF pasted", {withText(Step::Kind::Paste, QStringLiteral("a\u240D\u240Ab"))}},
      {"the character between a kept CR and a kept LF deleted",
       {load("a\rb\nc"), select(itemPick(2), itemPick(2)), key(Qt::Key_Delete)}},
      {"the first of two kept bytes deleted, leaving a trail byte that reads as @",
       {load("\x85\x40\r\n"), key(Qt::Key_Delete)}},
      // Found by the random scripts.
      {"Enter over a selection from within a long line to where it is cut into pieces",
       {load(shortThenLong), select(itemPick(20), pieceCut), key(Qt::Key_Return)}},
      {"lines inserted through the accessibility interface where a long line is cut into pieces",
       {load(shortThenLong), accessible(Step::Kind::AccessibleInsert, pieceCut, pieceCut, QStringLiteral("a\nb"))}},
      {"the whole text with a long line replaced by Enter, then undone",
       {load(shortThenLong), key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_Return), undoByKey()}},
      {"the whole text with a long line deleted, then undone",
       {load(shortThenLong), key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_Delete), undoByKey()}},
      {"the symbol of LF typed", {withText(Step::Kind::Type, QStringLiteral("x\u240A"))}},
      {"the whole text, a short line and a long one of words, replaced by Enter, then undone",
       {load("a\r\n" + repeat("abc,", 3500) + "\r\n"), key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_Return),
        undoByKey()}},
      {"a stand-in of a byte inserted through the accessibility interface",
       {accessible(Step::Kind::AccessibleInsert, itemPick(0), itemPick(0), QStringLiteral("\uF741"))}},
      // Found on the own text view by the random scripts.
      {"a line lengthened once the next was laid out, then Down into that next line",
       {load("a\r\n\r\nb"), key(Qt::Key_Down), key(Qt::Key_Up), key(Qt::Key_End),
        withText(Step::Kind::Type, QStringLiteral("x")), key(Qt::Key_Down)}},
      {"a lone CR, a paragraph separator and a line separator brought in",
       {withText(Step::Kind::Commit, QStringLiteral("a\rb")), withText(Step::Kind::Commit, QStringLiteral("\u2029")),
        withText(Step::Kind::Type, QStringLiteral("\u2028"))}},
  };
  for (const auto& c : cases) runScript(c.steps, c.description);
}

// A selection grown by Shift+Right and shrunk back by Shift+Left, where a
// long line is cut into pieces, holds no text: a copy or cut leaves the
// clipboard as it was, and a move starts from the caret as with no selection.
TEST(TextViewModel, ASelectionShrunkToNothingAtAPieceEndActsAsNone) {
  const std::string longLine = "first line\r\n" + repeat("x", 2 * 4096);
  const Step breakOnly[] = {load(longLine), select(itemPick(11 + 4096), itemPick(11 + 4096)),
                            key(Qt::Key_Right, Qt::ShiftModifier), key(Qt::Key_Left, Qt::ShiftModifier)};
  const Step keys[] = {key(Qt::Key_C, Qt::ControlModifier), key(Qt::Key_X, Qt::ControlModifier), key(Qt::Key_Left),
                       key(Qt::Key_Right)};
  for (const Step& k : keys) {
    std::vector<Step> steps(std::begin(breakOnly), std::end(breakOnly));
    steps.push_back(k);
    runScript(steps, "then " + sorv::model::describe(k));
  }
}

// Random scripts, each from its own seed.
class ScriptMaker {
 public:
  explicit ScriptMaker(std::uint64_t seed) : random_(seed) {}

  std::vector<Step> script() {
    std::vector<Step> steps{load(fileBytes())};
    const std::size_t length = 40 + below(260);
    while (steps.size() < length) steps.push_back(step());
    return steps;
  }

 private:
  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  template <typename T, std::size_t N>
  const T& oneOf(const T (&choices)[N]) {
    return choices[below(N)];
  }

  // Lines short and long, of characters and of bytes that are none.
  std::string fileBytes() {
    std::string bytes;
    const std::size_t lines = 1 + below(6);
    for (std::size_t line = 0; line < lines; ++line) {
      const bool isLong = chance(35);
      const std::size_t units = isLong ? 4096 * (1 + below(3)) + below(400) - 40 : below(26);
      for (std::size_t unit = 0; unit < units; ++unit) bytes += piece(isLong);
      if (line + 1 < lines || chance(70)) bytes += "\r\n";
    }
    return bytes;
  }

  std::string piece(bool inLongLine) {
    static const char* const kSpecial[] = {
        "\x82\xA0",  // あ
        "\x93\xFA",  // 日
        "\xB1",      // ｱ
        "\x82",      // a lead byte that the next byte may or may not close
        "\x85\x40",  // an unassigned pair: two kept bytes
        "\x85",      // a lead byte of an unassigned row
        "\r",        // a lone CR, unless an LF follows
        "\n",        // a lone LF
        "\x80",      // Windows' single byte
        " ",
        ",",
        "\xEF\xFC",  // an unassigned pair past the NEC rows
    };
    if (chance(inLongLine ? 4 : 35)) return oneOf(kSpecial);
    return std::string(1, static_cast<char>('a' + below(26)));
  }

  // Anywhere, near where a long line's pieces may end (reaching back as far
  // as the view looks for a place a row may end), or beside a kept byte.
  Pick pick() {
    Pick p;
    const std::size_t roll = below(100);
    if (roll < 35) {
      p.mode = Pick::Mode::PieceEnd;
      p.value = static_cast<std::uint32_t>(below(1u << 20));
      p.delta = chance(50) ? static_cast<int>(below(7)) - 3 : -static_cast<int>(below(300));
    } else if (roll < 50) {
      p.mode = Pick::Mode::KeptByte;
      p.value = static_cast<std::uint32_t>(below(1u << 20));
      p.delta = static_cast<int>(below(3)) - 1;
    } else {
      p.value = static_cast<std::uint32_t>(below(1u << 30));
    }
    return p;
  }

  QString typed() {
    static const char16_t* const kTyped[] = {
        u"a", u"Z", u" ", u"1", u"あ", u"日", u"\uFF71", u"\u00E9", u"\U0001F600", u"\uF741", u"\u240D",
        u"\u240A", u"\u301C", u"\u2212", u"\uFFFD",
    };
    return QString::fromUtf16(oneOf(kTyped));
  }

  QString pasted() {
    static const char16_t* const kPasted[] = {
        u"x\r\ny",          u"a\rb",           u"p\nq",  u"one\u2028two", u"\u2029",         u"\u240D\u240A",
        u"\uF741\uF785",    u"日本語",         u"\u00E9", u"\U0001F600",   u"\r\n\r\n",       u"k",
        u"\uF782\r\n\uF740", u"\u240Dz\u240A", u"ｱｲｳ",
    };
    if (chance(5)) return QString(static_cast<qsizetype>(4000 + below(5000)), u'k') + QStringLiteral("\r\nend");
    return QString::fromUtf16(oneOf(kPasted));
  }

  Step step() {
    static const Qt::Key kMoves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Up,
                                     Qt::Key_Down, Qt::Key_Home,  Qt::Key_End,    Qt::Key_PageUp,   Qt::Key_PageDown};
    const std::size_t roll = below(100);
    if (roll < 2) return load(fileBytes());
    if (roll < 30) {
      Qt::KeyboardModifiers modifiers = chance(40) ? Qt::ShiftModifier : Qt::NoModifier;
      const Qt::Key k = oneOf(kMoves);
      const bool byWord = k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End;
      if (byWord && chance(20)) modifiers |= Qt::ControlModifier;
      return key(k, modifiers);
    }
    if (roll < 42) {
      Step s = select(pick(), pick());
      if (chance(40)) s.to = s.from;
      return s;
    }
    if (roll < 54) return withText(Step::Kind::Type, typed());
    if (roll < 58) return key(chance(70) ? Qt::Key_Return : Qt::Key_Enter, chance(20) ? Qt::ShiftModifier : Qt::NoModifier);
    if (roll < 68) return key(chance(50) ? Qt::Key_Backspace : Qt::Key_Delete);
    if (roll < 71) return key(chance(50) ? Qt::Key_Backspace : Qt::Key_Delete, Qt::ControlModifier);
    if (roll < 72) return key(Qt::Key_A, Qt::ControlModifier);
    if (roll < 75) return key(Qt::Key_C, Qt::ControlModifier);
    if (roll < 78) return key(Qt::Key_X, Qt::ControlModifier);
    if (roll < 82) return key(Qt::Key_V, Qt::ControlModifier);
    if (roll < 86) return withText(Step::Kind::Paste, pasted());
    if (roll < 90) {
      Step s;
      s.kind = Step::Kind::Undo;
      if (chance(50)) s.key = Qt::Key_Z;
      return s;
    }
    if (roll < 92) {
      Step s;
      s.kind = Step::Kind::Redo;
      return s;
    }
    if (roll < 96) return withText(Step::Kind::Commit, chance(50) ? typed() : pasted());
    static const Step::Kind kAccessible[] = {Step::Kind::AccessibleDelete, Step::Kind::AccessibleInsert,
                                             Step::Kind::AccessibleReplace};
    return accessible(oneOf(kAccessible), pick(), pick(), chance(50) ? typed() : pasted());
  }

  std::mt19937_64 random_;
};

std::uint64_t fromEnvironment(const char* name, std::uint64_t otherwise) {
  bool ok = false;
  const qulonglong value = qEnvironmentVariable(name).toULongLong(&ok);
  return ok ? value : otherwise;
}

// Steps a run takes unless told: a step under the address sanitizer costs
// about ten times as much, and CTest gives each test a minute.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORV_MODEL_UNDER_ASAN
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(SORV_MODEL_UNDER_ASAN)
constexpr std::uint64_t kDefaultSteps = 5000;
#else
constexpr std::uint64_t kDefaultSteps = 20000;
#endif

TEST(TextViewModel, RandomEditScriptsAgreeWithTheModel) {
  const std::uint64_t steps = fromEnvironment("SORV_MODEL_STEPS", kDefaultSteps);
  const std::uint64_t firstSeed = fromEnvironment("SORV_MODEL_SEED", 19);
  const auto start = std::chrono::steady_clock::now();
  // A long run goes on past a failing script, to show what else fails.
  const std::uint64_t failuresShown = fromEnvironment("SORV_MODEL_FAILURES", 1);
  std::uint64_t done = 0;
  std::uint64_t scripts = 0;
  std::uint64_t failures = 0;
  for (std::uint64_t seed = firstSeed; done < steps && failures < failuresShown; ++seed, ++scripts) {
    const std::vector<Step> script = ScriptMaker(seed).script();
    const std::size_t agreed = runScript(script, "seed " + std::to_string(seed));
    if (agreed < script.size()) ++failures;
    const std::uint64_t before = done;
    done += std::min(script.size(), agreed + 1);
    // A long run tells how far it got now and then.
    if (done / 50000 != before / 50000) {
      std::printf("%llu steps, %llu scripts, %llu failed\n", static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(scripts + 1), static_cast<unsigned long long>(failures));
      std::fflush(stdout);
    }
  }
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu steps in %llu scripts from seed %llu, %llu failed, %.1f s\n",
              static_cast<unsigned long long>(done), static_cast<unsigned long long>(scripts),
              static_cast<unsigned long long>(firstSeed), static_cast<unsigned long long>(failures), seconds);
}

}  // namespace
