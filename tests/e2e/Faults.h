#pragma once
// What the hardening tests do to a run from outside: samples written, linked and removed,
// modes taken away and put back, another user, a process stopped and watched through /proc.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Runner.h"
#include "fixtures/Fixtures.h"

namespace e2e {

using Clock = std::chrono::steady_clock;

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Writes a fixture kind's content with other audio length and seed under `path`.
inline void WriteSample(const std::string& path, const char* kind, uint32_t frames, uint32_t seed,
                        fixtures::Expected* expected = nullptr) {
  const fixtures::Kind* k = fixtures::FindKind(kind);
  ASSERT_NE(k, nullptr) << kind;
  fixtures::AudioSpec audio = k->audio;
  audio.frames = frames;
  audio.seed = seed;
  std::string error;
  ASSERT_TRUE(fixtures::WriteWavpack(path, audio, k->encode, expected, &error)) << error;
}

inline void Link(const std::string& from, const std::string& to) {
  ASSERT_EQ(::link(from.c_str(), to.c_str()), 0) << to << ": " << std::strerror(errno);
}

inline void MakeDir(const std::string& path) {
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path << ": " << std::strerror(errno);
}

// Removes a folder and everything below it.
inline void RemoveTree(const std::string& path) {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* item = ::readdir(dir)) {
      const std::string name = item->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat st;
      if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        RemoveTree(child);
      } else {
        ::unlink(child.c_str());
      }
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

// The user that runs the binary where an item of mode 000 must be unreadable to it: root reads
// everything, so a root test runs it as nobody; anyone else runs it as themselves.
inline constexpr uid_t kNobody = 65534;
inline uid_t UnprivilegedUid() { return ::geteuid() == 0 ? kNobody : 0; }

// Gives the run's user the library folder, so that its list can be written there.
inline void HandOver(const std::string& dir) {
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
  }
}

// Puts a mode back when the test ends, so that the temporary folder can be removed.
struct ModeRestore {
  std::string path;
  mode_t mode;
  ~ModeRestore() { ::chmod(path.c_str(), mode); }
};

// An item with every permission taken away until the end of the scope (then `mode` again), and
// the user to run the binary as for whom it is unreadable.
struct Locked {
  Locked(const std::string& path, mode_t mode) : restore{path, mode} {
    EXPECT_EQ(::chmod(path.c_str(), 0), 0) << path << ": " << std::strerror(errno);
  }
  // False when that user reads it anyway; the test then has nothing to show.
  bool Unreadable() const { return uid != 0 || ::access(restore.path.c_str(), R_OK) != 0; }

  ModeRestore restore;
  uid_t uid = UnprivilegedUid();
};

// The process's state letter from /proc (R, S, T, Z...), or 0.
inline char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

inline bool StopAndWait(BackgroundRun& run) {
  if (!run.Signal(SIGSTOP)) return false;
  for (int i = 0; i < 5000; ++i) {
    if (ProcessState(run.pid()) == 'T') return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Bytes the process has read so far through read(2) and its relatives (all threads), or -1.
inline long long BytesRead(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (in >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// The folders below `root` that the process holds open.
inline std::vector<std::string> OpenFoldersBelow(pid_t pid, const std::string& root) {
  std::vector<std::string> open;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (dir == nullptr) return open;
  while (const dirent* item = ::readdir(dir)) {
    char target[4096];
    const ssize_t n = ::readlink((fds + "/" + item->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string path(target, static_cast<size_t>(n));
    if (path.starts_with(root + "/")) open.push_back(path);
  }
  ::closedir(dir);
  return open;
}

}  // namespace e2e
