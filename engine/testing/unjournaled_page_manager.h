// The disk page manager with the rollback journal switched off: every commit takes the path of a
// commit that only writes new pages -- no journal, pages written in place, synced when the
// commit flushes. Only for measuring what the journal costs and for showing that the crash
// tests find the damage a commit without it leaves; never for real files.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/disk/disk_page_manager.h"

namespace krb {

class TKRBUnjournaledPageManager final : public TKRBDiskPageManager {
 public:
  using TKRBDiskPageManager::TKRBDiskPageManager;

 protected:
  void BeforeWritePages(const std::vector<std::int32_t>&, bool flush) override {
    TKRBDiskPageManager::BeforeWritePages({}, flush);
  }
};

}  // namespace krb
