// MD5 through Windows CNG, the way the Windows build hashes decoded audio.
#include "windows/CngMd5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CngMd5, KnownDigests) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    CngMd5 md5;
    md5.Update(c.input.data(), c.input.size());
    EXPECT_EQ(md5.HexDigest(), c.digest) << '"' << c.input << '"';
  }
}

TEST(CngMd5, PiecesHashLikeTheWhole) {
  const std::string chunk(1000, 'a');
  CngMd5 md5;
  for (int i = 0; i < 1000; ++i) md5.Update(chunk.data(), chunk.size());
  EXPECT_EQ(md5.HexDigest(), "7707d6ae4e027c70eea2a935c2296f21");

  CngMd5 split;
  split.Update("a", 1);
  split.Update("", 0);
  split.Update("bc", 2);
  EXPECT_EQ(split.HexDigest(), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
