// The rows of one disk table in the database file, and the data items (strings, BLOB values)
// that live outside the rows.
//
// Disk row: the null bitmap (ceil(n/8) bytes, bit i set = field i null), then each field at its
// disk offset: fixed-size fields as in the record buffer, out-of-line fields (String,
// WideString, BLOB, Memo, WideMemo) as a 6-byte item reference (int32 page, word item). The bytes
// of a null field are written as zeros.
//
// Row page (type 12, owner: the table id), R slots of S bytes:
//   DATA OFFSET       SIZE        MEANING
//   0                 ceil(R/8)   slot bitmap: bit i set = slot i free
//   ceil(R/8) + i*S   S           slot i
// Rows longer than (D-1)/2 take a chain of ceil(S/D) row pages each (record ID (first, 0)); the
// first is kind 0 with value 1 in the page maps, the others kind 1 with value 0.
//
// Data-item header (20 bytes at the start of every item):
//   OFFSET  SIZE  MEANING
//   0       4     int32 tag: -1 string item; BLOB item: the value's block count
//   4       8     int64 size: string length with terminator; BLOB: uncompressed size
//   12      8     int64 stored size: value bytes after the header
// Small item page (type 10), items of T = 20 + stored < D - 6 bytes:
//   DATA OFFSET       SIZE    MEANING
//   0 ..              sum(T)  the items, packed in directory order
//   D - 2 - 4c        4c      directory: c entries (word item number, word size T), entry 0 lowest
//   D - 2             2       word c
//   free bytes (the page's map value) = D - 2 - 4c - sum(T)
// Large item chain (type 11), T >= D - 6: ceil(T/D) pages; the first holds the header and the
// first value bytes, each further page the next D bytes; record ID (first page, 0).
// String items live on pages of map kind 2, BLOB items on pages of kind 3.
//
// Every count, size, offset and link read from these pages is checked before use; damage raises
// an engine error. A walk over the rows checks each row page it enters against the page maps
// (type, owner, used slots equal to the page's record count, the bits beyond the last slot set)
// and raises 10999 naming the table where they disagree: it never ends early or reads rows that
// are not there. A row read, changed or deleted by its position (an index, a record number)
// checks its page the same way once after the page is read from the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/disk/table_page_maps.h"
#include "engine/storage/record_manager.h"

namespace krb {

// Where one field lies in the record buffer and in the disk row.
struct TKRBDiskFieldLayout {
  enum Kind : std::uint8_t { Fixed, String, WideString, Blob };
  std::int32_t BufferOffset = 0;
  std::int32_t DataSize = 0;
  std::int32_t DiskOffset = 0;
  std::int32_t DiskSize = 0;
  Kind StorageKind = Fixed;
  std::string Name;
};

struct TKRBDiskRowLayout {
  std::vector<TKRBDiskFieldLayout> Fields;
  std::int32_t RowSize = 0;  // S
  std::int32_t NullBitmapSize() const { return (static_cast<std::int32_t>(Fields.size()) + 7) / 8; }
  bool HasOutOfLine() const;
};

// The in-memory BLOB values of record buffers belong to the table object; it hands them over for
// writing and takes the stored reference back.
class TKRBDiskBlobValues {
 public:
  virtual ~TKRBDiskBlobValues() = default;
  // The in-memory block of the slot: 12-byte head (int32 block count, int64 size), then the
  // stored bytes; its full length in `size`.
  virtual const std::uint8_t* GetBlock(const std::uint8_t* slot, std::int64_t& size) = 0;
  // The block has been written: free it; the slot then receives the reference.
  virtual void ReleaseBlock(std::uint8_t* slot) = 0;
};

struct TKRBDataItemHeader {
  std::int32_t Tag = -1;
  std::int64_t Size = 0;
  std::int64_t StoredSize = 0;
};

inline constexpr std::int32_t DataItemHeaderSize = 20;

class TKRBDiskRecordManager : public TKRBBaseRecordManager {
 public:
  TKRBDiskRecordManager(TKRBPageManager& pm, std::int32_t table_id, std::string table_name,
                        TKRBPageRefreshTest refresh_test, std::int32_t pfs_map_page, bool keep_loaded,
                        TKRBDiskRowLayout layout, std::int32_t record_buffer_size, std::int32_t search_tries,
                        TKRBDiskBlobValues* blobs = nullptr);

  std::int64_t GetRecordCount() override;
  void EmptyTable(std::int32_t session_id) override;
  bool InsertRecord(const std::uint8_t* buffer, TKRBRecordID& id, std::int32_t session_id) override;
  bool UpdateRecord(std::uint8_t* buffer, const TKRBRecordID& id, std::int32_t session_id) override;
  bool DeleteRecord(TKRBRecordID& id, std::int32_t session_id) override;
  bool RecordExists(const TKRBRecordID& id, std::int32_t session_id) override;
  void GetRecord(TKRBNavigationInfo& nav) override;
  std::int64_t GetRecNo(const TKRBRecordID& id, std::int32_t session_id) override;

  std::int64_t GetPhysicalRecNo(std::int32_t session, const TKRBRecordID& id);
  void SetPhysicalRecNo(std::int32_t session, TKRBRecordID& id, std::int64_t number);
  TKRBRecordID WriteDataItem(std::int32_t session, const TKRBDataItemHeader& header, const std::uint8_t* value,
                             std::uint8_t kind);
  void ReadDataItem(std::int32_t session, const TKRBRecordID& id, TKRBDataItemHeader& header,
                    std::vector<std::uint8_t>& value);
  void DeleteDataItem(std::int32_t session, const TKRBRecordID& id);

  void LoadMap(std::int32_t session) {
    ForgetItemPage();  // the maps are read again: pages may have changed or been dropped
    maps_.LoadMap(session);
  }
  void SaveMap(std::int32_t session) { maps_.SaveMap(session); }
  TKRBTablePageMapsManager& PageMaps() { return maps_; }
  bool OneRecordPerPage() const { return one_per_page_; }
  std::int32_t RecordsPerPage() const { return records_per_page_; }
  // The slot layout of a row size on pages with `data_size` bytes: 0 for one record per page.
  static std::int32_t SlotsPerPage(std::int32_t data_size, std::int32_t row_size);

 private:
  TKRBPagePtr Get(std::int32_t session, std::int32_t page_no);
  void Release(TKRBPagePtr& page);
  // The item page a read holds, kept for the next item on the same page (a row's texts mostly
  // lie on one page) and given back when the next item lies elsewhere or the holder ends.
  class ItemPageHold {
   public:
    explicit ItemPageHold(TKRBDiskRecordManager& records) : records_(records) {}
    ~ItemPageHold();
    ItemPageHold(const ItemPageHold&) = delete;
    ItemPageHold& operator=(const ItemPageHold&) = delete;
    const TKRBPage& Take(std::int32_t session, std::int32_t page_no);

   private:
    TKRBDiskRecordManager& records_;
    TKRBPagePtr page_;
  };
  // Reads the item `id` and returns its bytes (header.StoredSize of them): an item of a small
  // page in place, valid while `held` holds that page; a chain's item copied into `value`.
  const std::uint8_t* ReadItem(std::int32_t session, const TKRBRecordID& id, TKRBDataItemHeader& header,
                               std::vector<std::uint8_t>& value, ItemPageHold& held);
  // A small item page's directory as a read walked it: while the page's count and entries are
  // byte for byte these, an item is found by its number without walking them again. The entries
  // are checked as a walk checks them, in order: `Sound` of them fit the page, and only an item
  // among those is found (a walk meets the first unfit entry before any behind it).
  struct ItemDirectoryMemo {
    std::int32_t PageNo = -1;              // the page it was made for (its bytes alone decide)
    std::vector<std::uint8_t> Directory;  // the last 4 * count + 2 bytes of the data area
    std::int32_t Sound = 0;
    std::vector<std::int32_t> Offsets;     // of the sound entries
    std::vector<std::int32_t> EntryOf;     // item number -> the first sound entry with it, or -1
  };
  // The memo of the directory of page `page_no` (`entries`: its `count` entries above `room`
  // bytes of items), made again when the directory differs; nil for a page not read lately,
  // whose item is found by a walk up to it: a memo costs several walks, and pays only for a page
  // read again. A row's texts lie on the pages that had room when they were written; a walk in
  // stored order comes back to each of them within a few rows (at 100,000 animals, 63 reads of
  // each of 8,000 pages, nearly all within 16 reads of the one before), so a memo is kept for
  // each of kDirectoryMemos pages at once, the one of a page in the slot of its number.
  const ItemDirectoryMemo* DirectoryMemo(std::int32_t page_no, const std::uint8_t* entries, std::int32_t count,
                                         std::int32_t room);
  void SetHeader(TKRBPage& page, std::uint16_t type, std::int32_t next);
  std::int32_t BitmapSize() const { return (records_per_page_ + 7) / 8; }
  bool SlotFree(const TKRBPagePtr& page, std::int32_t slot) const;
  void SetSlotFree(TKRBPage& page, std::int32_t slot, bool free);
  void ReadRow(std::int32_t session, const TKRBRecordID& id, std::uint8_t* row, int code);
  void WriteRow(std::int32_t session, const TKRBRecordID& id, const std::uint8_t* row);
  void Pack(const std::uint8_t* buffer, std::int32_t session);
  // `fields_read` (bit i: field i; null: all): a text field outside it is left null instead of
  // read from its item.
  void Unpack(std::int32_t session, const std::uint8_t* row, std::uint8_t* buffer, const std::uint8_t* fields_read);
  void DeleteRowItems(std::int32_t session, const std::uint8_t* row, const std::uint8_t* new_buffer);
  // The directory of a small item page, checked: c entries (word number, word size) from
  // `Entries` on, their sizes summing to `Used`.
  struct ItemDirectory {
    std::int32_t Count;
    const std::uint8_t* Entries;
    std::int32_t Used;
  };
  // With `free_number`, also the smallest item number no entry has.
  ItemDirectory CheckedDirectory(const TKRBPage& page, int code, std::uint16_t* free_number = nullptr);
  // The small item page written last, as that write left it. While its directory (count and
  // entries) is byte for byte the one that write left, the next write into it takes count, used
  // bytes and free number from here instead of checking every entry again. Only a page whose
  // items are numbered exactly 0..Count-1 is kept.
  struct LastItemPage {
    const TKRBPage* Page = nullptr;
    std::int32_t PageNo = -1;
    std::int32_t Count = 0;
    std::int32_t Used = 0;
    // The last 4 * Count + 2 bytes of the data area, in the first DirectoryBytes of Directory.
    std::vector<std::uint8_t> Directory;
    std::size_t DirectoryBytes = 0;
  };
  bool IsLastItemPage(const TKRBPage& page) const;
  // `grown`: the page was the remembered one and this write added one entry to it.
  void RememberItemPage(const TKRBPage& page, std::int32_t count, std::int32_t used, bool grown) noexcept;
  void ForgetItemPage() {
    last_item_page_.Page = nullptr;
    last_item_page_.PageNo = -1;
  }
  // Directory of a small item page, checked: count and entries (number, size).
  std::vector<std::pair<std::uint16_t, std::uint16_t>> Directory(const TKRBPagePtr& page, int code);
  // The first free slot of a row page, -1 when it is full.
  std::int32_t FirstFreeSlot(const TKRBPage& page) const;
  std::int32_t NextUsedSlot(const TKRBPagePtr& page, std::int32_t from, int step) const;
  // Of this table's row type and owner, the bitmap's bits beyond the last slot set.
  bool IsRowPage(const TKRBPage& page) const;
  // A row page of the table holding `records` records as the maps say, or 10999.
  void CheckRowPage(const TKRBPage& page, std::uint16_t records) const;
  // CheckRowPage with the maps' count, once for the bytes read (TKRBPage::Checked): a row read,
  // changed or deleted by its position is on a page as sound as the walk finds them.
  void CheckRowPageOnce(std::int32_t session, TKRBPage& page);
  // Of a page not yet checked, the maps' count for it is `records`.
  void CheckRowPageOnce(TKRBPage& page, std::uint16_t records) const;
  [[noreturn]] void RaiseLoad(int code, std::int32_t session, const TKRBRecordID& id) const;

  TKRBPageManager& pm_;
  std::int32_t table_id_;
  std::string table_name_;
  TKRBPageRefreshTest refresh_test_;
  TKRBDiskRowLayout layout_;
  TKRBDiskBlobValues* blobs_;
  TKRBTablePageMapsManager maps_;
  std::vector<std::uint8_t> row_;
  std::vector<std::uint64_t> item_numbers_;  // scratch of CheckedDirectory
  LastItemPage last_item_page_;
  std::vector<std::uint8_t> text_;           // scratch of Pack: a text that fills its field
  std::vector<std::uint8_t> unpacked_;       // scratch of Unpack: a text item read from a chain
  static constexpr std::int32_t kDirectoryMemos = 64;
  std::vector<ItemDirectoryMemo> directory_memos_;  // kDirectoryMemos once a memo is made
  std::vector<std::int32_t> walked_pages_;          // per slot, the page walked there last
  std::int32_t data_size_;
  bool out_of_line_ = false;  // layout_.HasOutOfLine()
  bool one_per_page_ = false;
  std::int32_t records_per_page_ = 1;
};

}  // namespace krb
