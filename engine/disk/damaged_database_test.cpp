// Database files damaged in one or two bytes: opening them and reading every row and field
// ends in an engine error, never in gigabytes of allocation or a read past a buffer. A table
// whose row or map page is destroyed is never read as fewer rows or as rows it never had.
//
// animals-birds.kdb is a sound database (page size 1024, page n at 0x12A + n * 0x400) with
// ANIMALS (ID, NAME, NOTE: a zlib memo in 64-byte blocks) and BIRDS (ID, KIND String(12), a
// double, a date, a boolean, PIC: a PPM BLOB). Each case changes bytes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/disk/database_format.h"
#include "engine/disk/disk_database.h"
#include "engine/disk/disk_table_fixture.h"
#include "engine/disk/disk_test_util.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/test_data.h"
#include "engine/foundation/wait_cancel.h"
#include "engine/testing/engine_error.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"
#include "platform/testing/temp_folder.h"

namespace krb {
namespace {

// Opens `file` as the reader of a database does, reads `table` in physical order and every
// field of every row whole (BLOBs included). Answers the engine error's code, 0 for none.
int ReadEverything(const std::string& file, const std::string& table) {
  auto db = std::make_unique<TKRBDiskDatabaseData>();
  db->DatabaseName = "DAMAGED";
  db->DatabaseFileName = std::u16string(file.begin(), file.end());
  InitializeDatabaseDataList();
  {
    auto& list = DatabaseDataList();
    std::lock_guard<std::recursive_mutex> guard(list.Mutex);
    list.Items.push_back(db.get());
  }
  int code = 0;
  {
    TKRBLocalSession session;
    session.DatabaseName = "DAMAGED";
    session.DatabaseFileName = file;
    session.DatabaseFileNameWide = db->DatabaseFileName;
    session.LockRetryCount = 2;
    session.LockDelay = 1;
    TKRBLocalCursor cursor;
    try {
      session.SetConnected(true);
      cursor.Session = &session;
      cursor.TableName = table;
      cursor.OpenTable(nullptr, nullptr, nullptr);
      cursor.SetBOF();
      while (cursor.GetRecord(grmNext) == grrRead) {
        for (std::int32_t f = 0; f < cursor.FieldDefs.GetCount(); ++f) {
          TKRBVariant v;
          cursor.GetFieldValue(v, f, true, true);
        }
      }
      if (cursor.Status != 0) code = -cursor.Status;
    } catch (const EKRBException& e) {
      code = e.NativeError();
    }
  }
  auto& list = DatabaseDataList();
  std::lock_guard<std::recursive_mutex> guard(list.Mutex);
  list.Items.erase(std::remove(list.Items.begin(), list.Items.end(), db.get()), list.Items.end());
  return code;
}

TEST(DamagedDatabaseFile, ReadingEveryRowEndsInAnEngineError) {
  struct Case {
    const char* what;
    const char* table;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    int code;
  } cases[] = {
      {"sound", "BIRDS", {}, 0},
      {"sound", "ANIMALS", {}, 0},
      // High byte of KIND's declared size in BIRDS' metadata page: 0x7F00000C and 0x0600000C.
      {"field size 2 GB", "BIRDS", {{0x29A2, 0x7F}}, 10189},
      {"field size 100 MB", "BIRDS", {{0x29A2, 0x06}}, 10189},
      // High byte of the first NOTE block's uncompressed size: 1.9 GB for 28 zlib bytes.
      {"BLOB block declared size", "ANIMALS", {{0x456D, 0x71}}, 10088},
      // The page of BIRDS' KIND strings typed as a large-item chain whose item stores 0 bytes
  // (the row read wraps the refusal in its own error).
      {"large data item of 0 bytes", "BIRDS", {{0x5532, 0x0B}, {0x555E, 0x00}}, 10519},
      // The same page with its type intact but its signature overwritten: not a page of the file.
      {"page without its signature", "BIRDS", {{0x552A, 'X'}}, 10519},
  };
  const auto sound = ReadTestData("animals-birds.kdb");
  for (const auto& c : cases) {
    kwtest::ScopedTempFolder dir("krbdamaged-");
    auto bytes = sound;
    for (auto [at, value] : c.bytes) bytes[at] = value;
    const std::string file = dir.File("damaged.kdb");
    disktest::WriteAll(file, bytes);
    EXPECT_EQ(ReadEverything(file, c.table), c.code) << c.what;
  }
}

class IntegerTableFixture : public disktest::DiskTableFixture {
 protected:
  // Creates `table` of integer fields (the first is the ID, with a primary key when `keyed`)
  // and fills it with rows 1..rows: ID n, every other field 7n.
  void CreateIntegerTable(const std::string& table, const std::vector<std::string>& names, bool keyed, int rows);
};

void IntegerTableFixture::CreateIntegerTable(const std::string& table, const std::vector<std::string>& names,
                                             bool keyed, int rows) {
  using namespace krb::testing_support;
  TKRBLocalSession& s = Connect();
  {
    TKRBFieldDefs fields;
    TKRBIndexDefs indexes;
    TKRBConstraintDefs constraints;
    for (const std::string& name : names) AddField(fields, name, aftInteger);
    if (keyed) AddKeyConstraint(constraints, *AddIndex(indexes, "PK_" + table, {names[0].c_str()}, true));
    TKRBLocalCursor creator;
    creator.Session = &s;
    creator.TableName = table;
    creator.CreateTable(fields, indexes, constraints);
  }
  TKRBLocalCursor& c = Open(s, table);
  s.StartTransaction();
  for (int n = 1; n <= rows; ++n) {
    c.StartNewRecord();
    c.SetField(names[0], *Int(n));
    for (std::size_t k = 1; k < names.size(); ++k) c.SetField(names[k], *Int(7 * n));
    c.PostRecord(true);
    ASSERT_EQ(c.Status, 0) << c.LastError;
  }
  s.Commit(true);
}

// RINGS (ID n, TIMES7 7n; fixed-size fields only, so a row of any bytes unpacks) of 1000 rows
// on three row pages, one map page. A walk over a copy with one page destroyed ends in the
// damaged-page error naming the table, and gives before it only rows the table has, each once.
class DestroyedTablePage : public IntegerTableFixture {
 protected:
  static constexpr int kRows = 1000;
  static constexpr std::size_t kPageSize = 4096;

  void SetUp() override {
    IntegerTableFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(CreateIntegerTable("RINGS", {"ID", "TIMES7"}, false, kRows));
    DropDatabaseObject();
    sound = disktest::ReadAll(file);
  }

  // The numbers of the pages of a type, in page order.
  std::vector<std::size_t> PagesOfType(std::uint16_t type) const {
    std::vector<std::size_t> pages;
    for (std::size_t n = 0; 298 + (n + 1) * kPageSize <= sound.size(); ++n)
      if (StoredPageType(sound.data() + 298 + n * kPageSize) == type) pages.push_back(n);
    return pages;
  }

  struct Walked {
    int code = 0;
    std::string message;
    std::vector<std::int64_t> ids;
  };

  // Opens the file afresh and walks RINGS forward (grmNext) or backward (grmPrior).
  Walked Read(std::int32_t mode) {
    SetUpDatabaseObject();
    Walked w;
    try {
      TKRBLocalCursor& c = Open(Connect(), "RINGS");
      EXPECT_EQ(c.GetRecordCount(), kRows);
      mode == grmNext ? c.SetBOF() : c.SetEOF();
      while (c.GetRecord(mode) == grrRead) {
        TKRBVariant id, times7;
        c.GetField("ID", id);
        c.GetField("TIMES7", times7);
        w.ids.push_back(id.AsLargeInt());
        EXPECT_EQ(times7.AsLargeInt(), 7 * w.ids.back()) << "a row the table never had";
      }
    } catch (const EKRBException& e) {
      w.code = e.NativeError();
      w.message = e.Message();
    }
    DropDatabaseObject();
    return w;
  }

  std::vector<std::uint8_t> sound;
};

TEST_F(DestroyedTablePage, AWalkRaisesTheDamagedPageErrorAndNeverSkipsOrInventsRows) {
  const std::vector<std::size_t> rows = PagesOfType(PageTypeIDTableRows);
  const std::vector<std::size_t> maps = PagesOfType(PageTypeIDTablePFS);
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(maps.size(), 1u);
  enum Fill { Zeros, Ones, Inverted };
  struct Case {
    const char* what;
    std::size_t page;
    std::size_t from, to;  // the bytes of the page destroyed
    Fill fill;
  } cases[] = {
      {"row page whole, zeros", rows[1], 0, kPageSize, Zeros},
      {"row page whole, ones", rows[1], 0, kPageSize, Ones},
      {"row page whole, inverted", rows[1], 0, kPageSize, Inverted},
      {"row page behind its header, zeros", rows[1], PageHeaderSize, kPageSize, Zeros},
      {"row page behind its header, ones", rows[1], PageHeaderSize, kPageSize, Ones},
      {"row page behind its header, inverted", rows[1], PageHeaderSize, kPageSize, Inverted},
      {"row page's first 64 bytes, inverted", rows[1], 0, 64, Inverted},
      {"row page's first 512 bytes, ones", rows[1], 0, 512, Ones},
      {"last row page behind its header, ones", rows[2], PageHeaderSize, kPageSize, Ones},
      {"map page whole, zeros", maps[0], 0, kPageSize, Zeros},
      {"map page whole, inverted", maps[0], 0, kPageSize, Inverted},
      {"map page's first 512 bytes, zeros", maps[0], 0, 512, Zeros},
      {"map page's first 512 bytes, inverted", maps[0], 0, 512, Inverted},
      {"map page behind its header, ones", maps[0], PageHeaderSize, kPageSize, Ones},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = sound;
    std::uint8_t* page = bytes.data() + 298 + c.page * kPageSize;
    for (std::size_t at = c.from; at < c.to; ++at)
      page[at] = c.fill == Zeros ? 0 : c.fill == Ones ? 0xFF : static_cast<std::uint8_t>(~page[at]);
    disktest::WriteAll(file, bytes);
    for (std::int32_t mode : {grmNext, grmPrior}) {
      const Walked w = Read(mode);
      EXPECT_EQ(w.code, 10999) << "mode " << mode << ": " << w.ids.size() << " rows";
      EXPECT_NE(w.message.find("table name = 'RINGS'"), std::string::npos) << w.message;
      std::vector<std::int64_t> ids = w.ids;
      std::sort(ids.begin(), ids.end());
      EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "a row read twice";
      EXPECT_TRUE(ids.empty() || (ids.front() >= 1 && ids.back() <= kRows)) << "a row the table never had";
    }
  }
}

// A row read by its position (as an index or a record number finds it) on a row page zeroed
// behind its header: the bitmap's bits beyond the last of the 444 slots give it away, no row of
// zeros is read.
TEST_F(DestroyedTablePage, ARowReadByPositionOnADestroyedPageIsRefused) {
  const std::size_t page = PagesOfType(PageTypeIDTableRows)[1];
  std::vector<std::uint8_t> bytes = sound;
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(298 + page * kPageSize + PageHeaderSize),
              kPageSize - PageHeaderSize, 0);
  disktest::WriteAll(file, bytes);
  SetUpDatabaseObject();
  TKRBLocalCursor& c = Open(Connect(), "RINGS");
  c.SetRecNo(kRows / 2);
  EXPECT_ENGINE_ERROR(c.GetRecord(grmCurrent), 10518);
}

// Page 0, the file's first free-space map, damaged behind its header, then rows written and
// deleted in rounds: the map is refused as damaged or its mistakes cost no row. The file is
// never cut before a page in use, no write or rollback hangs, the rows read as they were or
// the walk raises.
TEST_F(DestroyedTablePage, AMapPageOfTheFileDamagedNeverCutsTheFileOrHangsAWrite) {
  // The last page of the sound file that is in use: no write may cut the file before it.
  std::size_t last_used = 0;
  for (std::size_t n = 0; 298 + (n + 1) * kPageSize <= sound.size(); ++n) {
    const std::uint16_t type = StoredPageType(sound.data() + 298 + n * kPageSize);
    if (type != PageTypeIDUnknown) last_used = n;
  }
  ASSERT_EQ(StoredPageType(sound.data() + 298), PageTypeIDPFS);
  enum Fill { Zeros, Ones, Inverted };
  struct Case {
    const char* what;
    std::size_t from;  // the bytes of page 0 destroyed, to its end
    Fill fill;
    int code;  // of the first write refused; 0: any or none
  } cases[] = {
      {"map zeroed behind its header", PageHeaderSize, Zeros, 50015},
      {"map inverted behind its header", PageHeaderSize, Inverted, 50015},
      {"map all ones behind its header", PageHeaderSize, Ones, 0},
      // The map pages' bits stay, every other page reads as free.
      {"map zeroed behind its first byte", PageHeaderSize + 1, Zeros, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = sound;
    for (std::size_t at = 298 + c.from; at < 298 + kPageSize; ++at)
      bytes[at] = c.fill == Zeros ? 0 : c.fill == Ones ? 0xFF : static_cast<std::uint8_t>(~bytes[at]);
    disktest::WriteAll(file, bytes);
    SetUpDatabaseObject();
    int first_refusal = 0;
    {
      TKRBLocalSession& s = Connect();
      TKRBLocalCursor& rings = Open(s, "RINGS");
      // Rounds of inserts and deletes: pages are taken, given back, and the file's end cut.
      for (int round = 0; round < 6; ++round) {
        try {
          s.StartTransaction();
          for (int n = 0; n < 1000; ++n) {
            rings.StartNewRecord();
            rings.SetField("ID", *testing_support::Int(kRows + 1 + n));
            rings.SetField("TIMES7", *testing_support::Int(7 * (kRows + 1 + n)));
            rings.PostRecord(true);
          }
          s.Commit(true);
          s.StartTransaction();
          for (;;) {
            rings.SetEOF();
            TKRBVariant id;
            if (rings.GetRecord(grmPrior) != grrRead || (rings.GetField("ID", id), id.AsLargeInt() <= kRows)) break;
            rings.DeleteRecord();
          }
          s.Commit(true);
        } catch (const EKRBException& e) {
          if (first_refusal == 0) first_refusal = e.NativeError();
          try {
            if (s.InTransaction()) s.Rollback();
          } catch (const EKRBException&) {
          }
        }
      }
    }
    DropDatabaseObject();
    if (c.code != 0) EXPECT_EQ(first_refusal, c.code);
    EXPECT_GE(disktest::ReadAll(file).size(), 298 + (last_used + 1) * kPageSize) << "the file was cut";
    // Every row of the table reads as it was, or the walk raises.
    const Walked w = Read(grmNext);
    if (w.code == 0) EXPECT_EQ(w.ids.size(), static_cast<std::size_t>(kRows));
  }
}

// A table whose lock file's page is destroyed is refused when the lock file is read, not after
// the lock wait (set to ten minutes here; a wait that long counts as not refused at once).
TEST_F(DestroyedTablePage, ATableWhoseLockPageIsDestroyedIsRefusedAtOnce) {
  const std::vector<std::size_t> locks = PagesOfType(PageTypeIDTableLocks);
  ASSERT_FALSE(locks.empty());
  std::vector<std::uint8_t> bytes = sound;
  for (std::size_t page : locks)
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(298 + page * kPageSize), kPageSize, 0);
  disktest::WriteAll(file, bytes);
  lock_retry_count = 600000;
  SetUpDatabaseObject();
  std::atomic<bool> cancel{false};
  auto opened = std::async(std::launch::async, [&] {
    TKRBWaitCancelScope scope(cancel);
    try {
      Open(Connect(), "RINGS");
    } catch (const EKRBException& e) {
      return e.NativeError();
    }
    return 0;
  });
  if (opened.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    cancel = true;
    ADD_FAILURE() << "the open waited for the lock";
  }
  EXPECT_NE(opened.get(), 0);
}

// RINGS8: five integer fields, rows of 21 bytes, so 192 slots fill a page's slot bitmap to its
// last bit; 500 rows (IDs 1-500 in physical order) on three row pages, the last of them (IDs
// 385-500) partly filled. That page zeroed behind its header has every slot used, which only
// the page map's count of 116 rows tells apart. The full page before it (IDs 193-384) zeroed
// behind its header agrees with its map and count: its rows read as rows of zeros, which only
// the key's index tells apart, since their keys are not the index entries that lead to them.
// A row read by key, changed or deleted by its position raises, no row of zeros is read and no
// change reported done.
class ZeroedRowPage : public IntegerTableFixture {
 protected:
  static constexpr std::size_t kPageSize = 4096;

  void SetUp() override {
    IntegerTableFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(CreateIntegerTable("RINGS8", {"ID", "A", "B", "C", "D"}, true, 500));
    DropDatabaseObject();
    sound = disktest::ReadAll(file);
    for (std::size_t n = 0; 298 + (n + 1) * kPageSize <= sound.size(); ++n)
      if (StoredPageType(sound.data() + 298 + n * kPageSize) == PageTypeIDTableRows) row_pages.push_back(n);
    ASSERT_EQ(row_pages.size(), 3u);
  }

  // The file as it was written with its `nth` row page zeroed behind its header, opened afresh.
  void ZeroRowPage(std::size_t nth) {
    DropDatabaseObject();
    std::vector<std::uint8_t> bytes = sound;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(298 + row_pages[nth] * kPageSize + PageHeaderSize),
                kPageSize - PageHeaderSize, 0);
    disktest::WriteAll(file, bytes);
    SetUpDatabaseObject();
  }

  // Runs `op` on RINGS8 in key order; the engine error's code, or the cursor's status (0: done).
  int Outcome(const std::function<void(TKRBLocalCursor&)>& op) {
    TKRBLocalCursor& c = Open(Connect(), "RINGS8");
    c.SetIndexName("PK_RINGS8");
    try {
      op(c);
      return -c.Status;
    } catch (const EKRBException& e) {
      return e.NativeError();
    }
  }

  static std::int64_t Field(TKRBLocalCursor& c, const char* name) {
    TKRBVariant v;
    c.GetField(name, v);
    return v.AsLargeInt();
  }
  static std::int64_t Id(TKRBLocalCursor& c) { return Field(c, "ID"); }
  // A row as it was written: ID n, every other field 7n.
  static bool Written(TKRBLocalCursor& c) {
    const std::int64_t id = Id(c);
    return id >= 1 && id <= 500 && Field(c, "A") == 7 * id && Field(c, "D") == 7 * id;
  }

  std::vector<std::uint8_t> sound;
  std::vector<std::size_t> row_pages;
};

TEST_F(ZeroedRowPage, ARowReadByKeyChangedOrDeletedByItsPositionRaises) {
  using namespace krb::testing_support;
  std::vector<std::uint8_t> key;
  auto set_key = [&](TKRBLocalCursor& c, std::int64_t id) {
    key.assign(static_cast<std::size_t>(c.RecordBufferSize), 0);
    c.InitRecord(key.data(), false);
    const auto value = static_cast<std::int32_t>(id);
    TKRBTableData::SetRecordFieldData(0, c.FieldDefs, &value, key.data());
  };
  struct Page {
    const char* what;
    std::size_t nth;
    std::int64_t on, elsewhere;  // an ID on the zeroed page, one on another page
  } pages[] = {{"partly filled page", 2, 450, 384}, {"full page", 1, 300, 450}};
  for (const Page& page : pages) {
    SCOPED_TRACE(page.what);
    ZeroRowPage(page.nth);
    const std::int64_t at = page.on;
    struct Case {
      const char* what;
      std::function<void(TKRBLocalCursor&)> op;
    } cases[] = {
        {"read by key",
         [&](TKRBLocalCursor& c) {
           ASSERT_TRUE(c.Locate({"ID"}, {Int(at).get()}, {}));
           EXPECT_TRUE(Written(c) && Id(c) == at) << "a row the table never had";
         }},
        {"read by key search",
         [&](TKRBLocalCursor& c) {
           set_key(c, at);
           c.SearchKey = key.data();
           c.SearchKeyFieldCount = 1;
           ASSERT_TRUE(c.GotoKey(kSearchKeyEqual));
           EXPECT_TRUE(Written(c) && Id(c) == at) << "a row the table never had";
         }},
        {"read by range",
         [&](TKRBLocalCursor& c) {
           std::vector<std::uint8_t> lo, hi;
           set_key(c, at - 50);
           lo = key;
           set_key(c, at - 30);
           hi = key;
           c.SetRange(lo.data(), hi.data(), false, false, 1, 1);
           c.SetBOF();
           while (c.GetRecord(grmNext) == grrRead)
             EXPECT_TRUE(Written(c) && Id(c) >= at - 50) << "a row the table never had";
         }},
        {"read in key order",
         [&](TKRBLocalCursor& c) {
           c.SetBOF();
           std::int64_t last = 0;
           while (c.GetRecord(grmNext) == grrRead)
             EXPECT_TRUE(Written(c) && Id(c) == ++last) << "a row the table never had";
         }},
        {"updated",
         [&](TKRBLocalCursor& c) {
           c.SetRecNo(at);
           c.BeginEdit();
           c.SetField("A", *Int(1));
           c.PostRecord(false);
         }},
        {"deleted",
         [&](TKRBLocalCursor& c) {
           c.SetRecNo(at);
           c.DeleteRecord();
         }},
    };
    for (const Case& c : cases) EXPECT_NE(Outcome(c.op), 0) << c.what;
    // The rows on the other pages read as they were.
    EXPECT_EQ(Outcome([&](TKRBLocalCursor& c) {
                ASSERT_TRUE(c.Locate({"ID"}, {Int(page.elsewhere).get()}, {}));
                EXPECT_TRUE(Written(c) && Id(c) == page.elsewhere);
              }),
              0);
  }
}

}  // namespace
}  // namespace krb
