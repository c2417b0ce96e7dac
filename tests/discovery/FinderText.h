#pragma once
// What a search found, as text to compare.
#include <string>
#include <vector>

#include "discovery/FileFinder.h"
#include "platform/Utf.h"

/// The entries' paths in list order.
inline std::vector<std::u16string> Paths(const FileFinder& finder) {
  std::vector<std::u16string> paths;
  for (uint32_t i = 0; i < finder.Count(); ++i) paths.emplace_back(finder.PathAt(i));
  return paths;
}

/// Every entry with its problem and every folder problem with its reason, one per line.
inline std::string Describe(const FileFinder& finder) {
  std::string text;
  for (uint32_t i = 0; i < finder.Count(); ++i) {
    text += "entry " + EncodeBytes(finder.PathAt(i)) + " (" +
            EncodeBytes(finder.EntryAt(i)->problem) + ")\n";
  }
  for (const FolderProblem& folder : finder.FolderProblems()) {
    text += "folder " + EncodeBytes(folder.path) + " (" + EncodeBytes(folder.reason) + ")\n";
  }
  return text;
}
