#include "app/BadFileList.h"

#include "console/ConsoleText.h"
#include "discovery/FallbackPath.h"
#include "platform/FileStream.h"
#include "platform/Paths.h"
#include "platform/SystemConventions.h"

namespace {

constexpr size_t kBufferBytes = 64 * 1024;
// A fallback name can be taken between the check and the create; try the next free one.
constexpr int kFallbackTries = 16;

}  // namespace

BadFileList::~BadFileList() { Close(); }

bool BadFileList::Create(std::u16string_view folder) {
  return CreateAt(JoinPath(folder, u"BadFiles.txt"), false) || CreateInTemporaryFolder();
}

bool BadFileList::CreateInTemporaryFolder() {
  for (int i = 0; i < kFallbackTries; ++i) {
    if (CreateAt(FallbackBadListPath(), true)) return true;
  }
  return false;
}

bool BadFileList::CreateAt(const std::u16string& path, bool exclusive) {
  Close();
  path_ = path;
  failure_.clear();
  file_ = OpenRegularFile(path, exclusive ? FileAccess::CreateNew : FileAccess::CreateOrEmpty,
                          &failure_);
  if (file_ == nullptr) return false;
  // Room for the longest path and a whole problem group, so that nothing reaches the disk
  // before the group's own commit.
  std::setvbuf(file_, nullptr, _IOFBF, kBufferBytes);
  return true;
}

bool BadFileList::Put(const std::string& bytes) {
  if (file_ == nullptr) return false;
  return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

bool BadFileList::StartRecord(std::u16string_view path) {
  std::u16string shown(path);
  for (char16_t& ch : shown) {
    if (IsControlChar(ch)) ch = u'?';
  }
  return Put(PathBytes(shown) + TextLineEnd());
}

bool BadFileList::WriteText(std::u16string_view text) {
  std::string bytes;
  for (char16_t ch : text) {
    if (ch == u'\n') {
      bytes += TextLineEnd();
    } else {
      bytes += static_cast<char>(ch < 0x80 ? ch : u'?');
    }
  }
  return Put(bytes);
}

bool BadFileList::WriteProblemGroup(const std::vector<ProblemLine>& lines) {
  for (const ProblemLine& line : lines) {
    if (!WriteText(u"# " + LineText(line) + u"\n")) return false;
  }
  // Each problem is on the disk before the run goes on.
  return Commit();
}

bool BadFileList::WriteOpenFailure(std::u16string_view path, std::u16string_view reason) {
  return StartRecord(path) && WriteText(u"# Couldn't open!\n") &&
         WriteText(u"# (\"" + std::u16string(reason) + u"\")\n") && Commit();
}

bool BadFileList::WriteFolderProblem(std::u16string_view path, std::u16string_view reason) {
  return StartRecord(path) &&
         WriteText(u"# Couldn't search folder (" + std::u16string(reason) + u").\n") && Commit();
}

bool BadFileList::Commit() { return file_ != nullptr && CommitToDisk(file_); }

bool BadFileList::Close() {
  if (file_ == nullptr) return true;
  const bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok;
}

void BadFileList::Delete() {
  Close();
  // A list that cannot be deleted is only left behind; the run's verdicts stand.
  RemoveFile(path_);
}
