#include "engine/foundation/stream.h"

#include <algorithm>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"

namespace krb {

namespace {

// An engine memory block released on every way out.
class CopyBuffer {
 public:
  explicit CopyBuffer(std::int64_t size) : data_(GetMemAs<std::uint8_t>(size)) {}
  ~CopyBuffer() { MemoryManager().FreeAndNil(data_); }
  std::uint8_t* data() { return data_; }

 private:
  std::uint8_t* data_;
};

}  // namespace

TKRBStream::TKRBStream() { lock_.SetOwner(this); }

TKRBStream::~TKRBStream() = default;

std::int64_t TKRBStream::Size() {
  std::int64_t position = Seek(0, soFromCurrent);
  std::int64_t size = Seek(0, soFromEnd);
  Seek(position, soFromBeginning);
  return size;
}

// The mode is chosen at run time, which the thread-safety analysis cannot follow.
void TKRBStream::Lock(bool for_write) NO_THREAD_SAFETY_ANALYSIS {
  if (for_write) lock_.BeginWrite();
  else lock_.BeginRead();
}

void TKRBStream::Unlock() NO_THREAD_SAFETY_ANALYSIS { lock_.EndReadWrite(); }

void TKRBStream::DoProgress(double percent) {
  if (OnProgress) OnProgress(*this, percent, abort_);
}

void TKRBStream::SaveToStream(TKRBStream& dest) {
  if (BlockSize <= 0) RaiseEngineError("Stream block size = 0 is not allowed", 10418);
  const std::int64_t own_position = Position();
  const std::int64_t dest_position = dest.Position();
  struct Restore {
    TKRBStream& self;
    TKRBStream& dest;
    std::int64_t own, other;
    ~Restore() {
      self.SetPosition(own);
      dest.SetPosition(other);
    }
  } restore{*this, dest, own_position, dest_position};
  SetPosition(0);
  abort_ = false;
  DoProgress(0);
  CopyBuffer buffer(BlockSize);
  const std::int64_t size = Size();
  std::int64_t copied = 0;
  while (!abort_ && copied < size) {
    std::int64_t n = std::min<std::int64_t>(BlockSize, size - copied);
    std::int64_t at = Position();
    std::int64_t got = Read(buffer.data(), n);
    if (got != n)
      RaiseEngineError("Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                       {at, size, n, got}, 10146);
    std::int64_t dest_at = dest.Position();
    std::int64_t put = dest.Write(buffer.data(), n);
    if (put != n)
      RaiseEngineError("Cannot write to stream. Position = %d, Stream size = %d, Block size = %d, Bytes Write = %d",
                       {dest_at, dest.Size(), n, put}, 10147);
    copied += n;
    DoProgress(static_cast<double>(copied) / static_cast<double>(size) * 100.0);
  }
  if (!abort_) DoProgress(100);
}

void TKRBStream::LoadFromStream(TKRBStream& source) { CopyFromStream(source, source.Size(), 0); }

void TKRBStream::CopyFromStream(TKRBStream& source, std::int64_t count, std::int64_t from_position) {
  if (BlockSize <= 0) RaiseEngineError("Stream block size = 0 is not allowed", 10419);
  const std::int64_t own_position = Position();
  const std::int64_t source_position = source.Position();
  source.SetPosition(from_position);
  SetSize(0);
  SetPosition(0);
  abort_ = false;
  DoProgress(0);
  struct Restore {
    TKRBStream& self;
    TKRBStream& source;
    std::int64_t own, other;
    ~Restore() {
      self.SetPosition(own);
      source.SetPosition(other);
    }
  } restore{*this, source, own_position, source_position};
  CopyBuffer buffer(BlockSize);
  const std::int64_t end = from_position + count;
  const std::int64_t source_size = source.Size();
  while (!abort_ && source.Position() < end) {
    std::int64_t at = source.Position();
    std::int64_t n = std::min<std::int64_t>(BlockSize, end - at);
    std::int64_t got = source.Read(buffer.data(), n);
    if (got != n)
      RaiseEngineError("Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                       {at, source_size, n, got}, 10148);
    std::int64_t own_at = Position();
    std::int64_t put = Write(buffer.data(), n);
    if (put != n)
      RaiseEngineError("Cannot write to stream. Position = %d, Stream size = %d, Block size = %d, Bytes Write = %d",
                       {own_at, Size(), n, put}, 10149);
    DoProgress(source_size > 0 ? static_cast<double>(source.Position()) / static_cast<double>(source_size) * 100.0 : 100.0);
  }
  if (!abort_) DoProgress(100);
}

}  // namespace krb
