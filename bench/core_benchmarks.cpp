// Throughput of the cipher and plain text files and of the code page 932
// codec, against glibc iconv over the same text in the same run. Every rate is
// per byte of the text in code page 932, so rates and times compare directly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "shared/atomic_file_writer.h"
#include "shared/cipher_file.h"
#include "shared/cipher_key.h"
#include "codec/cp932_codec.h"
#include "testkit/iconv_converter.h"
#include "ratio_reporter.h"
#include "sample_text.h"
#include "testkit/scratch_folder.h"
#include "shared/text_file.h"
#include "shared/whole_file.h"

namespace {

using benchmark::State;
using sorv::testkit::IconvConverter;

constexpr const char* kCipherWrite = "cipher_write";
constexpr const char* kCipherRead = "cipher_read";
constexpr const char* kTextWrite = "text_write";
constexpr const char* kTextRead = "text_read";
constexpr const char* kCodecDecode = "codec_decode";
constexpr const char* kCodecEncode = "codec_encode";
constexpr const char* kIconvDecode = "iconv_cp932_to_utf16le";
constexpr const char* kIconvEncode = "iconv_utf16le_to_cp932";
constexpr const char* kIconvDecodeNewBuffer = "iconv_cp932_to_utf16le_new_buffer";
constexpr const char* kSaveOfCipherBytes = "save_of_ready_cipher_bytes";

// What one benchmark works on: the text, the key, and where its files go.
struct Fixture {
  const std::string& text;
  const sorv::CipherKey& key;
  const sorv::testkit::ScratchFolder& folder;
};

void setTextBytes(State& state, const Fixture& fixture) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fixture.text.size()));
}

// The text as UTF-16, by iconv, so that the references need nothing of the codec.
std::u16string utf16Of(const std::string& text) {
  IconvConverter decoder("UTF-16LE", "CP932");
  std::u16string out(text.size(), u'\0');
  const std::size_t bytes = decoder.convert(text.data(), text.size(), out.data(), out.size() * 2);
  out.resize(bytes / 2);
  return out;
}

void cipherWrite(State& state, const Fixture& fixture) {
  const std::string path = fixture.folder.file("write.mqd");
  for (auto _ : state) sorv::CipherFileWriter::write(path, fixture.text, fixture.key);
  setTextBytes(state, fixture);
}

void cipherRead(State& state, const Fixture& fixture) {
  const std::string path = fixture.folder.file("read.mqd");
  sorv::CipherFileWriter::write(path, fixture.text, fixture.key);
  // The sample text ends with CR LF, so the trip there and back is exact.
  if (sorv::CipherFileReader::read(path, fixture.key) != fixture.text) {
    state.SkipWithError("the cipher file does not read back as the text");
  }
  for (auto _ : state) {
    std::string text = sorv::CipherFileReader::read(path, fixture.key);
    benchmark::DoNotOptimize(text.data());
  }
  setTextBytes(state, fixture);
}

void textWrite(State& state, const Fixture& fixture) {
  const std::string path = fixture.folder.file("write.txt");
  for (auto _ : state) sorv::TextFileWriter::write(path, fixture.text);
  setTextBytes(state, fixture);
}

void textRead(State& state, const Fixture& fixture) {
  const std::string path = fixture.folder.file("read.txt");
  sorv::TextFileWriter::write(path, fixture.text);
  if (sorv::TextFileReader::read(path) != fixture.text) {
    state.SkipWithError("the text file does not read back as the text");
  }
  for (auto _ : state) {
    std::string text = sorv::TextFileReader::read(path);
    benchmark::DoNotOptimize(text.data());
  }
  setTextBytes(state, fixture);
}

void codecDecode(State& state, const Fixture& fixture) {
  const sorv::DecodedText decoded = sorv::decodeCp932(fixture.text);
  if (decoded.undecodable.count != 0 || decoded.text != utf16Of(fixture.text)) {
    state.SkipWithError("the codec decodes the text otherwise than iconv");
  }
  for (auto _ : state) {
    sorv::DecodedText text = sorv::decodeCp932(fixture.text);
    benchmark::DoNotOptimize(text.text.data());
  }
  setTextBytes(state, fixture);
}

void codecEncode(State& state, const Fixture& fixture) {
  const std::u16string utf16 = utf16Of(fixture.text);
  if (sorv::encodeCp932(utf16) != fixture.text) {
    state.SkipWithError("the codec does not encode the text back to its bytes");
  }
  for (auto _ : state) {
    std::string bytes = sorv::encodeCp932(utf16);
    benchmark::DoNotOptimize(bytes.data());
  }
  setTextBytes(state, fixture);
}

// The output buffers of the references are made once, outside the timing: the
// reference is iconv's bare conversion, the strictest yardstick.
void iconvDecode(State& state, const Fixture& fixture) {
  IconvConverter decoder("UTF-16LE", "CP932");
  std::u16string out(fixture.text.size(), u'\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        decoder.convert(fixture.text.data(), fixture.text.size(), out.data(), out.size() * 2));
    benchmark::ClobberMemory();
  }
  setTextBytes(state, fixture);
}

void iconvEncode(State& state, const Fixture& fixture) {
  IconvConverter encoder("CP932", "UTF-16LE");
  const std::u16string utf16 = utf16Of(fixture.text);
  std::string out(fixture.text.size(), '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(encoder.convert(utf16.data(), utf16.size() * 2, out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  if (out != fixture.text) state.SkipWithError("iconv does not encode the text back to its bytes");
  setTextBytes(state, fixture);
}

// What a load pays that the bare reference does not: a result in memory that
// is new for every call, whose pages the system has to provide on first touch.
void iconvDecodeNewBuffer(State& state, const Fixture& fixture) {
  IconvConverter decoder("UTF-16LE", "CP932");
  for (auto _ : state) {
    const auto out = std::make_unique_for_overwrite<char16_t[]>(fixture.text.size());
    benchmark::DoNotOptimize(
        decoder.convert(fixture.text.data(), fixture.text.size(), out.get(), fixture.text.size() * 2));
    benchmark::ClobberMemory();
  }
  setTextBytes(state, fixture);
}

// The floor under a cipher save: the same file's bytes, already enciphered,
// through the same replace-by-rename in the same 1 MiB pieces, synced alike.
void saveOfCipherBytes(State& state, const Fixture& fixture) {
  const std::string ready = fixture.folder.file("ready.mqd");
  sorv::CipherFileWriter::write(ready, fixture.text, fixture.key);
  const std::string bytes = sorv::readWholeFile(ready);
  const std::string path = fixture.folder.file("copy.mqd");
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  for (auto _ : state) {
    sorv::AtomicFileWriter file(path);
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
      file.write(std::string_view(bytes).substr(at, kPiece));
    }
    file.commit();
  }
  setTextBytes(state, fixture);
}

void registerAll(const Fixture& fixture) {
  const std::pair<const char*, void (*)(State&, const Fixture&)> benchmarks[] = {
      {kCipherWrite, cipherWrite}, {kCipherRead, cipherRead},   {kTextWrite, textWrite},
      {kTextRead, textRead},       {kCodecDecode, codecDecode}, {kCodecEncode, codecEncode},
      {kIconvDecode, iconvDecode}, {kIconvEncode, iconvEncode},
      {kIconvDecodeNewBuffer, iconvDecodeNewBuffer}, {kSaveOfCipherBytes, saveOfCipherBytes},
  };
  for (const auto& [name, function] : benchmarks) {
    // Saves wait for the disk in fsync, off the processor: wall time is what
    // the user waits, so every benchmark is timed by it alike.
    benchmark::RegisterBenchmark(name, [function = function, &fixture](State& state) {
      function(state, fixture);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    const std::string text =
        sorv::bench::makeSampleText(sorv::bench::kSampleTextSize, sorv::bench::kSampleTextSeed);
    const auto key = std::get<sorv::CipherKey>(sorv::acceptKey(sorv::kFallbackKey));
    const sorv::testkit::ScratchFolder folder;
    std::cout << "Text: " << text.size() << " bytes of code page 932, key \"" << sorv::kFallbackKey
              << "\"\n";
    const Fixture fixture{text, key, folder};
    registerAll(fixture);

    sorv::bench::RatioReporter reporter({
        {"cipher write / iconv CP932->UTF-16LE", kCipherWrite, kIconvDecode},
        {"cipher read / iconv CP932->UTF-16LE", kCipherRead, kIconvDecode},
        {"codec decode / iconv CP932->UTF-16LE", kCodecDecode, kIconvDecode},
        {"codec encode / iconv UTF-16LE->CP932", kCodecEncode, kIconvEncode},
        {"cipher write / save of ready cipher bytes", kCipherWrite, kSaveOfCipherBytes},
        {"cipher read / iconv into a new buffer", kCipherRead, kIconvDecodeNewBuffer},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
  } catch (const std::exception& error) {
    std::cerr << "core_benchmarks: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
