#pragma once
// What the tests of the run sequence and the check loop share: a run on a console that keeps its
// screen with the world beyond it replaced, its rows, and a small library of two folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/CheckRun.h"
#include "app/RunSequence.h"
#include "console/MemoryConsole.h"
#include "fixtures/Fixtures.h"
#include "fixtures/FsPath.h"
#include "platform/Utf.h"

namespace apptest {

struct Harness {
  MemoryConsole console;
  RunHooks hooks;
  int beeps = 0;
  std::vector<std::u16string> opened;

  explicit Harness(uint32_t processors, int32_t width = 100) : console(width) {
    hooks.processorCount = processors;
    hooks.check.alertBeep = [this] { ++beeps; };
    hooks.sleepMs = [](uint32_t) {};
    hooks.registerFolderMenu = [] {};
    hooks.openList = [this](const std::u16string& path) { opened.push_back(path); };
  }
  // The memory console says nobody is at a key, so the run must not wait for one.
  ~Harness() { EXPECT_EQ(console.KeyWaits(), 0) << "no key wait without a terminal"; }

  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int32_t r = 0; r <= console.CursorPosition().row; ++r) {
      std::string row = EncodeBytes(console.RowText(r));
      const size_t first = row.find_first_not_of(' ');
      rows.push_back(first == std::string::npos ? "" : row.substr(first));
    }
    return rows;
  }
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(fixtures::FsPath(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The rows right under the file's own row, up to the next file row or the summary rule.
inline std::vector<std::string> RowsUnder(const std::vector<std::string>& rows,
                                          const std::string& name) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].find(":  " + name) == std::string::npos) continue;
    std::vector<std::string> under;
    for (size_t k = i + 1; k < rows.size(); ++k) {
      if (rows[k].find(":  ") != std::string::npos || rows[k].starts_with("____") ||
          rows[k].empty()) {
        break;
      }
      under.push_back(rows[k]);
    }
    return under;
  }
  ADD_FAILURE() << "no row for " << name;
  return {};
}

// Two folders, a/ with a good and a bad file and b/ with a short one.
struct TwoFolders {
  fixtures::TempDir dir;
  std::string a = dir.path() + "/a";
  std::string b = dir.path() + "/b";

  void Write() {
    std::string error;
    fixtures::Expected e;
    for (const auto& [folder, kind] : {std::pair{a, "int16"}, {a, "wrong-md5"}, {b, "truncated"}}) {
      ASSERT_TRUE(fixtures::MakeDirs(folder, &error)) << error;
      ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind(kind), folder, &e, &error)) << error;
    }
  }
};

}  // namespace apptest
