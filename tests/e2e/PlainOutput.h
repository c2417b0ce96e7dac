#pragma once
// The plain output of a run as the end-to-end tests read it: the numbered file lines under
// their folder headers, the folders it could not search, and the count it found.
#include <regex>
#include <string>
#include <vector>

namespace e2e {

struct FileLine {
  size_t row;        ///< index in the output's lines
  int number;        ///< the 1-based number shown
  int count;         ///< the file count shown after the slash
  std::string path;  ///< folder of the header above it, "/", name
  bool ok;           ///< ends in "  OK"
};

// Every numbered file line, with the folder of the header above it.
inline std::vector<FileLine> FileLines(const std::vector<std::string>& lines) {
  static const std::regex fileLine(R"( *([0-9]+)/([0-9]+):  (.*))");
  std::vector<FileLine> found;
  std::string folder;
  std::smatch m;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("> ") && lines[i].ends_with(":")) {
      folder = lines[i].substr(2, lines[i].size() - 3);
    } else if (std::regex_match(lines[i], m, fileLine)) {
      std::string name = m[3];
      const bool ok = name.ends_with("  OK");
      if (ok) name.resize(name.size() - 4);
      found.push_back({i, std::stoi(m[1]), std::stoi(m[2]), folder + "/" + name, ok});
    }
  }
  return found;
}

// The lines that report folders the search could not search.
inline std::vector<std::string> FolderLines(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.starts_with(" Couldn't search '")) found.push_back(line);
  }
  return found;
}

// The number in " .. %i found.", or -1.
inline int FoundCount(const std::string& out) {
  std::smatch m;
  static const std::regex found(R"(\n \.\. ([0-9]+) found\.\n)");
  return std::regex_search(out, m, found) ? std::stoi(m[1]) : -1;
}

}  // namespace e2e
