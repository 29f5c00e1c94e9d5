// sorv_write_cipher PATH [TEXT]: writes a cipher file at PATH with the
// start-up key, as Sorvane would save it: of the code page 932 text in the
// file TEXT, or else of twelve lines of Japanese text, for the tests that
// start a program on a file and for the pictures of the documents.
#include <cstdio>
#include <string>
#include <variant>

#include "shared/cipher_file.h"
#include "shared/whole_file.h"
#include "codec/cp932_codec.h"
#include "start/default_key.h"
#include "window/qt_strings.h"

int main(int argc, char* argv[]) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s PATH [TEXT]\n", argv[0]);
    return 2;
  }
  const auto key = sorv::acceptKey(sorv::encodeCp932(sorv::utf16Of(sorv::startupDefaultKey())));
  if (!std::holds_alternative<sorv::CipherKey>(key)) {
    std::fprintf(stderr, "the start-up key is no key\n");
    return 1;
  }
  // 日本語のテキスト、暗号ファイルから。 CR LF, twelve times
  std::string text;
  for (int line = 0; line < 12; ++line) {
    text += "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x81\x41\x88\xC3\x8D\x86"
            "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xA9\x82\xE7\x81\x42\r\n";
  }
  try {
    if (argc == 3) text = sorv::readWholeFile(argv[2]);
    sorv::CipherFileWriter::write(argv[1], text, std::get<sorv::CipherKey>(key));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
