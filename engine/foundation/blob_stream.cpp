#include "engine/foundation/blob_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/base/krb_exception.h"
#include "engine/foundation/stream_utils.h"

namespace krb {

namespace {

constexpr std::int64_t HeaderSize = TKRBCompressedStreamBlockHeader::Size;

[[noreturn]] void RaisePosition(int code, std::int64_t wanted, TKRBStream& s, std::int64_t at) {
  RaiseEngineError("Cannot set stream position to %d. Position = %d, Size = %d", {wanted, at, s.Size()}, code);
}

void MoveTo(TKRBStream& s, std::int64_t position, int code) {
  std::int64_t before = s.Position();
  s.SetPosition(position);
  if (s.Position() != position) RaisePosition(code, position, s, before);
}

}  // namespace

std::int32_t BLOBBlockSizeForMode(std::uint8_t mode) {
  if (mode == 0) return 102400;
  if (mode <= 3) return 524288;
  if (mode <= 6) return 1048576;
  return 1572864;
}

TKRBCompressedBLOBStream::TKRBCompressedBLOBStream(TKRBStream& base_stream, bool tolerate_short, bool is_new,
                                                   const TKRBBLOBDescriptor& descriptor)
    : base_(base_stream), tolerate_short_(tolerate_short), descriptor_(descriptor) {
  algorithm_ = descriptor.Algorithm;
  mode_ = descriptor.Mode;
  std::int64_t before = base_.Position();
  base_.SetPosition(descriptor.Position);
  if (base_.Position() != descriptor.Position) RaisePosition(10103, descriptor.Position, base_, before);
  BlockSize = descriptor.BlockSize;
  start_ = descriptor.Position;
  if (Compressed()) {
    if (is_new) {
      if (descriptor_.BlockSize <= 0) descriptor_.BlockSize = BLOBBlockSizeForMode(mode_);
      descriptor_.BlockCount = 0;
      descriptor_.Size = 0;
    }
    BlockSize = descriptor_.BlockSize;
    LoadHeaders();
    if (!is_new) DeriveBlockSize();
    position_ = 0;
    current_block_ = 0;
  } else {
    if (base_.Position() != start_) RaisePosition(10079, start_, base_, base_.Position());
    if (is_new) {
      uncompressed_size_ = 0;
    } else {
      uncompressed_size_ = descriptor.Size;
      if (!tolerate_short && base_.Size() < start_ + uncompressed_size_)
        RaiseEngineError("Stream size = %d too small. Should be at least = %d", {base_.Size(), start_ + uncompressed_size_},
                         10081);
    }
    descriptor_.BlockCount = 0;
  }
  UpdateDescriptor();
}

void TKRBCompressedBLOBStream::LoadHeaders() {
  uncompressed_size_ = 0;
  if (base_.Position() != start_) RaisePosition(10080, start_, base_, base_.Position());
  blocks_.SetCount(0);
  const std::int64_t base_size = base_.Size();
  bool stopped = false;
  for (std::int64_t i = 0; i < descriptor_.BlockCount; ++i) {
    const std::int64_t p = base_.Position();
    if (base_size - p < HeaderSize) {
      stopped = true;
      break;
    }
    std::uint8_t bytes[HeaderSize];
    ReadStreamBuffer(bytes, HeaderSize, base_, 10082);
    auto header = TKRBCompressedStreamBlockHeader::Load(bytes);
    if (header.CompressedSize <= 0 || header.UncompressedSize <= 0 || header.Distance != header.CompressedSize + HeaderSize)
      RaiseEngineError("Invalid compressed block header. Block = %d, CompressedSize = %d, UncompressedSize = %d, Distance = %d",
                       {i, header.CompressedSize, header.UncompressedSize, header.Distance}, 10084);
    uncompressed_size_ += header.UncompressedSize;
    blocks_.Append(header, p);
    const std::int64_t next = p + header.Distance;
    // The last block may end exactly at the end of the base stream.
    if (next > base_size) {
      if (!tolerate_short_)
        RaiseEngineError("Stream size = %d too small. Should be at least = %d", {base_size, next}, 10082);
    }
    MoveTo(base_, std::min(next, base_size), 10083);
  }
  if (stopped) {
    if (!tolerate_short_)
      RaiseEngineError("Stream size = %d too small. Should be at least = %d", {base_size, base_.Position() + HeaderSize},
                       10082);
    descriptor_.BlockCount = blocks_.Count();
  }
}

void TKRBCompressedBLOBStream::DeriveBlockSize() {
  // The stored blocks, not the field's current setting, fix the block size of a stored value.
  const std::int64_t n = blocks_.Count();
  if (n == 0) {
    if (BlockSize <= 0) BlockSize = BLOBBlockSizeForMode(mode_);
  } else if (n == 1) {
    BlockSize = std::max<std::int32_t>(BlockSize > 0 ? BlockSize : BLOBBlockSizeForMode(mode_),
                                       blocks_.Header(0).UncompressedSize);
  } else {
    BlockSize = blocks_.Header(0).UncompressedSize;
  }
  for (std::int64_t i = 0; i < n; ++i) {
    const auto& h = blocks_.Header(i);
    bool fits = i + 1 < n ? h.UncompressedSize == BlockSize : h.UncompressedSize <= BlockSize;
    if (!fits)
      RaiseEngineError("Invalid compressed block header. Block = %d, CompressedSize = %d, UncompressedSize = %d, Distance = %d",
                       {i, h.CompressedSize, h.UncompressedSize, h.Distance}, 10084);
  }
  descriptor_.BlockSize = BlockSize;
}

void TKRBCompressedBLOBStream::UpdateDescriptor() {
  descriptor_.BlockCount = Compressed() ? blocks_.Count() : 0;
  descriptor_.Size = uncompressed_size_;
  if (Compressed()) descriptor_.BlockSize = BlockSize;
}

void TKRBCompressedBLOBStream::CompressBlock(const std::uint8_t* data, std::int32_t length,
                                             TKRBCompressedStreamBlockHeader& header, std::vector<std::uint8_t>& packed) {
  header.UncompressedSize = length;
  header.Crc32 = UpdateCRC32(0, data, length);
  if (!CompressBuffer(algorithm_, mode_, data, length, packed))
    RaiseEngineError("Compress buffer failed. CompAlg = %d, CompMode = %d, InSize = %d, OutSize = %d",
                     {static_cast<int>(algorithm_), mode_, length, packed.size()}, 10085);
  header.CompressedSize = static_cast<std::int32_t>(packed.size());
  header.Distance = header.CompressedSize + HeaderSize;
}

void TKRBCompressedBLOBStream::WriteBlock(std::int64_t i, const std::uint8_t* data, std::int32_t length,
                                          int position_code, int header_code, int data_code) {
  cached_block_ = -1;
  std::vector<std::uint8_t> packed;
  CompressBlock(data, length, blocks_.Header(i), packed);
  MoveTo(base_, blocks_.Position(i), position_code);
  std::uint8_t bytes[HeaderSize];
  blocks_.Header(i).Store(bytes);
  WriteStreamBuffer(bytes, HeaderSize, base_, header_code);
  WriteStreamBuffer(packed.data(), static_cast<std::int64_t>(packed.size()), base_, data_code);
}

const std::vector<std::uint8_t>& TKRBCompressedBLOBStream::DecompressBlock(std::int64_t i) {
  if (cached_block_ == i) return cached_data_;
  cached_block_ = -1;
  const auto& h = blocks_.Header(i);
  MoveTo(base_, blocks_.Position(i) + HeaderSize, 10086);
  CheckStreamRemaining(base_, h.CompressedSize, 10086);
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(h.CompressedSize));
  ReadStreamBuffer(packed.data(), h.CompressedSize, base_, 10086);
  if (!DecompressBuffer(algorithm_, packed.data(), h.CompressedSize, h.UncompressedSize, cached_data_))
    RaiseEngineError("Decompress buffer failed. CompAlg = %d, InSize = %d, OutSize = %d",
                     {static_cast<int>(algorithm_), h.CompressedSize, h.UncompressedSize}, 10087);
  if (static_cast<std::int64_t>(cached_data_.size()) != h.UncompressedSize)
    RaiseEngineError("Decompress buffer failed. UncompSize = %d, Header.UncompSize = %d",
                     {cached_data_.size(), h.UncompressedSize}, 10088);
  std::uint32_t crc = UpdateCRC32(0, cached_data_.data(), static_cast<std::int32_t>(cached_data_.size()));
  if (crc != h.Crc32)
    RaiseEngineError("Decompress buffer failed. CheckSum = %d, Header.Crc32 = %d", {crc, h.Crc32}, 10089);
  cached_block_ = i;
  return cached_data_;
}

std::int64_t TKRBCompressedBLOBStream::EndOfBlocks() const {
  const std::int64_t n = blocks_.Count();
  return n == 0 ? start_ : blocks_.Position(n - 1) + blocks_.Header(n - 1).Distance;
}

void TKRBCompressedBLOBStream::CutBaseStream(std::int64_t end, int native_code) {
  if (base_.Size() == end) return;
  base_.SetSize(end);
  if (base_.Size() != end) RaiseEngineError("Invalid stream size = %d. Should be = %d", {base_.Size(), end}, native_code);
}

std::int64_t TKRBCompressedBLOBStream::Read(void* buffer, std::int64_t count) {
  if (!Compressed()) {
    std::int64_t n = base_.Read(buffer, count);
    position_ = base_.Position() - start_;
    return n;
  }
  if (count <= 0 || position_ < 0 || position_ >= uncompressed_size_) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int64_t copied = 0;
  current_block_ = position_ / BlockSize;
  while (position_ < uncompressed_size_ && copied < count) {
    const auto& data = DecompressBlock(current_block_);
    std::int64_t offset = position_ % BlockSize;
    std::int64_t n = std::min({static_cast<std::int64_t>(BlockSize) - offset, count - copied, uncompressed_size_ - position_});
    // The block's length was checked against its header; a header shorter than the block
    // size can only be the last one (checked on opening).
    n = std::min(n, static_cast<std::int64_t>(data.size()) - offset);
    if (n <= 0) break;
    std::memcpy(out + copied, data.data() + offset, static_cast<std::size_t>(n));
    copied += n;
    position_ += n;
    if (copied < count) ++current_block_;
  }
  return copied;
}

std::int64_t TKRBCompressedBLOBStream::Append(const std::uint8_t* in, std::int64_t count) {
  std::int64_t written = 0;
  const std::int64_t tail = uncompressed_size_ % BlockSize;
  std::int64_t n_blocks = blocks_.Count();
  if (tail > 0 && n_blocks > 0) {
    const std::int64_t last = n_blocks - 1;
    std::vector<std::uint8_t> block = DecompressBlock(last);
    std::int64_t n = std::min(count, static_cast<std::int64_t>(BlockSize) - tail);
    block.resize(static_cast<std::size_t>(tail + n));
    std::memcpy(block.data() + tail, in, static_cast<std::size_t>(n));
    WriteBlock(last, block.data(), static_cast<std::int32_t>(block.size()), 10099, 10100, 10101);
    written = n;
    current_block_ = last;
  }
  if (written < count) {
    MoveTo(base_, EndOfBlocks(), 10102);
    while (written < count) {
      std::int64_t n = std::min<std::int64_t>(BlockSize, count - written);
      blocks_.Append(TKRBCompressedStreamBlockHeader{}, base_.Position());
      WriteBlock(blocks_.Count() - 1, in + written, static_cast<std::int32_t>(n), 10102, 10100, 10101);
      written += n;
      current_block_ = blocks_.Count() - 1;
    }
  }
  uncompressed_size_ += written;
  position_ += written;
  CutBaseStream(EndOfBlocks(), 10092);
  UpdateDescriptor();
  return written;
}

std::int64_t TKRBCompressedBLOBStream::Write(const void* buffer, std::int64_t count) {
  if (!Compressed()) {
    std::int64_t n = base_.Write(buffer, count);
    uncompressed_size_ = base_.Size() - start_;
    position_ = base_.Position() - start_;
    UpdateDescriptor();
    return n;
  }
  if (count <= 0 || position_ < 0) return 0;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  if (position_ < uncompressed_size_) {
    // Rewrite from the write's position: keep what follows the written range, cut the value
    // there, append the new bytes and then the kept ones.
    const std::int64_t at = position_;
    const std::int64_t end = at + count;
    std::vector<std::uint8_t> rest;
    if (end < uncompressed_size_) {
      rest.resize(static_cast<std::size_t>(uncompressed_size_ - end));
      position_ = end;
      if (Read(rest.data(), static_cast<std::int64_t>(rest.size())) != static_cast<std::int64_t>(rest.size()))
        RaiseEngineError("Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                         {end, uncompressed_size_, rest.size(), 0}, 10090);
    }
    SetSize(at);
    position_ = at;
    Append(in, count);
    if (!rest.empty()) Append(rest.data(), static_cast<std::int64_t>(rest.size()));
    position_ = end;
    return count;
  }
  if (position_ > uncompressed_size_) {
    const std::int64_t wanted = position_;
    SetSize(wanted);
    if (position_ != wanted)
      RaiseEngineError("Cannot set stream position to %d. Position = %d, Size = %d", {wanted, position_, uncompressed_size_},
                       10091);
    if (uncompressed_size_ != wanted)
      RaiseEngineError("Invalid stream size = %d. Should be = %d", {uncompressed_size_, wanted}, 10092);
  }
  return Append(in, count);
}

std::int64_t TKRBCompressedBLOBStream::Seek(std::int64_t offset, int origin) {
  std::int64_t position = position_;
  switch (origin) {
    case soFromBeginning: position = offset; break;
    case soFromCurrent: position = position_ + offset; break;
    case soFromEnd: position = uncompressed_size_ + offset; break;
    default: break;
  }
  if (Compressed()) {
    position_ = std::max<std::int64_t>(position, 0);
  } else {
    base_.SetPosition(start_ + std::max<std::int64_t>(position, 0));
    position_ = base_.Position() - start_;
  }
  return position_;
}

void TKRBCompressedBLOBStream::SetSize(std::int64_t new_size) {
  if (new_size < 0) new_size = 0;
  if (!Compressed()) {
    base_.SetSize(start_ + new_size);
    uncompressed_size_ = new_size;
  } else if (new_size > uncompressed_size_) {
    const std::int64_t keep = position_;
    const std::int64_t extension = new_size - uncompressed_size_;
    if (extension <= 0)
      RaiseEngineError("Invalid extension size. NewSize = %d, UncompressedSize = %d, ExtensionSize = %d",
                       {new_size, uncompressed_size_, extension}, 10098);
    position_ = uncompressed_size_;
    std::vector<std::uint8_t> zeros(static_cast<std::size_t>(std::min<std::int64_t>(BlockSize, extension)), 0);
    std::int64_t left = extension;
    while (left > 0) {
      std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(zeros.size()));
      std::int64_t at = position_;
      std::int64_t put = Append(zeros.data(), n);
      if (put != n)
        RaiseEngineError("Cannot write to stream. Position = %d, Stream size = %d, Block size = %d, Bytes Write = %d",
                         {at, uncompressed_size_, n, put}, 10097);
      left -= n;
    }
    position_ = keep;
  } else if (new_size < uncompressed_size_) {
    const std::int64_t q = new_size / BlockSize;
    const std::int64_t r = new_size % BlockSize;
    if (r > 0) {
      std::vector<std::uint8_t> block = DecompressBlock(q);
      blocks_.SetCount(q + 1);
      CutBaseStream(blocks_.Position(q), 10093);
      MoveTo(base_, base_.Size(), 10094);
      blocks_.Position(q) = base_.Position();
      WriteBlock(q, block.data(), static_cast<std::int32_t>(r), 10094, 10095, 10096);
    } else {
      blocks_.SetCount(q);
      // Nothing of the value may stay behind its last block.
      CutBaseStream(EndOfBlocks(), 10093);
    }
    cached_block_ = -1;
    uncompressed_size_ = new_size;
  }
  if (position_ > new_size) position_ = new_size;
  UpdateDescriptor();
}

}  // namespace krb
