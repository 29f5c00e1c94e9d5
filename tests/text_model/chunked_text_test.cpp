#include "text_model/chunked_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {
namespace {

// The lines of `text` as the model must see them: split at every CR LF and
// nowhere else.
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines(1);
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
      lines.emplace_back();
      ++pos;
    } else {
      lines.back() += text[pos];
    }
  }
  return lines;
}

// Everything the model answers, checked against the plain text it should hold.
void expectHolds(const ChunkedText& model, std::string_view text) {
  ASSERT_EQ(model.size(), text.size());
  ASSERT_EQ(model.all(), text);
  const std::vector<std::string> lines = linesOf(text);
  ASSERT_EQ(model.lineCount(), lines.size());
  std::size_t start = 0;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    ASSERT_EQ(model.lineStart(line), start) << "line " << line;
    ASSERT_EQ(model.lineEnd(line), start + lines[line].size()) << "line " << line;
    ASSERT_EQ(model.line(line), lines[line]) << "line " << line;
    const std::size_t next = start + lines[line].size() + 2;
    for (std::size_t pos = start; pos < std::min(next, text.size() + 1); ++pos) {
      ASSERT_EQ(model.lineOf(pos), line) << "position " << pos;
    }
    start = next;
  }
}

ChunkedText loaded(std::string_view text, std::size_t chunk, std::size_t piece) {
  ChunkedText model(chunk);
  for (std::size_t from = 0; from < text.size(); from += piece) model.append(text.substr(from, piece));
  return model;
}

struct LoadCase {
  const char* name;
  std::string text;
};

void PrintTo(const LoadCase& load, std::ostream* out) { *out << load.name; }

class ChunkedTextLoad : public testing::TestWithParam<LoadCase> {};

// Every chunk size from 2 bytes up and every size of the pieces a load reads,
// so each case has its chunk and piece boundaries in every place, between the
// CR and LF of a break among them.
TEST_P(ChunkedTextLoad, HoldsTheLinesWhereverChunksAndPiecesEnd) {
  const std::string& text = GetParam().text;
  for (std::size_t chunk = 2; chunk <= 9; ++chunk) {
    for (std::size_t piece = 1; piece <= text.size() + 1; ++piece) {
      SCOPED_TRACE("chunk " + std::to_string(chunk) + ", piece " + std::to_string(piece));
      expectHolds(loaded(text, chunk, piece), text);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ChunkedTextLoad,
    testing::Values(LoadCase{"Empty", ""}, LoadCase{"OneBreak", "\r\n"},
                    LoadCase{"EmptyLines", "\r\n\r\n\r\n\r\n\r\n"},
                    LoadCase{"NoBreakAtTheEnd", "ab\r\ncd"},
                    LoadCase{"LoneCrAndLf", "a\rb\nc\n\rd\r\r\n\n"},
                    LoadCase{"CrCrLf", "\r\r\n\r\r\r\n"},
                    LoadCase{"ShiftJis", "\x82\xa0\x82\xa2\r\n\x93\xfa\x96\x7b\x8c\xea\r\n\x82"},
                    LoadCase{"KeptBytesBesideBreaks", "\x82\r\n\xff\r\x81\n\x80\r\n"}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

struct EditCase {
  const char* name;
  std::string text;
  bool insert;
  std::size_t pos;
  std::size_t to;  // erase only
  std::string bytes;
};

void PrintTo(const EditCase& edit, std::ostream* out) { *out << edit.name; }

class ChunkedTextEdit : public testing::TestWithParam<EditCase> {};

// One edit, with the chunk boundaries in every place around it.
TEST_P(ChunkedTextEdit, AgreesWithThePlainText) {
  const EditCase& edit = GetParam();
  std::string expected = edit.text;
  if (edit.insert) {
    expected.insert(edit.pos, edit.bytes);
  } else {
    expected.erase(edit.pos, edit.to - edit.pos);
  }
  for (std::size_t chunk = 2; chunk <= 7; ++chunk) {
    for (std::size_t piece = 1; piece <= 4; ++piece) {
      SCOPED_TRACE("chunk " + std::to_string(chunk) + ", piece " + std::to_string(piece));
      ChunkedText model = loaded(edit.text, chunk, piece);
      if (edit.insert) {
        model.insert(edit.pos, edit.bytes);
      } else {
        model.erase(edit.pos, edit.to);
      }
      expectHolds(model, expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ChunkedTextEdit,
    testing::Values(EditCase{"IntoEmpty", "", true, 0, 0, "ab\r\ncd"},
                    EditCase{"LfAfterALoneCrMakesABreak", "ab\rcd", true, 3, 0, "\n"},
                    EditCase{"CrBeforeALoneLfMakesABreak", "ab\ncd", true, 2, 0, "\r"},
                    EditCase{"ByteBetweenCrAndLfUndoesTheBreak", "ab\r\ncd", true, 3, 0, "x"},
                    EditCase{"EraseBetweenCrAndLfMakesABreak", "ab\rxyz\ncd", false, 3, 6, ""},
                    EditCase{"EraseABreak", "ab\r\ncd\r\n", false, 2, 4, ""},
                    EditCase{"EraseHalfABreak", "ab\r\ncd", false, 3, 4, ""},
                    EditCase{"EraseAll", "ab\r\ncd\r\n", false, 0, 8, ""},
                    EditCase{"EraseAcrossLines", "a\r\nb\r\nc\r\nd", false, 1, 9, ""},
                    EditCase{"InsertManyLines", "ab", true, 1, 0, "\r\n\r\nxx\r\n\r\r\n\n"},
                    EditCase{"InsertAtTheEnd", "ab\r", true, 3, 0, "\ncd"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// Random edits of bytes chosen among CR, LF and a few others, checked after
// each step: what the table above does not think of.
TEST(ChunkedTextScript, RandomEditsAgreeWithThePlainText) {
  std::mt19937 random(932);
  const std::string alphabet = "\r\n\r\na\x82\xa0";
  for (std::size_t chunk : {2u, 3u, 5u, 64u}) {
    ChunkedText model(chunk);
    std::string expected;
    for (int step = 0; step < 2000; ++step) {
      const std::size_t pos = std::uniform_int_distribution<std::size_t>(0, expected.size())(random);
      if (random() % 2 != 0 || expected.empty()) {
        std::string bytes(std::uniform_int_distribution<std::size_t>(1, 2 * chunk)(random), ' ');
        for (char& byte : bytes) byte = alphabet[random() % alphabet.size()];
        model.insert(pos, bytes);
        expected.insert(pos, bytes);
      } else {
        const std::size_t to =
            std::min(expected.size(), pos + std::uniform_int_distribution<std::size_t>(1, 3 * chunk)(random));
        model.erase(pos, to);
        expected.erase(pos, to - pos);
      }
      SCOPED_TRACE("chunk " + std::to_string(chunk) + ", step " + std::to_string(step));
      expectHolds(model, expected);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// A load in pieces keeps its chunks at the size asked, and the index at two
// bytes a line: a file of 20 million empty lines must not cost a few hundred
// bytes a line as a document of the toolkit does.
TEST(ChunkedTextCost, EmptyLinesCostTwoBytesALineOfIndex) {
  std::string lines;
  for (int i = 0; i < 1 << 19; ++i) lines += "\r\n";
  ChunkedText model;
  for (int i = 0; i < 8; ++i) model.append(lines);
  EXPECT_EQ(model.lineCount(), (std::size_t{8} << 19) + 1);
  EXPECT_EQ(model.chunkCount(), model.size() / ChunkedText::kLoadChunkBytes);
  EXPECT_LE(model.indexBytes(), 2 * model.lineCount() + model.chunkCount() * 256);
  EXPECT_EQ(model.lineStart(model.lineCount() - 1), model.size());
}

// A large load lies in one block of memory of its own; edits, copies and
// assignments of such texts, over each other too, keep every byte and line.
TEST(ChunkedTextLargeLoad, KeepsItsBytesThroughEditsCopiesAndAssignments) {
  const auto text = [](std::string_view line, std::size_t bytes) {
    std::string whole;
    while (whole.size() < bytes) whole += line;
    return whole;
  };
  const std::string first = text("\x82\xA0" "abc\r\n", std::size_t{9} << 20);  // あabc
  const std::string second = text("xy\rz\r\n", std::size_t{10} << 20);
  const auto expectSame = [](const ChunkedText& model, const std::string& expected, const char* what) {
    EXPECT_EQ(model.size(), expected.size()) << what;
    EXPECT_TRUE(model.all() == expected) << what;
    std::size_t breaks = 0;
    std::size_t middle = 0;  // where the line in the middle of the text starts
    for (std::size_t cr = expected.find("\r\n"); cr != std::string::npos; cr = expected.find("\r\n", cr + 2)) {
      if (++breaks == model.lineCount() / 2) middle = cr + 2;
    }
    EXPECT_EQ(model.lineCount(), breaks + 1) << what;
    if (breaks > 2) {
      EXPECT_EQ(model.lineStart(model.lineCount() / 2), middle) << what;
    }
  };

  ChunkedText model;
  model.append(first);
  std::string expected = first;
  expectSame(model, expected, "loaded");
  // Into a full chunk, across a chunk's end, and at the end.
  const std::size_t edge = ChunkedText::kLoadChunkBytes;
  model.insert(edge, "\r\n");
  expected.insert(edge, "\r\n");
  model.erase(3 * edge - 5, 5 * edge + 7);
  expected.erase(3 * edge - 5, 2 * edge + 12);
  model.insert(model.size(), text("q", 3 * edge));
  expected += text("q", 3 * edge);
  expectSame(model, expected, "edited");

  ChunkedText copy(model);
  ChunkedText other;
  other.append(second);
  model = std::move(other);
  expectSame(model, second, "assigned over by another load");
  expectSame(copy, expected, "the copy made before");
  copy = model;
  expectSame(copy, second, "copied over");
  model.erase(0, model.size());
  expectSame(model, "", "emptied");
  expectSame(copy, second, "the copy of what was emptied");
}

TEST(ChunkedTextRange, RefusesPositionsPastTheEnd) {
  ChunkedText model;
  model.append("ab\r\n");
  EXPECT_THROW(model.insert(5, "x"), std::out_of_range);
  EXPECT_THROW(model.erase(3, 5), std::out_of_range);
  EXPECT_THROW(static_cast<void>(model.bytes(2, 1)), std::out_of_range);
  EXPECT_THROW(static_cast<void>(model.lineStart(2)), std::out_of_range);
}

}  // namespace
}  // namespace sorv
