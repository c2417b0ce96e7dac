#pragma once
// What the user's path names and which folders are never searched. Linux has no drive letters:
// a drive is the root or a mount point, and the "first folder" of a path is its first component
// below the longest mount point that holds it.
#include <string>
#include <string_view>

class MountTable;

/// Cleans the user's path in place: removes one trailing '/', but never turns "/" into empty
/// text. Every other character is kept: none is forbidden in a Linux name.
void NormalisePath(std::u16string& path);

/// True when path names an existing item that is not a folder (links followed).
bool IsExistingFile(std::u16string_view path);

/// The absolute form of path: its canonical form (links, "." and ".." resolved) when it exists;
/// otherwise the current folder joined with a relative path and "." and ".." resolved as text.
/// False for empty text, for text with a NUL in it, or when the current folder cannot be had.
bool AbsolutePath(std::u16string_view path, std::u16string& absolute);

/// True when the absolute form of path is the root or a mount point of the given table
/// (the process's own table without one).
bool IsDrive(std::u16string_view path, const MountTable& mounts);
bool IsDrive(std::u16string_view path);

/// The first component of absolutePath below the longest mount point that holds it. False when
/// absolutePath does not begin with '/' or is itself that mount point. "." and ".." are resolved
/// as text first; the file system is not asked.
bool FirstFolderName(std::u16string_view absolutePath, std::u16string& name,
                     const MountTable& mounts);
bool FirstFolderName(std::u16string_view absolutePath, std::u16string& name);

/// True when the first folder name of path's absolute form is a recycle bin: RECYCLED,
/// Recycler, $RECYCLE.BIN, .Trash or .Trash-<digits>, A-Z folded.
bool IsRecycleBin(std::u16string_view path, const MountTable& mounts);
bool IsRecycleBin(std::u16string_view path);

/// True when the first folder name of path's absolute form is "System Volume Information" or
/// "lost+found", A-Z folded.
bool IsVolumeInfoFolder(std::u16string_view path, const MountTable& mounts);
bool IsVolumeInfoFolder(std::u16string_view path);

// The same tests on the file system's bytes, for the file search, which keeps the absolute form
// of the folder it is in and so needs no lookup per folder.

enum class SystemFolder { None, RecycleBin, VolumeInfo };

/// AbsolutePath on bytes.
bool AbsoluteBytes(std::string_view path, std::string& absolute);
/// What the first folder name of a clean absolute path makes it.
SystemFolder SystemFolderAt(std::string_view absolute, const MountTable& mounts);
