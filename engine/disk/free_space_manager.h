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
// free pages (an eighth of the file, at most kMaxGrowthStep), or the rest of the run of
// allocations it serves (AllocatePages) when that is more, which later allocations use without
// growing. Files of fewer than kGrowAheadFrom pages still grow page by page for single
// allocations, so that a small file is never larger than it needs to be (the rest of a run that
// is not handed out is given back when the run's transaction ends, and cut off again). The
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
//
// Damaged maps: a map page that marks itself (or, at an interval's start, the extent maps) free
// is refused as damaged. A page that is freed has its header wiped first (it reads as never
// written), so a page that the maps give as free and that still carries a page header is in use
// after all (or was freed by an older version): an allocation passes it over, leaving it marked
// used, and a trim never cuts the file behind it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/disk/database_file.h"
#include "engine/disk/disk_page_manager.h"
#include "platform/rtl/thread_annotations.h"

namespace krb {

class TKRBDatabaseFreeSpaceManager {
 public:
  enum Kind : std::int32_t { kPFS = 0, kGAM = 1, kSGAM = 2 };

  TKRBDatabaseFreeSpaceManager(TKRBDiskPageManager& manager, const TKRBRetryParams& retry_params);

  // Lays out pages 0 (PFS), 1 (GAM), 2 (SGAM) of a new file.
  void InitNewFile();
  std::int32_t AllocatePage();
  // Up to `count` pages in one locked operation, appended to `pages` in the order single
  // allocations would hand them out: the first may grow the file, by at least the rest of the
  // run (one sync for the run), the others are only taken while free pages are left. The maps
  // are read and written once for the run. On an error nothing is allocated.
  void AllocatePages(std::int32_t count, std::vector<std::int32_t>& pages);
  // Refuses a page that is already free, one beyond the page count and a map page: freeing any
  // of them would corrupt the maps.
  void FreePage(std::int32_t page_no);
  // The same for several pages in one locked operation; on an error none is freed. The first
  // `in_use` of them were in use (not pages taken ahead and given back unused): their headers
  // are wiped before the maps mark them free, so that a page at the file's end that still
  // carries a header is known to be in use (TrimFile).
  void FreePages(const std::vector<std::int32_t>& pages, std::size_t in_use = 0);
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
  // One allocation on the maps as read; -1 instead of a growth when `may_grow` is false.
  std::int32_t AllocateOne(bool may_grow) REQUIRES(manager_.header_lock_);
  void FreeOne(std::int32_t page_no) REQUIRES(manager_.header_lock_);
  std::int32_t GrowFile(std::int32_t g, std::int32_t pfs_page, bool new_pfs_interval, bool pfs_loaded) REQUIRES(manager_.header_lock_);
  void TrimFile() REQUIRES(manager_.header_lock_);
  // Writes the header with the part of the change counter for allocations (kind 0) moved on.
  void WriteHeaderWithNextCounter() REQUIRES(manager_.header_lock_);
  void Geometry() REQUIRES(manager_.header_lock_);
  void ZeroBuffers();
  // The three buffers a page long, their bytes left as they are: for a run whose every look at a
  // map reads it (or, for a new one, zeroes it) first.
  void SizeBuffers();
  void ForgetBuffers();
  std::vector<std::uint8_t>& Buffer(Kind kind);
  bool Bit(Kind kind, std::int64_t n) const;
  void SetBit(Kind kind, std::int64_t n, bool value, int native_code);

  // While an operation holds the maps, map pages are read from the file once and written back
  // once, by WriteChanged, in the order of kinds given (within a kind in the order first taken).
  struct HeldMap {
    std::int32_t PageNo;
    Kind MapKind;
    bool Dirty;
    std::vector<std::uint8_t> Data;
  };
  class HoldMaps {
   public:
    explicit HoldMaps(TKRBDatabaseFreeSpaceManager& owner);
    ~HoldMaps();
    HoldMaps(const HoldMaps&) = delete;
    HoldMaps& operator=(const HoldMaps&) = delete;
    void WriteChanged(std::initializer_list<Kind> order);

   private:
    TKRBDatabaseFreeSpaceManager& owner_;
  };
  HeldMap* FindHeld(std::int32_t page_no);
  void WriteMapBytes(std::int32_t page_no, Kind kind, const std::vector<std::uint8_t>& data);

  TKRBDiskPageManager& manager_;
  TKRBRetryParams retry_params_;
  std::vector<std::uint8_t> pfs_, gam_, sgam_;
  std::vector<std::uint8_t> page_;  // one whole map page as it is read or written
  std::int32_t extent_ = 0;         // E
  std::int32_t data_size_ = 0;      // D
  std::int32_t map_bits_ = 0;       // B = 8 * D
  std::int64_t interval_pages_ = 0; // I = E * B
  std::int32_t page_count_ = 0;     // N, as read under the lock
  std::int32_t run_rest_ = 0;       // pages of the run in progress after its first
  std::int32_t pfs_interval_count_ = 0;
  std::int32_t gam_interval_count_ = 0;
  bool holding_ = false;
  // While holding: the map page whose held bytes each buffer (by kind) holds unchanged, so that
  // reading it again copies nothing; -1 when none (or changed since, not yet written back).
  std::array<std::int32_t, 3> in_buffer_{-1, -1, -1};
  std::vector<HeldMap> held_;
};

}  // namespace krb
