#include "shared/cipher_file_probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

namespace sorv {
namespace {

using testkit::ScratchFolder;
using testkit::writeBytes;

// What stands at the path is looked at, not its name; nothing that is no
// regular file is read, and a pipe without a writer does not hold the probe.
TEST(CipherFileProbe, LooksAtWhatThePathLeadsTo) {
  ScratchFolder folder;
  writeBytes(folder.file("cipher.txt"), "8311q\r\n");
  writeBytes(folder.file("plain.mqd"), "8311q\r\nhello\r\n");
  ASSERT_EQ(::symlink("cipher.txt", folder.file("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(folder.file("pipe.mqd").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(folder.file("folder.mqd").c_str(), 0700), 0);
  // Cipher text from the 64 KiB mark on is past what the probe reads.
  writeBytes(folder.file("late.mqd"), std::string(kCipherProbeSize, 'x') + "8311q\r\n");
  std::string longCipher;
  while (longCipher.size() < kCipherProbeSize) longCipher += "8311q\r\n";
  writeBytes(folder.file("long.mqd"), longCipher + "not cipher");

  EXPECT_TRUE(readsAsCipherFile(folder.file("cipher.txt")));
  EXPECT_TRUE(readsAsCipherFile(folder.file("link")));
  EXPECT_TRUE(readsAsCipherFile(folder.file("long.mqd"))) << "judged by its first 64 KiB";
  EXPECT_FALSE(readsAsCipherFile(folder.file("plain.mqd")));
  EXPECT_FALSE(readsAsCipherFile(folder.file("late.mqd")));
  EXPECT_FALSE(readsAsCipherFile(folder.file("pipe.mqd")));
  EXPECT_FALSE(readsAsCipherFile(folder.file("folder.mqd")));
  EXPECT_FALSE(readsAsCipherFile(folder.file("missing.mqd")));
}

}  // namespace
}  // namespace sorv
