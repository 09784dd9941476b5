#include "engine/storage/record_bitmap.h"

#include <algorithm>

#include "engine/base/krb_exception.h"
#include "engine/storage/table_data.h"

namespace krb {

TKRBRecordBitmap::TKRBRecordBitmap(TKRBTableData* table) : table_(table) {
  if (table == nullptr) throw EKRBException("Nil pointer occured", 10425);
  ids_p_->PageOnlyCompare = table->IsInMemory;
  ids_p_->RawCompare = table->IsTemporary;
}

void TKRBRecordBitmap::SetBuilt(bool value) {
  built_ = value;
  if (!value) {
    ids_p_->SetCount(0);
    ids_p_->Sorted = true;
  }
}

void TKRBRecordBitmap::AdjustGrowSteps() {
  std::int64_t m = table_->GetRecordCount() / 10;
  if (m <= 0) m = 1000;
  const std::int32_t max_step = static_cast<std::int32_t>(std::min<std::int64_t>(m, INT32_MAX));
  // The array keeps its steps private: a fresh array with the new steps takes over the IDs.
  auto fresh = std::make_unique<TKRBRecordIDArray>(0, std::max<std::int32_t>(10, max_step / 100), max_step);
  fresh->PageOnlyCompare = ids_p_->PageOnlyCompare;
  fresh->RawCompare = ids_p_->RawCompare;
  fresh->Sorted = ids_p_->Sorted;
  fresh->LastRecordID = ids_p_->LastRecordID;
  for (std::int32_t i = 0; i < ids_p_->Count(); ++i) fresh->Append((*ids_p_)[i]);
  ids_p_ = std::move(fresh);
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

void TKRBRecordBitmap::Add(const TKRBRecordID& id) {
  if (ids_p_->Count() == 0) {
    ids_p_->Append(id);
    ids_p_->LastRecordID = id;
    return;
  }
  if (ids_p_->Sorted && ids_p_->CompareItems(id, ids_p_->LastRecordID) == 0)
    RaiseEngineError("Error adding record to record map - duplicate record ID = %d %d", {id.PageNo, id.ItemNo},
                     11328);
  const bool sorted = ids_p_->Sorted;
  ids_p_->Append(id);
  if (sorted) {
    if (ids_p_->CompareItems(id, ids_p_->LastRecordID) < 0) ids_p_->Sorted = false;
    else ids_p_->LastRecordID = id;
  }
}

void TKRBRecordBitmap::InsertAfter(const TKRBRecordID& id, const TKRBRecordID& after_id, bool at_end, bool at_start) {
  ids_p_->Sorted = false;
  if (at_end) {
    ids_p_->Append(id);
  } else if (at_start) {
    ids_p_->Insert(0, id);
  } else {
    const std::int32_t i = PositionOf(after_id);
    if (i < 0) RaiseEngineError("Record does not exist, ID = %d, %d", {after_id.PageNo, after_id.ItemNo}, 11332);
    ids_p_->Insert(i + 1, id);
  }
}

void TKRBRecordBitmap::Remove(const TKRBRecordID& id) {
  const std::int32_t i = PositionOf(id);
  if (i < 0) RaiseEngineError("Record does not exist, ID = %d, %d", {id.PageNo, id.ItemNo}, 11327);
  ids_p_->Delete(i);
}

void TKRBRecordBitmap::GetRecord(TKRBNavigationInfo& nav) const {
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
