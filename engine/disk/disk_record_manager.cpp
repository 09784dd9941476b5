/*
 * Stores, finds, changes and removes the rows of one table in disk pages, keeping texts and BLOBs
 * as data items outside the row. Pack writes a record's items and builds its disk row, which goes
 * into a slot of a shared page or, if too large for that, into a chain of pages of its own;
 * ReadRow and Unpack run the other way. The maps hold a kind and a value for a page (records on a
 * row page, free bytes on a small item page), and changes to slots or items are paired with an
 * update there. Methods share the work area row_, so its old contents must be used up before the
 * next Pack or ReadRow.
 */
#include "engine/disk/disk_record_manager.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>

#include "engine/base/cleanup.h"
#include "engine/base/coding.h"
#include "engine/disk/database_format.h"
#include "engine/foundation/containers.h"
#include "engine/base/krb_exception.h"

namespace krb {


namespace {

// The maps keep one of these per page. A row's first page and its further pages differ in kind, so
// that only the first one stands for a record: RecordExists accepts kKindRow alone.
constexpr std::uint8_t kKindRow = 0, kKindContinuation = 1, kKindString = 2, kKindBlob = 3;

// Lays the header out in 20 bytes without padding: Tag at 0, Size at 4, StoredSize at 12,
// little-endian. LoadItemHeader must read the same offsets.
void StoreItemHeader(std::uint8_t* at, const TKRBDataItemHeader& h) {
  StoreLE32(at, h.Tag);
  StoreLE64(at + 4, h.Size);
  StoreLE64(at + 12, h.StoredSize);
}

TKRBDataItemHeader LoadItemHeader(const std::uint8_t* at) {
  return {LoadLEInt32(at), LoadLEInt64(at + 4), LoadLEInt64(at + 12)};
}

// Holds taken pages and gives them back on every path. Most writes hold one page: it lives in
// the object itself, so a row written allocates nothing for its holds.
class Holds {
 public:
  explicit Holds(TKRBPageManager& pm) : pm_(pm) {}
  ~Holds() {
    if (count_ > 0) pm_.ReleasePageOnCleanup(first_);
    for (auto& p : more_) pm_.ReleasePageOnCleanup(p);
  }
  Holds(const Holds&) = delete;
  Holds& operator=(const Holds&) = delete;
  // The returned reference holds only until the next Add, which may make more_ grow and move its
  // elements. Code that needs several pages adds them all first and then goes through operator[].
  const TKRBPagePtr& Add(TKRBPagePtr page) {
    if (count_++ == 0) {
      first_ = std::move(page);
      return first_;
    }
    more_.push_back(std::move(page));
    return more_.back();
  }
  // Page 0 is in first_, so page i (from 1 on) is element i - 1 of more_. The index is not checked
  // against size().
  const TKRBPagePtr& operator[](std::size_t i) const { return i == 0 ? first_ : more_[i - 1]; }
  std::size_t size() const { return count_; }

 private:
  TKRBPageManager& pm_;
  TKRBPagePtr first_;
  std::vector<TKRBPagePtr> more_;
  std::size_t count_ = 0;
};

// Gives back at the end of its scope, also on failure, a page taken within a LockScope that
// outlives it (the page with room of a row or an item, taken without a reference of its own).
class Taken {
 public:
  Taken(TKRBPageManager& pm, TKRBPage& page) : pm_(pm), page_(page) {}
  ~Taken() {
    // Giving a page back fails only when the page cache's bookkeeping is broken (a page given
    // back more often than taken); an error on its way is the one to report.
    IgnoreCleanupFailure([&] {
      pm_.CacheLock().Held();
      pm_.GiveBack(page_);
    });
  }
  Taken(const Taken&) = delete;
  Taken& operator=(const Taken&) = delete;

 private:
  TKRBPageManager& pm_;
  TKRBPage& page_;
};

}  // namespace

// Out of line means String, WideString or Blob: the row then holds a record ID in place of the
// value. Without such fields the row can be read straight into a record buffer.
bool TKRBDiskRowLayout::HasOutOfLine() const {
  return std::any_of(Fields.begin(), Fields.end(),
                     [](const TKRBDiskFieldLayout& f) { return f.StorageKind != TKRBDiskFieldLayout::Fixed; });
}

// Finds how many rows fit beside a bitmap of one bit per slot, or 0 when a row needs pages of its
// own. With 100 data bytes and rows of 10, the first guess is 10, but 2 bitmap bytes + 100 exceed
// the page, so the result is 9 (2 + 90 = 92).
std::int32_t TKRBDiskRecordManager::SlotsPerPage(std::int32_t data_size, std::int32_t row_size) {
  // The limit leaves room for two rows and one bitmap byte: with 101 data bytes a row of 50 still
  // shares its page (1 + 100), while one of 51 does not.
  if (row_size > (data_size - 1) / 2) return 0;
  // A row size of 0 is counted as 1 here, which avoids a division by zero.
  std::int32_t r = data_size / std::max(row_size, 1);
  while ((r + 7) / 8 + r * row_size > data_size) --r;
  if (r <= 1)
    RaiseEngineError(
        "Error calculating records per page. RecordsPerPage = %d, DiskRecordBufferSize = %d, PageDataSize = %d",
        {r, row_size, data_size}, 10522);
  return r;
}

// The map manager gets the member table_name_, since the parameter has already been moved from,
// and refresh_test is copied before it is moved on. Members are initialised in the order of their
// declaration, so table_name_ must stay declared before maps_, and layout_ before row_.
TKRBDiskRecordManager::TKRBDiskRecordManager(TKRBPageManager& pm, std::int32_t table_id, std::string table_name,
                                             TKRBPageRefreshTest refresh_test, std::int32_t pfs_map_page,
                                             bool keep_loaded, TKRBDiskRowLayout layout,
                                             std::int32_t record_buffer_size, std::int32_t search_tries,
                                             TKRBDiskBlobValues* blobs)
    : TKRBBaseRecordManager(record_buffer_size),
      pm_(pm),
      table_id_(table_id),
      table_name_(std::move(table_name)),
      refresh_test_(refresh_test),
      layout_(std::move(layout)),
      blobs_(blobs),
      maps_(pm, table_id, table_name_, std::move(refresh_test), search_tries),
      row_(static_cast<std::size_t>(layout_.RowSize)),
      data_size_(pm.GetPageDataSize()) {
  maps_.OpenMap(pfs_map_page, keep_loaded);
  out_of_line_ = layout_.HasOutOfLine();
  const std::int32_t r = SlotsPerPage(data_size_, layout_.RowSize);
  // SlotsPerPage gives 0 for rows that do not share a page. records_per_page_ becomes 1 in that
  // case, but such pages carry no slot bitmap, so code that touches slots has to test
  // one_per_page_ first.
  one_per_page_ = r == 0;
  records_per_page_ = one_per_page_ ? 1 : r;
}

TKRBPagePtr TKRBDiskRecordManager::Get(std::int32_t session, std::int32_t page_no) {
  return pm_.GetPage(session, page_no, refresh_test_ ? &refresh_test_ : nullptr);
}

// The pointer is moved out of the caller's variable before the page is given back, so the caller
// must not use that variable again without assigning it.
void TKRBDiskRecordManager::Release(TKRBPagePtr& page) {
  TKRBPagePtr p = std::move(page);
  pm_.ReleasePage(p);
}

// Writes the three header fields that readers test later: the page type, the link to the next page
// of a chain (-1 ends it) and the owning table, which IsRowPage compares with table_id_.
void TKRBDiskRecordManager::SetHeader(TKRBPage& page, std::uint16_t type, std::int32_t next) {
  StoreLE16(page.GetBuffer() + PhType, type);
  StoreLE32(page.GetBuffer() + PhNextPage, next);
  StoreLE32(page.GetBuffer() + PhOwner, table_id_);
}

// A set bit means a free slot and a cleared bit a used one. A fresh page is therefore filled with
// ones.
bool TKRBDiskRecordManager::SlotFree(const TKRBPagePtr& page, std::int32_t slot) const {
  return GetBufferBit(slot, page->GetData());
}

void TKRBDiskRecordManager::SetSlotFree(TKRBPage& page, std::int32_t slot, bool free) {
  SetBufferBit(free, slot, page.GetData());
}

void TKRBDiskRecordManager::RaiseLoad(int code, std::int32_t session, const TKRBRecordID& id) const {
  RaiseEngineError("Error loading record. TableName = %s, SessionID = %d, PageNo = %d, ItemNo = %d",
                   {table_name_, session, id.PageNo, id.ItemNo}, code);
}

// ------------------------------------------------------------------ rows

void TKRBDiskRecordManager::ReadRow(std::int32_t session, const TKRBRecordID& id, std::uint8_t* row, int code) {
  const std::int32_t s = layout_.RowSize;
  // A large row is spread over a chain, each page filled before the next. With 100 data bytes per
  // page, a row of 250 takes 100, 100 and 50 bytes from three pages.
  if (one_per_page_) {
    std::int32_t done = 0, page_no = id.PageNo;
    std::unordered_set<std::int32_t> visited;
    while (done < s) {
      // The visited set stops a chain that links back to itself. Leaving the loop early is not
      // silent: done is then short of s, and the test after the loop raises the error.
      if (page_no < 0 || !visited.insert(page_no).second) break;
      Holds hold(pm_);
      const TKRBPagePtr& page = hold.Add(Get(session, page_no));
      if (StoredPageType(page->GetBuffer()) != PageTypeIDTableRows) break;
      const std::int32_t n = std::min(data_size_, s - done);
      std::memcpy(row + done, page->GetData(), static_cast<std::size_t>(n));
      done += n;
      page_no = LoadLEInt32(page->GetBuffer() + PhNextPage);
    }
    // Both conditions matter: the row must be complete, and its last page must end the chain. A
    // link left over after the last byte means that the chain does not belong to a row of this
    // size.
    if (done != s || page_no != -1)
      RaiseEngineError(
          "Error loading record from disk. TableName = '%s', Offset = %d, Size = %d, PageNo = %d, NextPageNo = %d",
          {table_name_, done, s, id.PageNo, page_no}, 10524);
    return;
  }
  // The slot number is tested before the page is touched, because a larger one would look beyond
  // the bitmap and the row area.
  if (id.ItemNo >= records_per_page_) RaiseLoad(code, session, id);
  Holds hold(pm_);
  const TKRBPagePtr& page = hold.Add(Get(session, id.PageNo));
  if (!IsRowPage(*page)) RaiseLoad(code, session, id);
  // The first use of a loaded page compares its bitmap with the record count in the maps; later
  // uses find the page's Checked flag set.
  CheckRowPageOnce(session, *page);
  if (SlotFree(page, id.ItemNo))
    RaiseEngineError("Error loading record - record is deleted. TableName = '%s', PageNo = %d, PageItemNo = %d",
                     {table_name_, id.PageNo, id.ItemNo}, 10525);
  std::memcpy(row, page->GetData() + BitmapSize() + id.ItemNo * s, static_cast<std::size_t>(s));
}

// Overwrites the row where it lies. The row size is fixed and no page is taken or freed, so the
// record ID stays valid across an update.
void TKRBDiskRecordManager::WriteRow(std::int32_t session, const TKRBRecordID& id, const std::uint8_t* row) {
  const std::int32_t s = layout_.RowSize;
  if (one_per_page_) {
    std::int32_t done = 0, page_no = id.PageNo;
    std::unordered_set<std::int32_t> visited;
    while (done < s) {
      if (page_no < 0 || !visited.insert(page_no).second)
        RaiseEngineError(
            "Error loading record from disk. TableName = '%s', Offset = %d, Size = %d, PageNo = %d, NextPageNo = %d",
            {table_name_, done, s, id.PageNo, page_no}, 10524);
      Holds hold(pm_);
      const TKRBPagePtr& page = hold.Add(Get(session, page_no));
      const std::int32_t n = std::min(data_size_, s - done);
      std::memcpy(page->GetData(), row + done, static_cast<std::size_t>(n));
      page->Dirty = true;
      done += n;
      page_no = LoadLEInt32(page->GetBuffer() + PhNextPage);
    }
    return;
  }
  if (id.ItemNo >= records_per_page_) RaiseLoad(10547, session, id);
  Holds hold(pm_);
  const TKRBPagePtr& page = hold.Add(Get(session, id.PageNo));
  if (!IsRowPage(*page)) RaiseLoad(10547, session, id);
  CheckRowPageOnce(session, *page);
  // A deleted slot is refused, not revived: writing to it would leave its bit set and the row
  // invisible.
  if (SlotFree(page, id.ItemNo))
    RaiseEngineError("Error loading record - record is deleted. TableName = '%s', PageNo = %d, PageItemNo = %d",
                     {table_name_, id.PageNo, id.ItemNo}, 10525);
  std::memcpy(page->GetData() + BitmapSize() + id.ItemNo * s, row, static_cast<std::size_t>(s));
  page->Dirty = true;
}

// Builds the disk row in row_ from a record buffer, storing texts and new BLOBs as items on the
// way, so the row never refers to an item that has not been written. A caller that still needs the
// old row must have copied it before. The Blob case also writes to the buffer, although it is
// passed as const, so the caller's memory has to be writable.
void TKRBDiskRecordManager::Pack(const std::uint8_t* buffer, std::int32_t session) {
  // Null fields keep zeros, never whatever an earlier row left in the work area.
  std::fill(row_.begin(), row_.end(), 0);
  std::memcpy(row_.data(), buffer, static_cast<std::size_t>(layout_.NullBitmapSize()));
  for (std::size_t i = 0; i < layout_.Fields.size(); ++i) {
    const TKRBDiskFieldLayout& f = layout_.Fields[i];
    // Null fields write no item. Their place in the row keeps its zeros, and readers must go by
    // the null bit, not by the record ID found there.
    if (GetBufferBit(static_cast<std::int64_t>(i), buffer)) continue;
    std::uint8_t* disk = row_.data() + f.DiskOffset;
    const std::uint8_t* value = buffer + f.BufferOffset;
    switch (f.StorageKind) {
      case TKRBDiskFieldLayout::Fixed:
        if (f.DataSize != f.DiskSize)
          RaiseEngineError(
              "Error - invalid field data size. FieldName = %s, BaseFieldType = %d, AdvancedFieldType = %d, "
              "MemoryDataSize = %d, DiskDataSize = %d",
              {f.Name, 0, 0, f.DataSize, f.DiskSize}, 10517);
        // The common sizes are copied inline rather than through a library call per field.
        if (f.DataSize == 4)
          std::memcpy(disk, value, 4);
        else if (f.DataSize == 8)
          std::memcpy(disk, value, 8);
        else
          std::memcpy(disk, value, static_cast<std::size_t>(f.DataSize));
        break;
      case TKRBDiskFieldLayout::String:
      case TKRBDiskFieldLayout::WideString: {
        const bool wide = f.StorageKind == TKRBDiskFieldLayout::WideString;
        const std::int32_t unit = wide ? 2 : 1;
        std::int32_t length = 0;  // bytes before the terminator, bounded by the field
        // Steps by whole characters, so a wide text ends only at a two-byte zero on a character
        // boundary; a single zero byte inside a wide character does not end it.
        while (length + unit <= f.DataSize &&
               !(value[length] == 0 && (!wide || value[length + 1] == 0)))
          length += unit;
        // "abc" in a field of 10 bytes gives length 3 and an item of 4 bytes. "abcd" in a field of
        // 4 bytes has no terminator: the item stays at 4 bytes and is stored as "abc" and a zero.
        const std::int32_t with_terminator = std::min(length + unit, f.DataSize);
        const std::uint8_t* text = value;  // ends in its terminator
        if (length + unit > f.DataSize) {
          // A text that fills its field is stored with its last character cut for the terminator.
          text_.assign(value, value + with_terminator);
          std::fill(text_.end() - unit, text_.end(), 0);
          text = text_.data();
        }
        // WriteDataItem has copied the text into a page when it returns, so text_ can be used
        // again for the next field.
        StoreRecordID(disk, WriteDataItem(session, {-1, with_terminator, with_terminator}, text, kKindString));
        break;
      }
      case TKRBDiskFieldLayout::Blob: {
        // The record buffer owns the BLOB slot; writing hands its in-memory value over to the file
        // and leaves the stored reference in its place.
        auto* slot = const_cast<std::uint8_t*>(value);
        // The two bytes after the record ID tell the slot's state: 0x0F0F for a value still in
        // memory, 0xF0F0 for a reference to a stored item. In the second case nothing is written,
        // and the existing reference is copied into the row.
        if (LoadLE16(slot + 6) == 0x0F0F && blobs_) {
          std::int64_t size = 0;
          const std::uint8_t* block = blobs_->GetBlock(slot, size);
          // A block starts with a 12-byte prefix, the tag (4 bytes) and the size (8 bytes), and
          // the stored bytes follow. A shorter block would make the stored size negative.
          if (!block || size < 12) RaiseEngineError("Nil pointer occured", 10997);
          const TKRBDataItemHeader header{LoadLEInt32(block), LoadLEInt64(block + 4), size - 12};
          const TKRBRecordID id = WriteDataItem(session, header, block + 12, kKindBlob);
          // The block is released only after its bytes have been written, and before the slot is
          // overwritten, since the slot is what identifies the block to blobs_.
          blobs_->ReleaseBlock(slot);
          StoreRecordID(slot, id);
          StoreLE16(slot + 6, 0xF0F0);
        }
        std::memcpy(disk, slot, RecordIDSize);
        break;
      }
    }
  }
}

// Turns a disk row into a record buffer, the reverse of Pack. Texts are fetched from their items,
// while a BLOB stays a reference and its item is not read. If fields_read is given, only the texts
// whose bits are set in it are fetched.
void TKRBDiskRecordManager::Unpack(std::int32_t session, const std::uint8_t* row, std::uint8_t* buffer,
                                   const std::uint8_t* fields_read) {
  std::memcpy(buffer, row, static_cast<std::size_t>(layout_.NullBitmapSize()));
  // An item page is taken once for the row's items on it that follow one another.
  ItemPageHold held(*this);
  for (std::size_t i = 0; i < layout_.Fields.size(); ++i) {
    const TKRBDiskFieldLayout& f = layout_.Fields[i];
    if (GetBufferBit(static_cast<std::int64_t>(i), row)) continue;
    const std::uint8_t* disk = row + f.DiskOffset;
    std::uint8_t* value = buffer + f.BufferOffset;
    switch (f.StorageKind) {
      case TKRBDiskFieldLayout::Fixed:
        if (f.DataSize != f.DiskSize)
          RaiseEngineError(
              "Error - invalid field data size. FieldName = %s, BaseFieldType = %d, AdvancedFieldType = %d, "
              "MemoryDataSize = %d, DiskDataSize = %d",
              {f.Name, 0, 0, f.DataSize, f.DiskSize}, 10520);
        std::memcpy(value, disk, static_cast<std::size_t>(f.DataSize));
        break;
      case TKRBDiskFieldLayout::Blob:
        std::memcpy(value, disk, RecordIDSize);
        StoreLE16(value + 6, 0xF0F0);
        break;
      default:
        // A text that was not asked for is set to zeros and marked null in the buffer. Such a
        // buffer should not be handed to UpdateRecord, which would delete the stored text and save
        // the field as null.
        if (fields_read != nullptr && !GetBufferBit(static_cast<std::int64_t>(i), fields_read)) {
          std::memset(value, 0, static_cast<std::size_t>(f.DataSize));
          SetBufferBit(true, static_cast<std::int64_t>(i), buffer);
          break;
        }
        try {
          TKRBDataItemHeader header;
          const std::uint8_t* text = ReadItem(session, LoadRecordID(disk), header, unpacked_, held);
          // Zeros are laid down first, so a text shorter than its field has a zero tail. The copy
          // is limited to the field's size, because the item's length comes from the file. The
          // text pointer may lead into the page kept by held, so it is used before the next
          // ReadItem.
          std::memset(value, 0, static_cast<std::size_t>(f.DataSize));
          std::memcpy(value, text, std::min<std::size_t>(static_cast<std::size_t>(header.StoredSize),
                                                         static_cast<std::size_t>(f.DataSize)));
        } catch (const EKRBException&) {
          // With RepairRead set, a text that cannot be read becomes null and the rest of the row
          // is still delivered. Otherwise the error ends the whole read.
          if (!RepairRead) throw;
          SetBufferBit(true, static_cast<std::int64_t>(i), buffer);
        }
    }
  }
}

// Deletes the items a stored row refers to. Texts always go, since Pack writes them anew on an
// update. Without a new_buffer, as for a deleted record, the BLOB items go as well.
void TKRBDiskRecordManager::DeleteRowItems(std::int32_t session, const std::uint8_t* row,
                                           const std::uint8_t* new_buffer) {
  for (std::size_t i = 0; i < layout_.Fields.size(); ++i) {
    const TKRBDiskFieldLayout& f = layout_.Fields[i];
    if (f.StorageKind == TKRBDiskFieldLayout::Fixed || GetBufferBit(static_cast<std::int64_t>(i), row)) continue;
    if (f.StorageKind == TKRBDiskFieldLayout::Blob && new_buffer) {
      // An unchanged BLOB keeps its item; one replaced by a new value or set to null gives it up.
      const bool now_null = GetBufferBit(static_cast<std::int64_t>(i), new_buffer);
      // Only the 0x0F0F mark means that Pack will write a new item. With any other mark Pack
      // copies the old reference into the new row, so deleting the item here would leave that
      // reference pointing nowhere.
      if (!now_null && LoadLE16(new_buffer + f.BufferOffset + 6) != 0x0F0F) continue;
    }
    DeleteDataItem(session, LoadRecordID(row + f.DiskOffset));
  }
}

bool TKRBDiskRecordManager::InsertRecord(const std::uint8_t* buffer, TKRBRecordID& id, std::int32_t session) {
  // The row's page and its texts' item pages are mostly mapped by one TablePFS page.
  TKRBTablePageMapsManager::RecordHold map_hold(maps_);
  // Runs before the row's own page is taken, because the row must already contain the IDs of its
  // items when it is copied.
  Pack(buffer, session);
  const std::int32_t s = layout_.RowSize;
  if (one_per_page_) {
    // Rounds up: a row of 250 bytes with 100 data bytes per page gives (250 + 99) / 100 = 3 pages.
    const std::int32_t n = (s + data_size_ - 1) / data_size_;
    Holds pages(pm_);
    // All pages are taken before any is filled, because a page's header needs the number of the
    // page after it.
    for (std::int32_t k = 0; k < n; ++k) pages.Add(maps_.NewTablePage(session, k == 0 ? kKindRow : kKindContinuation));
    for (std::int32_t k = 0; k < n; ++k) {
      const TKRBPagePtr& page = pages[static_cast<std::size_t>(k)];
      SetHeader(*page, PageTypeIDTableRows, k + 1 < n ? pages[static_cast<std::size_t>(k + 1)]->PageNo : -1);
      const std::int32_t part = std::min(data_size_, s - k * data_size_);
      std::memcpy(page->GetData(), row_.data() + k * data_size_, static_cast<std::size_t>(part));
      page->Dirty = true;
      // The first page counts one record and the others none, so a row spread over several pages
      // is one record in the maps. DeleteRecord and GetRecord refuse a first page with another
      // value.
      maps_.SetPageValue(session, page->PageNo, k == 0 ? kKindRow : kKindContinuation, k == 0 ? 1 : 0);
    }
    id = {pages[0]->PageNo, 0};
    return true;
  }
  std::uint16_t value = 0;
  // The row's page is taken and given back under one hold of the cache's lock (a record write
  // holds it already).
  TKRBPageManager::LockScope lock(pm_);
  maps_.HeldBy(pm_);
  TKRBPage& page = *maps_.TakePageWithSpace(session, kKindRow, value, static_cast<std::uint16_t>(records_per_page_));
  Taken hold(pm_, page);
  std::int32_t count = 0;
  // NoTablePage marks a page new to the table, whose bitmap has to be set up with every slot free.
  // The fill also sets the bits beyond the last slot, which IsRowPage expects to stay set.
  // Otherwise value is the number of records already on the page.
  if (value == NoTablePage) {
    std::memset(page.GetData(), 0xFF, static_cast<std::size_t>(BitmapSize()));
  } else {
    count = value;
    if (count >= records_per_page_)
      RaiseEngineError("Error - invalid page record count. TableName = '%s', PageRecordCount = %d, RecordsPerPage = %d",
                       {table_name_, count, records_per_page_}, 10529);
  }
  SetHeader(page, PageTypeIDTableRows, -1);
  const std::int32_t slot = FirstFreeSlot(page);
  // The maps promised room, so finding no free slot means that the bitmap and the maps disagree.
  if (slot < 0)
    RaiseEngineError("Error adding record to page. TableName = '%s', PageNo = %d", {table_name_, page.PageNo}, 10527);
  SetSlotFree(page, slot, false);
  std::memcpy(page.GetData() + BitmapSize() + slot * s, row_.data(), static_cast<std::size_t>(s));
  page.Dirty = true;
  // The count must rise together with the cleared bit: CheckRowPage compares the two when the page
  // is next checked.
  maps_.SetPageValue(session, page.PageNo, kKindRow, static_cast<std::uint16_t>(count + 1));
  id = {page.PageNo, static_cast<std::uint16_t>(slot)};
  return true;
}

// The old row is read and its items deleted before Pack runs, because Pack clears row_ and the old
// references would be lost with it. Rows of Fixed fields only skip this step and are simply
// overwritten.
bool TKRBDiskRecordManager::UpdateRecord(std::uint8_t* buffer, const TKRBRecordID& id, std::int32_t session) {
  if (layout_.HasOutOfLine()) {
    ReadRow(session, id, row_.data(), 10525);
    const std::vector<std::uint8_t> old = row_;
    DeleteRowItems(session, old.data(), buffer);
  }
  Pack(buffer, session);
  WriteRow(session, id, row_.data());
  return true;
}

// Deletes the record's items first, while the row that refers to them can still be read, and then
// frees its slot or its pages.
bool TKRBDiskRecordManager::DeleteRecord(TKRBRecordID& id, std::int32_t session) {
  if (layout_.HasOutOfLine()) {
    ReadRow(session, id, row_.data(), 10525);
    const std::vector<std::uint8_t> old = row_;
    DeleteRowItems(session, old.data(), nullptr);
  }
  if (one_per_page_) {
    if (maps_.GetPageValue(session, id.PageNo) != 1)
      RaiseEngineError("Error - invalid page record count. TableName = '%s', PageRecordCount = %d, RecordsPerPage = %d",
                       {table_name_, maps_.GetPageValue(session, id.PageNo), 1}, 10541);
    std::vector<std::int32_t> chain;
    std::unordered_set<std::int32_t> visited;
    for (std::int32_t page_no = id.PageNo; page_no != -1;) {
      // Stops at a repeated page or once the pages found already cover the row. For a row of 250
      // bytes and 100 data bytes per page, a fourth page is refused, since 3 * 100 >= 250.
      if (!visited.insert(page_no).second || static_cast<std::int64_t>(chain.size()) * data_size_ >= layout_.RowSize)
        RaiseEngineError(
            "Error deleting record - cannot remove page. TableName = '%s', RecordID.PageNo = %d, PageNo = %d, "
            "DataSize = %d, DiskRecordBufferSize = %d",
            {table_name_, id.PageNo, page_no, static_cast<std::int64_t>(chain.size()) * data_size_, layout_.RowSize},
            10542);
      TKRBPagePtr page = Get(session, page_no);
      chain.push_back(page_no);
      page_no = LoadLEInt32(page->GetBuffer() + PhNextPage);
      Release(page);
    }
    // No page is removed until the whole chain has been walked: the links are stored in the pages
    // themselves, and a damaged chain is reported before any of its pages is freed.
    for (std::size_t k = 0; k < chain.size(); ++k) {
      maps_.RemovePage(session, chain[k], k == 0 ? kKindRow : kKindContinuation);
      pm_.DeletePage(session, chain[k]);
    }
    return true;
  }
  // Row pages with no record are not kept, so 0 is as wrong here as a page the maps do not know.
  // The two cases raise different codes.
  const std::uint16_t count = maps_.GetPageValue(session, id.PageNo);
  if (count == 0 || count == NoTablePage)
    RaiseEngineError("Error - invalid page record count. TableName = '%s', PageRecordCount = %d, RecordsPerPage = %d",
                     {table_name_, count, records_per_page_}, count == 0 ? 10539 : 10540);
  if (id.ItemNo >= records_per_page_) RaiseLoad(10525, session, id);
  Holds hold(pm_);
  const TKRBPagePtr& page = hold.Add(Get(session, id.PageNo));
  CheckRowPageOnce(*page, count);
  if (SlotFree(page, id.ItemNo))
    RaiseEngineError("Error loading record - record is deleted. TableName = '%s', PageNo = %d, PageItemNo = %d",
                     {table_name_, id.PageNo, id.ItemNo}, 10525);
  // The last record takes its page with it, out of the maps and then out of the file. That keeps
  // the rule that a row page holds at least one record, which CheckRowPage relies on.
  if (count == 1) {
    maps_.RemovePage(session, id.PageNo, kKindRow);
    pm_.DeletePage(session, id.PageNo);
  } else {
    maps_.SetPageValue(session, id.PageNo, kKindRow, static_cast<std::uint16_t>(count - 1));
    SetSlotFree(*page, id.ItemNo, true);
    page->Dirty = true;
  }
  return true;
}

// Also refreshes the RecordCount field, so that field is only as recent as the last call.
std::int64_t TKRBDiskRecordManager::GetRecordCount() {
  RecordCount = maps_.GetRecordCount();
  return RecordCount;
}

void TKRBDiskRecordManager::EmptyTable(std::int32_t session) {
  // The remembered item page is about to be freed, so the next write must not take it for a known
  // one.
  ForgetItemPage();
  maps_.FreeAllPages(session);
}

// Answers from the maps first and reads a page only for a row in a shared page. An engine error on
// the way, such as a bad page number, counts as "does not exist" and is not passed on.
bool TKRBDiskRecordManager::RecordExists(const TKRBRecordID& id, std::int32_t session) {
  if (maps_.GetRecordCount() == 0 || id.PageNo < 0) return false;
  try {
    std::uint16_t value;
    std::uint8_t kind;
    maps_.GetPageInfo(session, id.PageNo, value, kind);
    if (one_per_page_) return kind == kKindRow && value == 1 && id.ItemNo == 0;
    if (kind != kKindRow || value == 0 || value == NoTablePage || id.ItemNo >= records_per_page_) return false;
    Holds hold(pm_);
    return !SlotFree(hold.Add(Get(session, id.PageNo)), id.ItemNo);
  } catch (const EKRBException&) {
    return false;
  }
}

// Returns the lowest free slot, or -1 on a full page. If slots 0 to 8 are taken, the lowest set
// bit of the first word is bit 9, so the result is 9.
std::int32_t TKRBDiskRecordManager::FirstFreeSlot(const TKRBPage& page) const {
  // Eight bytes of taken slots are passed over at once, then a byte; bits beyond the last slot
  // do not count. Slot 8 * byte + bit is bit 8 * byte + bit of the little-endian word.
  const std::uint8_t* bitmap = page.GetData();
  const std::int32_t bytes = BitmapSize();
  std::int32_t at = 0;
  for (; at + 8 <= bytes; at += 8) {
    const std::uint64_t word = LoadLE64(bitmap + at);
    if (word == 0) continue;
    const std::int32_t slot = at * 8 + std::countr_zero(word);
    // The lowest set bit was found, so if it lies beyond the last slot, no real slot is free and
    // the search can end here.
    return slot < records_per_page_ ? slot : -1;
  }
  for (; at < bytes; ++at) {
    if (bitmap[at] == 0) continue;
    const std::int32_t slot = at * 8 + std::countr_zero(static_cast<unsigned>(bitmap[at]));
    return slot < records_per_page_ ? slot : -1;
  }
  return -1;
}

// Starts at from itself and moves by step, 1 or -1. A start outside the page, such as -1 or
// records_per_page_, is allowed and gives -1, which GetRecord uses when it steps off either end of
// a page.
std::int32_t TKRBDiskRecordManager::NextUsedSlot(const TKRBPagePtr& page, std::int32_t from, int step) const {
  for (std::int32_t slot = from; slot >= 0 && slot < records_per_page_; slot += step)
    if (!SlotFree(page, slot)) return slot;
  return -1;
}

// Tests type and owner and, for shared pages, the unused tail of the bitmap. It does not compare
// the record count; that is left to CheckRowPage.
bool TKRBDiskRecordManager::IsRowPage(const TKRBPage& page) const {
  const std::uint8_t* header = page.GetBuffer();
  if (StoredPageType(header) != PageTypeIDTableRows || LoadLEInt32(header + PhOwner) != table_id_) return false;
  if (one_per_page_) return true;
  // The bits beyond the last slot stay set from the page's start.
  const std::int32_t beyond = BitmapSize() * 8 - records_per_page_;
  // With 9 slots in 2 bitmap bytes, 7 bits lie beyond the last slot: the last byte shifted right
  // by 1 must be 127. With no such bits, the shift by 8 gives 0, which equals the expected 0.
  const auto last = static_cast<unsigned>(page.GetData()[BitmapSize() - 1]);
  return (last >> (8 - beyond)) == (1u << beyond) - 1;
}

void TKRBDiskRecordManager::CheckRowPage(const TKRBPage& page, std::uint16_t records) const {
  bool sound = IsRowPage(page) && records >= 1;
  if (sound && one_per_page_) {
    sound = records == 1;
  } else if (sound) {
    // Slot i is free when bit i is set.
    const std::uint8_t* bitmap = page.GetData();
    std::int32_t free_bits = 0;
    for (std::int32_t at = 0; at < BitmapSize(); ++at) free_bits += std::popcount(static_cast<unsigned>(bitmap[at]));
    // The bits beyond the last slot are set too and must be taken off. With 9 slots, 2 bitmap
    // bytes and 4 records, 12 bits are set: 12 - 7 = 5 free slots, and 9 - 4 = 5.
    sound = free_bits - (BitmapSize() * 8 - records_per_page_) == records_per_page_ - records;
  }
  if (!sound) RaiseDamagedTablePage(table_name_, page.PageNo);
}

// Looks at the flag before asking the maps, so a page already checked costs no map lookup. The
// other overload serves callers that have the record count at hand.
void TKRBDiskRecordManager::CheckRowPageOnce(std::int32_t session, TKRBPage& page) {
  if (page.Checked.load(std::memory_order_relaxed)) return;
  CheckRowPageOnce(page, maps_.GetPageValue(session, page.PageNo));
}

void TKRBDiskRecordManager::CheckRowPageOnce(TKRBPage& page, std::uint16_t records) const {
  if (page.Checked.load(std::memory_order_relaxed)) return;
  CheckRowPage(page, records);
  // Set only after CheckRowPage has returned, so a page that fails is checked again at its next
  // use. Relaxed order is enough for the flag itself: a thread that sees it late only repeats the
  // check.
  page.Checked.store(true, std::memory_order_relaxed);
}

// Moves a cursor to a record and reads it into nav.Buffer. The target comes from the first or last
// row page (at Bof or Eof), from the current ID, or from the next used slot in the direction of
// travel. The walk follows the physical order of pages and slots.
void TKRBDiskRecordManager::GetRecord(TKRBNavigationInfo& nav) {
  const std::int32_t session = nav.SessionID;
  TKRBRecordID target;
  // A row page the walk enters is checked against the maps' record count for it: its first
  // (step 1) or last (step -1) used slot is then there.
  auto enter = [&](std::int32_t page_no, std::uint16_t records, int step) -> std::int32_t {
    if (one_per_page_) {
      // The chain is checked as its row is read.
      if (records != 1) RaiseDamagedTablePage(table_name_, page_no);
      return 0;
    }
    Holds hold(pm_);
    const TKRBPagePtr& page = hold.Add(Get(session, page_no));
    CheckRowPage(*page, records);
    page->Checked.store(true, std::memory_order_relaxed);
    return NextUsedSlot(page, step > 0 ? 0 : records_per_page_ - 1, step);
  };
  if (nav.Bof || nav.Eof) {
    const bool bof = nav.Bof;
    // Before the first record there is no current and no prior one, and after the last there is no
    // current and no next one. The cursor then stays where it is. If both flags are set, Bof
    // decides.
    if (nav.Mode == grmCurrent || (bof && nav.Mode == grmPrior) || (!bof && nav.Mode == grmNext)) {
      nav.Result = nav.Mode == grmCurrent ? grrNotFound : bof ? grrBOF : grrEOF;
      return;
    }
    std::uint16_t records = 0;
    const std::int32_t page_no = bof ? maps_.FirstRowPage(session, &records) : maps_.LastRowPage(session, &records);
    if (page_no < 0) {
      // There is no row page, so the table is empty: moving in from one end arrives at once at the
      // other.
      nav.Result = bof ? grrEOF : grrBOF;
      return;
    }
    target = {page_no, static_cast<std::uint16_t>(enter(page_no, records, bof ? 1 : -1))};
  } else if (nav.Mode == grmCurrent) {
    target = nav.RecordID;
  } else {
    const int step = nav.Mode == grmNext ? 1 : -1;
    std::int32_t page_no = nav.RecordID.PageNo;
    std::int32_t slot = -1;
    // The rest of the record's page, while it is still a row page of the table; a page that left
    // the table since (its records deleted) is passed as the maps pass it.
    if (!one_per_page_ && page_no >= 0 && page_no < pm_.PageCountCovering(page_no)) {
      Holds hold(pm_);
      const TKRBPagePtr& page = hold.Add(Get(session, page_no));
      if (StoredPageType(page->GetBuffer()) == PageTypeIDTableRows &&
          LoadLEInt32(page->GetBuffer() + PhOwner) == table_id_) {
        // With 9 slots, stepping forward from slot 8 starts at 9 and gives -1, which leads on to
        // the next row page below. A page that no longer belongs to the table also leaves slot at
        // -1.
        slot = NextUsedSlot(page, nav.RecordID.ItemNo + step, step);
      }
    }
    if (slot < 0) {
      std::uint16_t records = 0;
      // Rows with pages of their own always come here, since their page has no second slot to move
      // to.
      page_no = step > 0 ? maps_.NextRowPage(session, page_no, &records)
                         : maps_.PriorRowPage(session, page_no, &records);
      if (page_no < 0) {
        nav.Result = step > 0 ? grrEOF : grrBOF;
        return;
      }
      slot = enter(page_no, records, step);
    }
    target = {page_no, static_cast<std::uint16_t>(slot)};
  }
  const bool unpack = out_of_line_;
  try {
    if (unpack) {
      // A row with out-of-line fields goes through row_, as its texts have to be fetched from
      // their items.
      ReadRow(session, target, row_.data(), 10519);
      Unpack(session, row_.data(), nav.Buffer, nav.FieldsRead);
    } else {
      // Without out-of-line fields the disk row is read straight into the caller's buffer, so for
      // such tables the record buffer must have the same layout as the disk row.
      ReadRow(session, target, nav.Buffer, 10518);
    }
  } catch (const EKRBException&) {
    // The error of the lower level is replaced by one that names the record. As nav's position and
    // flags are set only further down, they still describe the old place.
    RaiseLoad(unpack ? 10519 : 10518, session, target);
  }
  nav.RecordID = target;
  nav.Bof = nav.Eof = false;
  nav.Result = grrRead;
}

std::int64_t TKRBDiskRecordManager::GetRecNo(const TKRBRecordID& id, std::int32_t session) {
  return GetPhysicalRecNo(session, id);
}

// Numbers records from 1 in physical order: the records on earlier pages plus the used slots up to
// this one. With 20 records before the page, slots 0, 2 and 3 used and ItemNo 2, the result is 22.
// A negative answer from the maps is passed on unchanged.
std::int64_t TKRBDiskRecordManager::GetPhysicalRecNo(std::int32_t session, const TKRBRecordID& id) {
  const std::int64_t before = maps_.RecordsBeforePage(session, id.PageNo);
  if (before < 0 || one_per_page_) return before < 0 ? before : before + 1;
  Holds hold(pm_);
  const TKRBPagePtr& page = hold.Add(Get(session, id.PageNo));
  std::int64_t used = 0;
  for (std::int32_t slot = 0; slot < records_per_page_; ++slot) {
    if (SlotFree(page, slot)) continue;
    ++used;
    // The test is >=, not ==, so the ID of a deleted record gets the number of the next record
    // left on its page.
    if (slot >= id.ItemNo) break;
  }
  return before + used;
}

// The reverse of GetPhysicalRecNo. The maps count from 0, hence number - 1, and give the page and,
// in ItemNo, the position among the page's records, which the loop turns into a slot. With slots
// 0, 2 and 3 used, position 1 becomes slot 2.
void TKRBDiskRecordManager::SetPhysicalRecNo(std::int32_t session, TKRBRecordID& id, std::int64_t number) {
  maps_.FindRecordByNumber(session, id, number - 1);
  if (id.PageNo < 0 || one_per_page_) return;
  Holds hold(pm_);
  const TKRBPagePtr& page = hold.Add(Get(session, id.PageNo));
  std::int32_t wanted = id.ItemNo;
  for (std::int32_t slot = 0; slot < records_per_page_; ++slot) {
    if (SlotFree(page, slot)) continue;
    if (wanted-- == 0) {
      id.ItemNo = static_cast<std::uint16_t>(slot);
      return;
    }
  }
  // The page has fewer used slots than the maps say, so the ID is marked as not found.
  id.PageNo = -1;
}

// ------------------------------------------------------------------ data items

TKRBDiskRecordManager::ItemDirectory TKRBDiskRecordManager::CheckedDirectory(const TKRBPage& page, int code,
                                                                              std::uint16_t* free_number) {
  // Items fill a small page from the front. At its end stand the item count (2 bytes) and, before
  // it, one entry of 4 bytes per item: number and size, in the order of the items. With 100 data
  // bytes and 3 items, the entries start at 86.
  const std::uint8_t* data = page.GetData();
  const std::int32_t c = LoadLE16(data + data_size_ - 2);
  if (c == 0 || 4 * c + 2 > data_size_) {
    if (c == 0) RaiseEngineError("Invalid item count - ItemCount = %d", {c}, code);
    RaiseEngineError("Error - damaged data item page, table name = '%s', pageNo = %d", {table_name_, page.PageNo},
                     10996);
  }
  const std::uint8_t* entries = data + data_size_ - 2 - 4 * c;
  // With c items the smallest number none of them has is at most c.
  if (free_number) item_numbers_.assign(static_cast<std::size_t>(c / 64 + 1), 0);
  std::int64_t sum = 0;
  for (std::int32_t k = 0; k < c; ++k) {
    if (free_number) {
      const std::uint16_t n = LoadLE16(entries + 4 * k);
      // Numbers above c cannot be the answer and are left out, which also keeps the index inside
      // item_numbers_.
      if (n <= c) item_numbers_[n / 64] |= std::uint64_t{1} << (n % 64);
    }
    // An entry's size includes the item's header, so it can never be smaller than that header.
    const std::uint16_t size = LoadLE16(entries + 4 * k + 2);
    sum += size;
    if (size < DataItemHeaderSize)
      RaiseEngineError("Error - damaged data item page, table name = '%s', pageNo = %d", {table_name_, page.PageNo},
                       10996);
  }
  // Items and directory share the page. A larger sum would mean that items reach into the
  // directory.
  if (sum > data_size_ - 2 - 4 * c)
    RaiseEngineError("Error - damaged data item page, table name = '%s', pageNo = %d", {table_name_, page.PageNo},
                     10996);
  if (free_number) {
    // Needs no upper bound: c items cannot take all the c + 1 numbers from 0 to c, so a free one
    // is found. For the numbers 0, 1 and 3 the result is 2.
    for (std::size_t w = 0;; ++w) {
      if (~item_numbers_[w] == 0) continue;
      *free_number = static_cast<std::uint16_t>(w * 64 + std::countr_zero(~item_numbers_[w]));
      break;
    }
  }
  // Entries points into the page itself, so it may be used only while the page is held and its
  // directory has not been moved.
  return {c, entries, static_cast<std::int32_t>(sum)};
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> TKRBDiskRecordManager::Directory(const TKRBPagePtr& page,
                                                                                     int code) {
  // Copies the checked entries, because DeleteDataItem rewrites the directory in place and still
  // needs the old one.
  const ItemDirectory dir = CheckedDirectory(*page, code);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> entries;
  entries.reserve(static_cast<std::size_t>(dir.Count));
  for (std::int32_t k = 0; k < dir.Count; ++k)
    entries.emplace_back(LoadLE16(dir.Entries + 4 * k), LoadLE16(dir.Entries + 4 * k + 2));
  return entries;
}

bool TKRBDiskRecordManager::IsLastItemPage(const TKRBPage& page) const {
  const LastItemPage& last = last_item_page_;
  // Address and page number are both compared, because the same page object could come to hold
  // another page. The directory bytes are compared below, so a change made to it elsewhere is
  // noticed as well.
  if (last.Page != &page || last.PageNo != page.PageNo) return false;
  const std::uint8_t* data = page.GetData();
  const std::size_t bytes = last.DirectoryBytes;
  return StoredPageType(page.GetBuffer()) == PageTypeIDTableDataSmall &&
         LoadLE16(data + data_size_ - 2) == last.Count &&
         std::memcmp(data + data_size_ - bytes, last.Directory.data(), bytes) == 0;
}

// Keeps a copy of the directory just written, so that a run of writes to the same page skips
// CheckedDirectory. Call it only when the item numbers are exactly 0 to count - 1, since
// WriteDataItem takes the count as the next number.
void TKRBDiskRecordManager::RememberItemPage(const TKRBPage& page, std::int32_t count, std::int32_t used,
                                             bool grown) noexcept {
  LastItemPage& last = last_item_page_;
  const std::uint8_t* end = page.GetData() + data_size_;
  try {
    if (grown) {
      // The copy held the directory before this write: the entries stay, the new entry and the
      // count follow them, so only those are copied (a full page is not copied again per item).
      const auto kept = static_cast<std::size_t>(4 * (count - 1));
      if (last.Directory.size() < kept + 6) last.Directory.resize(2 * (kept + 6));
      // The last 6 bytes of the page are the new entry and the count. With 3 items they go to
      // offset 8 of the copy, which is then 14 bytes long, that is 4 * 3 + 2.
      std::memcpy(last.Directory.data() + kept, end - 6, 6);
    } else {
      const auto bytes = static_cast<std::size_t>(4 * count + 2);
      if (last.Directory.size() < bytes) last.Directory.resize(bytes);
      std::memcpy(last.Directory.data(), end - bytes, bytes);
    }
    last.DirectoryBytes = static_cast<std::size_t>(4 * count + 2);
  } catch (...) {
    ForgetItemPage();  // out of memory: the next write checks the page as it is
    return;
  }
  last.Page = &page;
  last.PageNo = page.PageNo;
  last.Count = count;
  last.Used = used;
}

// Stores a header and its bytes as one item and returns its record ID. An item that fits shares a
// small page with others of its kind; a larger one gets a chain of pages to itself, and its item
// number is 0.
TKRBRecordID TKRBDiskRecordManager::WriteDataItem(std::int32_t session, const TKRBDataItemHeader& header,
                                                  const std::uint8_t* value, std::uint8_t kind) {
  const std::int64_t total = DataItemHeaderSize + header.StoredSize;
  if (header.StoredSize < 0) RaiseEngineError("Error - invalid file size = %d", {header.StoredSize}, 10998);
  // The 6 bytes are the item's directory entry and the page's count. With 100 data bytes, a total
  // of 93 still goes to a small page and 94 goes to a chain.
  if (total < data_size_ - 6) {
    const auto t = static_cast<std::int32_t>(total);
    std::uint16_t free_bytes = 0;
    // As a row's page (InsertRecord).
    TKRBPageManager::LockScope lock(pm_);
    maps_.HeldBy(pm_);
    // Asks for the item plus its 4-byte directory entry. The 2 bytes of the count are already
    // taken off the free bytes kept in the maps.
    TKRBPage& page = *maps_.TakePageWithSpace(session, kind, free_bytes, static_cast<std::uint16_t>(t + 4));
    Taken hold(pm_, page);
    std::uint8_t* data = page.GetData();
    std::int32_t count = 0, offset = 0;
    std::uint16_t number = 0;
    bool was_last = false;
    // On a page new to the table count, offset and number all stay 0, and whatever bytes the page
    // holds are not looked at.
    if (free_bytes != NoTablePage) {
      if (IsLastItemPage(page)) {
        was_last = true;
        count = last_item_page_.Count;
        offset = last_item_page_.Used;
        number = static_cast<std::uint16_t>(count);
      } else {
        ForgetItemPage();
        const ItemDirectory dir = CheckedDirectory(page, 10535, &number);
        count = dir.Count;
        offset = dir.Used;
      }
    }
    const std::int32_t c = count + 1;
    // The room is worked out again from the page itself before anything is written, so a wrong
    // value in the maps cannot make an item run into the directory.
    if (offset + t + 4 * c + 2 > data_size_)
      RaiseEngineError("Error - damaged data item page, table name = '%s', pageNo = %d", {table_name_, page.PageNo},
                       10996);
    SetHeader(page, PageTypeIDTableDataSmall, -1);
    StoreItemHeader(data + offset, header);
    if (header.StoredSize > 0) std::memcpy(data + offset + DataItemHeaderSize, value, static_cast<std::size_t>(header.StoredSize));
    // The directory grows downwards: its entries move down by one entry, the new one goes last.
    std::uint8_t* dir = data + data_size_ - 2 - 4 * c;
    // Source and target overlap, hence memmove. Entries keep the order of the items, because an
    // item's offset is the sum of the sizes before it.
    std::memmove(dir, dir + 4, static_cast<std::size_t>(4 * count));
    StoreLE16(dir + 4 * count, number);
    StoreLE16(dir + 4 * count + 2, static_cast<std::uint16_t>(t));
    StoreLE16(data + data_size_ - 2, static_cast<std::uint16_t>(c));
    page.Dirty = true;
    // With 100 data bytes, a first item of 30 leaves 100 - 2 - 4 - 30 = 64. A second one of 30
    // asks for 34 and leaves 30. DeleteDataItem must use the same formula.
    maps_.SetPageValue(session, page.PageNo, kind,
                       static_cast<std::uint16_t>(data_size_ - 2 - 4 * c - (offset + t)));
    // With the smallest free number equal to the count, the items were numbered 0..count-1;
    // with this one they are 0..c-1.
    if (number == count)
      RememberItemPage(page, c, offset + t, was_last);
    else
      ForgetItemPage();
    return {page.PageNo, number};
  }
  const std::int64_t n = (total + data_size_ - 1) / data_size_;
  Holds pages(pm_);
  for (std::int64_t k = 0; k < n; ++k) pages.Add(maps_.NewTablePage(session, kind));
  std::int64_t done = 0;
  for (std::int64_t k = 0; k < n; ++k) {
    const TKRBPagePtr& page = pages[static_cast<std::size_t>(k)];
    // Each page links to the next and the last one gets -1, which is why all pages were taken
    // before this loop.
    SetHeader(*page, PageTypeIDTableDataLarge, k + 1 < n ? pages[static_cast<std::size_t>(k + 1)]->PageNo : -1);
    std::int32_t at = 0;
    if (k == 0) {
      StoreItemHeader(page->GetData(), header);
      at = DataItemHeaderSize;
    }
    // Only the first page gives up room for the header. With 100 data bytes and a 20-byte header,
    // 200 stored bytes are split into 80, 100 and 20.
    const std::int64_t part = std::min<std::int64_t>(data_size_ - at, header.StoredSize - done);
    std::memcpy(page->GetData() + at, value + done, static_cast<std::size_t>(part));
    done += part;
    page->Dirty = true;
    // A page of a chain is recorded with no free bytes, as it belongs to one item alone.
    maps_.SetPageValue(session, page->PageNo, kind, 0);
  }
  return {pages[0]->PageNo, 0};
}

TKRBDiskRecordManager::ItemPageHold::~ItemPageHold() { records_.pm_.ReleasePageOnCleanup(page_); }

// Keeps one page between calls, so several items on it cost one Get. The returned reference is
// good until a call for another page or the end of the hold.
const TKRBPage& TKRBDiskRecordManager::ItemPageHold::Take(std::int32_t session, std::int32_t page_no) {
  if (page_ && page_->PageNo == page_no) return *page_;
  if (page_) records_.Release(page_);
  page_ = records_.Get(session, page_no);
  return *page_;
}

void TKRBDiskRecordManager::ReadDataItem(std::int32_t session, const TKRBRecordID& id, TKRBDataItemHeader& header,
                                         std::vector<std::uint8_t>& value) {
  ItemPageHold held(*this);
  const std::uint8_t* bytes = ReadItem(session, id, header, value, held);
  // A small item is returned as a pointer into its page, which is given back when held goes out of
  // scope, so the bytes have to be copied out first. A large item is already in value.
  if (bytes != value.data()) value.assign(bytes, bytes + header.StoredSize);
}

// Remembers where the items of a page lie, so that reading many of them does not walk the
// directory each time. Returns null when the page has no memo yet, and the caller then walks for
// itself. The pointer is good until the next call, which may rebuild the same memo.
const TKRBDiskRecordManager::ItemDirectoryMemo* TKRBDiskRecordManager::DirectoryMemo(std::int32_t page_no,
                                                                                     const std::uint8_t* entries,
                                                                                     std::int32_t count,
                                                                                     std::int32_t room) {
  const auto bytes = static_cast<std::size_t>(4 * count + 2);
  // Each page has one possible place: with 8 memos, pages 3 and 11 would share place 3 and push
  // each other out. The page number must not be negative, which ReadItem has tested.
  const auto slot = static_cast<std::size_t>(page_no % kDirectoryMemos);
  if (walked_pages_.empty()) walked_pages_.assign(kDirectoryMemos, -1);
  if (!directory_memos_.empty()) {
    const ItemDirectoryMemo& memo = directory_memos_[slot];
    // The whole directory is compared, not only the page number, so a memo made before a write to
    // the page is found stale without anyone having to clear it.
    if (memo.PageNo == page_no && memo.Directory.size() == bytes &&
        std::memcmp(memo.Directory.data(), entries, bytes) == 0)
      return &memo;
  }
  // A page walked last in its slot is read again: it is worth a memo.
  if (walked_pages_[slot] != page_no) {
    walked_pages_[slot] = page_no;
    return nullptr;
  }
  if (directory_memos_.empty()) directory_memos_.resize(kDirectoryMemos);
  ItemDirectoryMemo& memo = directory_memos_[slot];
  // If an allocation below fails, the memo keeps -1 and matches no page, so a half-filled one is
  // never used.
  memo.PageNo = -1;  // until it is whole again
  memo.Directory.clear();
  memo.Offsets.clear();
  // An item number is the smallest free one when it is written: a page's numbers stay below its
  // count but for items deleted since.
  memo.EntryOf.assign(static_cast<std::size_t>(count), -1);
  std::int32_t offset = 0;
  std::int32_t k = 0;
  for (; k < count; ++k) {
    const std::int32_t size = LoadLE16(entries + 4 * k + 2);
    // A damaged entry ends the walk but raises nothing: the items before it can still be read, and
    // Sound tells ReadItem how far the entries were good.
    if (size < DataItemHeaderSize || offset + size > room) break;
    const std::uint16_t number = LoadLE16(entries + 4 * k);
    if (number >= memo.EntryOf.size()) memo.EntryOf.resize(number + std::size_t{1}, -1);
    // The first entry with a number wins, as in ReadItem's own walk, which stops at the first
    // match.
    if (memo.EntryOf[number] < 0) memo.EntryOf[number] = k;
    memo.Offsets.push_back(offset);
    offset += size;
  }
  memo.Sound = k;
  memo.Directory.assign(entries, entries + bytes);
  memo.PageNo = page_no;
  return &memo;
}

// Finds an item and returns a pointer to its bytes, past the header. A small item is not copied:
// the pointer leads into the page kept by held. A large one is put together in value, and the
// pointer leads there. The caller must use it before held or value changes.
const std::uint8_t* TKRBDiskRecordManager::ReadItem(std::int32_t session, const TKRBRecordID& id,
                                                    TKRBDataItemHeader& header, std::vector<std::uint8_t>& value,
                                                    ItemPageHold& held) {
  std::int32_t page_count = pm_.PageCountCovering(id.PageNo);
  if (id.PageNo < 0 || id.PageNo >= page_count) RaiseEngineError("Invalid PageNo = %d", {id.PageNo}, 10248);
  const TKRBPage& page = held.Take(session, id.PageNo);
  const std::uint16_t type = StoredPageType(page.GetBuffer());
  if (type == PageTypeIDTableDataSmall) {
    // The directory's entries are checked in order up to the item's, as a walk to it checks them:
    // a damaged entry behind the item does not refuse the read (a write checks them all,
    // CheckedDirectory). The walk is made once per directory (DirectoryMemo).
    const std::uint8_t* data = page.GetData();
    const std::int32_t c = LoadLE16(data + data_size_ - 2);
    if (c == 0) RaiseEngineError("Invalid item count - ItemCount = %d", {c}, 10537);
    const std::int32_t room = data_size_ - 2 - 4 * c;  // the items lie below the directory
    const auto damaged = [&] {
      RaiseEngineError("Error - damaged data item page, table name = '%s', pageNo = %d", {table_name_, id.PageNo},
                       10996);
    };
    // A count too large for the page would put the directory's start before the page's data, so it
    // is refused before entries is formed.
    if (room < 0) damaged();
    const std::uint8_t* entries = data + room;
    std::int32_t at = -1;
    std::int32_t offset = 0;
    if (const ItemDirectoryMemo* memo = DirectoryMemo(id.PageNo, entries, c, room)) {
      at = id.ItemNo < memo->EntryOf.size() ? memo->EntryOf[id.ItemNo] : -1;
      // The item is not among the good entries and a damaged one follows: a walk would have met
      // the damage before the item, so the same error is raised. If all entries are good, the item
      // is simply missing.
      if (at < 0 && memo->Sound < c) damaged();
      if (at >= 0) offset = memo->Offsets[static_cast<std::size_t>(at)];
    } else {
      for (std::int32_t k = 0; k < c && at < 0; ++k) {
        const std::int32_t size = LoadLE16(entries + 4 * k + 2);
        if (size < DataItemHeaderSize || offset + size > room) damaged();
        if (LoadLE16(entries + 4 * k) == id.ItemNo) at = k;
        else offset += size;
      }
    }
    if (at < 0) RaiseLoad(10549, session, id);
    const std::int32_t size = LoadLE16(entries + 4 * at + 2);
    header = LoadItemHeader(data + offset);
    // The size is stored twice, in the directory and in the item's header. They must agree before
    // StoredSize is used as the length of the returned bytes.
    if (header.StoredSize != size - DataItemHeaderSize)
      RaiseEngineError(
          "Error reading row data - invalid DataSize. DataSize = %d, CompressedSize = %d, TableName = '%s', "
          "PageNo = %d",
          {size, header.StoredSize, table_name_, id.PageNo}, 10538);
    return data + offset + DataItemHeaderSize;
  }
  if (type != PageTypeIDTableDataLarge)
    RaiseEngineError("Error - invalid page type = %d, table name = '%s', pageNo = %d", {type, table_name_, id.PageNo},
                     10536);
  header = LoadItemHeader(page.GetData());
  page_count = pm_.GetPageCount();
  // A chain is only written for an item too large for a small page, so it is never empty.
  if (header.StoredSize < 1 || header.StoredSize > static_cast<std::int64_t>(page_count) * data_size_)
    RaiseEngineError(
        "Error reading row data - invalid DataSize. DataSize = %d, CompressedSize = %d, TableName = '%s', PageNo = %d",
        {header.Size, header.StoredSize, table_name_, id.PageNo}, 10538);
  value.resize(static_cast<std::size_t>(header.StoredSize));
  std::int64_t done = std::min<std::int64_t>(data_size_ - DataItemHeaderSize, header.StoredSize);
  std::memcpy(value.data(), page.GetData() + DataItemHeaderSize, static_cast<std::size_t>(done));
  std::int32_t next = LoadLEInt32(page.GetBuffer() + PhNextPage);
  std::unordered_set<std::int32_t> visited{id.PageNo};
  // Ends when the item is complete or the chain runs out. The range test and the visited set
  // refuse links that lead outside the file or back into the chain.
  while (done < header.StoredSize && next != -1) {
    if (next < 0 || next >= page_count || !visited.insert(next).second) RaiseEngineError("Invalid PageNo = %d", {next}, 10247);
    Holds link(pm_);
    const TKRBPagePtr& p = link.Add(Get(session, next));
    if (StoredPageType(p->GetBuffer()) != PageTypeIDTableDataLarge)
      RaiseEngineError("Error - invalid page type = %d, table name = '%s', pageNo = %d",
                       {StoredPageType(p->GetBuffer()), table_name_, next}, 10536);
    const std::int64_t part = std::min<std::int64_t>(data_size_, header.StoredSize - done);
    std::memcpy(value.data() + done, p->GetData(), static_cast<std::size_t>(part));
    done += part;
    next = LoadLEInt32(p->GetBuffer() + PhNextPage);
  }
  // The chain ended before the stored size was reached, so the item is incomplete.
  if (done != header.StoredSize)
    RaiseEngineError(
        "Error reading row data - invalid DataSize. DataSize = %d, CompressedSize = %d, TableName = '%s', PageNo = %d",
        {done, header.StoredSize, table_name_, id.PageNo}, 10538);
  return value.data();
}

// Removes one item. On a small page the items behind it move up; a chain is freed as a whole. The
// remembered page is forgotten first, because after a deletion the numbers may no longer run from
// 0 to count - 1.
void TKRBDiskRecordManager::DeleteDataItem(std::int32_t session, const TKRBRecordID& id) {
  ForgetItemPage();
  if (id.PageNo < 0 || id.PageNo >= pm_.PageCountCovering(id.PageNo))
    RaiseEngineError("Invalid PageNo = %d", {id.PageNo}, 10248);
  TKRBPagePtr page = Get(session, id.PageNo);
  Holds hold(pm_);
  hold.Add(page);
  const std::uint16_t type = StoredPageType(page->GetBuffer());
  std::uint16_t kind = 0, value = 0;
  std::uint8_t k8 = 0;
  // The caller does not say whether the item is a text or a BLOB. The kind is taken from the maps
  // and handed back to them below, so the page stays filed as it was.
  maps_.GetPageInfo(session, id.PageNo, value, k8);
  kind = k8;
  if (type == PageTypeIDTableDataSmall) {
    auto entries = Directory(page, 10545);
    // The only item takes its page with it. A small page is not left with a count of 0, which
    // CheckedDirectory would report as an error.
    if (entries.size() == 1 && entries[0].first == id.ItemNo) {
      maps_.RemovePage(session, id.PageNo, static_cast<std::uint8_t>(kind));
      pm_.DeletePage(session, id.PageNo);
      return;
    }
    std::int32_t offset = 0;
    std::size_t at = 0;
    while (at < entries.size() && entries[at].first != id.ItemNo) offset += entries[at++].second;
    if (at == entries.size())
      RaiseEngineError(
          "Error deleting record - cannot delete blob item. TableName = '%s', FieldName = '%s', PageNo = %d, "
          "PageItemNo = %d, ItemCount = %d",
          {table_name_, "", id.PageNo, id.ItemNo, entries.size()}, 10546);
    std::int32_t total = 0;
    for (const auto& e : entries) total += e.second;
    std::uint8_t* data = page->GetData();
    const std::int32_t size = entries[at].second;
    // Closes the gap. With items of 30, 40 and 25 bytes, deleting the second moves 95 - 30 - 40 =
    // 25 bytes from offset 70 to 30. The others keep their numbers, so record IDs that point to
    // them stay valid.
    std::memmove(data + offset, data + offset + size, static_cast<std::size_t>(total - offset - size));
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
    const auto c = static_cast<std::int32_t>(entries.size());
    // With one entry fewer the directory starts 4 bytes higher. It is written back from the copy
    // in entries, from which the deleted entry has been taken out.
    std::uint8_t* dir = data + data_size_ - 2 - 4 * c;
    for (std::int32_t k = 0; k < c; ++k) {
      StoreLE16(dir + 4 * k, entries[static_cast<std::size_t>(k)].first);
      StoreLE16(dir + 4 * k + 2, entries[static_cast<std::size_t>(k)].second);
    }
    StoreLE16(data + data_size_ - 2, static_cast<std::uint16_t>(c));
    page->Dirty = true;
    maps_.SetPageValue(session, id.PageNo, static_cast<std::uint8_t>(kind),
                       static_cast<std::uint16_t>(data_size_ - (4 * c + (total - size) + 2)));
    return;
  }
  if (type != PageTypeIDTableDataLarge)
    RaiseEngineError("Error - invalid page type = %d, table name = '%s', pageNo = %d", {type, table_name_, id.PageNo},
                     10544);
  std::vector<std::int32_t> chain{id.PageNo};
  std::int32_t next = LoadLEInt32(page->GetBuffer() + PhNextPage);
  const std::int32_t page_count = pm_.GetPageCount();
  std::unordered_set<std::int32_t> visited{id.PageNo};
  while (next != -1) {
    if (next < 0 || next >= page_count || !visited.insert(next).second) RaiseEngineError("Invalid PageNo = %d", {next}, 10247);
    TKRBPagePtr p = Get(session, next);
    chain.push_back(next);
    next = LoadLEInt32(p->GetBuffer() + PhNextPage);
    Release(p);
  }
  // The pages are freed only after the whole chain has been read: each link is stored in a page
  // that is about to go, and a bad link raises its error before the first page is freed.
  for (std::int32_t page_no : chain) {
    maps_.RemovePage(session, page_no, static_cast<std::uint8_t>(kind));
    pm_.DeletePage(session, page_no);
  }
}

}  // namespace krb
