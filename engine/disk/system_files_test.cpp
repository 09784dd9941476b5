/*
 * Builds small database files in temporary folders and checks them from two sides: as raw bytes,
 * and through the directory, table list, sessions and page map classes on top of a page manager.
 * CreateDatabase writes and closes a fresh file, and OpenShared then opens it, once for each view
 * a test needs. Changes reach a second manager through CommitPages, so the tests commit before
 * they look through another one. One test starts a real child process, because session slots are
 * locks that belong to a process.
 */
#include "engine/disk/system_files.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <unordered_map>

#include "engine/disk/database_format.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/disk/disk_test_util.h"
#include "engine/crypto/crc32.h"
#include "engine/foundation/name_routines.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace disktest;

using disktest::kFastRetry;

// The file is closed before the path is returned, so callers may read or patch its bytes directly.
// max_sessions becomes the byte size of the sessions file, one byte per slot: 367 by default, 3 in
// the slot test.
std::string CreateDatabase(const std::string& path, std::int32_t max_sessions = 367) {
  TKRBDiskPageManager pm(kFastRetry);
  pm.CreateDatabaseFile(path, 8, 4096);
  CreateDatabaseSystemFiles(pm, max_sessions);
  pm.CloseDatabaseFile();
  return path;
}

std::unique_ptr<TKRBDiskPageManager> OpenShared(const std::string& path) {
  auto pm = std::make_unique<TKRBDiskPageManager>(kFastRetry);
  bool ro = false;
  pm->OpenDatabaseFile(path, false, false, ro);
  return pm;
}

TEST(SystemFilesTest, FreshDatabaseIsExactlySixPages) {
  kwtest::ScopedTempFolder dir;
  const auto bytes = ReadAll(CreateDatabase(dir.File("new.vlt")));
  // A 298-byte file header comes before the pages, so page n starts at 298 + n * 4096 and the six
  // pages end at 24874.
  ASSERT_EQ(bytes.size(), 298u + 6u * 4096u);
  EXPECT_EQ(LoadLEInt32(bytes.data() + 18), 6);
  auto page = [&](int n) { return bytes.data() + 298 + n * 4096; };
  // Page data starts at byte 40, after the page header. 0x3F has bits 0 to 5 set, one for each
  // page in use.
  EXPECT_EQ(page(0)[40], 0x3F);  // pages 0..5 in use
  EXPECT_EQ(page(1)[40], 0x01);  // extent 0 holds used pages, not full
  // System directory at page 3: two entries, sessions file (kind 2) at 4, table list (kind 1) at 5.
  const std::uint8_t directory[] = {'K', 'R', 'S', 'F', 10, 0, 0, 0, 0, 0, 0, 0, 2, 4, 0, 0, 0, 1, 5, 0, 0, 0};
  EXPECT_EQ(std::memcmp(page(3) + 40, directory, sizeof directory), 0);
  struct Header {
    int page;
    std::uint16_t type;
    std::int32_t owner;
    std::int32_t file_size;
  };
  // Bytes 40 to 51 of a system file's first page are the file's own header, with its size at 44.
  // The directory's size 10 is two entries of five bytes, a kind byte and a 32-bit page number;
  // the table list starts empty.
  for (const Header& h : {Header{3, 5, -2, 10}, Header{4, 6, -3, 367}, Header{5, 7, -4, 0}}) {
    EXPECT_EQ(std::memcmp(page(h.page), "KRSP", 4), 0);
    EXPECT_EQ(LoadLE16(page(h.page) + 8), h.type) << h.page;
    EXPECT_EQ(LoadLEInt32(page(h.page) + 10), -1) << h.page;
    EXPECT_EQ(LoadLEInt32(page(h.page) + 22), h.owner) << h.page;
    EXPECT_EQ(LoadLEInt32(page(h.page) + 44), h.file_size) << h.page;
  }
  // The sessions file's slot bytes are written once as zeros and afterwards only locked.
  EXPECT_EQ(std::count(page(4) + 52, page(4) + 52 + 367, 0), 367);
}

TEST(SystemFilesTest, TableListEntriesIdsAndNames) {
  kwtest::ScopedTempFolder dir;
  auto pm = OpenShared(CreateDatabase(dir.File("list.vlt")));
  TKRBSystemDirectory directory(*pm);
  directory.Load();
  TKRBTableListFile list(*pm);
  list.OpenListFile(directory.FindFile(SystemFileTableList));
  EXPECT_EQ(list.NextTableID(), 1);
  for (const char* name : {"AUSKOPF", "AUSPOS", "KONDA1"}) {
    TKRBTableListEntry e;
    e.SetName(name);
    e.SetTableID(list.NextTableID());
    list.AddEntry(e);
  }
  EXPECT_EQ(list.NextTableID(), 4);
  list.DeleteEntry("auspos");
  EXPECT_EQ(list.NextTableID(), 4);  // never the id of a living table
  list.DeleteEntry("KONDA1");
  // The next ID is one above the highest still listed: with 2 and 3 gone, 1 is left, so 2 is
  // handed out again.
  EXPECT_EQ(list.NextTableID(), 2);
  TKRBTableListEntry dup;
  dup.SetName("auskopf");
  EXPECT_ENGINE_ERROR(list.AddEntry(dup), 30394);
  EXPECT_ENGINE_ERROR(list.DeleteEntry("NICHTDA"), 40003);
  list.RenameEntry("AUSKOPF", "Aussteller");
  pm->CommitPages(SystemSessionID);

  // Another process's view: it reloads once the change counter says the list was saved.
  auto other = OpenShared(pm->FileName());
  TKRBTableListFile other_list(*other);
  other_list.OpenListFile(directory.FindFile(SystemFileTableList));
  TKRBTableListEntry found;
  ASSERT_TRUE(other_list.FindEntry("AUSSTELLER", found));
  EXPECT_EQ(found.TableID(), 1);
  TKRBTableListEntry e;
  e.SetName("VEREINE");
  e.SetTableID(list.NextTableID());
  list.AddEntry(e);
  pm->CommitPages(SystemSessionID);
  // other_list read the list before this commit, so finding the new table shows that it noticed
  // the change and loaded again.
  EXPECT_TRUE(other_list.TableExists("Vereine"));
}

TEST(SystemFilesTest, NamesSharingAHashAreTwoTables) {
  // Find two names with the same NameHash (a birthday search over short names).
  std::unordered_map<std::uint32_t, std::string> seen;
  std::string a, b;
  std::uint64_t state = 12345;
  // With 2^32 possible hashes a repeat is expected after roughly 80,000 names, so the search ends
  // quickly; the fixed start value makes each run find the same pair.
  while (a.empty()) {
    std::string name(8, 'A');
    for (char& c : name) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      c = static_cast<char>('A' + (state >> 33) % 26);
    }
    // Upper-case names: their NameHash is the plain CRC-32 of their bytes.
    auto [it, fresh] = seen.emplace(ChecksumCRC32(0, name.data(), 8), name);
    // The same name drawn twice also lands here and is no collision, hence the comparison.
    if (!fresh && it->second != name) {
      a = it->second;
      b = name;
    }
  }
  ASSERT_EQ(NameHash(a), NameHash(b));
  kwtest::ScopedTempFolder dir;
  auto pm = OpenShared(CreateDatabase(dir.File("hash.vlt")));
  TKRBSystemDirectory directory(*pm);
  directory.Load();
  TKRBTableListFile list(*pm);
  list.OpenListFile(directory.FindFile(SystemFileTableList));
  TKRBTableListEntry ea, eb;
  ea.SetName(a);
  ea.SetTableID(1);
  eb.SetName(b);
  eb.SetTableID(2);
  list.AddEntry(ea);
  // Only a is listed, so a lookup that trusted the hash alone would wrongly report b.
  EXPECT_FALSE(list.TableExists(b));
  list.AddEntry(eb);
  TKRBTableListEntry found;
  ASSERT_TRUE(list.FindEntry(b, found));
  EXPECT_EQ(found.TableID(), 2);
  list.DeleteEntry(a);
  EXPECT_TRUE(list.TableExists(b));
  pm->CommitPages(SystemSessionID);
}

TEST(SystemFilesTest, DamagedSystemFilesRaiseEngineErrors) {
  kwtest::ScopedTempFolder dir;
  const std::string path = CreateDatabase(dir.File("bad.vlt"));
  const auto original = ReadAll(path);
  auto data = [](std::vector<std::uint8_t>& b, int page) { return b.data() + 298 + page * 4096 + 40; };
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::function<void(TKRBDiskPageManager&)> use;
    int code;
  };
  auto load_directory = [](TKRBDiskPageManager& pm) { TKRBSystemDirectory(pm).Load(); };
  auto load_list = [](TKRBDiskPageManager& pm) {
    TKRBTableListFile list(pm);
    list.OpenListFile(5);
    list.Load();
  };
  auto open_sessions = [](TKRBDiskPageManager& pm) { TKRBActiveSessionsFile(pm).OpenSessionsFile(4); };
  // The sizes are chosen to fail at different checks. 1000 is not a multiple of the 544-byte
  // entry, while 544 * 20 = 10880 is, but needs more than the single page in the chain.
  const std::vector<Case> cases = {
      {"directory of one entry", [&](auto& b) { StoreLE32(data(b, 3) + 4, 5); }, load_directory, 10633},
      {"table list of 1000 bytes", [&](auto& b) { StoreLE32(data(b, 5) + 4, 1000); }, load_list, 40002},
      {"table list beyond its chain", [&](auto& b) { StoreLE32(data(b, 5) + 4, 544 * 20); }, load_list, 10663},
      {"sessions file of size 0", [&](auto& b) { StoreLE32(data(b, 4) + 4, 0); }, open_sessions, 10645},
      {"sessions file bigger than the database", [&](auto& b) { StoreLE32(data(b, 4) + 4, 1 << 30); }, open_sessions,
       10993},
  };
  for (const Case& c : cases) {
    // Every case damages a new copy of the intact file, so no damage carries over to the next.
    auto bytes = original;
    c.damage(bytes);
    WriteAll(path, bytes);
    auto pm = OpenShared(path);
    EXPECT_ENGINE_ERROR(c.use(*pm), c.code) << c.what;
  }
}

// Session slots are byte locks: another process sees them taken, and gets them back when the
// holder releases them or dies.
TEST(SystemFilesTest, SessionSlotsAcrossProcesses) {
  kwtest::ScopedTempFolder dir;
  const std::string path = CreateDatabase(dir.File("slots.vlt"), 3);
  auto pm = OpenShared(path);
  TKRBActiveSessionsFile sessions(*pm);
  ASSERT_TRUE(sessions.OpenSessionsFile(4));
  EXPECT_EQ(sessions.SlotCount(), 3);
  EXPECT_EQ(sessions.AcquireSlot(), 0);
  EXPECT_EQ(sessions.AcquireSlot(), 1);

  Pipe to_child, to_parent;
  // The child's return codes 1 to 5 tell which step failed. The two pipes force the order: the
  // child fills the last slot, the parent releases slot 0, the child takes it, and the parent then
  // finds nothing free.
  const pid_t child = StartChild([&] {
    auto cpm = OpenShared(path);
    TKRBActiveSessionsFile s(*cpm);
    if (!s.OpenSessionsFile(4)) return 1;
    if (s.AcquireSlot() != 2) return 2;
    if (kwtest::EngineErrorCode([&] { s.AcquireSlot(); }) != 10842) return 3;  // all three taken
    to_parent.Send('a');
    if (to_child.Receive() != 'r') return 4;  // the parent released slot 0
    if (s.AcquireSlot() != 0) return 5;
    to_parent.Send('b');
    to_child.Receive();  // wait to be killed, holding slots 0 and 2
    return 0;
  });
  ASSERT_EQ(to_parent.Receive(), 'a');
  sessions.ReleaseSlot(0);
  to_child.Send('r');
  ASSERT_EQ(to_parent.Receive(), 'b');
  EXPECT_ENGINE_ERROR(sessions.AcquireSlot(), 10842);
  ::kill(child, SIGKILL);
  EXPECT_EQ(WaitChild(child), -1);
  EXPECT_EQ(sessions.AcquireSlot(), 0);  // a killed process gives its slots back
  EXPECT_EQ(sessions.AcquireSlot(), 2);
  EXPECT_NO_THROW(sessions.ReleaseSlot(1));
  // A slot that is no longer held is refused, so a double release shows up as an error.
  EXPECT_ENGINE_ERROR(sessions.ReleaseSlot(1), 20095);
}

TEST(SystemFilesTest, PFSMapFileKeepsRangeOrderAndChecksItsRecords) {
  kwtest::ScopedTempFolder dir;
  auto pm = OpenShared(CreateDatabase(dir.File("map.vlt")));
  TKRBTablePFSMapFile map(*pm, nullptr);
  const std::int32_t first = map.CreateMapFile(1);
  pm->CommitPages(SystemSessionID);
  map.OpenMapFile(first, false);
  map.Load(1);
  EXPECT_EQ(map.Count(), 0);
  std::vector<std::int32_t> pages;
  for (int i = 0; i < 3; ++i) pages.push_back(pm->AllocatePageNo());
  // Records keep the order of the calls, because a record's position stands for its range; sorting
  // them by page number would give the counts to the wrong pages.
  map.AddTablePFSPage(1, pages[2]);
  map.AddTablePFSPage(1, pages[0]);  // a lower number for the next range stays behind
  EXPECT_ENGINE_ERROR(map.AddTablePFSPage(1, pages[2]), 10480);
  map.Records[0].RecordCount = 3;
  map.Records[1].RecordCount = 5;
  map.CoveredLimit = pages[2] + 1;
  map.Save(1);
  pm->CommitPages(1);
  TKRBTablePFSMapFile again(*pm, nullptr);
  again.OpenMapFile(first, false);
  again.Load(2);
  ASSERT_EQ(again.Count(), 2);
  EXPECT_EQ(again.Records[0].TablePFSPage, pages[2]);
  EXPECT_EQ(again.Records[1].TablePFSPage, pages[0]);
  EXPECT_EQ(again.GetRecordCount(), 8);
  // The state is taken before EmptyMap, so restoring must bring back both records and their
  // counts, 3 + 5 = 8.
  auto state = again.SaveState();
  again.EmptyMap(2);
  again.RestoreState(state.get());
  EXPECT_EQ(again.GetRecordCount(), 8);
  EXPECT_ENGINE_ERROR(again.RestoreState(nullptr), 10840);
  pm->RollbackPages(2);
}

}  // namespace
}  // namespace krb
