// sorv_journal_typed FOLDER: prints what the journals in FOLDER inserted, in
// the order written, deciphered with the fallback key where they are a cipher
// file's; the recovery test waits for it to hold what it typed before it
// kills the program.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "journal/journal_format.h"
#include "shared/cipher_key.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const sorv::CipherKey key = std::get<sorv::CipherKey>(sorv::acceptKey(sorv::kFallbackKey));
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1], error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
      for (const sorv::JournalEdit& edit : sorv::decodeJournal(bytes, key).edits) {
        std::fwrite(edit.inserted.bytes.data(), 1, edit.inserted.bytes.size(), stdout);
      }
    } catch (const sorv::NotAJournal&) {
      // Not yet written, or no journal.
    }
  }
  return 0;
}
