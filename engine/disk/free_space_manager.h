// Which page number a new page of a database file gets, and taking numbers back.
//
// The three bitmaps live on the map pages of the file itself (layout in database_format.h):
// PFS (page used), GAM (extent holds used pages), SGAM (extent full). Allocation is first fit
// over extents, the file grows at its end when no page inside it is free, and free pages at the
// end are cut off. Every operation is a read-modify-write of header and maps under the
// free-space lock byte and the header lock, re-reading both first, so several processes can
// allocate from one file. Nothing is cached between operations.
//
// Growth: a growth must be durable in order -- the file extended and its new map pages written,
// a sync, then the header's page count -- or a power loss could leave a header that counts
// pages the file lacks, or map pages never written, and the file would not open. That sync is
// the cost of a growth. Pages are allocated when a session first needs them, long before its
// commit, and other processes must see each allocation at once (they allocate from the same
// maps), so the growth cannot wait for the commit and be done once for all its pages. Instead
// the file grows ahead: a growth adds, besides the page it hands out, GrowthStep(page count)
// free pages (an eighth of the file, at most kMaxGrowthStep), which later
// allocations use without growing. Files of fewer than kGrowAheadFrom pages still grow page by
// page, so that a small file is never larger than it needs to be. The
// pages grown ahead are free in the maps and lie within the page count, as any free page does,
// so the file format is unchanged. A trim (after a page is freed) cuts free pages at the end only
// when there are more of them than a growth would add, so the slack is not cut off and grown
// again by every free and allocation.
//
// What growing ahead changes for a file of kGrowAheadFrom pages or more, against growing page
// by page: the file is larger than its used pages, by up to an eighth (at most kMaxGrowthStep
// pages); the free-page count includes the pages grown ahead, so it is not 0 right after a
// growth; and freeing the last page no longer shrinks the file, because the trim keeps up to
// one growth step of free pages at its end. Smaller files behave as before.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/disk/database_file.h"

namespace krb {

class TKRBDiskPageManager;

class TKRBDatabaseFreeSpaceManager {
 public:
  enum Kind : std::int32_t { kPFS = 0, kGAM = 1, kSGAM = 2 };

  TKRBDatabaseFreeSpaceManager(TKRBDiskPageManager& manager, const TKRBRetryParams& retry_params);

  // Lays out pages 0 (PFS), 1 (GAM), 2 (SGAM) of a new file.
  void InitNewFile();
  std::int32_t AllocatePage();
  // Refuses a page that is already free, one beyond the page count and a map page: freeing any
  // of them would corrupt the maps.
  void FreePage(std::int32_t page_no);
  std::int32_t GetFreePageCount();

  static constexpr std::int64_t kGrowAheadFrom = 64;
  static constexpr std::int64_t kGrowthDivisor = 8;
  static constexpr std::int64_t kMaxGrowthStep = 2048;
  // How many free pages a growth adds beyond the page it hands out, for a file of `page_count`
  // pages.
  static std::int32_t GrowthStep(std::int64_t page_count);

  void ReadMapPage(std::int32_t page_no, Kind kind);
  void WriteMapPage(std::int32_t page_no, Kind kind);

 private:
  std::int32_t GrowFile(std::int32_t g, std::int32_t pfs_page, bool new_pfs_interval, bool pfs_loaded);
  void TrimFile();
  void Geometry();
  void ZeroBuffers();
  std::vector<std::uint8_t>& Buffer(Kind kind);
  bool Bit(Kind kind, std::int64_t n) const;
  void SetBit(Kind kind, std::int64_t n, bool value, int native_code);

  TKRBDiskPageManager& manager_;
  TKRBRetryParams retry_params_;
  std::vector<std::uint8_t> pfs_, gam_, sgam_;
  std::vector<std::uint8_t> page_;  // one whole map page as it is read or written
  std::int32_t extent_ = 0;         // E
  std::int32_t data_size_ = 0;      // D
  std::int32_t map_bits_ = 0;       // B = 8 * D
  std::int64_t interval_pages_ = 0; // I = E * B
  std::int32_t page_count_ = 0;     // N, as read under the lock
  std::int32_t pfs_interval_count_ = 0;
  std::int32_t gam_interval_count_ = 0;
};

}  // namespace krb
