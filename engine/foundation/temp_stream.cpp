#include "engine/foundation/temp_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/foundation/constants.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/temp_path.h"

namespace krb {

TKRBTempFileStream::TKRBTempFileStream(std::unique_ptr<TKRBBlockCipher> cipher) {
  BlockSize = CacheBlockSize;
  int handle = -1;
  file_name_ = MakeTempFileName(&handle);
  try {
    file_ = std::make_unique<TKRBFileStream>(handle, file_name_);
    if (EncryptionUsed) {
      cipher_ = cipher ? std::move(cipher) : MakeTempFileCipher();
      cipher_buffer_ = GetMemAs<std::uint8_t>(CacheBlockSize);
    }
    block_ = GetMemAs<std::uint8_t>(CacheBlockSize);
  } catch (...) {
    if (cipher_buffer_) MemoryManager().FreeAndNil(cipher_buffer_);
    file_.reset();
    ::unlink(file_name_.c_str());
    throw;
  }
}

TKRBTempFileStream::~TKRBTempFileStream() {
  file_.reset();
  ::unlink(file_name_.c_str());
  try {
    if (cipher_buffer_) {
      std::memset(cipher_buffer_, 0, CacheBlockSize);
      MemoryManager().FreeAndNil(cipher_buffer_);
      std::memset(block_, 0, CacheBlockSize);
    }
    MemoryManager().FreeAndNil(block_);
  } catch (...) {
    // A release error must not escape a destructor.
  }
}

std::int64_t TKRBTempFileStream::BlockDataSize(std::int64_t k) const {
  return std::clamp<std::int64_t>(size_ - k * CacheBlockSize, 0, CacheBlockSize);
}

void TKRBTempFileStream::LoadBlock(std::int64_t k) {
  const std::int64_t offset = k * CacheBlockSize;
  current_block_ = -1;
  file_->Seek(offset, soFromBeginning);
  if (offset < size_) {
    std::int64_t n = std::min<std::int64_t>(CacheBlockSize, size_ - offset);
    std::int64_t got = file_->Read(block_, n);
    if (got != n)
      RaiseEngineError("Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                       {position_, size_, CacheBlockSize, got}, 11697);
    if (n < CacheBlockSize) std::memset(block_ + n, 0, static_cast<std::size_t>(CacheBlockSize - n));
    if (cipher_) cipher_->Decrypt(block_, static_cast<std::int32_t>(n));
    buffer_data_size_ = n;
  } else {
    std::memset(block_, 0, CacheBlockSize);
    buffer_data_size_ = 0;
  }
  current_block_ = k;
}

void TKRBTempFileStream::SaveBlock(std::int64_t k) {
  const std::int64_t n = buffer_data_size_;
  if (n <= 0) return;
  file_->Seek(k * CacheBlockSize, soFromBeginning);
  const std::uint8_t* out = block_;
  if (cipher_) {
    std::memcpy(cipher_buffer_, block_, static_cast<std::size_t>(n));
    cipher_->Encrypt(cipher_buffer_, static_cast<std::int32_t>(n));
    out = cipher_buffer_;
  }
  std::int64_t put = file_->Write(out, n);
  if (put != n)
    RaiseEngineError("Cannot write to stream. Position = %d, Stream size = %d, Block size = %d, Bytes Write = %d",
                     {position_, size_, CacheBlockSize, put}, 11698);
}

void TKRBTempFileStream::Flush() {
  if (dirty_block_ >= 0) {
    SaveBlock(dirty_block_);
    dirty_block_ = -1;
  }
}

std::int64_t TKRBTempFileStream::Read(void* buffer, std::int64_t count) {
  Flush();
  if (position_ >= size_ || count <= 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int64_t copied = 0;
  while (copied < count && position_ < size_) {
    std::int64_t k = position_ / CacheBlockSize;
    std::int64_t offset = position_ - k * CacheBlockSize;
    std::int64_t n = std::min({CacheBlockSize - offset, count - copied, size_ - position_});
    if (k != current_block_) {
      try {
        LoadBlock(k);
      } catch (const EKRBException&) {
        return 0;  // the caller's checked read reports the short transfer under its own code
      }
    }
    std::memcpy(out + copied, block_ + offset, static_cast<std::size_t>(n));
    copied += n;
    position_ += n;
  }
  return copied;
}

std::int64_t TKRBTempFileStream::Write(const void* buffer, std::int64_t count) {
  Flush();
  if (count <= 0) return 0;
  const std::int64_t end = position_ + count;
  if (end > size_) SetSize(end);
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::int64_t written = 0;
  while (written < count) {
    std::int64_t k = position_ / CacheBlockSize;
    std::int64_t offset = position_ - k * CacheBlockSize;
    std::int64_t n = std::min(CacheBlockSize - offset, count - written);
    bool whole = offset == 0 && n == CacheBlockSize;
    if (k != current_block_) {
      Flush();
      if (whole) {
        current_block_ = k;
      } else {
        try {
          LoadBlock(k);
        } catch (const EKRBException&) {
          return 0;
        }
      }
    }
    std::memcpy(block_ + offset, in + written, static_cast<std::size_t>(n));
    buffer_data_size_ = BlockDataSize(k);
    written += n;
    position_ += n;
    if (written < count) SaveBlock(k);
    else dirty_block_ = k;
  }
  return count;
}

std::int64_t TKRBTempFileStream::Seek(std::int64_t offset, int origin) {
  std::int64_t position = position_;
  switch (origin) {
    case soFromBeginning: position = offset; break;
    case soFromCurrent: position = position_ + offset; break;
    case soFromEnd: position = size_ + offset; break;
    default: break;
  }
  SetPosition(position);
  return position_;
}

void TKRBTempFileStream::SetPosition(std::int64_t position) {
  if (position >= 0) position_ = position;
}

void TKRBTempFileStream::SetSize(std::int64_t new_size) {
  Flush();
  if (new_size < 0) new_size = 0;
  if (new_size == size_) return;
  const std::int64_t old_size = size_;
  if (!cipher_) {
    file_->SetSize(new_size);
    size_ = new_size;
    // The cache may hold bytes that the file no longer has, or miss the zeros it gained.
    current_block_ = -1;
  } else if (new_size > old_size) {
    const std::int64_t first = old_size / CacheBlockSize;
    const std::int64_t last = new_size / CacheBlockSize;
    if (first != current_block_) LoadBlock(first);
    // Bytes behind the old end read as zeros, as in a plain file.
    const std::int64_t kept = old_size - first * CacheBlockSize;
    std::memset(block_ + kept, 0, static_cast<std::size_t>(CacheBlockSize - kept));
    std::int64_t k = first;
    for (; k < last; ++k) {
      if (k != first) std::memset(block_, 0, CacheBlockSize);
      buffer_data_size_ = CacheBlockSize;
      SaveBlock(k);
    }
    if (last != first) std::memset(block_, 0, CacheBlockSize);
    current_block_ = last;
    buffer_data_size_ = new_size - last * CacheBlockSize;
    dirty_block_ = last;
    size_ = new_size;
  } else {
    const std::int64_t k = new_size / CacheBlockSize;
    const std::int64_t rest = new_size - k * CacheBlockSize;
    if (rest > 0) {
      if (k != current_block_) LoadBlock(k);
      buffer_data_size_ = rest;
      SaveBlock(k);
    }
    file_->SetSize(new_size);
    size_ = new_size;
    if (current_block_ >= 0 && current_block_ * CacheBlockSize >= new_size) current_block_ = -1;
    if (current_block_ >= 0) buffer_data_size_ = BlockDataSize(current_block_);
  }
  if (position_ > size_) position_ = size_;
}

TKRBTemporaryStream::TKRBTemporaryStream() : memory_(std::make_unique<TKRBMemoryStream>()) {
  BlockSize = 32768;
}

TKRBTemporaryStream::~TKRBTemporaryStream() = default;

void TKRBTemporaryStream::SetSize(std::int64_t new_size) {
  if (memory_ && new_size <= Threshold) {
    memory_->SetSize(new_size);
    return;
  }
  if (memory_) {
    const std::int64_t position = memory_->Position();
    auto file = std::make_unique<TKRBTempFileStream>();
    memory_->SaveToStream(*file);
    memory_.reset();
    file_ = std::move(file);
    file_->SetPosition(position);
  }
  file_->SetSize(new_size);
}

}  // namespace krb
