#pragma once
// Reading a file while the caller goes on with other work, so that a disk reads the next part of
// a file while the part before it is decoded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

/// One read at a time of a stream opened to read, carried out by the system in the background.
/// Calls on one object must not overlap; destroying it waits for a read under way.
class BackgroundRead {
 public:
  virtual ~BackgroundRead() = default;
  /// Starts reading up to `count` bytes at `offset` into `data`, which stays untouched by the
  /// caller until Finish; false (and nothing under way) when it could not start.
  virtual bool Start(int64_t offset, void* data, size_t count) = 0;
  /// Whether the read started is over; never waits.
  virtual bool Over() = 0;
  /// Waits for the read started to end and gives its bytes as ReadStreamAt does: where the
  /// system gave fewer before the end, the rest is read before returning. 0 when none started.
  virtual size_t Finish(std::u16string& failure) = 0;
};

/// Null where the system reads only while its caller waits.
std::unique_ptr<BackgroundRead> OpenBackgroundRead(std::FILE* file);
