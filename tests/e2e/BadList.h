#pragma once
// The bad-file list as the end-to-end tests read it: strictly, record by record, with every
// break of the format named, and the problem groups a record may hold.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace e2e {

struct Record {
  std::string path;
  std::vector<std::string> problems;  ///< the "#" lines, without their line end
};

// The records of a list in file order, its lines ending in LF as Linux text files do. `fault`
// receives the first break of the format: a line without its LF (a partial line), a CR
// anywhere, a problem line without a path, or a path without a problem line.
inline std::vector<Record> ParseList(const std::string& list, std::string* fault) {
  std::vector<Record> records;
  fault->clear();
  size_t pos = 0;
  while (pos < list.size() && fault->empty()) {
    const size_t end = list.find('\n', pos);
    if (end == std::string::npos) {
      *fault = "partial line at byte " + std::to_string(pos) + ": " + list.substr(pos);
      break;
    }
    const std::string line = list.substr(pos, end - pos);
    pos = end + 1;
    if (line.find('\r') != std::string::npos) {
      *fault = "carriage return in: " + line;
    } else if (!line.empty() && line[0] == '#') {
      if (records.empty()) {
        *fault = "problem line before any path: " + line;
      } else {
        records.back().problems.push_back(line);
      }
    } else {
      if (!records.empty() && records.back().problems.empty())
        *fault = "record without a problem line: " + records.back().path;
      records.push_back({line, {}});
    }
  }
  if (fault->empty() && !records.empty() && records.back().problems.empty())
    *fault = "record without a problem line: " + records.back().path;
  return records;
}

// Whether a record may end in a problem group that is cut short: true only for the last record
// of a run that was killed while it wrote that record.
enum class Tail { Whole, MayBeCut };

// Empty when `problems` is a record's complete problem groups in the list's order; otherwise
// what is wrong. The MD5 mismatch is one group of three lines, the open failure one of two, a
// folder that could not be searched one of one, the read failures one of a line for the file
// and one for its correction file, either or both; a damaged start one of one.
inline std::string GroupFault(const std::vector<std::string>& problems, Tail tail = Tail::Whole) {
  static const std::regex frames(
      R"(# File (smaller|larger) than expected  \([0-9,]+ [<>] [0-9,]+ frames\)\.)");
  static const std::regex blocks(R"(# File has [0-9]+ bad blocks?\.)");
  static const std::regex correctionBlocks(R"(# Correction file has [0-9]+ bad blocks?\.)");
  static const std::regex md5(R"(#   md5: [0-9a-f]{32})");
  static const std::regex data(R"(#  data: [0-9a-f]{32})");
  static const std::regex reason(R"(# \(".*"\))");
  static const std::regex folder(R"(# Couldn't search folder \(.+\)\.)");
  static const std::regex unread(R"(# Couldn't read file  \(.+\)\.)");
  static const std::regex unreadCorrection(R"(# Couldn't read correction file  \(.+\)\.)");
  static const std::regex lostStart(R"(# Audio missing at the start  \([0-9,]+ frames\)\.)");
  static const std::regex startIndex(
      R"(# First block's frame number damaged  \([0-9,]+ instead of 0\)\.)");
  size_t i = 0;
  auto next = [&](const std::regex& r) {
    return i < problems.size() && std::regex_match(problems[i], r);
  };
  // A group that stops at the record's end before its last line.
  auto cut = [&](const char* what) -> std::string {
    return i == problems.size() && tail == Tail::MayBeCut ? "" : what;
  };
  if (next(folder)) {
    ++i;
  } else if (!problems.empty() && problems[0] == "# Couldn't open!") {
    ++i;
    if (!next(reason)) return cut("open failure without its reason");
    ++i;
  } else {
    if (next(unread)) ++i;
    if (next(unreadCorrection)) ++i;
    if (i < problems.size() &&
        problems[i] == "# Couldn't use correction file  (lossless audio not verified).") {
      ++i;
    }
    if (next(lostStart) || next(startIndex)) ++i;
    if (next(frames)) ++i;
    if (next(blocks)) ++i;
    if (next(correctionBlocks)) ++i;
    if (i < problems.size() && problems[i] == "# Couldn't read MD5 hash.") {
      ++i;
    } else if (next(md5)) {
      ++i;
      if (!next(data)) return cut("MD5 group cut after its md5 line");
      ++i;
      if (i == problems.size() || problems[i] != "# Data didn't match stored MD5 hash.")
        return cut("MD5 group cut after its data line");
      ++i;
    }
  }
  if (i == 0) return "no problem group";
  if (i != problems.size()) return "unexpected line: " + problems[i];
  return "";
}

/// The records of a list: path -> its problem lines. Adds a failure for any break of the
/// format and for a path listed twice.
inline std::map<std::string, std::vector<std::string>> Records(const std::string& list) {
  std::string fault;
  const std::vector<Record> parsed = ParseList(list, &fault);
  EXPECT_EQ(fault, "");
  std::map<std::string, std::vector<std::string>> records;
  for (const Record& record : parsed) {
    EXPECT_EQ(records.count(record.path), 0u) << "listed twice: " << record.path;
    records[record.path] = record.problems;
  }
  return records;
}

/// A line of plain output without its leading blanks.
inline std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b);
}

}  // namespace e2e
