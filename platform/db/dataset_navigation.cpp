// TDataSet: the buffer window, navigation, bookmarks, refresh and the default finding
// and filtering behaviour.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/db/data_source.h"
#include "platform/db/dataset.h"

namespace db {

// ---- the buffer window ----

void TDataSet::CheckWindow() const {
  // Rows 0 to record_count_ - 1 hold records, and one buffer more than buffer_count_ is allocated
  // so that a read always has a spare to go into. An empty window still has active_record_ 0, and
  // current_record_ is -1 while no row is known to be under the cursor.
  assert(record_count_ >= 0 && record_count_ <= buffer_count_);
  assert(active_record_ >= 0 && active_record_ < std::max(record_count_, 1));
  assert(current_record_ >= -1 && current_record_ < std::max(record_count_, 1));
  assert(buffers_.empty() ? buffer_count_ == 0 : static_cast<int>(buffers_.size()) == buffer_count_ + 1);
}

// Resets the counters only; the buffers stay allocated for the next read. Bof and Eof both hold in
// an empty window.
void TDataSet::ClearBuffers() {
  record_count_ = 0;
  active_record_ = 0;
  current_record_ = -1;
  bof_ = true;
  eof_ = true;
}

void TDataSet::ActivateBuffers() {
  record_count_ = 1;
  current_record_ = 0;
  active_record_ = 0;
  bof_ = false;
  eof_ = false;
}

void TDataSet::MoveBuffer(int from, int to) {
  if (from == to) return;
  // A one-row window scrolls by trading its two buffers.
  if (from - to == 1 || to - from == 1) {
    std::swap(buffers_[static_cast<size_t>(from)], buffers_[static_cast<size_t>(to)]);
    return;
  }
  // Rotation moves one buffer and shifts those between by one place, keeping their order: from 3
  // to 0 turns 0 1 2 3 into 3 0 1 2.
  auto first = buffers_.begin();
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
}

void TDataSet::FreeBuffers() {
  for (TRecordBuffer& buffer : buffers_) FreeRecordBuffer(buffer);
  buffers_.clear();
}

void TDataSet::AdjustFirstRecords(int delta) {
  if (delta == 0) return;
  for (TDataSource* source : data_sources_)
    for (TDataLink* link : source->data_links_)
      if (link->Active()) link->first_record_ = std::max(link->first_record_ + delta, 0);
}

void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen()) return;
  int max_count = 1;
  for (TDataSource* source : data_sources_)
    for (TDataLink* link : source->data_links_) max_count = std::max(max_count, link->BufferCount());
  // A kept window is taken whole only if its buffer count matches, spare included; in other cases
  // SetBufferCount builds the window.
  if (buffers_.empty() && kept_buffers_.size() == static_cast<size_t>(max_count) + 1 && TakeKeptWindow(max_count))
    return;
  SetBufferCount(max_count);
}

bool TDataSet::TakeKeptWindow(int count) {
  const std::size_t size = KeptRecordBufferSize();
  if (size != kept_buffer_size_) return false;
  // The window of the last open comes back whole, its bytes as that open left them (see
  // KeptRecordBufferSize).
  buffers_.swap(kept_buffers_);
  buffer_count_ = count;
  FillWindow();
  return true;
}

void TDataSet::FillWindow() {
  GetNextRecords();
  // Too few records follow the cursor, so the rest of the window is filled from those before it.
  // They enter in front, and each link's first row moves down by as many rows as were read.
  if (record_count_ > 0 && record_count_ < buffer_count_) AdjustFirstRecords(GetPriorRecords());
  CheckWindow();
}

void TDataSet::SetBufferCount(int value) {
  value = std::max(value, 0);
  if (value == buffer_count_ && (value == 0) == buffers_.empty()) return;
  if (value == 0) {
    FreeBuffers();
    buffer_count_ = 0;
    ClearBuffers();
    return;
  }
  if (value < buffer_count_ && record_count_ > 0) {
    // Keep the rows that the active record and every link's first row need.
    int delta = active_record_;
    for (TDataSource* source : data_sources_)
      for (TDataLink* link : source->data_links_)
        if (link->Active() && link->first_record_ < delta) delta = link->first_record_;
    // The active record wins over the links' first rows. Shrinking five rows to two with row 4
    // active and a link starting at row 1 gives delta 1, raised to 4 - 2 + 1 = 3: rows 3 and 4
    // stay and the active row becomes 1.
    delta = std::max(delta, active_record_ - value + 1);
    const int kept = std::min(record_count_ - delta, value);
    // Kept rows move to the front in order, which leaves the dropped ones at the back, where the
    // loop below frees them.
    for (int i = 0; i < kept; ++i) MoveBuffer(i + delta, i);
    active_record_ -= delta;
    record_count_ = kept;
    current_record_ = (current_record_ < delta || current_record_ - delta >= record_count_) ? -1 : current_record_ - delta;
    AdjustFirstRecords(-delta);
  }
  const auto target = static_cast<size_t>(value) + 1;
  while (buffers_.size() > target) {
    FreeRecordBuffer(buffers_.back());
    buffers_.pop_back();
  }
  if (buffers_.size() < target) {
    const std::size_t kept_size = kept_buffers_.empty() ? 0 : KeptRecordBufferSize();
    while (buffers_.size() < target) buffers_.push_back(TakeRecordBuffer(kept_size));
    // Kept buffers wait only from a close to the next open.
    if (!kept_buffers_.empty()) FreeKeptBuffers();
  }
  buffer_count_ = value;
  FillWindow();
}

void TDataSet::SetCurrentRecord(int index) {
  // current_record_ remembers which row the cursor stands on, so reading on from the same row
  // costs no repositioning. Code that moves the cursor by other means must reset it.
  if (current_record_ == index) return;
  TRecordBuffer buffer = buffers_[static_cast<size_t>(index)];
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(buffer);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  current_record_ = index;
}

void TDataSet::UpdateCursorPos() {
  if (record_count_ > 0) SetCurrentRecord(active_record_);
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (record_count_ > 0) {
    // The read is relative to the cursor, which therefore has to stand on the last row of the
    // window first.
    SetCurrentRecord(record_count_ - 1);
    // The record being inserted is not stored yet: the cursor already stands on its successor.
    if (state_ == dsInsert && current_record_ == active_record_ && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  // The read goes into the spare buffer, so a failed one leaves the rows on show untouched.
  const bool ok = GetRecord(buffers_[static_cast<size_t>(record_count_)], mode, true) == grOK;
  if (ok) {
    if (record_count_ == 0) {
      ActivateBuffers();
    } else if (record_count_ < buffer_count_) {
      ++record_count_;
    } else {
      // In a full window the first row becomes the new spare and the others move up: with three
      // rows, buffers 0 1 2 3 become 1 2 3 0.
      MoveBuffer(0, record_count_);
    }
    current_record_ = record_count_ - 1;
  } else {
    CursorPosChanged();
  }
  return ok;
}

bool TDataSet::GetPriorRecord() {
  if (record_count_ > 0) SetCurrentRecord(0);
  const bool ok = GetRecord(buffers_[static_cast<size_t>(record_count_)], gmPrior, true) == grOK;
  if (ok) {
    if (record_count_ == 0) {
      ActivateBuffers();
    } else {
      MoveBuffer(record_count_, 0);
      if (record_count_ < buffer_count_) {
        ++record_count_;
        // A row came in at the front, so the index grows to stay on the same record. In a full
        // window it stays put and names the record one earlier, which is how MoveBy scrolls back.
        ++active_record_;
      }
    }
    current_record_ = 0;
  } else {
    CursorPosChanged();
  }
  return ok;
}

int TDataSet::GetNextRecords() {
  int n = 0;
  while (record_count_ < buffer_count_ && GetNextRecord()) ++n;
  return n;
}

int TDataSet::GetPriorRecords() {
  int n = 0;
  while (record_count_ < buffer_count_ && GetPriorRecord()) ++n;
  return n;
}

void TDataSet::Resync(TResyncMode mode) {
  TRecordBuffer spare = buffers_[static_cast<size_t>(record_count_)];
  // With rmExact the cursor's own record must be readable, or the call fails. Otherwise the next
  // record and then the prior one may stand in for it, and if none can be read the window becomes
  // empty.
  if (mode.Contains(rmExact)) {
    CursorPosChanged();
    if (GetRecord(spare, gmCurrent, true) != grOK) Error(texts::kRecordNotFound);
  } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
             GetRecord(spare, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // The number of rows wanted above the record: half the rest of the window when centring, (5 - 1)
  // / 2 = 2 for five rows, or else as many as before, so the record keeps its place on screen.
  int count = mode.Contains(rmCenter) ? (buffer_count_ - 1) / 2 : active_record_;
  MoveBuffer(record_count_, 0);
  ActivateBuffers();
  try {
    while (count > 0 && GetPriorRecord()) --count;
    GetNextRecords();
    // Near the end of the data the rows after the record do not fill the window, so more are taken
    // from before it.
    GetPriorRecords();
  } catch (...) {
    DataEvent(deDataSetChange, 0);
    throw;
  }
  CheckWindow();
  DataEvent(deDataSetChange, 0);
}

// ---- navigation ----

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  // With no rows in the window GetNextRecord does not reposition the cursor, so it reads from
  // where InternalFirst left it.
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
  } catch (...) {
    bof_ = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  // Set after the reads, because ActivateBuffers clears it when the first record arrives.
  bof_ = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecord();
    GetPriorRecords();
  } catch (...) {
    eof_ = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  eof_ = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

// Every step of a read loop comes here: the window's own steps (reading the next record into it,
// standing on the record it already stands on, trading two buffers) are taken in line.
[[gnu::flatten]] int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  DoBeforeScroll();
  // At the end already, nothing is read and DoAfterScroll is not called, although DoBeforeScroll
  // was.
  if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
    bof_ = false;
    eof_ = false;
    int scrolled = 0;
    try {
      while (distance > 0) {
        if (active_record_ < record_count_ - 1) {
          ++active_record_;
        } else {
          // Taken before the read, which may change record_count_.
          const int shift = record_count_ < buffer_count_ ? 0 : 1;
          if (!GetNextRecord()) {
            eof_ = true;
            break;
          }
          // Counts how far the rows themselves shifted, not how far the active record went. In a
          // full window of three rows, moving by 2 from row 0 gives scrolled 0, and from row 2 it
          // gives -2; both return 2.
          scrolled -= shift;
        }
        --distance;
        ++moved;
      }
      while (distance < 0) {
        if (active_record_ > 0) {
          --active_record_;
        } else {
          const int shift = record_count_ < buffer_count_ ? 0 : 1;
          if (!GetPriorRecord()) {
            bof_ = true;
            break;
          }
          scrolled += shift;
        }
        ++distance;
        --moved;
      }
    } catch (...) {
      DataEvent(deDataSetScroll, scrolled);
      throw;
    }
    CheckWindow();
    DataEvent(deDataSetScroll, scrolled);
    DoAfterScroll();
  }
  return moved;
}

void TDataSet::Refresh() {
  DoBeforeRefresh();
  CheckBrowseMode();
  UpdateCursorPos();
  try {
    InternalRefresh();
  } catch (...) {
    // The window is reread even after a failed refresh, so that it matches the cursor before the
    // error goes on.
    Resync({});
    throw;
  }
  Resync({});
  DoAfterRefresh();
}

// ---- bookmarks ----

bool TDataSet::BookmarkAvailable() {
  return (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && !IsEmpty() &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  if (!BookmarkAvailable() || bookmark_size_ <= 0) return {};
  TBookmark bookmark(static_cast<size_t>(bookmark_size_));
  GetBookmarkData(ActiveBuffer(), bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  // GetBookmark returns an empty bookmark when there is no stored record to mark; going to it
  // leaves the position as it is.
  if (bookmark.empty()) return;
  if (static_cast<int>(bookmark.size()) != bookmark_size_) Error(texts::kInvalidBookmark);
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark.data());
  Resync({rmExact, rmCenter});
  DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark& /*bookmark*/) { return false; }

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // An empty bookmark sorts after a filled one. Two filled ones compare as equal here, since their
  // bytes are not looked at.
  if (a.empty() && b.empty()) return 0;
  if (a.empty()) return 1;
  if (b.empty()) return -1;
  return 0;
}

// ---- finding and filtering: a concrete dataset supplies these ----

bool TDataSet::Locate(std::string_view, const Variant&, TLocateOptions) { return false; }

Variant TDataSet::Lookup(std::string_view, const Variant&, std::string_view) { return Variant::Null(); }

bool TDataSet::FindRecord(bool, bool) { return false; }

// The filter setters only store their value; they neither reread the window nor move the cursor.
void TDataSet::SetFilter(std::string text) { filter_text_ = std::move(text); }

void TDataSet::SetFiltered(bool value) { filtered_ = value; }

void TDataSet::SetFilterOptions(TFilterOptions options) { filter_options_ = options; }

void TDataSet::SetOnFilterRecord(TFilterRecordEvent handler) { on_filter_record_ = std::move(handler); }

}  // namespace db
