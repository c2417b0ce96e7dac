#pragma once
// What the user's path names and which folders are never searched. A drive is what the
// platform calls one (on Linux the root or a mount point), and the "first folder" of a path is
// its first name below the root of the drive that holds it.
#include <string>
#include <string_view>

#include "platform/FileListing.h"

class DriveTable;

/// Cleans the user's path in place: removes the characters no name on this system can hold
/// (none on Linux, see RemoveForbiddenCharacters), then one trailing separator, but never turns
/// a root ("/", "\\") into empty text.
void NormalisePath(std::u16string& path);

/// True when path names an existing item that is not a folder (links followed).
bool IsExistingFile(std::u16string_view path, const FileSystem& files = SystemFileSystem());

/// True when the absolute form of path is the root of a drive of the given table (the
/// system's drives without one).
bool IsDrive(std::u16string_view path, const DriveTable& drives,
             const FileSystem& files = SystemFileSystem());
bool IsDrive(std::u16string_view path);

/// The first name of absolutePath below the root of the drive that holds it. False when
/// absolutePath is not absolute or is itself that root. "." and ".." are resolved as text
/// first; the file system is not asked.
bool FirstFolderName(std::u16string_view absolutePath, std::u16string& name,
                     const DriveTable& drives);
bool FirstFolderName(std::u16string_view absolutePath, std::u16string& name);

/// True when the first folder name of path's absolute form is a recycle bin: RECYCLED,
/// Recycler, $RECYCLE.BIN, .Trash or .Trash-<digits>, A-Z folded.
bool IsRecycleBin(std::u16string_view path, const DriveTable& drives,
                  const FileSystem& files = SystemFileSystem());
bool IsRecycleBin(std::u16string_view path);

/// True when the first folder name of path's absolute form is "System Volume Information" or
/// "lost+found", A-Z folded.
bool IsVolumeInfoFolder(std::u16string_view path, const DriveTable& drives,
                        const FileSystem& files = SystemFileSystem());
bool IsVolumeInfoFolder(std::u16string_view path);

/// True when path (links followed) lies on one of the kernel's own file systems of the given
/// table (the system's drives without one): /proc, /sys, /dev and the like hold no audio.
bool IsInKernelFileSystem(std::u16string_view path, const DriveTable& drives,
                          const FileSystem& files = SystemFileSystem());
bool IsInKernelFileSystem(std::u16string_view path);

enum class SystemFolder { None, RecycleBin, VolumeInfo };

/// What the first folder name of a clean absolute path makes it; the file search keeps the
/// absolute form of the folder it is in and so needs no lookup per folder.
SystemFolder SystemFolderAt(std::u16string_view absolute, const DriveTable& drives);

/// A path given to check, looked at once: what it names, its absolute forms and what the run
/// must know of where it lies.
struct Target {
  /// As typed, cleaned (NormalisePath): what the screen shows and what the search lists under.
  std::u16string typed;
  /// As text, links not resolved (AbsoluteText), so that it names the same item from anywhere:
  /// the list's paths start with it. `typed` when it has no absolute form.
  std::u16string absolute;
  /// Links resolved (AbsolutePath): what the drive and system-folder facts are about. Empty
  /// when it has no absolute form.
  std::u16string resolved;
  bool folder = false;                             ///< a folder to search; otherwise a file
  bool drive = false;                              ///< the root of a drive (IsDrive)
  SystemFolder systemFolder = SystemFolder::None;  ///< IsRecycleBin, IsVolumeInfoFolder
  bool kernelFileSystem = false;                   ///< IsInKernelFileSystem

  /// Nothing to check there: a recycle bin, a volume-information folder, the kernel's own.
  bool IsSystemPath() const { return systemFolder != SystemFolder::None || kernelFileSystem; }
};

/// Looks at the path the user typed: cleans it into `target.typed`, and when it fits the
/// system and names a folder or another existing item, fills in the rest and returns true.
bool ResolveTarget(std::u16string typed, Target& target, const DriveTable& drives,
                   const FileSystem& files = SystemFileSystem());
bool ResolveTarget(std::u16string typed, Target& target);
