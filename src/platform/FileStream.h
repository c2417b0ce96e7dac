#pragma once
// Files as streams. Audio files and the bad-file list are regular files only: a pipe, device or
// folder that carries the name can never stall the caller or be written into. Offsets are
// 64-bit on every system.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

enum class FileAccess {
  Read,           ///< an existing file, read from the start to the end (the system is told)
  CreateOrEmpty,  ///< written from empty: a new file, or an existing regular file emptied
  CreateNew,      ///< written from empty under a name nothing else has
};

/// Opens the regular file at `path` as a binary stream, never inherited by a started program.
/// Writing never follows a symbolic link as the last name, and the new name is committed to
/// the disk with the file. Null when `path` names anything but a regular file or cannot be
/// opened the way asked; then `failure` (when given) receives the system's words for why.
std::FILE* OpenRegularFile(std::u16string_view path, FileAccess access,
                           std::u16string* failure = nullptr);

/// What came of opening a file to read.
enum class OpenOutcome : uint8_t {
  Opened,    ///< the stream is open
  Missing,   ///< nothing is there: no item, a dangling link or a loop of links
  NotAFile,  ///< a folder, pipe, socket or device (none is opened for reading)
  Refused,   ///< a regular file, or a link to one, that the system would not open
};

struct OpenedToRead {
  std::FILE* file = nullptr;  ///< the stream when Opened, else null
  OpenOutcome outcome = OpenOutcome::Missing;
  std::u16string reason;  ///< when Refused: the system's words, one line of plain text
};

/// Opens the regular file at `path` for reading as OpenRegularFile does, and says why not when
/// it cannot.
OpenedToRead OpenFileToRead(std::u16string_view path);

/// Reads up to `count` bytes at `offset` of a stream opened to read, in as few system calls as
/// the system allows; the stream's own position and buffer are not used. Fewer come back only at
/// the end of the file or when reading fails; then `failure` receives the system's words for it
/// (one line of plain text) and is otherwise left alone.
size_t ReadStreamAt(std::FILE* file, int64_t offset, void* data, size_t count,
                    std::u16string& failure);

/// The share (0 to 1) of the file of a stream opened to read that the system holds in its
/// cache; 0 when it cannot tell.
double StreamCachedShare(std::FILE* file);

/// The bytes [offset, offset + length) of a stream opened to read were read and are not wanted
/// again: the system need not keep them cached. Nothing read changes.
void ReleaseCached(std::FILE* file, int64_t offset, int64_t length);

/// Which volume (disk) holds the stream's file: equal for files of one volume, 0 when unknown.
uint64_t StreamVolume(std::FILE* file);

/// Creates or empties the file at `path` for writing as a binary stream, whatever kind of file
/// it is (a log may go to a device), never inherited by a started program. Null when it cannot
/// be opened.
std::FILE* CreateFileStream(std::u16string_view path);

/// Writes the stream's buffered bytes through to the disk; false when that fails.
bool CommitToDisk(std::FILE* file);

/// The size of the stream's file; 0 when it cannot be had.
int64_t StreamFileSize(std::FILE* file);

/// Deletes the file at `path`; false when it could not be deleted.
bool RemoveFile(std::u16string_view path);
