/*
 * Keeps, for one table, which physical pages belong to it, of which kind, and how full they are. A
 * page number splits into a range k (page_no / entries_) and an entry j (page_no % entries_);
 * MapPage turns k into a checked map page, and Value and Kind decode entry j. Writes go through
 * SetPageKind and StoreValue, which also keep the in-memory record counts and search hints in step
 * with the page. Space searches try the hints first, then scan map pages, then add a page. The row
 * walks and record numbering use the per-range counts to check or skip whole ranges.
 */
#include "engine/disk/table_page_maps.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "engine/base/coding.h"
#include "engine/disk/database_format.h"
#include "engine/base/krb_exception.h"
#include "platform/rtl/exceptions.h"

namespace krb {


namespace {

// Scope guard for a taken page: the hold goes back to the manager on every way out, exceptions
// included. It cannot be copied, because two guards would give back the same hold twice.
class Held {
 public:
  Held(TKRBPageManager& pm, TKRBPagePtr page) : pm_(pm), page_(std::move(page)) {}
  ~Held() { pm_.ReleasePageOnCleanup(page_); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  const TKRBPagePtr& operator*() const { return page_; }
  TKRBPage* operator->() const { return page_.get(); }
  // Passes the hold on to the caller. The pointer left here is empty, so the destructor no longer
  // refers to the page.
  TKRBPagePtr Take() { return std::move(page_); }

 private:
  TKRBPageManager& pm_;
  TKRBPagePtr page_;
};

}  // namespace

// An entry costs 18 bits, 16 for the value and 2 for the kind, hence the division. With 4096 data
// bytes that gives 1820 entries: values in bytes 0..3639, kinds in the 455 bytes from 3640.
// Members initialize in declaration order, so entries_ must stay declared before kind_offset_, and
// refresh_test_ before map_, which moves the parameter away after it was copied.
TKRBTablePageMapsManager::TKRBTablePageMapsManager(TKRBPageManager& pm, std::int32_t table_id,
                                                   std::string table_name, TKRBPageRefreshTest refresh_test,
                                                   std::int32_t search_tries)
    : pm_(pm),
      table_id_(table_id),
      table_name_(std::move(table_name)),
      refresh_test_(refresh_test),
      search_tries_(search_tries),
      entries_(pm.GetPageDataSize() * 8 / 18),
      kind_offset_(2 * entries_),
      map_(pm, std::move(refresh_test)) {}

// Every reader and writer of entries gets its map page here, so a wrong page is caught before an
// entry is touched. native_code only tells the error which operation asked for a range outside the
// map.
TKRBPagePtr TKRBTablePageMapsManager::MapPage(std::int32_t session, std::int32_t k, int native_code) {
  if (k < 0 || k >= map_.Count())
    RaiseEngineError("Invalid PageNo = %d, Count = %d", {k, map_.Count()}, native_code);
  const std::int32_t page_no = map_.Records[static_cast<std::size_t>(k)].TablePFSPage;
  TKRBPagePtr page = pm_.GetPage(session, page_no, refresh_test_ ? &refresh_test_ : nullptr);
  // Both the type and the owner must match: a map page of another table has the right type but
  // describes other pages. No guard owns the page yet, so it is released by hand before the error
  // is raised.
  if (StoredPageType(page->GetBuffer()) != PageTypeIDTablePFS ||
      LoadLEInt32(page->GetBuffer() + PhOwner) != table_id_) {
    pm_.ReleasePage(page);
    RaiseDamagedTablePage(table_name_, page_no);
  }
  return page;
}

// Adds up the row pages' values and compares the sum with the count kept in the map record. Row
// pages of 10 and 20 records under a RecordCount of 31 raise the damaged-page error. The guard
// releases the page in that case, and Take hands it on when the sums agree.
TKRBPagePtr TKRBTablePageMapsManager::CheckedRange(std::int32_t session, std::int32_t k) {
  Held page(pm_, MapPage(session, k, 10515));
  std::int64_t records = 0;
  for (std::int32_t j = 0; j <= LastEntry(k); ++j)
    if (Kind(*page, j) == 0 && Value(*page, j) != NoTablePage) records += Value(*page, j);
  if (records != map_.Records[static_cast<std::size_t>(k)].RecordCount)
    RaiseDamagedTablePage(table_name_, page->PageNo);
  return page.Take();
}

// Skips entries of other kinds and entries that are not the table's, but does return a row page
// holding 0 records. records is left unchanged when nothing is found.
std::int32_t TKRBTablePageMapsManager::RowPageFrom(const TKRBPagePtr& page, std::int32_t k, std::int32_t from,
                                                   int step, std::uint16_t* records) const {
  const std::int32_t last = LastEntry(k);
  // A start outside the range simply ends the loop: NextRowPage passes entries_ after the last
  // entry, PriorRowPage passes -1 before the first. A backward start past the last covered entry
  // is pulled back to it.
  for (std::int32_t j = step > 0 ? from : std::min(from, last); j >= 0 && j <= last; j += step) {
    if (Kind(page, j) != 0 || Value(page, j) == NoTablePage) continue;
    if (records) *records = Value(page, j);
    return entries_ * k + j;
  }
  return -1;
}

// Ranges before the last one are full; the last ends at the page below CoveredLimit. With 1820
// entries and a limit of 2000, range 1 ends at entry 179.
std::int32_t TKRBTablePageMapsManager::LastEntry(std::int32_t k) const {
  if (k == map_.Count() - 1) {
    const std::int32_t last = (map_.CoveredLimit - 1) % entries_;
    // A CoveredLimit of 0 gives -1 here, which the clamp turns into entry 0.
    return std::clamp(last, 0, entries_ - 1);
  }
  return entries_ - 1;
}

std::uint16_t TKRBTablePageMapsManager::Value(const TKRBPagePtr& page, std::int32_t j) const {
  return LoadLE16(page->GetData() + 2 * j);
}

std::uint8_t TKRBTablePageMapsManager::Kind(const TKRBPagePtr& page, std::int32_t j) const {
  // Four kinds share a byte, lowest bits first: entry 6 is in the second kind byte, bits 4 and 5.
  return (page->GetData()[kind_offset_ + j / 4] >> (2 * (j % 4))) & 3;
}

// Changes the kind bits alone; the value and the range's RecordCount stay as they are.
void TKRBTablePageMapsManager::SetPageKind(std::int32_t session, std::int32_t page_no, std::uint8_t kind) {
  const std::int32_t k = page_no / entries_, j = page_no % entries_;
  Held page(pm_, MapPage(session, k, 10512));
  std::uint8_t& byte = page->GetData()[kind_offset_ + j / 4];
  const int shift = 2 * (j % 4);
  // Clears the entry's two bits before setting them, so the other three entries in the byte keep
  // their kinds.
  byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | ((kind & 3) << shift));
  page->Dirty = true;
  // The unchanged value is reported under the new kind, since the entry now counts for that kind's
  // searches.
  NoteEntry(k, j, kind & 3, Value(*page, j));
}

// kind does not alter the stored kind bits; it only decides whether the range's record count
// follows the value. RemovePage relies on this too, by setting NoTablePage.
void TKRBTablePageMapsManager::SetPageValue(std::int32_t session, std::int32_t page_no, std::uint8_t kind,
                                            std::uint16_t value) {
  const std::int32_t k = page_no / entries_, j = page_no % entries_;
  // The kept page is used only for the same range and the same session, because another session
  // may work on a different copy.
  if (held_page_ && held_range_ == k && held_session_ == session) {
    StoreValue(held_page_, k, j, kind, value);
    return;
  }
  Held page(pm_, MapPage(session, k, 10513));
  StoreValue(*page, k, j, kind, value);
  // Only the first map page of a RecordHold is kept; pages of other ranges are released by the
  // guard as usual. The value is stored before Take empties the guard.
  if (holding_ && !held_page_) {
    held_page_ = page.Take();
    held_range_ = k;
    held_session_ = session;
  }
}

void TKRBTablePageMapsManager::StoreValue(const TKRBPagePtr& page, std::int32_t k, std::int32_t j, std::uint8_t kind,
                                          std::uint16_t value) {
  // The old value has to be read before it is overwritten, as the record count moves by the
  // difference.
  const std::uint16_t old = Value(page, j);
  StoreLE16(page->GetData() + 2 * j, value);
  page->Dirty = true;
  // The hint is chosen by the kind stored in the page, not by the argument, because searches
  // compare the stored kind.
  NoteEntry(k, j, Kind(page, j), value);
  if (kind == 0) {
    // NoTablePage counts as 0 records, not 65535. Going from 0xFFFF to 1 adds 1, from 40 to 41
    // adds 1, and from 41 to 0xFFFF subtracts 41.
    auto counted = [](std::uint16_t v) { return v == NoTablePage ? 0 : static_cast<std::int32_t>(v); };
    map_.Records[static_cast<std::size_t>(k)].RecordCount += counted(value) - counted(old);
  }
}

// The members are reset before the page is released, so the object no longer names a page it has
// given up. Calling it again does nothing.
void TKRBTablePageMapsManager::DropHeldPage() noexcept {
  if (!held_page_) return;
  const TKRBPagePtr page = std::move(held_page_);
  held_page_.reset();
  held_range_ = -1;
  held_session_ = -1;
  pm_.ReleasePageOnCleanup(page);
}

// A page number beyond the last range raises an error; it is not answered with NoTablePage.
std::uint16_t TKRBTablePageMapsManager::GetPageValue(std::int32_t session, std::int32_t page_no) {
  Held page(pm_, MapPage(session, page_no / entries_, 10515));
  return Value(*page, page_no % entries_);
}

void TKRBTablePageMapsManager::GetPageInfo(std::int32_t session, std::int32_t page_no, std::uint16_t& value,
                                           std::uint8_t& kind) {
  Held page(pm_, MapPage(session, page_no / entries_, 10515));
  value = Value(*page, page_no % entries_);
  kind = Kind(*page, page_no % entries_);
}

// Takes a new page, extends the map until it covers that page's number, then records the kind. The
// value stays NoTablePage, so searches and walks pass the page by until SetPageValue is called for
// it.
TKRBPagePtr TKRBTablePageMapsManager::NewTablePage(std::int32_t session, std::uint8_t kind) {
  Held page(pm_, pm_.NewPage(session));
  const std::int32_t page_no = page->PageNo;
  if (page_no >= map_.CoveredLimit) {
    // Rounds up to the number of ranges needed: with 1820 entries, page 2000 needs (2001 + 1819) /
    // 1820 = 2. The 64-bit sum cannot overflow for high page numbers.
    const std::int64_t ranges = (static_cast<std::int64_t>(page_no) + 1 + entries_ - 1) / entries_;
    while (map_.Count() < ranges) {
      Held map_page(pm_, pm_.NewPage(session));
      if (map_page->PageNo < 0) RaiseEngineError("Invalid PageNo = %d", {map_page->PageNo}, 10511);
      // Owner and type are the two fields MapPage checks, so they must be set before the range is
      // first read, which SetPageKind may do right below.
      StoreLE32(map_page->GetBuffer() + PhOwner, table_id_);
      StoreLE16(map_page->GetBuffer() + PhType, PageTypeIDTablePFS);
      map_.AddTablePFSPage(session, map_page->PageNo);
      // Fills the value words with 0xFF, making each entry NoTablePage. The kind bits mean nothing
      // while the value says the page is not the table's.
      std::memset(map_page->GetData(), 0xFF, static_cast<std::size_t>(2 * entries_));
      map_page->Dirty = true;
    }
    // Raised only once the map pages exist, since LastEntry derives the end of the last range from
    // it.
    map_.CoveredLimit = page_no + 1;
  }
  SetPageKind(session, page_no, kind);
  return page.Take();
}

// Grows the list on demand. Growing may move the elements, so a returned reference must not be
// kept across a call for a higher range.
TKRBTablePageMapsManager::ScanHint& TKRBTablePageMapsManager::HintOf(std::int32_t k, std::uint8_t kind) {
  if (static_cast<std::size_t>(k) >= hints_.size()) hints_.resize(static_cast<std::size_t>(k) + 1);
  return hints_[static_cast<std::size_t>(k)][kind & 3];
}

// One bound is enough to judge all passed entries. If row pages of 50 and 60 records were passed
// over, a threshold of 40 fails both, while 55 would accept the first and the hint cannot be used.
bool TKRBTablePageMapsManager::AllPassedFail(const ScanHint& hint, std::uint8_t kind, std::uint16_t threshold) {
  return !hint.Any || (kind == 0 ? hint.Least >= threshold : hint.Greatest < threshold);
}

// A hint is tied to one page copy and its generation. When either differs, or a passed entry might
// now fit, the hint is emptied and the scan restarts at entry 0.
std::int32_t TKRBTablePageMapsManager::HintStart(ScanHint& hint, const TKRBPagePtr& page, std::uint8_t kind,
                                                 std::uint16_t threshold) const {
  const bool same_copy = hint.Page.lock() == page && hint.Generation == page->Generation;
  if (same_copy && AllPassedFail(hint, kind, threshold)) return hint.From;
  hint = ScanHint{};
  hint.Page = page;
  hint.Generation = page->Generation;
  return 0;
}

// Cheapest checks come first: the page kept by a RecordHold, then whether the hinted copy still
// exists, and only then its state under the manager's lock. The threshold is not looked at; the
// caller tests it with AllPassedFail.
const TKRBTablePageMapsManager::ScanHint* TKRBTablePageMapsManager::CurrentHint(std::int32_t session,
                                                                                std::int32_t k,
                                                                                std::uint8_t kind) const {
  // Without a refresh test every take looks at the change counter, which a pass would skip.
  if (!refresh_test_ || static_cast<std::size_t>(k) >= hints_.size()) return nullptr;
  const ScanHint& hint = hints_[static_cast<std::size_t>(k)][kind & 3];
  // The page a RecordHold keeps for the session is the copy a take would hand out (it holds it
  // changed), and nobody else can change it meanwhile: the hint holds when it was made on it.
  // (Compared by owner, which needs no lock of the hint's page.)
  if (held_page_ && held_range_ == k && held_session_ == session && !hint.Page.owner_before(held_page_) &&
      !held_page_.owner_before(hint.Page))
    return hint.Generation == held_page_->Generation ? &hint : nullptr;
  const TKRBPagePtr page = hint.Page.lock();
  if (!page) return nullptr;
  // The page's lists, owner and generation change under the manager's lock (another session's
  // take of the page included); a record write already holds it, so this enters it again.
  TKRBPageManager::LockScope lock(pm_);
  if (page->Generation != hint.Generation) return nullptr;
  // The session's own dirty copy, or the cached one that its scope has validated and that is
  // current, is what GetPage hands out. A copy a rollback dropped, or the cache let go of, is in
  // no list: the page is taken and read again.
  const bool current = page->List == TKRBPageList::Dirty
                           ? page->SessionID == session
                           : page->List == TKRBPageList::Cache && !refresh_test_(page->VersionStamp) &&
                                 (page->Dirty || page->Generation == pm_.CacheGeneration());
  return current ? &hint : nullptr;
}

// Keeps the hints true after a write, so a later search need not rescan. It must run for each
// entry change, or a hint could skip a page that has gained room.
void TKRBTablePageMapsManager::NoteEntry(std::int32_t k, std::int32_t j, std::uint8_t kind, std::uint16_t value) {
  if (static_cast<std::size_t>(k) >= hints_.size()) return;
  // The entry may have been another kind's entry at its From.
  for (ScanHint& other : hints_[static_cast<std::size_t>(k)])
    if (other.From == j) other.FromKnown = false;
  ScanHint& hint = hints_[static_cast<std::size_t>(k)][kind & 3];
  if (j == hint.From && value != NoTablePage) {
    hint.FromKnown = true;
    hint.FromValue = value;
    return;
  }
  // Entries from From onward will still be scanned, and a removed entry cannot be found, so
  // neither matters. Otherwise the bounds only widen: with Least at 50, a row page dropping to 49
  // makes the next search for threshold 50 start over. Old extremes may linger, which costs a
  // rescan but never hides room.
  if (j >= hint.From || value == NoTablePage) return;
  hint.Any = true;
  hint.Least = std::min(hint.Least, value);
  hint.Greatest = std::max(hint.Greatest, value);
}

// Returns the first entry of the kind with room and leaves the hint's From on it, so the next
// search tries the same page first.
std::int32_t TKRBTablePageMapsManager::FindFreeEntry(const TKRBPagePtr& page, std::int32_t from, std::int32_t last,
                                                     std::uint16_t& value, std::uint8_t kind,
                                                     std::uint16_t threshold, ScanHint* hint) const {
  // The stored kind has two bits, so a higher kind could never match.
  if (kind > 3) throw rtl::ERangeError("Range check error");
  for (std::int32_t i = from; i <= last; ++i) {
    const std::uint16_t v = Value(page, i);
    if (v == NoTablePage || Kind(page, i) != kind) continue;
    if (HasRoom(v, kind, threshold)) {
      value = v;
      if (hint) {
        hint->From = i;
        hint->FromKnown = true;
        hint->FromValue = v;
      }
      return i;
    }
    // Passed over: it fails this threshold, and the hint moves past it.
    if (hint) {
      hint->Any = true;
      hint->Least = std::min(hint->Least, v);
      hint->Greatest = std::max(hint->Greatest, v);
    }
  }
  if (hint) {
    // From now lies just past the covered entries. If the range grows later, the next search
    // starts with the entries added since.
    hint->From = last + 1;
    hint->FromKnown = false;
  }
  return -1;
}

// The returned pointer is copied before the lock scope ends, as the reference from
// TakePageWithSpace is only good within it.
TKRBPagePtr TKRBTablePageMapsManager::FindPageWithSpace(std::int32_t session, std::uint8_t kind,
                                                        std::uint16_t& value, std::uint16_t threshold) {
  TKRBPageManager::LockScope lock(pm_);
  return TakePageWithSpace(session, kind, value, threshold);
}

// Looks at no more than search_tries_ map pages. With enough tries for all ranges it goes through
// them in order; otherwise it picks ranges at random, so a new page may be added although an
// untried range has room.
const TKRBPagePtr& TKRBTablePageMapsManager::TakePageWithSpace(std::int32_t session, std::uint8_t kind,
                                                               std::uint16_t& value, std::uint16_t threshold) {
  const TKRBPageRefreshTest* refresh_test = refresh_test_ ? &refresh_test_ : nullptr;
  const std::int32_t count = map_.Count();
  const bool sequential = search_tries_ >= count;
  std::optional<std::unordered_set<std::int32_t>> looked_at;  // made by the random search only
  for (std::int32_t t = 0; t < search_tries_ && count > 0; ++t) {
    std::int32_t k;
    if (sequential) {
      if (t >= count) break;
      k = t;
    } else {
      // A linear congruential step that wraps at 64 bits. The shift keeps the upper 31 bits, which
      // are better mixed than the low ones, and the remainder picks a range.
      random_state_ = random_state_ * 6364136223846793005ULL + 1442695040888963407ULL;
      k = static_cast<std::int32_t>((random_state_ >> 33) % static_cast<std::uint64_t>(count));
      if (!looked_at) looked_at.emplace();
      // A range drawn twice uses up a try without being searched again, so the loop stays bounded
      // by search_tries_.
      if (!looked_at->insert(k).second) continue;
    }
    // What the last search learnt of a map page that nobody changed since answers without
    // taking the page: it has no room for this threshold, or its first entry with room is known.
    if (const ScanHint* known = kind <= 3 ? CurrentHint(session, k, kind) : nullptr;
        known != nullptr && AllPassedFail(*known, kind, threshold)) {
      // All entries of the kind were passed over and fail this threshold, so the range is skipped
      // without taking its map page.
      if (known->From > LastEntry(k)) continue;
      if (known->FromKnown && HasRoom(known->FromValue, kind, threshold)) {
        value = known->FromValue;
        return pm_.TakePage(session, entries_ * k + known->From, refresh_test);
      }
    }
    std::int32_t j;
    {
      // The inner block gives the map page back before the found table page is taken.
      Held page(pm_, MapPage(session, k, 10513));
      ScanHint& hint = HintOf(k, kind);
      const std::int32_t from = HintStart(hint, *page, kind, threshold);
      const std::int32_t last = LastEntry(k);
      j = FindFreeEntry(*page, from, last, value, kind, threshold, &hint);
    }
    if (j >= 0) return pm_.TakePage(session, entries_ * k + j, refresh_test);
  }
  // Tells the caller that the page is new and has no value recorded yet.
  value = NoTablePage;
  // The new page is the session's changed page: taken from its list, the new page's own hold
  // given back.
  const TKRBPagePtr page = NewTablePage(session, kind);
  const TKRBPagePtr& taken = pm_.TakePage(session, page->PageNo, refresh_test);
  pm_.GiveBack(*page);
  return taken;
}

// A walk reads the map page of every range it enters, also of one that counts no records: a
// damaged map page, or a count that lost its rows, is found there instead of skipped.
std::int32_t TKRBTablePageMapsManager::FirstRowPage(std::int32_t session, std::uint16_t* records) {
  for (std::int32_t k = 0; k < map_.Count(); ++k) {
    Held page(pm_, CheckedRange(session, k));
    if (const std::int32_t found = RowPageFrom(*page, k, 0, 1, records); found >= 0) return found;
  }
  return -1;
}

std::int32_t TKRBTablePageMapsManager::LastRowPage(std::int32_t session, std::uint16_t* records) {
  for (std::int32_t k = map_.Count() - 1; k >= 0; --k) {
    Held page(pm_, CheckedRange(session, k));
    if (const std::int32_t found = RowPageFrom(*page, k, LastEntry(k), -1, records); found >= 0) return found;
  }
  return -1;
}

// Finishes the range of page_no first, then enters the following ranges through CheckedRange. The
// first step uses plain MapPage and is skipped when the range counts no records.
std::int32_t TKRBTablePageMapsManager::NextRowPage(std::int32_t session, std::int32_t page_no,
                                                   std::uint16_t* records) {
  if (page_no < 0) return -1;
  std::int32_t k = page_no / entries_;
  // The rest of the page's own range, entered before.
  if (k < map_.Count() && map_.Records[static_cast<std::size_t>(k)].RecordCount > 0) {
    Held page(pm_, MapPage(session, k, 10515));
    if (const std::int32_t found = RowPageFrom(*page, k, page_no % entries_ + 1, 1, records); found >= 0)
      return found;
  }
  for (++k; k < map_.Count(); ++k) {
    Held page(pm_, CheckedRange(session, k));
    if (const std::int32_t found = RowPageFrom(*page, k, 0, 1, records); found >= 0) return found;
  }
  return -1;
}

// Mirrors NextRowPage, going down from the entry before page_no.
std::int32_t TKRBTablePageMapsManager::PriorRowPage(std::int32_t session, std::int32_t page_no,
                                                    std::uint16_t* records) {
  if (page_no < 0) return -1;
  std::int32_t k = page_no / entries_;
  if (k < map_.Count()) {
    if (map_.Records[static_cast<std::size_t>(k)].RecordCount > 0) {
      Held page(pm_, MapPage(session, k, 10515));
      if (const std::int32_t found = RowPageFrom(*page, k, page_no % entries_ - 1, -1, records); found >= 0)
        return found;
    }
  } else {
    // A page beyond the mapped ranges has all of them before it, so the walk starts with the last
    // range.
    k = map_.Count();
  }
  for (--k; k >= 0; --k) {
    Held page(pm_, CheckedRange(session, k));
    if (const std::int32_t found = RowPageFrom(*page, k, LastEntry(k), -1, records); found >= 0) return found;
  }
  return -1;
}

// Gives the number, counted from 0, that the first record on page_no has. Earlier ranges are
// summed from their counts, so only the page's own map page is read. A page outside the map gives
// -1.
std::int64_t TKRBTablePageMapsManager::RecordsBeforePage(std::int32_t session, std::int32_t page_no) {
  const std::int32_t k = page_no / entries_, j = page_no % entries_;
  if (page_no < 0 || k >= map_.Count()) return -1;
  std::int64_t total = 0;
  for (std::int32_t r = 0; r < k; ++r) total += map_.Records[static_cast<std::size_t>(r)].RecordCount;
  Held page(pm_, MapPage(session, k, 10515));
  for (std::int32_t i = 0; i < j; ++i)
    if (Kind(*page, i) == 0 && Value(*page, i) != NoTablePage) total += Value(*page, i);
  return total;
}

// Skips whole ranges by their counts, then whole pages by their values. With ranges of 500 and 300
// records, record 620 lies in the second; if its row pages hold 100 and 80, the second page starts
// at 600 and ItemNo is 20.
void TKRBTablePageMapsManager::FindRecordByNumber(std::int32_t session, TKRBRecordID& id, std::int64_t rec_no) {
  id.PageNo = -1;
  id.ItemNo = 0;
  std::int64_t total = 0;
  for (std::int32_t k = 0; k < map_.Count(); ++k) {
    const std::int64_t in_range = map_.Records[static_cast<std::size_t>(k)].RecordCount;
    if (total + in_range <= rec_no) {
      total += in_range;
      continue;
    }
    Held page(pm_, MapPage(session, k, 10515));
    for (std::int32_t j = 0; j <= LastEntry(k); ++j) {
      if (Kind(*page, j) != 0 || Value(*page, j) == NoTablePage) continue;
      if (total + Value(*page, j) > rec_no) {
        id.PageNo = entries_ * k + j;
        id.ItemNo = static_cast<std::uint16_t>(rec_no - total);
        return;
      }
      total += Value(*page, j);
    }
    return;  // the range's count and its pages disagree: the record is not there
  }
}

// Deletes the table's pages range by range, each map page after the pages it lists. The page of a
// RecordHold is dropped first, so no hold on a map page outlives it.
void TKRBTablePageMapsManager::FreeAllPages(std::int32_t session) {
  DropHeldPage();
  for (std::int32_t k = 0; k < map_.Count(); ++k) {
    std::int32_t map_page_no;
    {
      Held page(pm_, MapPage(session, k, 10515));
      // The number is remembered so that the map page can be deleted after its guard has released
      // it.
      map_page_no = page->PageNo;
      for (std::int32_t j = 0; j <= LastEntry(k); ++j)
        if (Value(*page, j) != NoTablePage) pm_.DeletePage(session, entries_ * k + j);
    }
    pm_.DeletePage(session, map_page_no);
  }
  // The hints describe entries that are gone. EmptyMap comes last because the loop above still
  // needs the range records.
  hints_.clear();
  map_.EmptyMap(session);
}

}  // namespace krb
