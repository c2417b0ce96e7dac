#pragma once
// Small process and file-system queries the run sequence needs.
#include <cstdint>
#include <string>
#include <string_view>

/// The current folder's path as bytes; false when it cannot be had.
bool CurrentFolder(std::string& path);
/// True when path names a folder (links followed).
bool IsFolder(std::u16string_view path);
/// Deletes a file; failures are ignored by the callers.
bool RemoveFile(const std::string& pathBytes);
void SleepMs(uint32_t ms);
/// True when standard output is a terminal.
bool StdoutIsTerminal();
