// Database files damaged in one or two bytes: opening them and reading every row and field
// ends in an engine error, never in gigabytes of allocation or a read past a buffer.
//
// animals-birds.kdb is a sound database (page size 1024, page n at 0x12A + n * 0x400) with
// ANIMALS (ID, NAME, NOTE: a zlib memo in 64-byte blocks) and BIRDS (ID, KIND String(12), a
// double, a date, a boolean, PIC: a PPM BLOB). Each case changes bytes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/disk/disk_database.h"
#include "engine/disk/disk_test_util.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/test_data.h"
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

}  // namespace
}  // namespace krb
