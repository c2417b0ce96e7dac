#pragma once
// UTF-16 text in a reference-counted, copy-on-write block, with one recursive lock per object.
#include <cstdint>
#include <mutex>
#include <string_view>

#include "support/text/Format.h"

class SharedString {
 public:
  SharedString();
  SharedString(const char16_t* text);       // null gives the empty text
  SharedString(std::u16string_view text);   // texts end at their first NUL, here and below
  SharedString(const SharedString& other);  // shares the block
  SharedString& operator=(const SharedString& other);  // Assign(other)
  ~SharedString();

  /// Narrow text (UTF-8, undecodable bytes kept losslessly) into a new string.
  static SharedString FromNarrow(std::string_view text);

  const char16_t* Text() const;  // never null
  uint32_t Length() const { return length_; }
  std::u16string_view View() const { return {Text(), length_}; }

  void Assign(const char16_t* text);
  void Assign(std::u16string_view text);
  void Assign(const SharedString& other);
  void AssignLeft(const char16_t* text, uint32_t n);
  void Append(const char16_t* text);
  void Append(std::u16string_view text);
  void Append(const SharedString& other);
  void AppendChar(char16_t ch);
  void MakeUpper();

  /// Content becomes the formatted text, cut to 4095 characters.
  template <class... Args>
  void Format(std::u16string_view pattern, const Args&... args) {
    FormatFrom(FormatList(pattern, {FormatArg(args)...}));
  }

  /// Text before / after the last path separator (see ParentFolder and ItemName).
  SharedString FolderPart() const;
  SharedString FileNamePart() const;

  // Introspection for tests of the sharing and capacity rules.
  uint32_t Capacity() const;
  int32_t RefCount() const;
  bool SharesBlockWith(const SharedString& other) const;
  /// Makes the next block allocation throw std::bad_alloc (tests of the failure rule).
  static void FailNextAllocationForTests();

 private:
  struct StringBuffer;
  static StringBuffer* NewBlock(uint64_t capacity);
  static void ReleaseBlock(StringBuffer* block);
  void ReserveLength(uint32_t n, bool keepText);
  void FormatFrom(std::u16string text);

  StringBuffer* buffer_;
  mutable std::recursive_mutex lock_;
  uint32_t length_ = 0;
};
