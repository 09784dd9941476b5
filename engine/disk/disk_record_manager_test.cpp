/*
 * Checks how a disk table's rows and out-of-row items are laid out, found again, reused and
 * guarded against damage, using a real database file with 4096-byte pages in a temporary folder. A
 * test calls MakeTable first, which builds a page map and a record manager over it, then writes
 * rows through buffers from Record or items through WriteDataItem. Results are checked twice over:
 * through the manager's own reads and in the raw page bytes that PageData exposes. Those raw pages
 * stay held until ReleasePages, and the damage tests write into them directly so that the
 * manager's next read meets the changed bytes. BLOB values pass through TestBlobs, which stands
 * for the table object that owns them in memory.
 */
#include "engine/disk/disk_record_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "engine/base/coding.h"
#include "engine/disk/database_format.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/disk/disk_test_util.h"
#include "engine/disk/system_files.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace disktest;

using disktest::kFastRetry;
using disktest::kSession;
// The data area of a 4096-byte page: the 40 bytes before it are the page header, which is why
// tests reach header fields with PageData(...) - 40. All expected offsets below depend on this
// value and on the page size given in SetUp.
constexpr std::int32_t D = 4056;

// In-memory BLOB values keyed by the handle in the slot's first four bytes.
class TestBlobs : public TKRBDiskBlobValues {
 public:
  // Builds a block as GetBlock must return it: a 12-byte head (block count 0, then the size)
  // followed by the stored bytes. The handle goes into the first four bytes of the 8-byte slot and
  // 0x0F0F into its last two; after a write the slot holds a 6-byte item reference and 0xF0F0
  // instead. The caller must also clear the field's null bit, or the slot counts as garbage.
  void Put(std::uint8_t* slot, std::int32_t handle, std::vector<std::uint8_t> stored) {
    std::vector<std::uint8_t> block(12);
    StoreLE32(block.data(), 0);
    StoreLE64(block.data() + 4, static_cast<std::int64_t>(stored.size()));
    block.insert(block.end(), stored.begin(), stored.end());
    blocks_[handle] = std::move(block);
    StoreLE32(slot, handle);
    StoreLE16(slot + 6, 0x0F0F);
  }
  // The returned pointer lies inside the map's vector, so it holds only until the handle is
  // released or put again. The size includes the 12-byte head. An unknown handle makes at() throw.
  const std::uint8_t* GetBlock(const std::uint8_t* slot, std::int64_t& size) override {
    auto& b = blocks_.at(LoadLEInt32(slot));
    size = static_cast<std::int64_t>(b.size());
    return b.data();
  }
  // The handle is read from the slot here, so this must run before the slot receives the item
  // reference.
  void ReleaseBlock(std::uint8_t* slot) override { blocks_.erase(LoadLEInt32(slot)); }
  std::size_t Held() const { return blocks_.size(); }

 private:
  std::map<std::int32_t, std::vector<std::uint8_t>> blocks_;
};

class DiskRecordManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("rows.vlt");
    pm_ = std::make_unique<TKRBDiskPageManager>(kFastRetry);
    pm_->CreateDatabaseFile(path_, 8, 4096);
    CreateDatabaseSystemFiles(*pm_, 8);
  }
  void TearDown() override {
    // The manager keeps a reference to pm_ and a pointer to blobs_. blobs_ is declared after rm_
    // and would be destroyed before it, so the manager is dropped here while both still exist.
    rm_.reset();
    pm_->RollbackPages(kSession);
  }
  // Row: null bitmap (1 byte), int32 ID, string NAME (10 chars + terminator), BLOB PIC.
  void MakeTable(bool with_out_of_line, std::int32_t row_size = 0) {
    // The numbers of each field are buffer offset, buffer size, disk offset and disk size. NAME
    // takes 11 bytes and PIC 8 in the buffer, but each is a 6-byte reference on disk, so the
    // buffer needs 1 + 4 + 11 + 8 = 24 bytes and the row 1 + 4 + 6 + 6 = 17.
    TKRBDiskRowLayout layout;
    layout.Fields.push_back({1, 4, 1, 4, TKRBDiskFieldLayout::Fixed, "ID"});
    if (with_out_of_line) {
      layout.Fields.push_back({5, 11, 5, 6, TKRBDiskFieldLayout::String, "NAME"});
      layout.Fields.push_back({16, 8, 11, 6, TKRBDiskFieldLayout::Blob, "PIC"});
      layout.RowSize = 17;
    } else {
      layout.RowSize = row_size ? row_size : 5;
      // Pads the row to exactly row_size bytes with one fixed field behind the ID, so a test can
      // choose a row too long for sharing a page.
      if (row_size) layout.Fields.push_back({5, row_size - 5, 5, row_size - 5, TKRBDiskFieldLayout::Fixed, "DATA"});
    }
    TKRBTablePFSMapFile map(*pm_, nullptr);
    const std::int32_t first = map.CreateMapFile(1);
    // The map is committed under the system session before the manager opens it under the test's
    // session.
    pm_->CommitPages(SystemSessionID);
    buffer_size_ = std::max(24, layout.RowSize);
    rm_ = std::make_unique<TKRBDiskRecordManager>(*pm_, 1, "AUSPOS", nullptr, first, true, layout, buffer_size_, 4,
                                                  &blobs_);
    // Loads the page maps before the first row or item call. layout_ and map_page_ are kept so
    // that a test can open a second manager on the same table.
    rm_->LoadMap(kSession);
    layout_ = layout;
    map_page_ = first;
  }
  std::vector<std::uint8_t> Record(std::int32_t id, const char* name = nullptr) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(buffer_size_), 0);
    b[0] = 0x06;  // NAME and PIC null
    StoreLE32(b.data() + 1, id);
    if (name) {
      b[0] &= ~0x02;
      // Copies at most 10 characters into the 11-byte field; the buffer starts zeroed, so the
      // terminator is there even for a name of full length.
      std::strncpy(reinterpret_cast<char*>(b.data() + 5), name, 10);
    }
    return b;
  }
  // The page is kept in pages_ so that the returned pointer stays valid until ReleasePages; do not
  // use it after that call.
  std::uint8_t* PageData(std::int32_t page) {
    pages_.push_back(pm_->GetPage(kSession, page));
    return pages_.back()->GetData();
  }
  void ReleasePages() {
    for (auto& p : pages_) pm_->ReleasePage(p);
    pages_.clear();
  }
  // Declared before pm_, hence destroyed after it: the page manager is gone before the folder is.
  kwtest::ScopedTempFolder dir_;
  std::string path_;
  std::unique_ptr<TKRBDiskPageManager> pm_;
  std::unique_ptr<TKRBDiskRecordManager> rm_;
  TestBlobs blobs_;
  std::int32_t buffer_size_ = 0;
  std::vector<TKRBPagePtr> pages_;
  TKRBDiskRowLayout layout_;  // of the table MakeTable made, whose map starts at map_page_
  std::int32_t map_page_ = -1;
};

// A slot count R fits when ceil(R/8) + R * S <= 4056. Two rows of 2027 bytes need 1 + 4054 = 4055,
// while two of 2028 need 4057 and fall to one record per page, reported as 0. For 17 bytes, 236
// slots take 30 + 4012 = 4042 and 237 would take 4059.
TEST(DiskRecordLayoutTest, SlotsPerPage) {
  EXPECT_EQ(TKRBDiskRecordManager::SlotsPerPage(D, 100), 40);
  EXPECT_EQ(TKRBDiskRecordManager::SlotsPerPage(D, 2027), 2);
  EXPECT_EQ(TKRBDiskRecordManager::SlotsPerPage(D, 2028), 0);
  EXPECT_EQ(TKRBDiskRecordManager::SlotsPerPage(D, 17), 236);
}

TEST_F(DiskRecordManagerTest, RowAndStringItemBytes) {
  MakeTable(true);
  auto rec = Record(0x01020304, "abc");
  rec[1 + 4 + 11 + 3] = 0x77;  // garbage in the null BLOB slot must not reach the file
  TKRBRecordID id;
  ASSERT_TRUE(rm_->InsertRecord(rec.data(), id, kSession));
  EXPECT_EQ(id.ItemNo, 0);
  const std::int32_t r = rm_->RecordsPerPage();  // 236 slots of 17 bytes, 30 bitmap bytes
  ASSERT_EQ(r, 236);
  const std::uint8_t* data = PageData(id.PageNo);
  // Bit 0 is clear because slot 0 is used; the other seven slots of this byte are free.
  EXPECT_EQ(data[0], 0xFE);
  // The last bitmap byte covers slots 232 to 235, all free, in its low four bits. Its high four
  // bits belong to no slot and must be set too, as a row page is checked for that.
  EXPECT_EQ(data[29], 0xFF);
  const std::uint8_t* row = data + 30;
  TKRBRecordID item = LoadRecordID(row + 5);
  // Null bitmap 0x04 (only PIC null), the ID in little-endian order, six bytes for the NAME
  // reference and six zeros for the null PIC.
  const std::uint8_t expected_row[17] = {0x04, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::uint8_t actual_row[17];
  std::memcpy(actual_row, row, 17);
  std::memset(actual_row + 5, 0, 6);  // the reference, checked below
  EXPECT_EQ(std::memcmp(actual_row, expected_row, 17), 0);
  const std::uint8_t* items = PageData(item.PageNo);
  // Tag -1, then size 4 and stored size 4 for "abc" with its terminator, then the value: 20 + 4 =
  // 24 bytes, the size the directory entry must show.
  const std::uint8_t expected_item[24] = {0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0,
                                          4,    0,    0,    0,    0, 0, 0, 0, 'a', 'b', 'c', 0};
  EXPECT_EQ(std::memcmp(items, expected_item, 24), 0);
  EXPECT_EQ(LoadLE16(items + D - 2), 1);
  EXPECT_EQ(LoadLE16(items + D - 6), item.ItemNo);
  EXPECT_EQ(LoadLE16(items + D - 4), 24);
  // The map value is the page's free bytes: 4056 less the count word, one 4-byte directory entry
  // and the 24-byte item, so 4026.
  EXPECT_EQ(rm_->PageMaps().GetPageValue(kSession, item.PageNo), D - 2 - 4 - 24);
  ReleasePages();

  TKRBNavigationInfo nav;
  auto back = std::vector<std::uint8_t>(static_cast<std::size_t>(buffer_size_), 0);
  nav.SessionID = kSession;
  nav.Buffer = back.data();
  nav.Mode = grmCurrent;
  nav.RecordID = id;
  rm_->GetRecord(nav);
  ASSERT_EQ(nav.Result, grrRead);
  EXPECT_EQ(LoadLEInt32(back.data() + 1), 0x01020304);
  EXPECT_STREQ(reinterpret_cast<const char*>(back.data() + 5), "abc");
}

// Three items of 20 + 5 = 25 bytes share a page. Deleting the middle one closes the gap, so the
// third moves from byte 50 to byte 25 but keeps its number 2, and references to it stay valid. The
// next write takes the freed number 1 yet lies at byte 50, because position follows directory
// order and not item number.
TEST_F(DiskRecordManagerTest, SmallItemPagesStayPackedAndReuseNumbers) {
  MakeTable(true);
  std::vector<TKRBRecordID> ids;
  for (const char* text : {"eins", "zwei", "drei"})
    ids.push_back(rm_->WriteDataItem(kSession, {-1, 5, 5}, reinterpret_cast<const std::uint8_t*>(text), 2));
  ASSERT_EQ(ids[0].PageNo, ids[2].PageNo);
  EXPECT_EQ(ids[1].ItemNo, 1);
  rm_->DeleteDataItem(kSession, ids[1]);
  TKRBDataItemHeader h;
  std::vector<std::uint8_t> v;
  rm_->ReadDataItem(kSession, ids[2], h, v);
  EXPECT_EQ(std::string(v.begin(), v.end() - 1), "drei");
  const auto again = rm_->WriteDataItem(kSession, {-1, 5, 5}, reinterpret_cast<const std::uint8_t*>("vier"), 2);
  EXPECT_EQ(again, (TKRBRecordID{ids[0].PageNo, 1}));
  const std::uint8_t* data = PageData(ids[0].PageNo);
  EXPECT_EQ(std::memcmp(data + 2 * 25 + 20, "vier", 4), 0);  // stored last in the area
  EXPECT_EQ(LoadLE16(data + D - 2), 3);
  ReleasePages();
  EXPECT_EQ(rm_->PageMaps().GetPageValue(kSession, ids[0].PageNo), D - 2 - 12 - 75);
}

// A write into the item page written last skips checking its directory only while the
// directory is the one it left: items another manager of the same map deleted and wrote there
// in between (other sizes, same count, same last entry) are neither overwritten nor renumbered.
TEST_F(DiskRecordManagerTest, ItemPageChangedByAnotherWriterIsCheckedAgain) {
  MakeTable(true);
  auto write = [&](TKRBDiskRecordManager& m, const std::string& text) {
    const auto size = static_cast<std::int64_t>(text.size() + 1);
    return m.WriteDataItem(kSession, {-1, size, size}, reinterpret_cast<const std::uint8_t*>(text.c_str()), 2);
  };
  std::map<std::string, TKRBRecordID> ids;
  for (const char* text : {"eins", "zwei", "drei"}) ids[text] = write(*rm_, text);
  // Saves the maps first, so that the second manager can load the page these items lie on.
  rm_->SaveMap(kSession);
  TKRBDiskRecordManager other(*pm_, 1, "AUSPOS", nullptr, map_page_, true, layout_, buffer_size_, 4, &blobs_);
  other.LoadMap(kSession);
  other.DeleteDataItem(kSession, ids["eins"]);
  other.DeleteDataItem(kSession, ids["drei"]);
  ids.erase("eins");
  ids.erase("drei");
  ids["sechsundzwanzig"] = write(other, "sechsundzwanzig");  // number 0, longer than "eins"
  ids["drei"] = write(other, "drei");                        // number 2 again, last entry as before
  // The items now take 25 + 36 + 25 = 86 bytes instead of the 75 this manager left. Writing at
  // byte 75 would overwrite the end of "drei", which now lies at bytes 61 to 85.
  ids["vier"] = write(*rm_, "vier");
  ids["fuenf"] = write(*rm_, "fuenf");
  std::set<std::uint16_t> numbers;
  for (const auto& [text, id] : ids) {
    EXPECT_EQ(id.PageNo, ids["zwei"].PageNo) << text;
    numbers.insert(id.ItemNo);
    TKRBDataItemHeader h;
    std::vector<std::uint8_t> v;
    rm_->ReadDataItem(kSession, id, h, v);
    EXPECT_EQ(std::string(v.begin(), v.end() - 1), text);
  }
  EXPECT_EQ(numbers, (std::set<std::uint16_t>{0, 1, 2, 3, 4}));
}

// Covers both sides of the limit between small pages and chains: a 20-byte header plus D - 27
// bytes gives D - 7, which just fits a small page, while one byte more gives D - 6 and takes a
// chain, here of a single page.
TEST_F(DiskRecordManagerTest, BlobItemsSmallAndLargeAndNullOnUpdateFreesThem) {
  MakeTable(true);
  auto rec = Record(1);
  rec[0] = 0x02;  // PIC not null
  blobs_.Put(rec.data() + 16, 1, std::vector<std::uint8_t>(D - 27, 0xAB));  // item of D - 7 bytes: small
  TKRBRecordID small_row;
  rm_->InsertRecord(rec.data(), small_row, kSession);
  // The insert has written the block and released it, and the caller's own buffer now holds the
  // item reference. That is why the same buffer can be passed to UpdateRecord later without
  // another Put.
  EXPECT_EQ(blobs_.Held(), 0u);
  EXPECT_EQ(LoadLE16(rec.data() + 16 + 6), 0xF0F0);
  const TKRBRecordID small_item = LoadRecordID(rec.data() + 16);
  EXPECT_EQ(LoadLE16(PageData(small_item.PageNo) - 40 + PhType), PageTypeIDTableDataSmall);
  ReleasePages();

  auto big = Record(2);
  big[0] = 0x02;
  blobs_.Put(big.data() + 16, 2, std::vector<std::uint8_t>(D - 26, 0xCD));  // D - 6 bytes: a chain
  TKRBRecordID big_row;
  rm_->InsertRecord(big.data(), big_row, kSession);
  const TKRBRecordID big_item = LoadRecordID(big.data() + 16);
  EXPECT_EQ(big_item.ItemNo, 0);
  EXPECT_EQ(LoadLE16(PageData(big_item.PageNo) - 40 + PhType), PageTypeIDTableDataLarge);
  ReleasePages();
  TKRBDataItemHeader h;
  std::vector<std::uint8_t> v;
  rm_->ReadDataItem(kSession, big_item, h, v);
  EXPECT_EQ(v, std::vector<std::uint8_t>(D - 26, 0xCD));
  EXPECT_EQ(h.Size, D - 26);

  // An update that keeps the BLOB keeps its item; one that sets it to null frees it.
  rm_->UpdateRecord(big.data(), big_row, kSession);
  // This read would raise an error if the update had freed the item that its buffer still refers
  // to.
  rm_->ReadDataItem(kSession, big_item, h, v);
  big[0] = 0x06;
  rm_->UpdateRecord(big.data(), big_row, kSession);
  EXPECT_NE(kwtest::EngineErrorCode([&] { rm_->ReadDataItem(kSession, big_item, h, v); }), 0);
  // Freeing the item also takes its page out of the table's maps, not just out of the row.
  EXPECT_EQ(rm_->PageMaps().GetPageValue(kSession, big_item.PageNo), NoTablePage);
}

TEST_F(DiskRecordManagerTest, NavigationRecordNumbersAndDeletes) {
  MakeTable(false);
  std::vector<TKRBRecordID> ids(3);
  for (int i = 0; i < 3; ++i) rm_->InsertRecord(Record(10 + i).data(), ids[i], kSession);
  EXPECT_EQ(rm_->GetRecordCount(), 3);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(buffer_size_));
  TKRBNavigationInfo nav;
  nav.SessionID = kSession;
  nav.Buffer = buffer.data();
  // With Bof set, the first grmNext returns the first record instead of the one after
  // nav.RecordID.
  nav.Bof = true;
  std::vector<std::int32_t> seen;
  for (nav.Mode = grmNext, rm_->GetRecord(nav); nav.Result == grrRead; rm_->GetRecord(nav))
    seen.push_back(LoadLEInt32(buffer.data() + 1));
  EXPECT_EQ(seen, (std::vector<std::int32_t>{10, 11, 12}));
  EXPECT_EQ(nav.Result, grrEOF);
  nav.Mode = grmPrior;
  // Reaching the end left the position on the last record, 12, so one step back gives 11.
  rm_->GetRecord(nav);  // prior from the last record
  EXPECT_EQ(LoadLEInt32(buffer.data() + 1), 11);
  nav.RecordID = ids[0];
  rm_->GetRecord(nav);
  EXPECT_EQ(nav.Result, grrBOF);
  // Record numbers start at 1 and count only used slots: the third row is 3 here and becomes 2
  // once the second is deleted.
  EXPECT_EQ(rm_->GetRecNo(ids[2], kSession), 3);
  TKRBRecordID found;
  rm_->SetPhysicalRecNo(kSession, found, 2);
  EXPECT_EQ(found, ids[1]);

  rm_->DeleteRecord(ids[1], kSession);
  EXPECT_FALSE(rm_->RecordExists(ids[1], kSession));
  EXPECT_ENGINE_ERROR(rm_->DeleteRecord(ids[1], kSession), 10525);
  EXPECT_EQ(rm_->GetRecNo(ids[2], kSession), 2);
  rm_->DeleteRecord(ids[0], kSession);
  rm_->DeleteRecord(ids[2], kSession);
  EXPECT_EQ(rm_->GetRecordCount(), 0);
  EXPECT_EQ(rm_->PageMaps().FirstRowPage(kSession), -1);  // the emptied page left the table
  TKRBRecordID fresh;
  rm_->InsertRecord(Record(99).data(), fresh, kSession);
  EXPECT_EQ(fresh.ItemNo, 0);
}

TEST_F(DiskRecordManagerTest, ANewRowTakesTheFirstFreeSlotOfItsPage) {
  // Short rows: several words of slot bitmap and a few bytes behind them. Slots freed in the
  // first word, in later words and in the last byte are taken again lowest first.
  MakeTable(false);
  const std::int32_t r = rm_->RecordsPerPage();
  // With 5-byte rows a page holds 791 slots (99 + 3955 = 4054 bytes). Its 99 bitmap bytes are
  // twelve 64-bit words and three bytes more; the two assertions keep the test on a bitmap of that
  // shape if the layout changes.
  ASSERT_GT(r, 8 * 64 + 8);
  ASSERT_NE(r % 64, 0);
  std::vector<TKRBRecordID> ids(static_cast<std::size_t>(r));
  for (std::int32_t i = 0; i < r; ++i) ASSERT_TRUE(rm_->InsertRecord(Record(i).data(), ids[static_cast<std::size_t>(i)], kSession));
  for (std::int32_t i = 0; i < r; ++i) {
    ASSERT_EQ(ids[static_cast<std::size_t>(i)].PageNo, ids[0].PageNo);
    ASSERT_EQ(ids[static_cast<std::size_t>(i)].ItemNo, i);
  }
  // Slots 63 and 64 lie on either side of the first word boundary, 130 is in the third word, and r
  // - 1 is in the bytes behind the last full word.
  const std::vector<std::int32_t> freed = {r - 1, 130, 64, 63, 5};
  for (std::int32_t slot : freed) rm_->DeleteRecord(ids[static_cast<std::size_t>(slot)], kSession);
  std::vector<std::int32_t> taken;
  for (std::size_t k = 0; k < freed.size(); ++k) {
    TKRBRecordID id;
    ASSERT_TRUE(rm_->InsertRecord(Record(1000 + static_cast<std::int32_t>(k)).data(), id, kSession));
    EXPECT_EQ(id.PageNo, ids[0].PageNo);
    taken.push_back(id.ItemNo);
  }
  EXPECT_EQ(taken, (std::vector<std::int32_t>{5, 63, 64, 130, r - 1}));
  // The page is full again: the next row starts another page.
  TKRBRecordID next;
  ASSERT_TRUE(rm_->InsertRecord(Record(2000).data(), next, kSession));
  EXPECT_NE(next.PageNo, ids[0].PageNo);
  EXPECT_EQ(next.ItemNo, 0);
}

// A 5000-byte row exceeds the 2027-byte limit and takes ceil(5000 / 4056) = 2 pages. Only the
// first carries the value 1 in the maps, so the record count is 1 and not 2.
TEST_F(DiskRecordManagerTest, RowsLongerThanHalfAPageTakeChains) {
  MakeTable(false, 5000);
  EXPECT_TRUE(rm_->OneRecordPerPage());
  std::vector<std::uint8_t> rec(5000);
  // The pattern repeats every 256 bytes, and 4056 is no multiple of 256, so the second page does
  // not start like the first and swapped or shifted parts show up in the comparison.
  for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<std::uint8_t>(i * 13);
  rec[0] = 0;
  TKRBRecordID id;
  rm_->InsertRecord(rec.data(), id, kSession);
  EXPECT_EQ(id.ItemNo, 0);
  std::uint16_t value;
  std::uint8_t kind;
  rm_->PageMaps().GetPageInfo(kSession, id.PageNo, value, kind);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(kind, 0);
  std::vector<std::uint8_t> back(5000);
  TKRBNavigationInfo nav;
  nav.SessionID = kSession;
  nav.Buffer = back.data();
  nav.RecordID = id;
  rm_->GetRecord(nav);
  EXPECT_EQ(back, rec);
  EXPECT_EQ(rm_->GetRecordCount(), 1);
  rm_->DeleteRecord(id, kSession);
  EXPECT_EQ(rm_->GetRecordCount(), 0);
}

TEST_F(DiskRecordManagerTest, DamagedItemPagesRaiseEngineErrors) {
  MakeTable(true);
  const auto id = rm_->WriteDataItem(kSession, {-1, 5, 5}, reinterpret_cast<const std::uint8_t*>("eins"), 2);
  TKRBDataItemHeader h;
  std::vector<std::uint8_t> v;
  struct Case {
    const char* what;
    std::function<void(std::uint8_t*)> damage;
  };
  const std::vector<Case> cases = {
      {"count 0", [](std::uint8_t* d) { StoreLE16(d + D - 2, 0); }},
      {"count beyond the page", [](std::uint8_t* d) { StoreLE16(d + D - 2, 60000); }},
      {"item size beyond the area", [](std::uint8_t* d) { StoreLE16(d + D - 4, 5000); }},
      {"stored size disagrees", [](std::uint8_t* d) { StoreLE64(d + 12, 1 << 30); }},
  };
  // Each case damages the page in memory, expects the read to raise an error and restores the
  // bytes, so that the next case starts from a sound page.
  for (const Case& c : cases) {
    std::uint8_t* data = PageData(id.PageNo);
    std::vector<std::uint8_t> saved(data, data + D);
    c.damage(data);
    EXPECT_NE(kwtest::EngineErrorCode([&] { rm_->ReadDataItem(kSession, id, h, v); }), 0) << c.what;
    std::memcpy(data, saved.data(), D);
    ReleasePages();
  }
  EXPECT_NE(kwtest::EngineErrorCode([&] { rm_->ReadDataItem(kSession, {999999, 0}, h, v); }), 0);
  // The entries before the one read place it: a damaged one among them is found by the read.
  const auto second = rm_->WriteDataItem(kSession, {-1, 5, 5}, reinterpret_cast<const std::uint8_t*>("zwei"), 2);
  ASSERT_EQ(second.PageNo, id.PageNo);
  StoreLE16(PageData(id.PageNo) + D - 8, 5000);  // the first of two entries (from D - 10 on)
  EXPECT_EQ(kwtest::EngineErrorCode([&] { rm_->ReadDataItem(kSession, second, h, v); }), 10996);
  ReleasePages();
}

// Reads of one page's items one after another find each item by the directory as it stands at
// that read, whatever the reads before it saw: after a delete and a write that takes the freed
// number, after a damaged entry, and with a number far beyond the page's count.
TEST_F(DiskRecordManagerTest, ItemReadsFollowEveryChangeOfTheirPagesDirectory) {
  MakeTable(true);
  std::map<std::uint16_t, std::string> expected;
  std::vector<TKRBRecordID> ids;
  for (const char* text : {"null", "eins", "zwei", "drei", "vier", "acht"}) {
    ids.push_back(rm_->WriteDataItem(kSession, {-1, 5, 5}, reinterpret_cast<const std::uint8_t*>(text), 2));
    ASSERT_EQ(ids.back().PageNo, ids.front().PageNo);
    expected[ids.back().ItemNo] = text;
  }
  const std::int32_t page = ids.front().PageNo;
  TKRBDataItemHeader h;
  std::vector<std::uint8_t> v;
  const auto read = [&](std::uint16_t number) {
    v.clear();
    // v is used only when the code is 0; its first four bytes are the text without the terminator.
    const int code = kwtest::EngineErrorCode([&] { rm_->ReadDataItem(kSession, {page, number}, h, v); });
    return code != 0 ? "error " + std::to_string(code) : std::string(v.begin(), v.begin() + 4);
  };
  const auto read_all = [&](const char* when) {
    for (const auto& [number, text] : expected) EXPECT_EQ(read(number), text) << when << ", item " << number;
  };
  // Reading each item repeatedly lets the manager remember this directory, so the reads after each
  // later change test whether it notices the difference.
  read_all("as written");
  rm_->DeleteDataItem(kSession, ids[2]);
  EXPECT_EQ(read(ids[2].ItemNo), "error 10549");
  const auto again = rm_->WriteDataItem(kSession, {-1, 5, 5}, reinterpret_cast<const std::uint8_t*>("neue"), 2);
  ASSERT_EQ(again.PageNo, page);
  ASSERT_EQ(again.ItemNo, ids[2].ItemNo);  // the freed number, its entry now last
  expected[again.ItemNo] = "neue";
  read_all("after a delete and a write");
  // Six entries from D - 26 on, each (number, size); the one at position 4 gets a number far
  // beyond the count, then the one at position 3 a size beyond the page.
  std::uint8_t* data = PageData(page);
  const std::uint16_t moved = LoadLE16(data + D - 26 + 16);
  // Item numbers need not lie below the entry count, so 4000 among six entries is still a sound
  // directory and the item must be found under its new number.
  StoreLE16(data + D - 26 + 16, 4000);
  expected[4000] = expected[moved];
  expected.erase(moved);
  read_all("with a number far beyond the count");
  EXPECT_EQ(read(moved), "error 10549");
  // An item's place is the sum of the sizes before it, so the unfit size at position 3 also makes
  // positions 4 and 5 unreadable, while positions 0 to 2 are still found.
  StoreLE16(data + D - 26 + 14, 5000);
  for (std::int32_t k = 0; k < 6; ++k) {
    const std::uint16_t number = LoadLE16(data + D - 26 + 4 * k);
    if (k < 3)
      EXPECT_EQ(read(number), expected[number]) << "an entry before the damaged one";
    else
      EXPECT_EQ(read(number), "error 10996") << "the damaged entry or one behind it, item " << number;
  }
  ReleasePages();
}

}  // namespace
}  // namespace krb
