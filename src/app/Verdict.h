#pragma once
// The verdict on one decoded file: a pure function of what its worker found and what the file
// says of itself, and the problem lines it makes. The console (ConsoleDrawing) and the bad-file
// list (BadFileList) show the same lines; nothing here draws or writes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "verify/CheckedFile.h"

using Digest = std::array<uint8_t, 16>;

/// What is known of a file once its worker has finished it.
struct FileFacts {
  bool hashed = false;          ///< the worker hashed the audio: there is a digest to compare
  bool storedReadable = false;  ///< the file's stored digest could be read (when hashed)
  Digest computed{};            ///< the digest of the decoded audio (when hashed)
  Digest stored{};              ///< the digest the file holds (when readable)
  uint64_t headerSamples = kUnknownSampleCount;  ///< the length the header gives
  uint64_t decodedSamples = 0;                   ///< samples per channel decoded
  int badBlocks = 0;                             ///< blocks that failed their checksum
  /// Reading the file failed part-way (not at its end): the system's words for it.
  std::optional<std::u16string> readFailure;
  /// The same for its correction file.
  std::optional<std::u16string> correctionReadFailure;
  /// A hybrid file's correction file is there but the library did not take it, so only the
  /// lossy part was checked.
  bool correctionUnused = false;
  /// Samples per channel before the first block the library found: the file lost its start.
  uint64_t missingAtStart = 0;
  /// The first block's index is damaged rather than audio lost before it (the next block goes
  /// on as if the first began at 0); `missingAtStart` is then what that index says.
  bool startIndexDamaged = false;
  /// Blocks that failed their checksum in the correction file (beside `badBlocks`, the file's).
  int correctionBadBlocks = 0;
};

/// A problem of a bad file. A file's problems are reported in this order, each as one group
/// of lines: first what kept the checker from the file's bytes, as it explains what follows
/// (a short length, an unreadable digest, a digest not compared), then what the audio showed.
enum class Problem {
  ReadFailed,        ///< a line for the file and one for its correction file, as they failed
  CorrectionUnused,  ///< a hybrid file checked without its correction file, which is there
  LostStart,         ///< audio before the first block the library found is missing
  BadStartIndex,     ///< the first block says it starts elsewhere than at the file's start
  WrongLength,
  BadBlocks,
  CorrectionBadBlocks,
  Md5Unreadable,
  Md5Mismatch
};

struct Verdict {
  std::vector<Problem> problems;  ///< in report order; empty for a good file
  bool lengthKnown = true;        ///< false: the header gives no length to compare
  FileFacts facts;                ///< the counts and digests the problem lines show
  bool Bad() const { return !problems.empty(); }
};

/// "" for 1, else "s".
const char16_t* PluralSuffix(int64_t n);

/// Judges a file: a read that failed, a correction file that was not used, a lost start or a
/// damaged first block index, a known length that differs from the decoded one, any bad block, a
/// stored digest that cannot be read or differs from the computed one each make it bad.
Verdict JudgeFile(const FileFacts& facts);

/// How a piece of a line is shown (the console gives each its colour).
enum class Emphasis { Plain, Alarm, Detail, Digest, Warning };

struct LinePiece {
  Emphasis emphasis;
  std::u16string text;
};

/// One line under a judged file: shown after "\t\t" on the console, listed after "# ".
using ProblemLine = std::vector<LinePiece>;

/// The lines of one of the verdict's problems, in order.
std::vector<ProblemLine> ProblemLines(const Verdict& verdict, Problem problem);

/// Which of a hybrid file's two files a problem is in.
enum class Holder { File, CorrectionFile };

/// The correction file holds its own bad blocks, and a digest that does not match when those
/// are all the damage found; everything else is the file's.
Holder HolderOf(const Verdict& verdict, Problem problem);

/// The console's line for a file whose header gives no length (never listed).
ProblemLine UnknownLengthLine();

/// The text of a line without its emphasis.
std::u16string LineText(const ProblemLine& line);
