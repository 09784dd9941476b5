#include "engine/disk/table_page_maps.h"

#include <gtest/gtest.h>

#include "engine/base/coding.h"
#include "engine/disk/database_format.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/disk/disk_test_util.h"

namespace krb {
namespace {

using namespace disktest;

using disktest::kFastRetry;
using disktest::kSession;

class TablePageMapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = dir_.File("maps.vlt");
    {
      TKRBDiskPageManager creator(kFastRetry);
      creator.CreateDatabaseFile(path, 8, 4096);
      CreateDatabaseSystemFiles(creator, 8);
      first_ = TKRBTablePFSMapFile(creator, nullptr).CreateMapFile(1);
      creator.CommitPages(SystemSessionID);
      creator.CloseDatabaseFile();
    }
    // Shared, so that another manager can commit to the file beside this one.
    pm_ = Open();
    // Takes as a table makes them under its write lock, in a scope that validated the cache.
    maps_ = std::make_unique<TKRBTablePageMapsManager>(*pm_, 1, "T", [](std::uint32_t) { return false; }, 4);
    maps_->OpenMap(first_, true);
    maps_->LoadMap(kSession);
  }
  std::unique_ptr<TKRBDiskPageManager> Open() {
    auto pm = std::make_unique<TKRBDiskPageManager>(kFastRetry);
    bool read_only = false;
    pm->OpenDatabaseFile(dir_.File("maps.vlt"), true, false, read_only);
    return pm;
  }
  void TearDown() override { pm_->RollbackPages(kSession); }
  // A new row page holding `records` records (0: a removed page that stays in the map as 0).
  std::int32_t RowPage(std::uint16_t records) {
    TKRBPagePtr page = maps_->NewTablePage(kSession, 0);
    const std::int32_t no = page->PageNo;
    pm_->ReleasePage(page);
    maps_->SetPageValue(kSession, no, 0, records);
    return no;
  }
  kwtest::ScopedTempFolder dir_;
  std::int32_t first_ = 0;
  std::unique_ptr<TKRBDiskPageManager> pm_;
  std::unique_ptr<TKRBTablePageMapsManager> maps_;
};

TEST_F(TablePageMapsTest, RangesFollowThePageNumbers) {
  EXPECT_EQ(maps_->EntriesPerPage(), 1802);
  for (std::int32_t last = 0; last < 1800;) last = pm_->AllocatePageNo();
  EXPECT_EQ(RowPage(1), 1801);
  EXPECT_EQ(maps_->MapFile().Count(), 1);  // page 1801 is the last of range 0
  const std::int32_t next = RowPage(1);
  EXPECT_EQ(next, 1803);  // 1802 went to range 0's TablePFS page
  EXPECT_EQ(maps_->MapFile().Count(), 2);
  EXPECT_EQ(maps_->MapFile().Records[0].TablePFSPage, 1802);
  EXPECT_EQ(maps_->MapFile().Records[1].TablePFSPage, 1804);
  EXPECT_EQ(maps_->MapFile().CoveredLimit, 1804);
  std::uint16_t value;
  std::uint8_t kind;
  maps_->GetPageInfo(kSession, 1803, value, kind);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(maps_->GetPageValue(kSession, 1802), NoTablePage);  // not entered in its own map
}

TEST_F(TablePageMapsTest, RowPageWalksAndRecordNumbers) {
  const std::int32_t a = RowPage(3), b = RowPage(0), c = RowPage(5);
  maps_->RemovePage(kSession, b, 0);
  EXPECT_EQ(maps_->GetRecordCount(), 8);
  TKRBRecordID id;
  maps_->FindRecordByNumber(kSession, id, 4);
  EXPECT_EQ(id, (TKRBRecordID{c, 1}));
  maps_->FindRecordByNumber(kSession, id, 2);
  EXPECT_EQ(id, (TKRBRecordID{a, 2}));
  maps_->FindRecordByNumber(kSession, id, 8);
  EXPECT_EQ(id.PageNo, -1);
  EXPECT_EQ(maps_->FirstRowPage(kSession), a);
  EXPECT_EQ(maps_->NextRowPage(kSession, a), c);
  EXPECT_EQ(maps_->NextRowPage(kSession, c), -1);
  EXPECT_EQ(maps_->LastRowPage(kSession), c);
  EXPECT_EQ(maps_->PriorRowPage(kSession, c), a);
  EXPECT_EQ(maps_->PriorRowPage(kSession, a), -1);
  EXPECT_EQ(maps_->RecordsBeforePage(kSession, c), 3);

  TKRBPagePtr page = maps_->NewTablePage(kSession, 1);
  const std::int32_t continuation = page->PageNo;
  pm_->ReleasePage(page);
  maps_->SetPageValue(kSession, continuation, 1, 0);
  EXPECT_EQ(maps_->GetRecordCount(), 8);  // a continuation page counts no records
}

TEST_F(TablePageMapsTest, FindPageWithSpaceAndFreeAll) {
  std::uint16_t value = 0;
  TKRBPagePtr page = maps_->FindPageWithSpace(kSession, 2, value, 100);
  EXPECT_EQ(value, NoTablePage);  // no map yet: a new page, and the first TablePFS page
  EXPECT_EQ(maps_->MapFile().Count(), 1);
  const std::int32_t items = page->PageNo;
  pm_->ReleasePage(page);
  maps_->SetPageValue(kSession, items, 2, 3000);
  page = maps_->FindPageWithSpace(kSession, 2, value, 100);
  EXPECT_EQ(page->PageNo, items);
  EXPECT_EQ(value, 3000);
  pm_->ReleasePage(page);
  page = maps_->FindPageWithSpace(kSession, 3, value, 100);  // BLOB items go elsewhere
  EXPECT_NE(page->PageNo, items);
  maps_->SetPageValue(kSession, page->PageNo, 3, 4000);
  pm_->ReleasePage(page);
  maps_->SaveMap(kSession);
  pm_->CommitPages(kSession);
  const std::int32_t pages = pm_->GetPageCount();
  maps_->FreeAllPages(kSession);
  maps_->SaveMap(kSession);
  pm_->CommitPages(kSession);
  EXPECT_EQ(maps_->MapFile().Count(), 0);
  EXPECT_LT(pm_->GetPageCount(), pages);  // freed pages at the end are cut off
}

// Searches remember where earlier ones stopped; whatever came before, the first page with room
// is the answer.
TEST_F(TablePageMapsTest, SearchesFindTheFirstPageWithRoomWhateverCameBefore) {
  auto page_of = [&](std::uint8_t kind, std::uint16_t value) {
    TKRBPagePtr page = maps_->NewTablePage(kSession, kind);
    const std::int32_t no = page->PageNo;
    pm_->ReleasePage(page);
    maps_->SetPageValue(kSession, no, kind, value);
    return no;
  };
  const std::int32_t items[] = {page_of(2, 50), page_of(2, 200), page_of(2, 80), page_of(2, 300)};
  const std::int32_t full_rows = page_of(0, 10), rows = page_of(0, 3);
  auto find = [&](std::uint8_t kind, std::uint16_t threshold) {
    std::uint16_t value = 0;
    TKRBPagePtr page = maps_->FindPageWithSpace(kSession, kind, value, threshold);
    const std::int32_t no = page->PageNo;
    pm_->ReleasePage(page);
    return value == NoTablePage ? -1 : no;
  };
  struct Step {
    std::int32_t changed_item;  // index into items, -1 none
    std::uint16_t new_value;
    std::uint8_t kind;
    std::uint16_t threshold;
    std::int32_t expected;
  };
  const Step steps[] = {
      {-1, 0, 2, 100, items[1]}, {-1, 0, 2, 250, items[3]}, {-1, 0, 2, 60, items[1]},
      {-1, 0, 2, 250, items[3]}, {0, 500, 2, 400, items[0]}, {0, 40, 2, 250, items[3]},
      {2, 260, 2, 250, items[2]}, {-1, 0, 0, 5, rows},       {-1, 0, 0, 11, full_rows},
  };
  for (const Step& step : steps) {
    if (step.changed_item >= 0) maps_->SetPageValue(kSession, items[step.changed_item], 2, step.new_value);
    EXPECT_EQ(find(step.kind, step.threshold), step.expected) << "kind " << int(step.kind) << " threshold " << step.threshold;
  }
}

// A map page found without room for a threshold is passed by later searches only while the copy
// the search saw is the one a take would hand out: after a rollback dropped the session's change
// to it, or a commit of another process made the cached copy old, the next search looks again.
TEST_F(TablePageMapsTest, APageFoundFullIsLookedAtAgainAfterARollbackOrAnotherCommit) {
  for (std::int32_t last = 0; last < 1800;) last = pm_->AllocatePageNo();
  const std::int32_t rows = RowPage(3);  // the last entry of range 0
  maps_->SetPageValue(kSession, RowPage(10), 0, 10);  // range 1
  ASSERT_EQ(maps_->MapFile().Count(), 2);
  maps_->SaveMap(kSession);
  pm_->CommitPages(kSession);
  auto find = [&](std::uint16_t threshold) {
    std::uint16_t value = 0;
    TKRBPagePtr page = maps_->FindPageWithSpace(kSession, 0, value, threshold);
    const std::int32_t no = page->PageNo;
    pm_->ReleasePage(page);
    return value == NoTablePage ? -1 : no;
  };
  EXPECT_EQ(find(3), -1);  // three records fail a threshold of three: range 0 is full for it
  pm_->RollbackPages(kSession);
  EXPECT_EQ(find(4), rows);

  maps_->SetPageValue(kSession, rows, 0, 9);
  EXPECT_EQ(find(9), -1);
  EXPECT_EQ(find(9), -1);  // range 0 passed as known full
  pm_->RollbackPages(kSession);  // the 9 records are gone: 3 are left
  EXPECT_EQ(find(9), rows);
  pm_->RollbackPages(kSession);

  EXPECT_EQ(find(3), -1);
  pm_->RollbackPages(kSession);
  {
    auto other = Open();
    TKRBTablePageMapsManager other_maps(*other, 1, "T", nullptr, 4);
    other_maps.OpenMap(first_, true);
    other_maps.LoadMap(kSession);
    other_maps.SetPageValue(kSession, rows, 0, 1);
    other_maps.SaveMap(kSession);
    other->CommitPages(kSession);
  }
  pm_->ValidateCache();  // what a table's lock scope does first
  EXPECT_EQ(find(3), rows);
}

}  // namespace
}  // namespace krb
