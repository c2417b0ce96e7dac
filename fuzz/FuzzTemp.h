#pragma once
// Files of the fuzz process's own, in a folder made once and emptied and removed at exit.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fuzzing {

/// Writes `size` bytes as the whole content of `path`; aborts when that fails, as a harness
/// that cannot write its input would report nothing but noise.
inline void WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

/// The process's temporary folder ($TMPDIR, else /tmp), created on first use.
class TempFolder {
 public:
  static TempFolder& Get() {
    static TempFolder* folder = new TempFolder;  // never destroyed: atexit removes the files
    return *folder;
  }
  /// The path of `name` in the folder; the file is removed at exit.
  std::string File(const char* name) {
    names_.push_back(dir_ + "/" + name);
    return names_.back();
  }

 private:
  TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/qb-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir_ = pattern;
    std::atexit([] {
      TempFolder& f = Get();
      for (const std::string& name : f.names_) ::unlink(name.c_str());
      ::rmdir(f.dir_.c_str());
    });
  }
  std::string dir_;
  std::vector<std::string> names_;
};

}  // namespace fuzzing
