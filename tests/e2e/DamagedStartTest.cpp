// The real binary on files whose start is damaged the ways disks and copies damage it, with and
// without a stored digest and with an unknown length: each one's list record, line by line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/BadList.h"
#include "e2e/Runner.h"
#include "fixtures/Fixtures.h"

namespace e2e {
namespace {

using fixtures::Damage;

// The digest group of a stored digest that the decoded audio does not match.
const std::vector<std::string> kMismatch = {"#   md5: [0-9a-f]{32}", "#  data: [0-9a-f]{32}",
                                            "# Data didn't match stored MD5 hash\\."};

std::vector<std::string> With(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

TEST(DamagedStart, EachStartGivesItsLines) {
  fixtures::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  struct Variant {
    const char* name;
    bool storeMd5;
    bool unknownLength;
  };
  const Variant md5{"md5", true, false};
  const Variant noMd5{"no-md5", false, false};
  const Variant unknown{"no-md5-unknown-length", false, true};
  const std::string lost = "# Audio missing at the start  \\(4,096 frames\\)\\.";
  const std::string shorter = "# File smaller than expected  \\(21,480 < 32,220 frames\\)\\.";
  const std::string index = "# First block's frame number damaged  \\(65,536 instead of 0\\)\\.";
  const std::string blocks = "# File has 1 bad block\\.";
  struct Row {
    Damage damage;
    Variant variant;
    std::vector<std::string> lines;  // empty: judged OK
  };
  const Row rows[] = {
      {Damage::ZeroHeader, md5, With({lost}, kMismatch)},
      {Damage::ZeroHeader, noMd5, {lost}},
      {Damage::ZeroHeader, unknown, {lost}},
      {Damage::DropFirstBlock, md5, With({lost}, kMismatch)},
      {Damage::DropFirstBlock, noMd5, {lost}},
      {Damage::DropFirstBlock, unknown, {lost}},
      // Another take's first block: its header gives its own length, and the digest differs.
      {Damage::ForeignFirstBlock, md5, With({shorter}, kMismatch)},
      {Damage::ForeignFirstBlock, noMd5, {shorter}},
      // Of the same format, as long in its first block, with no length and no digest: nothing
      // in the file tells the other take's audio from its own.
      {Damage::ForeignFirstBlock, unknown, {}},
      // The blocks after the first lie before the start it gives: out of place, and passed over;
      // the length the library works out from it is no length at all.
      {Damage::DamagedFirstIndex, md5, With({index, blocks}, kMismatch)},
      {Damage::DamagedFirstIndex, noMd5, {index, blocks}},
      {Damage::DamagedFirstIndex, unknown, {index, blocks}},
  };
  std::map<std::string, std::vector<std::string>> wanted;  // empty: judged OK
  int n = 0;
  for (const Row& row : rows) {
    fixtures::AudioSpec audio;
    audio.frames = 4096 * 5 + 1000;
    audio.seed = static_cast<uint32_t>(++n);
    fixtures::EncodeSpec encode;
    encode.blockSamples = 4096;
    encode.damage = row.damage;
    encode.storeMd5 = row.variant.storeMd5;
    encode.unknownLength = row.variant.unknownLength;
    const std::string path = dir.path() + "/" + std::to_string(n) + "-" + row.variant.name + ".wv";
    std::string error;
    ASSERT_TRUE(fixtures::WriteWavpack(path, audio, encode, nullptr, &error)) << path << error;
    wanted[path] = row.lines;
  }
  // A first block whose bytes fail its checksum: the library passes over it, counted.
  for (const bool storeMd5 : {true, false}) {
    fixtures::EncodeSpec encode;
    encode.blockSamples = 4096;
    encode.storeMd5 = storeMd5;
    const std::string path = dir.path() + "/failing-first-" + std::to_string(storeMd5) + ".wv";
    std::string error;
    fixtures::AudioSpec audio;
    audio.frames = 4096 * 5 + 1000;
    ASSERT_TRUE(fixtures::WriteWavpack(path, audio, encode, nullptr, &error)) << error;
    std::string bytes = ReadFile(path);
    const size_t middle = fixtures::ParseBlocks(bytes).at(0).size / 2;
    bytes[middle] = static_cast<char>(~bytes[middle]);
    ASSERT_TRUE(fixtures::WriteFile(path, bytes, &error)) << error;
    wanted[path] = {lost, "# File has 1 bad block\\."};
    if (storeMd5) wanted[path] = With(wanted[path], kMismatch);
  }
  // A correction file's blocks alone, under a name of its own.
  {
    fixtures::EncodeSpec encode;
    encode.hybrid = true;
    std::string error;
    fixtures::Expected e;
    ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + "/hybrid.wv", {}, encode, &e, &error)) << error;
    ASSERT_TRUE(
        fixtures::WriteFile(dir.path() + "/correction-alone.wv", ReadFile(e.wvcPath), &error))
        << error;
    wanted[e.path] = {};
    wanted[dir.path() + "/correction-alone.wv"] = {
        "# Couldn't open!", "# \\(\"can't unpack correction files alone!\"\\)"};
  }

  const RunResult r = RunQuillbrook({.args = {dir.path()}});
  ASSERT_TRUE(r.exited) << r.signal;
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const auto records = Records(ReadFile(dir.path() + "/BadFiles.txt"));
  size_t bad = 0;
  for (const auto& entry : wanted) bad += !entry.second.empty();
  EXPECT_EQ(records.size(), bad) << r.out;
  for (const auto& [path, lines] : wanted) {
    SCOPED_TRACE(path);
    if (lines.empty()) {
      EXPECT_EQ(records.count(path), 0u) << testing::PrintToString(records.at(path));
      continue;
    }
    ASSERT_EQ(records.count(path), 1u) << r.out;
    const std::vector<std::string>& listed = records.at(path);
    EXPECT_EQ(GroupFault(listed), "");
    ASSERT_EQ(listed.size(), lines.size()) << testing::PrintToString(listed);
    for (size_t i = 0; i < listed.size(); ++i) {
      EXPECT_TRUE(std::regex_match(listed[i], std::regex(lines[i])))
          << listed[i] << " !~ " << lines[i];
    }
  }
}

}  // namespace
}  // namespace e2e
