// Database files damaged in one or two bytes: opening them and reading every row and field
// ends in an engine error, never in gigabytes of allocation or a read past a buffer. A table
// whose row or map page is destroyed is never read as fewer rows or as rows it never had.
//
// animals-birds.kdb is a sound database (page size 1024, page n at 0x12A + n * 0x400) with
// ANIMALS (ID, NAME, NOTE: a zlib memo in 64-byte blocks) and BIRDS (ID, KIND String(12), a
// double, a date, a boolean, PIC: a PPM BLOB). Each case changes bytes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/disk/database_format.h"
#include "engine/disk/disk_database.h"
#include "engine/disk/disk_table_fixture.h"
#include "engine/disk/disk_test_util.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/test_data.h"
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

// RINGS (ID n, TIMES7 7n; fixed-size fields only, so a row of any bytes unpacks) of 1000 rows
// on three row pages, one map page. A walk over a copy with one page destroyed ends in the
// damaged-page error naming the table, and gives before it only rows the table has, each once.
class DestroyedTablePage : public disktest::DiskTableFixture {
 protected:
  static constexpr int kRows = 1000;
  static constexpr std::size_t kPageSize = 4096;

  void SetUp() override {
    using namespace krb::testing_support;
    DiskTableFixture::SetUp();
    TKRBLocalSession& s = Connect();
    {
      TKRBFieldDefs fields;
      TKRBIndexDefs indexes;
      TKRBConstraintDefs constraints;
      AddField(fields, "ID", aftInteger);
      AddField(fields, "TIMES7", aftInteger);
      TKRBLocalCursor creator;
      creator.Session = &s;
      creator.TableName = "RINGS";
      creator.CreateTable(fields, indexes, constraints);
    }
    TKRBLocalCursor& c = Open(s, "RINGS");
    s.StartTransaction();
    for (int n = 1; n <= kRows; ++n) {
      c.StartNewRecord();
      c.SetField("ID", *Int(n));
      c.SetField("TIMES7", *Int(7 * n));
      c.PostRecord(true);
      ASSERT_EQ(c.Status, 0) << c.LastError;
    }
    s.Commit(true);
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

}  // namespace
}  // namespace krb
