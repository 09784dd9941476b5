#include "engine/storage/page.h"

#include <cstring>

#include "engine/foundation/constants.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/storage/page_buffer_pool.h"
#include "engine/storage/page_manager.h"

namespace krb {

TKRBPage::TKRBPage(TKRBPageManager* manager)
    : Manager(manager), HeaderSize(manager->GetHeaderSize()), PageSize(manager->GetPageSize()) {}

TKRBPage::~TKRBPage() {
  try {
    FreeBuffer();
  } catch (...) {
    // A damaged block is reported where it is freed on purpose; a destructor cannot raise.
  }
}

void TKRBPage::AllocBuffer() {
  FreeBuffer();
  const std::int32_t size = PageSize + kBufferSlack;
  pooled_ = size <= TKRBPageBufferPool::kLargestBuffer;
  buffer_ = pooled_ ? PageBufferPool().Take(size) : static_cast<std::uint8_t*>(MemoryManager().AllocMem(size));
  buffer_size_ = PageSize;
  capacity_ = PageSize + kBufferSlack;
  OwnsBuffer = true;
}

void TKRBPage::FreeBuffer() {
  if (!buffer_) return;
  if (OwnsBuffer) {
    if (EncryptionUsed) std::memset(buffer_, 0, static_cast<std::size_t>(capacity_));
    if (pooled_) {
      PageBufferPool().Give(buffer_, capacity_);
      buffer_ = nullptr;
    } else {
      MemoryManager().FreeAndNil(buffer_);
    }
  }
  pooled_ = false;
  buffer_ = nullptr;
  buffer_size_ = 0;
  capacity_ = 0;
}

void TKRBPage::AttachBuffer(std::uint8_t* buffer) {
  FreeBuffer();
  buffer_ = buffer;
  buffer_size_ = PageSize;
  capacity_ = PageSize;
  OwnsBuffer = false;
}

void TKRBPage::ResizeBuffer(std::int32_t new_size) {
  if (!buffer_) RaiseEngineError("Invalid page buffer. Buffer is Nil", 20038);
  if (new_size < PageSize) RaiseEngineError("Invalid page modification", 20039);
  if (OwnsBuffer && new_size <= capacity_) {
    // Within the slack: the bytes a buffer grows by read as zero, as a new block's would.
    if (new_size > buffer_size_)
      std::memset(buffer_ + buffer_size_, 0, static_cast<std::size_t>(new_size - buffer_size_));
    buffer_size_ = new_size;
    return;
  }
  if (OwnsBuffer && pooled_) {
    // A pool buffer does not grow: the bytes move to a heap block; beyond them it reads as zero.
    auto* fresh = static_cast<std::uint8_t*>(MemoryManager().AllocMem(new_size));
    std::memcpy(fresh, buffer_, static_cast<std::size_t>(buffer_size_));
    if (EncryptionUsed) std::memset(buffer_, 0, static_cast<std::size_t>(capacity_));
    PageBufferPool().Give(buffer_, capacity_);
    buffer_ = fresh;
    pooled_ = false;
  } else if (OwnsBuffer) {
    // The slack beyond the buffer's size is copied along: it reads as zero too.
    std::memset(buffer_ + buffer_size_, 0, static_cast<std::size_t>(capacity_ - buffer_size_));
    void* p = buffer_;
    MemoryManager().ReallocMem(p, new_size, true);
    buffer_ = static_cast<std::uint8_t*>(p);
  } else {
    auto* fresh = static_cast<std::uint8_t*>(MemoryManager().AllocMem(new_size));
    std::memcpy(fresh, buffer_, static_cast<std::size_t>(PageSize));
    buffer_ = fresh;
    OwnsBuffer = true;
  }
  buffer_size_ = new_size;
  capacity_ = new_size;
}

void TKRBPage::RefreshIfChanged() { Manager->RefreshIfStale(*this); }

}  // namespace krb
