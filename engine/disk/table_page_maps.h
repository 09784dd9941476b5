// The map of which pages of the database file belong to one table and what they hold.
//
// TablePFS page (type 13, owner: the table id), N = PageDataSize * 8 / 18 entries; the page at
// position k of the table's PFS map file maps physical pages k*N .. k*N+N-1:
//   DATA OFFSET       SIZE  MEANING
//   2j                2     word for physical page k*N+j: 0xFFFF not the table's; row page: its
//                           records; continuation page: 0; data-item page: its free bytes
//   2N + j/4          1     bits 2*(j%4), 2*(j%4)+1: kind 0 row page, 1 continuation page,
//                           2 string-item page, 3 BLOB-item page
// The map is read and written through the page cache, so its changes commit and roll back with
// the session's pages. TablePFS pages are never entered in their own table's map.
#pragma once

#include <cstdint>
#include <array>
#include <cassert>
#include <memory>
#include <string>
#include <vector>

#include "engine/disk/system_files.h"
#include "engine/foundation/containers.h"
#include "engine/storage/index_base.h"
#include "engine/storage/page_manager.h"

namespace krb {

inline constexpr std::uint16_t NoTablePage = 0xFFFF;

class TKRBTablePageMapsManager {
 public:
  TKRBTablePageMapsManager(TKRBPageManager& pm, std::int32_t table_id, std::string table_name,
                           TKRBPageRefreshTest refresh_test, std::int32_t search_tries);

  void OpenMap(std::int32_t first_page, bool keep_loaded) { map_.OpenMapFile(first_page, keep_loaded); }
  void LoadMap(std::int32_t session) {
    DropHeldPage();
    hints_.clear();
    map_.Load(session);
  }
  void SaveMap(std::int32_t session) { map_.Save(session); }
  std::unique_ptr<TKRBTablePFSMapState> SaveMapState() const { return map_.SaveState(); }
  void RestoreMapState(const TKRBTablePFSMapState* state) {
    DropHeldPage();
    hints_.clear();
    map_.RestoreState(state);
  }
  std::int64_t GetRecordCount() const { return map_.GetRecordCount(); }
  TKRBTablePFSMapFile& MapFile() { return map_; }

  void SetPageKind(std::int32_t session, std::int32_t page_no, std::uint8_t kind);
  void SetPageValue(std::int32_t session, std::int32_t page_no, std::uint8_t kind, std::uint16_t value);
  void RemovePage(std::int32_t session, std::int32_t page_no, std::uint8_t kind) {
    SetPageValue(session, page_no, kind, NoTablePage);
  }
  std::uint16_t GetPageValue(std::int32_t session, std::int32_t page_no);
  void GetPageInfo(std::int32_t session, std::int32_t page_no, std::uint16_t& value, std::uint8_t& kind);

  // A new page of the table, held for the caller (its value is still 0xFFFF).
  TKRBPagePtr NewTablePage(std::int32_t session, std::uint8_t kind);
  // A page of that kind with room (row pages: fewer records than threshold; item pages: at
  // least threshold free bytes), held for the caller; a new page with value 0xFFFF when none.
  TKRBPagePtr FindPageWithSpace(std::int32_t session, std::uint8_t kind, std::uint16_t& value,
                                std::uint16_t threshold);
  // The same, taken within a LockScope the caller holds (TKRBPageManager::TakePage): the
  // reference stays good until the page is given back (GiveBack) under that scope.
  const TKRBPagePtr& TakePageWithSpace(std::int32_t session, std::uint8_t kind, std::uint16_t& value,
                                       std::uint16_t threshold) REQUIRES(pm_.CacheLock());
  // Says that a LockScope the caller holds on `manager` (the page manager these maps were made
  // with) holds the lock TakePageWithSpace requires: the analysis cannot see that the two name
  // one manager.
  void HeldBy(const TKRBPageManager& manager) const ASSERT_CAPABILITY(pm_.CacheLock()) {
    assert(&manager == &pm_);
    (void)manager;
  }

  // The walk over the row pages in page order; -1 past the end. `records` receives the found
  // page's record count. A range the walk enters is checked whole first: its row pages must
  // hold the range's record count, or the map page is damaged (10999).
  std::int32_t FirstRowPage(std::int32_t session, std::uint16_t* records = nullptr);
  std::int32_t LastRowPage(std::int32_t session, std::uint16_t* records = nullptr);
  std::int32_t NextRowPage(std::int32_t session, std::int32_t page_no, std::uint16_t* records = nullptr);
  std::int32_t PriorRowPage(std::int32_t session, std::int32_t page_no, std::uint16_t* records = nullptr);
  std::int64_t RecordsBeforePage(std::int32_t session, std::int32_t page_no);
  // RecNo counted from 0 over the row pages in page order; page -1 when beyond the last.
  void FindRecordByNumber(std::int32_t session, TKRBRecordID& id, std::int64_t rec_no);
  void FreeAllPages(std::int32_t session);

  std::int32_t EntriesPerPage() const { return entries_; }

  // The writes of one record (its row and its texts' items) mostly set entries of one TablePFS
  // page: while a RecordHold lives, the first TablePFS page a value is set on stays taken, and
  // the record's further values on it are set without taking it again. The page is given back
  // when the hold ends (before the write is published or dropped), or when the maps are loaded
  // again or freed.
  class RecordHold {
   public:
    explicit RecordHold(TKRBTablePageMapsManager& maps) : maps_(maps) { maps_.holding_ = true; }
    ~RecordHold() {
      maps_.holding_ = false;
      maps_.DropHeldPage();
    }
    RecordHold(const RecordHold&) = delete;
    RecordHold& operator=(const RecordHold&) = delete;

   private:
    TKRBTablePageMapsManager& maps_;
  };

  ~TKRBTablePageMapsManager() { DropHeldPage(); }
  TKRBTablePageMapsManager(const TKRBTablePageMapsManager&) = delete;
  TKRBTablePageMapsManager& operator=(const TKRBTablePageMapsManager&) = delete;

 private:
  // Gives the page a RecordHold kept back; nothing when none is kept.
  void DropHeldPage() noexcept;
  // Entry j of TablePFS page `page` (range k) set to `value`; the range's record count follows
  // for a row page.
  void StoreValue(const TKRBPagePtr& page, std::int32_t k, std::int32_t j, std::uint8_t kind, std::uint16_t value);
  // Record k's TablePFS page, held; its type and owner are checked.
  TKRBPagePtr MapPage(std::int32_t session, std::int32_t k, int native_code);
  // The same, entered by a walk: its row pages' records must sum to the range's record count.
  TKRBPagePtr CheckedRange(std::int32_t session, std::int32_t k);
  // The first (step 1) or last (step -1) row page of range k from entry `from` in the walk's
  // direction, with its record count; -1 when none.
  std::int32_t RowPageFrom(const TKRBPagePtr& page, std::int32_t k, std::int32_t from, int step,
                           std::uint16_t* records) const;
  std::int32_t LastEntry(std::int32_t k) const;
  std::uint16_t Value(const TKRBPagePtr& page, std::int32_t j) const;
  std::uint8_t Kind(const TKRBPagePtr& page, std::int32_t j) const;
  struct ScanHint;
  // Entries from..last; the ones passed over are added to the hint when one is given.
  std::int32_t FindFreeEntry(const TKRBPagePtr& page, std::int32_t from, std::int32_t last, std::uint16_t& value,
                             std::uint8_t kind, std::uint16_t threshold, ScanHint* hint = nullptr) const;

  // What a search for room learnt about one TablePFS page copy and one kind: every entry of the
  // kind before From has a value of at least Least (kind 0) or below Greatest (kinds 1-3), so a
  // later search whose threshold those values fail starts at From and still finds the first
  // entry with room. Only this object changes the entries of a copy it holds (others change the
  // table only after Refresh has reloaded the maps, which drops the hints); its own changes
  // widen the bounds. FromValue is the value of the entry at From when FromKnown: the entry is
  // of the kind, found by a search or changed by this object since.
  struct ScanHint {
    std::weak_ptr<TKRBPage> Page;
    std::uint32_t Generation = 0;
    std::int32_t From = 0;
    bool Any = false;
    bool FromKnown = false;
    std::uint16_t Least = 0xFFFF;
    std::uint16_t Greatest = 0;
    std::uint16_t FromValue = 0;
  };
  ScanHint& HintOf(std::int32_t k, std::uint8_t kind);
  // Whether every entry the hint passed over fails the threshold.
  static bool AllPassedFail(const ScanHint& hint, std::uint8_t kind, std::uint16_t threshold);
  static bool HasRoom(std::uint16_t value, std::uint8_t kind, std::uint16_t threshold) {
    return kind == 0 ? value < threshold : value >= threshold;
  }
  // The hint of page k for the kind, when it was made on the copy of the page that a take would
  // hand out now (so what it says holds without taking the page); nullptr otherwise.
  const ScanHint* CurrentHint(std::int32_t session, std::int32_t k, std::uint8_t kind) const;
  // Start of the search of page copy `page` for the threshold; resets a hint that does not fit.
  std::int32_t HintStart(ScanHint& hint, const TKRBPagePtr& page, std::uint8_t kind, std::uint16_t threshold) const;
  // Entry j of page k now holds `value` of `kind`.
  void NoteEntry(std::int32_t k, std::int32_t j, std::uint8_t kind, std::uint16_t value);

  TKRBPageManager& pm_;
  std::int32_t table_id_;
  std::string table_name_;
  TKRBPageRefreshTest refresh_test_;
  std::int32_t search_tries_;
  std::int32_t entries_;      // N
  std::int32_t kind_offset_;  // 2N
  TKRBTablePFSMapFile map_;
  std::uint64_t random_state_ = 0x9E3779B97F4A7C15ULL;
  std::vector<std::array<ScanHint, 4>> hints_;
  // The TablePFS page kept taken under a RecordHold (range held_range_, for held_session_).
  bool holding_ = false;
  TKRBPagePtr held_page_;
  std::int32_t held_range_ = -1;
  std::int32_t held_session_ = -1;
};

}  // namespace krb
