// A text handed on a piece at a time, so that whoever writes it out never
// needs all of it in one string.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace sorv {

class TextSource {
 public:
  virtual ~TextSource() = default;

  // Calls onPiece with the text's bytes in order, in pieces of any size: a
  // piece may be empty, and may end inside a two-byte character or between
  // the CR and the LF of a line break. The text must not change meanwhile.
  virtual void forEachPiece(const std::function<void(std::string_view)>& onPiece) const = 0;
};

// A text the caller holds in one string, for as long as it is read.
class ViewedText final : public TextSource {
 public:
  explicit ViewedText(std::string_view text) noexcept : text_(text) {}
  void forEachPiece(const std::function<void(std::string_view)>& onPiece) const override { onPiece(text_); }

 private:
  std::string_view text_;
};

// A text held by the source itself.
class OwnedText final : public TextSource {
 public:
  explicit OwnedText(std::string text) noexcept : text_(std::move(text)) {}
  void forEachPiece(const std::function<void(std::string_view)>& onPiece) const override { onPiece(text_); }

 private:
  std::string text_;
};

}  // namespace sorv
