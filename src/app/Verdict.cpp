/*
 * Turns what a worker found in one file into an ordered list of problems, and each problem into
 * lines of text. JudgeFile picks the problems and keeps a copy of the facts in the verdict;
 * ProblemLines and HolderOf later read only that verdict, so they need nothing else from the
 * caller. Lines are built of pieces with an emphasis, and LineText joins them where only the text
 * matters.
 */
#include "app/Verdict.h"

#include "support/text/Format.h"
#include "support/text/NumberText.h"

namespace {

// High half of each byte first, so 0xA7 gives "a7" and a digest gives 32 characters.
std::u16string Hex(const Digest& digest) {
  static const char16_t kHex[] = u"0123456789abcdef";
  std::u16string text;
  for (const uint8_t byte : digest) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 15]);
  }
  return text;
}

}  // namespace

const char16_t* PluralSuffix(int64_t n) { return n == 1 ? u"" : u"s"; }

// Pushes the problems in the order of the Problem enum, which is the order they are reported in; a
// new check belongs at its enum position.
Verdict JudgeFile(const FileFacts& facts) {
  Verdict verdict;
  verdict.facts = facts;
  verdict.lengthKnown = facts.headerSamples != kUnknownSampleCount;
  // Two failed reads still make one ReadFailed; ProblemLines splits them into a line each.
  if (facts.readFailure || facts.correctionReadFailure) {
    verdict.problems.push_back(Problem::ReadFailed);
  }
  if (facts.correctionUnused) verdict.problems.push_back(Problem::CorrectionUnused);
  // Both cases use missingAtStart, so the damaged index must be tested first: otherwise its bogus
  // value would be reported as lost audio.
  if (facts.startIndexDamaged) {
    verdict.problems.push_back(Problem::BadStartIndex);
  } else if (facts.missingAtStart != 0) {
    verdict.problems.push_back(Problem::LostStart);
  }
  // An unknown header length is no problem by itself, so such a file can still be good.
  if (verdict.lengthKnown && facts.decodedSamples != facts.headerSamples) {
    verdict.problems.push_back(Problem::WrongLength);
  }
  if (facts.badBlocks != 0) verdict.problems.push_back(Problem::BadBlocks);
  if (facts.correctionBadBlocks != 0) verdict.problems.push_back(Problem::CorrectionBadBlocks);
  // Only a digest the worker computed can be compared.
  if (facts.hashed && !facts.storedReadable) {
    // An unreadable stored digest is reported instead of a mismatch, never with it; a file that
    // was not hashed gets neither.
    verdict.problems.push_back(Problem::Md5Unreadable);
  } else if (facts.hashed && facts.computed != facts.stored) {
    verdict.problems.push_back(Problem::Md5Mismatch);
  }
  return verdict;
}

// Formats from the copied facts without checking that the problem is in verdict.problems, so
// callers should pass only problems found there.
std::vector<ProblemLine> ProblemLines(const Verdict& verdict, Problem problem) {
  const FileFacts& f = verdict.facts;
  switch (problem) {
    case Problem::ReadFailed: {
      std::vector<ProblemLine> lines;
      if (f.readFailure) {
        lines.push_back({{Emphasis::Alarm, u"Couldn't read file  "},
                         {Emphasis::Detail, u"(" + *f.readFailure + u")."}});
      }
      if (f.correctionReadFailure) {
        lines.push_back({{Emphasis::Alarm, u"Couldn't read correction file  "},
                         {Emphasis::Detail, u"(" + *f.correctionReadFailure + u")."}});
      }
      return lines;
    }
    case Problem::CorrectionUnused:
      return {{{Emphasis::Alarm, u"Couldn't use correction file  "},
               {Emphasis::Detail, u"(lossless audio not verified)."}}};
    case Problem::LostStart:
      return {
          {{Emphasis::Alarm, u"Audio missing at the start  "},
           {Emphasis::Detail,
            FormatText(u"(%s frames).", GroupedNumber(static_cast<int64_t>(f.missingAtStart)))}}};
    case Problem::BadStartIndex:
      return {
          {{Emphasis::Alarm, u"First block's frame number damaged  "},
           {Emphasis::Detail, FormatText(u"(%s instead of 0).",
                                         GroupedNumber(static_cast<int64_t>(f.missingAtStart)))}}};
    case Problem::WrongLength: {
      // JudgeFile reports this only when the counts differ, so "not smaller" means larger: 900
      // decoded against 950 in the header gives "(900 < 950 frames)".
      const bool smaller = f.decodedSamples < f.headerSamples;
      return {
          {{Emphasis::Alarm,
            smaller ? u"File smaller than expected  " : u"File larger than expected  "},
           {Emphasis::Detail, FormatText(smaller ? u"(%s < %s frames)." : u"(%s > %s frames).",
                                         GroupedNumber(static_cast<int64_t>(f.decodedSamples)),
                                         GroupedNumber(static_cast<int64_t>(f.headerSamples)))}}};
    }
    case Problem::BadBlocks:
      return {{{Emphasis::Alarm,
                FormatText(u"File has %i bad block%s.", f.badBlocks, PluralSuffix(f.badBlocks))}}};
    case Problem::CorrectionBadBlocks:
      return {{{Emphasis::Alarm,
                FormatText(u"Correction file has %i bad block%s.", f.correctionBadBlocks,
                           PluralSuffix(f.correctionBadBlocks))}}};
    case Problem::Md5Unreadable: return {{{Emphasis::Alarm, u"Couldn't read MD5 hash."}}};
    case Problem::Md5Mismatch:
      // The space before "md5:" makes both labels equally long, so the two digests line up for
      // comparison by eye.
      return {{{Emphasis::Plain, u" "}, {Emphasis::Digest, u" md5: " + Hex(f.stored)}},
              {{Emphasis::Plain, u" "}, {Emphasis::Digest, u"data: " + Hex(f.computed)}},
              {{Emphasis::Alarm, u"Data didn't match stored MD5 hash."}}};
  }
  // Every enumerator returns above; this covers only a value outside the enum.
  return {};
}

// Only a mismatch needs the other problems. With 3 bad correction blocks and nothing else, it is
// put on the correction file; add one BadBlocks and it goes to the file, as either could then
// explain it.
Holder HolderOf(const Verdict& verdict, Problem problem) {
  if (problem == Problem::CorrectionBadBlocks) return Holder::CorrectionFile;
  if (problem != Problem::Md5Mismatch) return Holder::File;
  for (const Problem other : verdict.problems) {
    if (other != Problem::Md5Mismatch && other != Problem::CorrectionBadBlocks) return Holder::File;
  }
  return verdict.facts.correctionBadBlocks != 0 ? Holder::CorrectionFile : Holder::File;
}

ProblemLine UnknownLengthLine() { return {{Emphasis::Warning, u"sample count unknown (-1)"}}; }

// Adds no separators: the spacing between pieces is part of their text.
std::u16string LineText(const ProblemLine& line) {
  std::u16string text;
  for (const LinePiece& piece : line) text += piece.text;
  return text;
}
