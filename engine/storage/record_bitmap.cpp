/*
 * Keeps the record IDs a restricted cursor walks, in the order they came, and answers membership,
 * position and step requests from them. The IDs lie in one array; while its Sorted flag holds,
 * membership is searched there, and once an ID arrives out of order it is searched in a second
 * array ordered by page and item, built on demand. A remembered position, shared by the look-ups
 * and the navigation, shortens record-by-record reading and is compared with the ID before it is
 * used. Steps are answered only once the set is marked built.
 */
#include "engine/storage/record_bitmap.h"

#include <algorithm>
#include <utility>

#include "engine/base/krb_exception.h"
#include "engine/storage/table_data.h"

namespace krb {

TKRBRecordBitmap::TKRBRecordBitmap(TKRBTableData* table) : table_(table) {
  if (table == nullptr) throw EKRBException("Nil pointer occured", 10425);
  // ids_p_ already exists here through its member initializer, and EmptyLike copies both flags
  // into each array that later replaces it, so the comparison rule outlives a swap.
  ids_p_->PageOnlyCompare = table->IsInMemory;
  ids_p_->RawCompare = table->IsTemporary;
}

namespace {

// The record IDs whose memory a set keeps when it is built anew.
constexpr std::int32_t kKeptIDs = 256;

bool IDBefore(const TKRBRecordID& a, const TKRBRecordID& b) {
  return a.PageNo != b.PageNo ? a.PageNo < b.PageNo : a.ItemNo < b.ItemNo;
}

}  // namespace

void TKRBRecordBitmap::Clear() {
  // A small set's memory serves the next build (a prepared lookup builds one per run).
  ids_p_->Empty(kKeptIDs);
  // An empty set counts as sorted, so the next build compares each ID with the last one until one
  // arrives out of order.
  ids_p_->Sorted = true;
  members_p_.reset();
}

bool TKRBRecordBitmap::Contains(const TKRBRecordID& id) const {
  const std::int32_t last = last_position_;
  if (last >= 0 && last < ids_p_->Count() && (*ids_p_)[last] == id) return true;
  if (ids_p_->Sorted) return ids_p_->IndexOf(id) >= 0;
  const std::int32_t slot = MemberSlot(id);
  // The slot is where the ID would go, so it may lie past the end or hold a different ID; both are
  // tested.
  return slot < members_p_->Count() && (*members_p_)[slot] == id;
}

const TKRBRecordIDArray& TKRBRecordBitmap::Members() const {
  const std::int32_t n = ids_p_->Count();
  if (!members_p_ || members_p_->Count() != n) {
    auto copy = std::make_unique<TKRBRecordIDArray>(0, 10, std::max<std::int32_t>(100, ids_p_->MaxStep()));
    copy->SetCount(n);
    if (n > 0) {
      std::copy(ids_p_->Items(), ids_p_->Items() + n, copy->Items());
      std::sort(copy->Items(), copy->Items() + n, IDBefore);
    }
    members_p_ = std::move(copy);
  }
  return *members_p_;
}

bool TKRBRecordBitmap::MembersInStep() {
  if (members_p_ && members_p_->Count() == ids_p_->Count()) return true;
  members_p_.reset();
  return false;
}

std::int32_t TKRBRecordBitmap::MemberSlot(const TKRBRecordID& id) const {
  const TKRBRecordIDArray& members = Members();
  return static_cast<std::int32_t>(
      std::lower_bound(members.Items(), members.Items() + members.Count(), id, IDBefore) - members.Items());
}

void TKRBRecordBitmap::AdjustGrowSteps() {
  // The steps scale with the table: 50,000 records give a largest step of 5,000 and a step of 50,
  // while a table of fewer than 10 gives 0 here and takes 1,000 and 10.
  std::int64_t m = table_->GetRecordCount() / 10;
  if (m <= 0) m = 1000;
  const std::int32_t max_step = static_cast<std::int32_t>(std::min<std::int64_t>(m, INT32_MAX));
  const std::int32_t step = std::max<std::int32_t>(10, max_step / 100);
  if (ids_p_->Count() == 0) {
    ids_p_->ResetSteps(step, max_step);
    return;
  }
  // A fresh array with the new steps takes over the IDs.
  auto fresh = EmptyLike(step, max_step);
  fresh->Sorted = ids_p_->Sorted;
  fresh->LastRecordID = ids_p_->LastRecordID;
  for (std::int32_t i = 0; i < ids_p_->Count(); ++i) fresh->Append((*ids_p_)[i]);
  ids_p_ = std::move(fresh);
}

std::unique_ptr<TKRBRecordIDArray> TKRBRecordBitmap::EmptyLike(std::int32_t step, std::int32_t max_step) const {
  auto fresh = std::make_unique<TKRBRecordIDArray>(0, step, max_step);
  fresh->PageOnlyCompare = ids_p_->PageOnlyCompare;
  fresh->RawCompare = ids_p_->RawCompare;
  return fresh;
}

std::unique_ptr<TKRBRecordIDArray> TKRBRecordBitmap::TakeIDs() {
  std::unique_ptr<TKRBRecordIDArray> taken = std::exchange(ids_p_, EmptyLike(10, 100));
  SetBuilt(false);
  return taken;
}

std::int32_t TKRBRecordBitmap::PositionOf(const TKRBRecordID& id) const {
  const std::int32_t last = last_position_;
  if (last >= 0 && last < ids_p_->Count() && (*ids_p_)[last] == id) return last;
  return Found(ids_p_->IndexOf(id));
}

std::int64_t TKRBRecordBitmap::GetRecNo(const TKRBRecordID& id) const {
  const std::int32_t i = PositionOf(id);
  return i < 0 ? -1 : i + 1;
}

void TKRBRecordBitmap::GetRecordID(std::int64_t rec_no, TKRBRecordID& id) const {
  if (rec_no < 1 || rec_no > ids_p_->Count())
    RaiseEngineError("Invalid item number - ItemNo = %d, ItemCount = %d", {rec_no - 1, ids_p_->Count()}, 11326);
  id = (*ids_p_)[static_cast<std::int32_t>(rec_no - 1)];
}

void TKRBRecordBitmap::AddToFilled(const TKRBRecordID& id) {
  members_p_.reset();
  if (ids_p_->Count() == 0) {
    ids_p_->Append(id);
    ids_p_->LastRecordID = id;
    return;
  }
  if (!ids_p_->Sorted) {
    ids_p_->Append(id);
    return;
  }
  const int order = ids_p_->CompareItems(id, ids_p_->LastRecordID);
  if (order == 0)
    RaiseEngineError("Error adding record to record map - duplicate record ID = %d %d", {id.PageNo, id.ItemNo},
                     11328);
  ids_p_->Append(id);
  // While Sorted holds, LastRecordID is the highest ID. A lower one is still appended but ends
  // that state, and later IDs are then appended without a comparison.
  if (order < 0) ids_p_->Sorted = false;
  else ids_p_->LastRecordID = id;
}

void TKRBRecordBitmap::InsertAfter(const TKRBRecordID& id, const TKRBRecordID& after_id, bool at_end, bool at_start) {
  ids_p_->Sorted = false;
  std::int32_t at = 0;
  if (at_end) {
    at = ids_p_->Count();
  } else if (!at_start) {
    const std::int32_t i = PositionOf(after_id);
    if (i < 0) RaiseEngineError("Record does not exist, ID = %d, %d", {after_id.PageNo, after_id.ItemNo}, 11332);
    at = i + 1;
  }
  // The copy must change before ids_p_: MembersInStep compares the two counts, and after the
  // insert into ids_p_ they would differ and the copy would be dropped.
  if (MembersInStep()) members_p_->Insert(MemberSlot(id), id);
  ids_p_->Insert(at, id);
}

void TKRBRecordBitmap::Remove(const TKRBRecordID& id) {
  const std::int32_t i = PositionOf(id);
  if (i < 0) RaiseEngineError("Record does not exist, ID = %d, %d", {id.PageNo, id.ItemNo}, 11327);
  if (MembersInStep()) {
    // Equal counts do not prove equal contents after a change through IDs(): when the ID is not at
    // its slot, the copy is dropped and rebuilt at the next look-up that needs it.
    const std::int32_t slot = MemberSlot(id);
    if (slot < members_p_->Count() && (*members_p_)[slot] == id) members_p_->Delete(slot);
    else members_p_.reset();
  }
  ids_p_->Delete(i);
}

void TKRBRecordBitmap::GetRecordOfSet(TKRBNavigationInfo& nav) const {
  if (!built_) {
    nav.Result = grrNotFound;
    return;
  }
  const std::int32_t n = ids_p_->Count();
  if (n == 0) {
    nav.Result = grrEOF;
    return;
  }
  if (nav.Bof) {
    if (nav.Mode == grmNext) {
      nav.RecordID = (*ids_p_)[Found(0)];
      nav.Result = grrRead;
    } else {
      nav.Result = nav.Mode == grmPrior ? grrBOF : grrNotFound;
    }
    return;
  }
  if (nav.Eof) {
    if (nav.Mode == grmPrior) {
      nav.RecordID = (*ids_p_)[Found(n - 1)];
      nav.Result = grrRead;
    } else {
      nav.Result = nav.Mode == grmNext ? grrEOF : grrNotFound;
    }
    return;
  }
  // Found remembers the position of the record handed out, so the next call starts from a hit.
  // With 3 IDs, Next from position 1 gives position 2, and Next from there gives grrEOF with
  // nav.RecordID unchanged.
  const std::int32_t i = PositionOf(nav.RecordID);
  if (i < 0) {
    nav.Result = grrNotFound;
  } else if (nav.Mode == grmCurrent) {
    nav.Result = grrRead;
  } else if (nav.Mode == grmNext) {
    if (i + 1 < n) {
      nav.RecordID = (*ids_p_)[Found(i + 1)];
      nav.Result = grrRead;
    } else {
      nav.Result = grrEOF;
    }
  } else {
    if (i > 0) {
      nav.RecordID = (*ids_p_)[Found(i - 1)];
      nav.Result = grrRead;
    } else {
      nav.Result = grrBOF;
    }
  }
}

}  // namespace krb
