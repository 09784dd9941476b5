// The ordered set of record IDs that a restricted cursor (filter, master condition, range)
// navigates instead of the whole table.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/foundation/containers.h"
#include "engine/storage/index_base.h"

namespace krb {

class TKRBTableData;

class TKRBRecordBitmap : public TKRBRecordSet {
 public:
  // A nil table raises "Nil pointer occured" (10425).
  explicit TKRBRecordBitmap(TKRBTableData* table);

  bool IsBuilt() const override { return built_; }
  // A binary search: in the set when it is sorted, otherwise (index order) in a sorted copy of
  // its IDs, made at the first look-up and kept in step by Remove and InsertAfter.
  bool Contains(const TKRBRecordID& id) const override;
  // 11327 when the ID is not in the set.
  void Remove(const TKRBRecordID& id) override;

  // A cursor drops its set on every open, filter and range change, mostly while it is still
  // empty: only a set that holds something has anything to let go of.
  void SetBuilt(bool value) {
    built_ = value;
    if (!value && (ids_p_->Count() != 0 || !ids_p_->Sorted || members_p_)) Clear();
  }
  void SetIndexOrder(bool value) { index_order_ = value; }
  bool IndexOrder() const { return index_order_; }
  void AdjustGrowSteps();
  std::int64_t GetCount() const { return ids_p_->Count(); }
  std::int64_t GetRecNo(const TKRBRecordID& id) const;
  // 11326 outside 1 .. count.
  void GetRecordID(std::int64_t rec_no, TKRBRecordID& id) const;
  // 11328 for the same ID twice in a row on a sorted set.
  void Add(const TKRBRecordID& id) {
    // The first ID of a set (a unique-key search adds only that one) has nothing to be
    // compared with.
    if (ids_p_->Count() == 0 && !members_p_) {
      ids_p_->Append(id);
      ids_p_->LastRecordID = id;
      return;
    }
    AddToFilled(id);
  }
  // 11332 when after_id is not in the set.
  void InsertAfter(const TKRBRecordID& id, const TKRBRecordID& after_id, bool at_end, bool at_start);
  void GetRecord(TKRBNavigationInfo& nav) const {
    // The first step forward from BOF (a unique-key lookup's one row) is taken here, without
    // the call.
    if (built_ && nav.Bof && nav.Mode == grmNext && ids_p_->Count() > 0) {
      nav.RecordID = (*ids_p_)[Found(0)];
      nav.Result = grrRead;
      return;
    }
    GetRecordOfSet(nav);
  }
  // True when the set is built and `id` is its last member: a step forward from it ends the set.
  bool EndsAt(const TKRBRecordID& id) const {
    const std::int32_t n = ids_p_->Count();
    return built_ && n > 0 && (*ids_p_)[n - 1] == id;
  }

  // Hands the set's IDs over whole, without a copy, and leaves the set empty and not built.
  std::unique_ptr<TKRBRecordIDArray> TakeIDs();

  TKRBRecordIDArray& IDs() { return *ids_p_; }
  const TKRBRecordIDArray& IDs() const { return *ids_p_; }

 private:
  // The position of `id`, -1 when absent. A set in index order is not sorted by ID and
  // IndexOf walks it from the start: the position last found or returned is tried first,
  // so that reading the set record by record stays linear.
  std::int32_t PositionOf(const TKRBRecordID& id) const;
  void GetRecordOfSet(TKRBNavigationInfo& nav) const;
  // Empties the set, keeping a small set's memory for the next build.
  void Clear();
  void AddToFilled(const TKRBRecordID& id);
  std::int32_t Found(std::int32_t position) const { return last_position_ = position; }
  // An empty array that compares IDs as the set's own does.
  std::unique_ptr<TKRBRecordIDArray> EmptyLike(std::int32_t step, std::int32_t max_step) const;
  // The sorted copy (by page, then item), made again when its count differs from the set's,
  // which also catches a change made through IDs().
  const TKRBRecordIDArray& Members() const;
  // True when the copy holds what the set holds (then Remove and InsertAfter change both);
  // otherwise the copy is dropped.
  bool MembersInStep();
  // Where `id` is or would go in the copy.
  std::int32_t MemberSlot(const TKRBRecordID& id) const;

  std::unique_ptr<TKRBRecordIDArray> ids_p_ = std::make_unique<TKRBRecordIDArray>(0, 10, 100);
  TKRBTableData* table_;
  bool built_ = false;
  bool index_order_ = false;
  mutable std::int32_t last_position_ = -1;
  mutable std::unique_ptr<TKRBRecordIDArray> members_p_;
};

}  // namespace krb
