/*
 * Keeps rows in three parallel stores: value records in values_ over the bytes in arena_, sort
 * numbers in keys_, and arrival numbers in arrival_. Row r is the same row in all of them, so
 * whatever adds or drops a row must do it in each. Add appends until too many rows have gathered,
 * then Prune cuts them down to the first keep_ and may set threshold_, by which Add and Skips turn
 * later rows away early. The write methods pass the held rows to a table, by arrival or by sort
 * order.
 */
#include "engine/sql/result_sorter.h"

#include <algorithm>
#include <numeric>

namespace krb {

namespace {

// The rows taken before the ones that can no longer be among the first n are dropped: at least
// this many, so that a small TOP does not sort after every few rows.
constexpr std::int64_t kFewestBeforePruning = 1024;

}  // namespace

TKRBResultSorter::TKRBResultSorter(std::size_t width, std::vector<KeyColumn> keys, std::int64_t keep)
    : width_(width), key_columns_(std::move(keys)), keep_(std::max<std::int64_t>(keep, 0)) {
  std::vector<TKRBSortKeys::Column> columns;
  for (const KeyColumn& key : key_columns_) {
    columns.push_back(key.Column);
    key_positions_.push_back(key.Position);
  }
  // Only a first reserve: 85 rows for a keep_ of 10, and 1024 at the most.
  const auto room = static_cast<std::size_t>(std::min<std::int64_t>(2 * keep_ + 65, kFewestBeforePruning));
  keys_ = std::make_unique<TKRBSortKeys>(std::move(columns), room);
  key_values_.resize(key_columns_.size());
  values_.reserve(room * width_);
  arrival_.reserve(room);
}

TKRBSortKeys::Value TKRBResultSorter::KeyValue(const Value& value) const {
  return {arena_.data() + value.Offset, value.Size, value.Type, value.Null};
}

bool TKRBResultSorter::Add(const std::vector<std::unique_ptr<TKRBVariant>>& row) {
  for (std::size_t i = 0; i < width_; ++i)
    if (!row[i]->IsNull() && IsBLOBBaseType(row[i]->DataType())) return false;
  for (std::size_t k = 0; k < key_columns_.size(); ++k) {
    const TKRBVariant& v = *row[key_columns_[k].Position];
    key_values_[k] = {v.Data(), v.DataSize(), v.DataType(), v.IsNull()};
  }
  // A refusal comes before values_ or arena_ are touched, so the stores stay in step.
  if (!keys_->Add(key_values_)) return false;
  if (!threshold_.empty()) {
    // Equal numbers: the later row comes after the held one.
    const std::uint64_t* words = keys_->Words(keys_->Rows() - 1);
    if (!std::lexicographical_compare(words, words + threshold_.size(), threshold_.begin(), threshold_.end())) {
      // The sort values went in above to get their numbers; they must come out again, or keys_
      // would have a row more than arrival_. The answer is still true, as the row has been dealt
      // with.
      keys_->DropLast();
      return true;
    }
  }
  for (std::size_t i = 0; i < width_; ++i) {
    const TKRBVariant& v = *row[i];
    Value stored;
    stored.Type = v.DataType();
    if (!v.IsNull()) {
      stored.Null = false;
      stored.Offset = arena_.size();
      stored.Size = v.DataSize();
      arena_.insert(arena_.end(), v.Data(), v.Data() + v.DataSize());
      arena_.push_back(0);
    }
    values_.push_back(stored);
  }
  arrival_.push_back(next_arrival_++);
  // A keep_ of 10 prunes at the 1025th row, a keep_ of 1000 at the 2065th; the slack spreads the
  // cost of a sort over many rows.
  if (static_cast<std::int64_t>(Rows()) > std::max(2 * keep_ + 64, kFewestBeforePruning)) Prune();
  return true;
}

bool TKRBResultSorter::Skips(const std::vector<std::unique_ptr<TKRBVariant>>& row) {
  if (threshold_.empty()) return false;
  for (std::size_t k = 0; k < key_columns_.size(); ++k) {
    const TKRBVariant& v = *row[key_columns_[k].Position];
    key_values_[k] = {v.Data(), v.DataSize(), v.DataType(), v.IsNull()};
  }
  if (!keys_->Add(key_values_)) return false;
  // As in Add: equal numbers put the row after the held one.
  const std::uint64_t* words = keys_->Words(keys_->Rows() - 1);
  const bool after = !std::lexicographical_compare(words, words + threshold_.size(), threshold_.begin(), threshold_.end());
  keys_->DropLast();
  return after;
}

std::vector<std::size_t> TKRBResultSorter::SortedRows() {
  keys_->Finish();
  const std::size_t width = keys_->Width();
  std::vector<std::size_t> rows(Rows());
  std::iota(rows.begin(), rows.end(), std::size_t{0});
  auto before = [&](std::size_t a, std::size_t b) {
    const std::uint64_t* x = keys_->Words(a);
    const std::uint64_t* y = keys_->Words(b);
    for (std::size_t i = 0; i < width; ++i)
      if (x[i] != y[i]) return x[i] < y[i];
    // Prune leaves the rows in sorted order, so their index no longer tells which came first. The
    // arrival number does, and with it no two rows tie, so the unstable sorts below keep equal
    // keys in order.
    return arrival_[a] < arrival_[b];
  };
  const auto keep = static_cast<std::size_t>(keep_);
  if (keep < rows.size()) {
    std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(keep), rows.end(), before);
    rows.resize(keep);
  } else {
    std::sort(rows.begin(), rows.end(), before);
  }
  return rows;
}

void TKRBResultSorter::Prune() {
  const std::vector<std::size_t> rows = SortedRows();
  survivor_arena_.clear();
  survivor_values_.clear();
  std::vector<std::int64_t> survivor_arrival;
  survivor_arrival.reserve(rows.size());
  for (std::size_t row : rows) {
    for (std::size_t i = 0; i < width_; ++i) {
      Value moved = values_[row * width_ + i];
      if (!moved.Null) {
        moved.Offset = survivor_arena_.size();
        const unsigned char* bytes = arena_.data() + values_[row * width_ + i].Offset;
        // One byte more than Size, to take the closing zero along.
        survivor_arena_.insert(survivor_arena_.end(), bytes, bytes + moved.Size + 1);
      }
      survivor_values_.push_back(moved);
    }
    survivor_arrival.push_back(arrival_[row]);
  }
  // Copied back, not swapped: the room of the full buffers stays for the rows to come.
  arena_.assign(survivor_arena_.begin(), survivor_arena_.end());
  values_.assign(survivor_values_.begin(), survivor_values_.end());
  arrival_.assign(survivor_arrival.begin(), survivor_arrival.end());
  // The held rows' sort values are taken again (the numbers of texts are ranks among the rows
  // taken together).
  keys_->Clear();
  // KeyValue points into arena_, so the compacted bytes and offsets have to be in place by now.
  for (std::size_t row = 0; row < Rows(); ++row) {
    for (std::size_t k = 0; k < key_columns_.size(); ++k)
      key_values_[k] = KeyValue(values_[row * width_ + key_columns_[k].Position]);
    keys_->Add(key_values_);
  }
  // The rows went back in order: the last is the last that can still be among the first keep_.
  threshold_.clear();
  // A limit exists only once keep_ rows are held; with fewer, any row could still count. If keep_
  // is 3 and the rows held have the ascending keys 1, 4 and 5, a later 5 or 7 is dropped and a 2
  // is taken, until the next Prune sets the limit anew.
  if (keys_->NumbersKnownAtAdd() && keep_ > 0 && static_cast<std::int64_t>(Rows()) == keep_ &&
      keys_->Rows() == Rows()) {
    const std::uint64_t* words = keys_->Words(Rows() - 1);
    threshold_.assign(words, words + keys_->Width());
  }
}

void TKRBResultSorter::WriteInArrivalOrder(TKRBAODataSet& target) {
  std::vector<std::size_t> rows(Rows());
  std::iota(rows.begin(), rows.end(), std::size_t{0});
  // After a pruning the index order is the sorted one, so arrival_ is needed to restore the order
  // of coming.
  std::sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) { return arrival_[a] < arrival_[b]; });
  Write(target, rows);
}

void TKRBResultSorter::WriteSorted(TKRBAODataSet& target) { Write(target, SortedRows()); }

void TKRBResultSorter::Write(TKRBAODataSet& target, const std::vector<std::size_t>& rows) {
  TKRBVariant value;
  for (std::size_t row : rows) {
    target.Append();
    for (std::size_t i = 0; i < width_; ++i) {
      const Value& stored = values_[row * width_ + i];
      if (stored.Null) {
        value.Clear(stored.Type);
        value.SetNull();
      } else {
        value.SetData(arena_.data() + stored.Offset, stored.Size, stored.Type, false, false);
      }
      target.SetFieldValue(value, static_cast<std::int32_t>(i));
    }
    target.Post();
  }
  value.Clear(0);
}

}  // namespace krb
