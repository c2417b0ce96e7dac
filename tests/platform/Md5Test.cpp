// MD5 as the system computes it (nettle on Linux, CNG on Windows): the test vectors of RFC 1321
// and pieces that hash like the whole.
#include "platform/Md5.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/Fixtures.h"

namespace {

// Finishing ends the message, so a second call on the same object would not repeat the digest.
std::string Digest(Md5& md5) {
  uint8_t digest[16];
  md5.Finish(digest);
  return fixtures::Hex(digest);
}

TEST(Md5Test, KnownDigests) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The 80-digit input is longer than MD5's 64-byte block, so it covers a message that spans
  // blocks, while the empty input covers an update of size zero.
  for (const auto& c : cases) {
    Md5 md5;
    md5.Update(c.input.data(), c.input.size());
    EXPECT_EQ(Digest(md5), c.digest) << '"' << c.input << '"';
  }
}

TEST(Md5Test, PiecesHashLikeTheWhole) {
  const std::string chunk(1000, 'a');
  Md5 md5;
  // This makes a million bytes. A piece of 1000 bytes is 15 blocks and 40 bytes over, so the
  // remainder has to be carried correctly from one call to the next.
  for (int i = 0; i < 1000; ++i) md5.Update(chunk.data(), chunk.size());
  EXPECT_EQ(Digest(md5), "7707d6ae4e027c70eea2a935c2296f21");

  Md5 split;
  split.Update("a", 1);
  // An empty piece in the middle must leave the state untouched.
  split.Update("", 0);
  split.Update("bc", 2);
  EXPECT_EQ(Digest(split), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5Test, FinishAndResetStartOver) {
  Md5 md5;
  md5.Update("abc", 3);
  EXPECT_EQ(Digest(md5), "900150983cd24fb0d6963f7d28e17f72");
  // No Reset comes before this: Finish alone must have cleared "abc", or the digest would be that
  // of "abca".
  md5.Update("a", 1);
  EXPECT_EQ(Digest(md5), "0cc175b9c0f1b6a831c399e269772661");
  md5.Update("junk", 4);
  md5.Reset();
  md5.Update("abc", 3);
  EXPECT_EQ(Digest(md5), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
