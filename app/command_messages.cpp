/*
 * Turns the failures a file command throws into Japanese messages, and builds the questions and
 * notices the commands show. failureOf runs an operation and hands each failure type it catches to
 * that type's builder below. Each message joins its parts with "\r": a headline, usually the
 * file's name passed through shownName, then detail. Sizes are counted in mebibytes, with a file's
 * size or a load's need rounded up and the limits rounded down.
 */
#include "app/command_messages.h"

#include "app/shown_name.h"

#include <cstdio>
#include <optional>

#include "app/save_messages.h"

namespace sorv {
namespace {

// The UTF-8 bytes of a Unicode scalar value, for quoting it in a message.
std::string utf8Of(std::uint32_t codePoint) {
  // Picks one to four bytes by range. U+3042 is below 0x10000, so it gives 0xE3, then
  // 0x80|(0xC1&0x3F)=0x81, then 0x80|0x02=0x82. The only caller passes values isPrintable accepts,
  // so the four-byte branch never sees anything above 0x10FFFF.
  std::string out;
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}

// Rejects the C0 controls, DEL, the C1 controls, the surrogates and anything beyond 0x10FFFF; such
// a value is shown by its U+ name alone.
bool isPrintable(std::uint32_t codePoint) {
  const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  return !control && !surrogate && codePoint <= 0x10FFFF;
}

std::string codePointName(std::uint32_t codePoint) {
  char name[16];
  // Pads to at least four hex digits: 0x41 gives "U+0041" and 0x20BB7 gives "U+20BB7". Sixteen
  // bytes hold even "U+FFFFFFFF".
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  return name;
}

// `number` with its digits in groups of three, as figures are read in Japanese text.
std::string grouped(std::uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it, so 1234567 gets
    // commas before index 1 and index 4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

// The handlers are tried in the order written, so if one of these types derives from another, the
// one listed first takes it.
std::optional<std::string> failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const UnsafeLink& error) {
    return unsafeLinkMessage(error);
  } catch (const SaveLeftCopy& error) {
    return leftCopyMessage(error);
  } catch (const FileError& error) {
    return fileErrorMessage(error);
  } catch (const NotRegularFile& error) {
    return notRegularFileMessage(error);
  } catch (const FileTooLarge& error) {
    return tooLargeMessage(error);
  } catch (const LoadExceedsMemory& error) {
    return exceedsMemoryMessage(error);
  } catch (const MemoryExhausted& error) {
    return memoryExhaustedMessage(error);
  } catch (const UnencodableCharacter& error) {
    return unencodableMessage(error);
  }
  // Reached only when operation returned without throwing.
  return std::nullopt;
}

std::string fileErrorMessage(const FileError& error) {
  std::string what;
  switch (error.operation()) {
    case FileError::Operation::Open: what = "ファイルを開けませんでした。"; break;
    case FileError::Operation::Read: what = "ファイルを読み込めませんでした。"; break;
    case FileError::Operation::Write: what = "ファイルに書き込めませんでした。"; break;
    case FileError::Operation::CreateTemporary:
      what = "保存のための一時ファイルを、このファイルと同じフォルダーに作れませんでした。";
      break;
    case FileError::Operation::KeepAttributes:
      what = "ファイルの拡張属性を引き継げないため、保存しませんでした。";
      break;
    case FileError::Operation::KeepOldCopy:
      what = "書き込む前に元の内容の控えを作るフォルダーを使えないため、保存しませんでした。";
      break;
  }
  // The message has three lines: what failed, the shown path, and the reason after "理由: ". An
  // operation none of the cases names leaves the first line empty.
  return what + "\r" + shownName(error.path()) + "\r理由: " + error.reason();
}

std::string notRegularFileMessage(const NotRegularFile& error) {
  std::string kind;
  switch (error.type()) {
    case FileType::Fifo: kind = "名前付きパイプ"; break;
    case FileType::CharacterDevice: kind = "キャラクタデバイス"; break;
    case FileType::BlockDevice: kind = "ブロックデバイス"; break;
    case FileType::Socket: kind = "ソケット"; break;
    case FileType::Other: kind = "特殊なファイル"; break;
  }
  // save() picks the headline: either a save that stopped without replacing the file, or a load
  // that did not read it.
  const std::string what = error.save() ? "通常のファイルではないため、置き換えずに保存をやめました。"
                                        : "通常のファイルではないため読み込みませんでした。";
  return what + "\r" + shownName(error.path()) + "\r種類: " + kind;
}

std::string unencodableMessage(const UnencodableCharacter& error) {
  const std::uint32_t codePoint = error.codePoint();
  std::string character = codePointName(codePoint);
  // A printable value appears as its character and its name, as in 「あ」(U+3042); any other value
  // appears as the name alone.
  if (isPrintable(codePoint)) character = "「" + utf8Of(codePoint) + "」(" + character + ")";
  // With a kept byte, the position holds a raw byte from the load rather than a character, so the
  // message names the byte in hex, such as 0x81.
  if (const std::optional<unsigned char> byte = error.keptByte()) {
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", static_cast<unsigned>(*byte));
    const std::string place = std::to_string(error.line()) + " 行 " + std::to_string(error.column()) + " 文字目";
    if (error.reason() == UnencodableCharacter::Reason::JoinsRawByte) {
      return place + "の読めないバイト " + name + " は、保存すると前後の文字やバイトとつながって、別の文字として" +
             "読まれてしまいます。\r保存しませんでした。間に空白を入れるか、そのバイトを消してから保存してください。";
    }
    return place + "の読めないバイト " + name + " は書き込めません。\r保存しませんでした。";
  }
  // There is no kept byte, but the character itself would run together with the raw byte just
  // before it.
  if (error.reason() == UnencodableCharacter::Reason::JoinsRawByte) {
    return std::to_string(error.line()) + " 行 " + std::to_string(error.column()) + " 文字目の文字 " +
           character + " は、直前の読めないバイトとつながって別の文字になってしまいます。\r" +
           "保存しませんでした。間に空白を入れるか、そのバイトを消してから保存してください。";
  }
  return "シフトJISで表せない文字 " + character + " が " + std::to_string(error.line()) + " 行 " +
         std::to_string(error.column()) + " 文字目にあります。\r" +
         "保存しませんでした。この文字を直してから保存してください。";
}

std::string tooLargeMessage(const FileTooLarge& error) {
  constexpr std::uint64_t kMegabyte = 1024 * 1024;
  // The size is rounded up and the limit down: 1,258,292 bytes gives (1,258,292 + 1,048,575) /
  // 1,048,576 = 2 MB.
  return "ファイルが大きすぎるため読み込みませんでした。\r" + shownName(error.path()) + "\r大きさ: " +
         std::to_string((error.size() + kMegabyte - 1) / kMegabyte) + " MB（読み込めるのは " +
         std::to_string(error.largest() / kMegabyte) + " MB まで）";
}

std::string exceedsMemoryMessage(const LoadExceedsMemory& error) {
  constexpr std::uint64_t kMegabyte = 1024 * 1024;
  // Uses the same rounding as tooLargeMessage, with each figure grouped in threes, such as a need
  // of 1,234 MB.
  return "メモリが足りなくなるため読み込みませんでした。\r" + shownName(error.path()) + "\r行数: " + grouped(error.lines()) +
         " 行\r必要なメモリ: 約 " + grouped((error.needed() + kMegabyte - 1) / kMegabyte) +
         " MB（このコンピューターで読み込みに使えるのは " + grouped(error.budget() / kMegabyte) + " MB まで）";
}

std::string memoryExhaustedMessage(const MemoryExhausted& error) {
  // save() picks both the headline and what is said to be unchanged: the file after a save, or the
  // open text after a load.
  if (error.save()) {
    return "メモリが足りなくなったため保存しませんでした。\r" + error.path() + "\rファイルは元のままです。";
  }
  return "メモリが足りなくなったため読み込みませんでした。\r" + error.path() + "\r開いている文章は元のままです。";
}

std::string changedOnDiskQuestion(const std::string& path) {
  return "このファイルは、読み込みか保存をした後に、ほかのプログラムで変更されています。\r" + shownName(path) +
         "\r上書きすると、その変更は失われます。保存しますか？";
}

std::string plainOverCipherQuestion(const std::string& path) {
  return "暗号ファイルを平文で上書きしようとしています。\r" + shownName(path) +
         "\r保存すると、暗号にしていない文字がこのファイルに書き込まれます。保存しますか？";
}

std::string noCipherTokensMessage(const std::string& path) {
  return "このファイルには、暗号ファイルの文字（「q」で終わる16進数）がひとつもありません。\r" + shownName(path) +
         "\r暗号ファイルではないようです。";
}

// The load command shows this only when count is above zero.
std::string undecodableMessage(const UndecodableBytes& undecodable) {
  return "シフトJISの文字として読めないバイトが " + std::to_string(undecodable.count) +
         " か所ありました（最初は " + std::to_string(undecodable.firstLine) + " 行目）。\r" +
         "それらは元のバイトを表す色付きの記号で表示しています。そのまま保存すると元のバイトのまま書き込みます。";
}

}  // namespace sorv
