/*
 * Holds text in heap blocks that several strings may share, each block counting its owners.
 * Copying a string only adds an owner; a change goes through ReserveLength, which moves to a
 * private block when the current one is shared or badly sized, or through Assign, which swaps the
 * whole block. The stored text ends with a NUL, and length_ lives in the string, not in the block.
 * Each object's lock covers its own modifying calls and is recursive because those call one
 * another.
 */
#include "support/text/SharedString.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "platform/Paths.h"
#include "platform/Utf.h"

// One shared allocation. capacity counts UTF-16 units including the closing NUL, and byteSize is
// twice that. The block owns chars, and ReleaseBlock frees both together.
struct SharedString::StringBuffer {
  std::atomic<int32_t> refCount{0};
  char16_t* chars = nullptr;
  int32_t byteSize = 0;
  uint32_t capacity = 0;
};

namespace {

// byteSize is a signed 32-bit count of bytes, which bounds the capacity.
constexpr uint64_t kMaxCapacity = 0x3FFFFFFF;
constexpr uint32_t kFormatLimit = 4095;

std::atomic<bool> failNextAllocation{false};

std::u16string_view UpToNul(std::u16string_view text) {
  const size_t nul = text.find(u'\0');
  return nul == std::u16string_view::npos ? text : text.substr(0, nul);
}

// The old capacity times a power of two, the smallest such that capacity / 2 < need <= capacity.
uint64_t FitCapacity(uint64_t capacity, uint64_t need) {
  // need must be at least 1, or the shrinking loop would never end. From capacity 1, a need of 6
  // gives 8; from capacity 8, a need of 3 gives 4. A block that began at 6 grows to 12, not to 8.
  uint64_t c = std::max<uint64_t>(capacity, 1);
  while (c < need) c *= 2;
  while (need <= c / 2) c /= 2;
  if (c > kMaxCapacity) throw std::bad_alloc();
  return c;
}

}  // namespace

void SharedString::FailNextAllocationForTests() { failNextAllocation = true; }

// Every allocation happens before the string is touched, so a std::bad_alloc leaves it as it was.
SharedString::StringBuffer* SharedString::NewBlock(uint64_t capacity) {
  if (capacity == 0 || capacity > kMaxCapacity) throw std::bad_alloc();
  // The exchange clears the flag as it reads it, so just one allocation fails.
  if (failNextAllocation.exchange(false)) throw std::bad_alloc();
  // The unique_ptr frees the characters if allocating the block header throws.
  std::unique_ptr<char16_t[]> chars(new char16_t[capacity]);
  auto* block = new StringBuffer;
  block->chars = chars.release();
  block->chars[0] = 0;
  block->capacity = static_cast<uint32_t>(capacity);
  block->byteSize = static_cast<int32_t>(capacity * 2);
  // This first reference belongs to the caller, who must store the block or release it.
  block->refCount = 1;
  return block;
}

void SharedString::ReleaseBlock(StringBuffer* block) {
  // Whoever drops the last reference frees the block; the acquire-release order makes the other
  // owners' earlier accesses happen before the delete.
  if (block && block->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete[] block->chars;
    delete block;
  }
}

// Even an empty string owns a block, holding just the NUL, so the other methods can use buffer_
// without a null test. It also means that default construction can throw.
SharedString::SharedString() : buffer_(NewBlock(1)) {}

SharedString::SharedString(const char16_t* text)
    : SharedString(text ? std::u16string_view(text) : std::u16string_view()) {}

SharedString::SharedString(std::u16string_view text) : buffer_(nullptr) {
  text = UpToNul(text);
  buffer_ = NewBlock(static_cast<uint64_t>(text.size()) + 1);
  std::copy(text.begin(), text.end(), buffer_->chars);
  buffer_->chars[text.size()] = 0;
  length_ = static_cast<uint32_t>(text.size());
}

SharedString::SharedString(const SharedString& other)
    : buffer_(other.buffer_), length_(other.length_) {
  // Relaxed order is enough here, since other already keeps the block alive. The lock is not
  // copied: each string has its own.
  buffer_->refCount.fetch_add(1, std::memory_order_relaxed);
}

SharedString& SharedString::operator=(const SharedString& other) {
  Assign(other);
  return *this;
}

SharedString::~SharedString() { ReleaseBlock(buffer_); }

SharedString SharedString::FromNarrow(std::string_view text) {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  const std::u16string wide = DecodeBytes(text);
  // Sized by the byte count, as many characters as bytes at most.
  StringBuffer* block = NewBlock(static_cast<uint64_t>(text.size()) + 1);
  std::copy(wide.begin(), wide.end(), block->chars);
  block->chars[wide.size()] = 0;
  SharedString result;
  // The default-constructed result already owns a small block, which must go before the new one
  // takes its place.
  ReleaseBlock(result.buffer_);
  result.buffer_ = block;
  result.length_ = static_cast<uint32_t>(wide.size());
  return result;
}

const char16_t* SharedString::Text() const { return buffer_->chars; }

uint32_t SharedString::Capacity() const { return buffer_->capacity; }
int32_t SharedString::RefCount() const { return buffer_->refCount.load(std::memory_order_relaxed); }
bool SharedString::SharesBlockWith(const SharedString& other) const {
  return buffer_ == other.buffer_;
}

// Makes the block private and fitting for n characters, then sets length_ to n. The caller must
// still fill in the new characters and the NUL. A sole owner with capacity 8 keeps its block for
// lengths 4 to 7; length 8 moves to 16 and length 3 to 4. If NewBlock throws, neither block nor
// length has changed.
void SharedString::ReserveLength(uint32_t n, bool keepText) {
  const uint64_t need = static_cast<uint64_t>(n) + 1;
  if (need > kMaxCapacity) throw std::bad_alloc();
  if (!buffer_) {
    buffer_ = NewBlock(need);
  } else if (!(buffer_->refCount.load(std::memory_order_relaxed) <= 1 &&
               buffer_->capacity / 2 < need && need <= buffer_->capacity)) {
    StringBuffer* block = NewBlock(FitCapacity(buffer_->capacity, need));
    if (keepText) {
      const uint32_t keep = std::min<uint32_t>(block->capacity - 1, length_);
      std::copy(buffer_->chars, buffer_->chars + keep, block->chars);
      block->chars[keep] = 0;
    }
    ReleaseBlock(buffer_);
    buffer_ = block;
  }
  length_ = n;
}

namespace {

bool Inside(const char16_t* p, const char16_t* begin, uint32_t capacity) {
  // std::less orders pointers into unrelated arrays consistently, which the plain < operator does
  // not promise. A null p counts as outside.
  std::less<const char16_t*> less;
  return p && !less(p, begin) && less(p, begin + capacity);
}

}  // namespace

void SharedString::Assign(const char16_t* text) {
  Assign(text ? std::u16string_view(text) : std::u16string_view());
}

void SharedString::Assign(std::u16string_view text) {
  text = UpToNul(text);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (Inside(text.data(), buffer_->chars, buffer_->capacity)) {
    // The source lies in this string's own block, which could be freed while still being read. The
    // copy's block is taken over instead, and once the copy is destroyed this string is its sole
    // owner.
    const SharedString copy(text);
    Assign(copy);
    return;
  }
  if (length_ == 0) {
    // An empty string keeps its block if that fits the new text; assigning empty text to it
    // changes nothing.
    Append(text);
    return;
  }
  // The end state of clearing to a block of capacity 1 and then appending, built before the
  // old block is let go so that a failed allocation leaves the string as it was.
  StringBuffer* block = NewBlock(FitCapacity(1, static_cast<uint64_t>(text.size()) + 1));
  std::copy(text.begin(), text.end(), block->chars);
  block->chars[text.size()] = 0;
  ReleaseBlock(buffer_);
  buffer_ = block;
  length_ = static_cast<uint32_t>(text.size());
}

void SharedString::Assign(const SharedString& other) {
  if (&other == this) return;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The new reference is added before the old one is dropped, so a block that both strings already
  // share cannot reach zero in between.
  other.buffer_->refCount.fetch_add(1, std::memory_order_relaxed);
  ReleaseBlock(buffer_);
  buffer_ = other.buffer_;
  length_ = other.length_;
}

void SharedString::AssignLeft(const char16_t* text, uint32_t n) {
  std::u16string_view source;
  if (text) {
    // Reading stops at n, so text needs no NUL if it has at least n characters.
    uint32_t k = 0;
    while (k < n && text[k] != 0) ++k;
    source = std::u16string_view(text, k);
  }
  // The lock is not needed for the rule, but it costs nothing and keeps this like the others.
  std::lock_guard<std::recursive_mutex> hold(lock_);
  std::u16string own;
  if (Inside(source.data(), buffer_->chars, buffer_->capacity)) {
    own.assign(source);
    source = own;
  }
  // Room is made for n characters even when the source is shorter: n = 10 with "abc" turns
  // capacity 1 into 16, and length_ is then corrected to 3.
  ReserveLength(n, true);
  std::copy(source.begin(), source.end(), buffer_->chars);
  length_ = static_cast<uint32_t>(source.size());
  buffer_->chars[length_] = 0;
}

void SharedString::Append(const char16_t* text) {
  if (text) Append(std::u16string_view(text));
}

void SharedString::Append(std::u16string_view text) {
  text = UpToNul(text);
  if (text.empty()) return;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  std::u16string own;
  if (Inside(text.data(), buffer_->chars, buffer_->capacity)) {
    own.assign(text);  // the block may be replaced below
    text = own;
  }
  const uint64_t newLength = static_cast<uint64_t>(length_) + text.size();
  // Checked in 64 bits, before the cast to uint32_t below could drop the high bits.
  if (newLength + 1 > kMaxCapacity) throw std::bad_alloc();
  // ReserveLength overwrites length_, so the place where the new text starts is saved first.
  const uint32_t old = length_;
  ReserveLength(static_cast<uint32_t>(newLength), true);
  std::copy(text.begin(), text.end(), buffer_->chars + old);
  buffer_->chars[length_] = 0;
}

void SharedString::Append(const SharedString& other) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // When other is this string, its view lies in the own block and the inner Append copies it
  // first.
  Append(other.View());
}

void SharedString::AppendChar(char16_t ch) {
  if (ch == 0) return;  // a NUL would end the text early
  std::lock_guard<std::recursive_mutex> hold(lock_);
  ReserveLength(length_ + 1, true);
  // length_ already counts the new character, so it goes to length_ - 1, over the old NUL.
  buffer_->chars[length_ - 1] = ch;
  buffer_->chars[length_] = 0;
}

void SharedString::MakeUpper() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (length_ == 0) return;
  // A shared block is left first, or the other owners would change too. Only a to z are converted;
  // other letters stay as they are.
  if (buffer_->refCount.load(std::memory_order_relaxed) > 1) ReserveLength(length_, true);
  for (uint32_t i = 0; i < length_; ++i) {
    char16_t& c = buffer_->chars[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
}

void SharedString::FormatFrom(std::u16string text) {
  if (text.size() > kFormatLimit) text.resize(kFormatLimit);
  // The text was formatted into its own storage beforehand, so this string may be among its own
  // format arguments.
  Assign(std::u16string_view(text));
}

SharedString SharedString::FolderPart() const { return SharedString(ParentFolder(View())); }

SharedString SharedString::FileNamePart() const {
  const std::u16string_view name = ItemName(View());
  // With no folder part to remove, the result shares this string's block instead of copying the
  // text.
  return name.size() == length_ ? *this : SharedString(name);
}
