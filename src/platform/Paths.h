#pragma once
// The shape of paths on this system (the separator, the folder that holds an item, joining)
// and the questions about a path that need the system: its absolute form, the current folder,
// the temporary folder. Paths are the program's own text; only the platform turns them into
// what the system takes.
#include <string>
#include <string_view>

/// The unit that separates the names of a path ('/' on Linux).
char16_t PathSeparator();
bool IsPathSeparator(char16_t unit);

/// Removes from a path the user typed the characters that no name on this system can hold (none
/// on Linux; on Windows line feed, carriage return, '"', '*', '<', '>', '?' and '|', except the
/// '?' of a leading "\\?\"), as a stray quote from a shell's quoting would otherwise stay.
void RemoveForbiddenCharacters(std::u16string& path);

/// `folder`, a separator and `name`; no second separator when `folder` already ends in one
/// (the root above all).
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

/// The folder that holds `path`: the text before its last separator, the root itself for an
/// item in the root, empty when `path` has no separator.
std::u16string_view ParentFolder(std::u16string_view path);

/// The name of the item `path` names: the text after its last separator (all of it without
/// one).
std::u16string_view ItemName(std::u16string_view path);

/// The absolute `path` with empty names, "." and ".." resolved as text (".." at the root stays
/// there); false when `path` is not absolute. The file system is not asked.
bool CleanAbsolutePath(std::u16string_view path, std::u16string& clean);

/// The canonical absolute form of an existing path: links, "." and ".." resolved. False when
/// the path does not exist or a part of it cannot be looked up.
bool CanonicalPath(std::u16string_view path, std::u16string& canonical);

/// The absolute form of `path` as text, links not resolved, so that it names the same item
/// from anywhere: a relative path is taken from the current folder; empty names and "." are
/// dropped; ".." drops the name before it where that names the same folder (on Linux: when
/// that name is no symbolic link) and stays otherwise. False for empty text, for text with a
/// NUL in it, or when the current folder cannot be had.
bool AbsoluteText(std::u16string_view path, std::u16string& absolute);

/// True when two folder paths, as the search forms them, name the same folder by this system's
/// rule for names: unit for unit where names tell case apart (Linux); A-Z folded where they do
/// not (Windows).
bool SameFolderPath(std::u16string_view a, std::u16string_view b);

/// The absolute form of `path`: its canonical form when it exists; otherwise the current folder
/// joined with a relative path, cleaned as text. False for empty text, for text with a NUL in
/// it, or when the current folder cannot be had.
bool AbsolutePath(std::u16string_view path, std::u16string& absolute);

/// The current folder; false when it cannot be had.
bool CurrentFolder(std::u16string& path);

/// True when the system takes `path` whole: a longer one would be cut into another path.
bool PathFitsSystem(std::u16string_view path);

/// The folder for temporary files ($TMPDIR when set and not empty, else /tmp).
std::u16string TemporaryFolder();

/// The bytes that name `path` in a text file on this system (Linux: the file system's own
/// bytes, so that the text names the file exactly whatever its name).
std::string PathBytes(std::u16string_view path);
