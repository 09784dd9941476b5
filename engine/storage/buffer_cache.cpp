#include "engine/storage/buffer_cache.h"

#include <algorithm>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"

namespace krb {

TKRBRecordBufferCache::~TKRBRecordBufferCache() {
  // A destructor cannot report; a buffer the memory manager refuses stays counted there.
  for (auto*& b : buffers_) IgnoreCleanupFailure([&] { MemoryManager().FreeAndNil(b); });
}

std::uint8_t* TKRBRecordBufferCache::GetBuffer() {
  TKRBLockGuard guard(lock_, true);
  for (std::size_t i = 0; i < in_use_.size(); ++i) {
    if (!in_use_[i]) {
      in_use_[i] = true;
      return buffers_[i];
    }
  }
  auto* b = GetMemAs<std::uint8_t>(buffer_size_);
  buffers_.push_back(b);
  in_use_.push_back(true);
  return b;
}

void TKRBRecordBufferCache::ReleaseBuffer(const void* buffer) {
  TKRBLockGuard guard(lock_, true);
  for (std::size_t i = 0; i < buffers_.size(); ++i) {
    if (buffers_[i] == buffer) {
      in_use_[i] = false;
      return;
    }
  }
}

std::int32_t TKRBRecordBufferCache::InUseCount() const {
  TKRBLockGuard guard(lock_, false);
  return static_cast<std::int32_t>(std::count(in_use_.begin(), in_use_.end(), true));
}

}  // namespace krb
