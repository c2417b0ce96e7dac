#pragma once
// A made-up file system for the search's tests, the same on every system: folders, files, links
// (to folders, to files, dangling, in loops), other items, folders that cannot be opened or
// entered, listings that fail part-way and files that vanish before they are described. Paths
// have the system's shape (FakeTree::Path): "/T/a" on Linux, "C:\T\a" on Windows.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Drives.h"
#include "platform/FileListing.h"
#include "platform/Paths.h"

class FakeTree final : public FileSystem {
 public:
  /// The root of every path of the tree.
  static std::u16string Root() { return PathSeparator() == u'/' ? u"/" : u"C:\\"; }
  /// The root joined with the names of relative, which are separated by '/'.
  static std::u16string Path(std::u16string_view relative) {
    std::u16string path = Root();
    while (!relative.empty()) {
      const size_t end = relative.find(u'/');
      const std::u16string_view name = relative.substr(0, end);
      if (!name.empty()) path = JoinPath(path, name);
      relative.remove_prefix(end == std::u16string_view::npos ? relative.size() : end + 1);
    }
    return path;
  }

  FakeTree() { nodes_[Root()] = Node{Type::Folder, 0, 0, 1, NextInode()}; }

  // Each maker takes a '/'-separated path below the root and makes the folders above it.
  void Folder(std::u16string_view relative) { Make(relative, {Type::Folder}); }
  void File(std::u16string_view relative, int64_t size = 0, uint64_t created = 0) {
    Make(relative, {Type::File, size, created});
  }
  /// A link holding target: '/'-separated, relative to the link's folder or absolute (Path).
  void Link(std::u16string_view relative, std::u16string_view target) {
    Node node{Type::Link};
    node.target = target;
    Make(relative, node);
  }
  /// A pipe, a socket or a device: no file, for the given reason.
  void Other(std::u16string_view relative, std::u16string_view problem) {
    Node node{Type::Other};
    node.problem = problem;
    Make(relative, node);
  }

  /// The folder cannot be opened, for the given reason.
  void Unreadable(std::u16string_view relative, std::u16string_view problem) {
    At(relative).openProblem = problem;
  }
  /// The folder can be listed but not entered: nothing in it can be looked up.
  void Unenterable(std::u16string_view relative, std::u16string_view problem) {
    At(relative).enterProblem = problem;
  }
  /// The folder's listing ends with the given reason after `items` items.
  void FailsAfter(std::u16string_view relative, size_t items, std::u16string_view problem) {
    Node& node = At(relative);
    node.failAfter = items;
    node.failProblem = problem;
  }
  /// The file is removed after it is listed, before it is described.
  void Vanishes(std::u16string_view relative) { At(relative).vanishes = true; }
  /// The item and everything made below it from now on lie on another file system.
  void Device(std::u16string_view relative, uint64_t device) { At(relative).device = device; }

  void SetCurrentFolder(std::u16string_view relative) { current_ = Path(relative); }
  void SetTemporaryFolder(std::u16string_view text) { temporary_ = text; }
  /// How often a folder was opened.
  size_t Opened() const { return opened_; }

  std::unique_ptr<FolderListing> OpenFolder(std::u16string_view path) const override {
    ++opened_;
    return std::make_unique<Listing>(*this, path);
  }
  ItemKind ItemKindOf(std::u16string_view path) const override {
    const Found found = Resolve(path, true);
    return found.node ? KindOf(*found.node) : ItemKind::Missing;
  }
  bool IdentityOf(std::u16string_view path, FolderId& id) const override {
    const Found found = Resolve(path, true);
    if (!found.node) return false;
    id = {found.node->device, found.node->inode};
    return true;
  }
  bool IsSymbolicLink(std::u16string_view path) const override {
    const Found found = Resolve(path, false);
    return found.node && found.node->type == Type::Link;
  }
  bool ItemExists(std::u16string_view path) const override {
    return Resolve(path, false).node != nullptr;
  }
  bool AbsolutePath(std::u16string_view path, std::u16string& absolute) const override {
    if (!Usable(path)) return false;
    const Found found = Resolve(path, true);
    if (found.node) {
      absolute = found.path;
      return true;
    }
    std::vector<std::u16string> names;
    for (const std::u16string& name : Names(Absolute(path))) {
      if (name == u"..") {
        if (!names.empty()) names.pop_back();
      } else {
        names.push_back(name);
      }
    }
    absolute = Joined(names);
    return true;
  }
  bool AbsoluteText(std::u16string_view path, std::u16string& absolute) const override {
    if (!Usable(path)) return false;
    std::vector<std::u16string> names;
    for (const std::u16string& name : Names(Absolute(path))) {
      if (name != u"..") {
        names.push_back(name);
      } else if (names.empty()) {
        // ".." of the root is the root.
      } else if (names.back() == u".." || IsSymbolicLink(Joined(names))) {
        names.push_back(name);  // above a link's target, which only the file system knows
      } else {
        names.pop_back();
      }
    }
    absolute = Joined(names);
    return true;
  }
  std::u16string TemporaryFolder() const override { return temporary_; }

 private:
  enum class Type { File, Folder, Link, Other };
  struct Node {
    Type type;
    int64_t size = 0;
    uint64_t created = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    std::u16string target = {};       // a link's
    std::u16string problem = {};      // an other item's
    std::u16string openProblem = {};  // a folder's that cannot be opened
    std::u16string enterProblem = {};
    size_t failAfter = SIZE_MAX;
    std::u16string failProblem = {};
    bool vanishes = false;
    std::vector<std::u16string> children = {};  // in the order made: no name order to rely on
  };
  struct Found {
    const Node* node = nullptr;
    std::u16string path;   // links resolved
    std::u16string error;  // why node is null
    bool nothing = false;  // nothing is there (as against: it cannot be looked up)
  };

  class Listing final : public FolderListing {
   public:
    Listing(const FakeTree& tree, std::u16string_view path) : tree_(tree) {
      const Found found = tree.Resolve(path, true);
      if (!found.node) {
        problem_ = found.error;
        return;
      }
      id_ = {found.node->device, found.node->inode};
      if (found.node->type != Type::Folder) {
        problem_ = u"not a directory";
      } else if (!found.node->openProblem.empty()) {
        problem_ = found.node->openProblem;
      } else {
        folder_ = found.node;
        path_ = found.path;
        problem_ = folder_->enterProblem;
      }
    }
    bool Ok() const override { return folder_ != nullptr; }
    bool Next(ListingRecord& record) override {
      if (!folder_ || next_ == folder_->children.size()) return false;
      if (next_ == folder_->failAfter) {
        if (problem_.empty()) problem_ = folder_->failProblem;
        return false;
      }
      record = ListingRecord{};
      record.name = folder_->children[next_++];
      const Node& item = tree_.nodes_.at(JoinPath(path_, record.name));
      record.isLink = item.type == Type::Link;
      if (!record.isLink) {
        // The listing tells the type; only a link needs a lookup.
        record.kind = KindOf(item);
        record.problem = item.problem;
      } else if (!folder_->enterProblem.empty()) {
        record.kind = ItemKind::Missing;
        record.problem = folder_->enterProblem;
      } else {
        const Found target = tree_.Resolve(JoinPath(path_, record.name), true);
        record.kind = target.node ? KindOf(*target.node) : ItemKind::Missing;
        record.problem = target.node ? target.node->problem : target.error;
        if (target.nothing) record.problem = u"dangling link";
        record.gone = target.nothing;
      }
      return true;
    }
    bool Describe(ListingRecord& record) const override {
      if (!folder_) return false;
      if (!folder_->enterProblem.empty()) {
        record.problem = folder_->enterProblem;
        return false;
      }
      const Found found = tree_.Resolve(JoinPath(path_, record.name), true);
      if (!found.node || found.node->vanishes) {
        record.problem = found.nothing && record.isLink ? u"dangling link"
                         : found.node                   ? u"no such file or directory"
                                                        : found.error;
        return false;
      }
      if (found.node->type != Type::File) {
        record.problem = found.node->problem.empty() ? u"not a regular file" : found.node->problem;
        return false;
      }
      record.created = found.node->created;
      record.size = found.node->size;
      record.device = found.node->device;
      return true;
    }
    void Close() override { folder_ = nullptr; }

   private:
    const FakeTree& tree_;
    const Node* folder_ = nullptr;
    std::u16string path_;
    size_t next_ = 0;
  };

  static ItemKind KindOf(const Node& node) {
    switch (node.type) {
      case Type::File: return ItemKind::File;
      case Type::Folder: return ItemKind::Folder;
      case Type::Other: return ItemKind::Other;
      case Type::Link: break;
    }
    return ItemKind::Missing;
  }

  uint64_t NextInode() { return ++inodes_; }

  static bool Usable(std::u16string_view path) {
    return !path.empty() && path.find(u'\0') == std::u16string_view::npos;
  }
  bool IsAbsolute(std::u16string_view path) const { return path.starts_with(Root()); }
  std::u16string Absolute(std::u16string_view path) const {
    return IsAbsolute(path) ? std::u16string(path) : JoinPath(current_, path);
  }
  // The names of an absolute path below the root, "." and empty ones left out.
  static std::vector<std::u16string> Names(std::u16string_view absolute) {
    std::vector<std::u16string> names;
    std::u16string_view rest = absolute.substr(Root().size());
    while (!rest.empty()) {
      size_t end = 0;
      while (end < rest.size() && !IsPathSeparator(rest[end])) ++end;
      const std::u16string_view name = rest.substr(0, end);
      if (!name.empty() && name != u".") names.emplace_back(name);
      rest.remove_prefix(end == rest.size() ? end : end + 1);
    }
    return names;
  }
  static std::u16string Joined(const std::vector<std::u16string>& names) {
    std::u16string path = Root();
    for (const std::u16string& name : names) path = JoinPath(path, name);
    return path;
  }

  // What path leads to, as the kernel walks it: links met on the way are followed, the last
  // one only with followLast; ".." after a link leaves the link's target.
  Found Resolve(std::u16string_view path, bool followLast) const {
    Found found;
    if (!Usable(path)) {
      found.error = u"no such file or directory";
      found.nothing = true;
      return found;
    }
    const std::u16string absolute = Absolute(path);
    // A trailing separator asks for a folder, links followed.
    const bool folderOnly = absolute.size() > Root().size() && IsPathSeparator(absolute.back());
    followLast = followLast || folderOnly;
    std::deque<std::u16string> queue;
    for (std::u16string& name : Names(absolute)) queue.push_back(std::move(name));
    std::vector<std::u16string> at;
    const Node* node = &nodes_.at(Root());
    int hops = 0;
    while (!queue.empty()) {
      const std::u16string name = queue.front();
      queue.pop_front();
      if (node->type != Type::Folder) {
        found.error = u"not a directory";
        found.nothing = true;
        return found;
      }
      if (!node->enterProblem.empty()) {
        found.error = node->enterProblem;
        return found;
      }
      if (name == u"..") {
        if (!at.empty()) at.pop_back();
        node = &nodes_.at(Joined(at));
        continue;
      }
      at.push_back(name);
      const auto it = nodes_.find(Joined(at));
      if (it == nodes_.end()) {
        found.error = u"no such file or directory";
        found.nothing = true;
        return found;
      }
      node = &it->second;
      if (node->type != Type::Link || (queue.empty() && !followLast)) continue;
      if (++hops > 40) {
        found.error = u"too many levels of symbolic links";
        return found;
      }
      at.pop_back();
      if (IsAbsolute(node->target)) at.clear();
      const std::vector<std::u16string> names =
          Names(IsAbsolute(node->target) ? node->target : JoinPath(Root(), node->target));
      queue.insert(queue.begin(), names.begin(), names.end());
      node = &nodes_.at(Joined(at));
    }
    if (folderOnly && node->type != Type::Folder) {
      found.error = u"not a directory";
      found.nothing = true;
      return found;
    }
    found.node = node;
    found.path = Joined(at);
    return found;
  }

  Node& At(std::u16string_view relative) { return nodes_.at(Path(relative)); }

  void Make(std::u16string_view relative, Node node) {
    const std::u16string path = Path(relative);
    if (nodes_.count(path) != 0) return;
    const size_t cut = relative.rfind(u'/');
    const std::u16string_view above =
        cut == std::u16string_view::npos ? u"" : relative.substr(0, cut);
    if (nodes_.count(Path(above)) == 0) Folder(above);
    Node& folder = nodes_.at(Path(above));
    folder.children.emplace_back(relative.substr(cut == std::u16string_view::npos ? 0 : cut + 1));
    node.device = folder.device;
    node.inode = NextInode();
    nodes_[path] = node;
  }

  std::map<std::u16string, Node> nodes_;
  uint64_t inodes_ = 0;
  std::u16string current_ = Root();
  std::u16string temporary_ = Path(u"tmp");
  mutable size_t opened_ = 0;
};

/// Drives for the tree: roots given as FakeTree paths, and the devices of the kernel's own file
/// systems.
class FakeDrives final : public DriveTable {
 public:
  FakeDrives(std::vector<std::u16string> roots, std::set<uint64_t> kernel = {})
      : roots_(std::move(roots)), kernel_(std::move(kernel)) {}
  bool IsDriveRoot(std::u16string_view absolute) const override {
    for (const std::u16string& root : roots_) {
      if (absolute == root) return true;
    }
    return false;
  }
  std::u16string_view RootOf(std::u16string_view absolute) const override {
    std::u16string_view best;
    for (const std::u16string& root : roots_) {
      const bool below = absolute.starts_with(root) &&
                         (absolute.size() == root.size() || IsPathSeparator(root.back()) ||
                          IsPathSeparator(absolute[root.size()]));
      if (below && root.size() > best.size()) best = root;
    }
    return best;
  }
  bool IsKernelFileSystem(uint64_t device) const override { return kernel_.count(device) != 0; }

 private:
  std::vector<std::u16string> roots_;
  std::set<uint64_t> kernel_;
};
