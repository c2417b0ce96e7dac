// Correction files where only Linux can put them: names that differ in letter case alone, and
// links in place of the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wavpack/wavpack.h>

#include <string>

#include "fixtures/Fixtures.h"
#include "verify/CorrectionFileFixture.h"

namespace {

using fixtures::Expected;
using verifytest::Bad;
using verifytest::Observed;

class CorrectionFileLinuxTest : public verifytest::CorrectionFileFixture {};

TEST_F(CorrectionFileLinuxTest, TheNameAsGivenWinsAndOnlyARegularFileCounts) {
  // b.WVC is b.WV's own; b.wvc belongs to another file and would make it bad.
  const Expected own = WriteHybrid("b.WV", "b.WVC");
  WriteHybrid("other.wv", "b.wvc", true);
  // c.wvc is a folder, so c.WVC is taken.
  WriteHybrid("c.wv", "c.WVC");
  ASSERT_EQ(::mkdir(Path("c.wvc").c_str(), 0755), 0);
  // l.wvc is a link to l.wv's correction file.
  WriteHybrid("l.wv", "real-l.wvc");
  ASSERT_EQ(::symlink("real-l.wvc", Path("l.wvc").c_str()), 0);
  for (const char* name : {"b.WV", "c.wv", "l.wv"}) {
    SCOPED_TRACE(name);
    const Observed o = worker_.Check(Path(name));
    ASSERT_TRUE(o.opened) << o.openError;
    EXPECT_TRUE(o.mode & MODE_WVC);
    EXPECT_FALSE(Bad(o));
  }
}

TEST_F(CorrectionFileLinuxTest, ADanglingLinkIsNoCorrectionFile) {
  const auto danglingLink = [](const std::string& wvc) {
    ASSERT_EQ(::symlink("nowhere", wvc.c_str()), 0);
  };
  CheckStands({
      {"lossless beside a dangling link", "int16", danglingLink, true, true, false, false, false,
       false},
      {"hybrid beside a dangling link", "hybrid-no-wvc", danglingLink, true, false, false, false,
       false, false},
  });
}

}  // namespace
