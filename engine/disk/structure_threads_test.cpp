// Structure changes of one database file from several threads at once: they stage their pages
// under the one system session, so they must take turns; the file stays consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/disk/disk_table_fixture.h"

namespace krb {
namespace {

using namespace disktest;

// Threads of one process take turns for the free-space maps and the Tables byte: they wait for
// each other's commits, which take longer than the short waits of the other tests.
class StructureThreadsTest : public DiskTableFixture {
 protected:
  StructureThreadsTest() { lock_retry_count = 10000; }
};

TEST_F(StructureThreadsTest, TwoThreadsCreatingRenamingAndDroppingTablesKeepTheFileConsistent) {
  TKRBLocalSession& first = Connect();
  TKRBLocalSession& second = Connect();
  const std::int32_t before = UsedPages(first);
  constexpr int kRounds = 12;
  std::atomic<int> failures{0};
  std::string failure_text;
  std::mutex failure_mutex;

  auto work = [&](TKRBLocalSession& s, const std::string& prefix) {
    for (int i = 0; i < kRounds; ++i) {
      const std::string name = prefix + std::to_string(i);
      try {
        CreateAnimals(s, name);
        {
          TKRBLocalCursor c;
          c.Session = &s;
          c.TableName = name;
          c.OpenTable(nullptr, nullptr, nullptr);
          if (Insert(c, i, name) != 0) throw EKRBException(c.LastError, 1);
          c.CloseTable();
        }
        TKRBLocalCursor k;
        k.Session = &s;
        k.TableName = name;
        if (i % 3 == 0) {
          k.RenameTable(name + "R");
          k.TableName = name + "R";
        }
        if (i % 4 != 1) k.DeleteTable(false);
      } catch (const std::exception& e) {
        ++failures;
        std::lock_guard<std::mutex> guard(failure_mutex);
        failure_text += name + ": " + e.what() + "\n";
      }
    }
  };
  std::thread one(work, std::ref(first), "A");
  std::thread two(work, std::ref(second), "B");
  one.join();
  two.join();
  ASSERT_EQ(failures.load(), 0) << failure_text;

  // Every fourth table stays, with its row; then dropping them gives every page back.
  std::vector<std::string> names;
  first.GetTableNames(names);
  std::sort(names.begin(), names.end());
  std::vector<std::string> kept;
  for (const char* prefix : {"A", "B"})
    for (int i = 1; i < kRounds; i += 4) kept.push_back(prefix + std::to_string(i) + (i % 3 == 0 ? "R" : ""));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names, kept);
  for (const std::string& name : kept) {
    TKRBLocalCursor& c = Open(first, name);
    EXPECT_EQ(c.GetRecordCount(), 1) << name;
    Close(c);
    TKRBLocalCursor k;
    k.Session = &first;
    k.TableName = name;
    k.DeleteTable(false);
  }
  EXPECT_EQ(UsedPages(first), before);
}

// A create that fails after its table object was listed (here: two fields of one name) frees the
// object; another thread's opens walk the same list meanwhile and must never meet it half freed.
TEST_F(StructureThreadsTest, AFailedCreateBesideAnotherThreadsOpensFreesItsObjectOffTheList) {
  TKRBLocalSession& creator = Connect();
  TKRBLocalSession& opener = Connect();
  CreateAnimals(opener);
  std::atomic<bool> creating{true};
  std::string open_fault;
  std::thread opens([&] {
    while (creating) {
      try {
        TKRBLocalCursor c;
        c.Session = &opener;
        c.TableName = "ANIMALS";
        c.OpenTable(nullptr, nullptr, nullptr);
        c.CloseTable();
      } catch (const std::exception& e) {
        open_fault = e.what();
        return;
      }
    }
  });
  int refused = 0;
  for (int i = 0; i < 500; ++i) {
    TKRBFieldDefs fields;
    TKRBIndexDefs indexes;
    TKRBConstraintDefs constraints;
    testing_support::AddField(fields, "A", aftInteger);
    testing_support::AddField(fields, "A", aftInteger);
    TKRBLocalCursor c;
    c.Session = &creator;
    c.TableName = "TWICE" + std::to_string(i);
    try {
      c.CreateTable(fields, indexes, constraints);
    } catch (const EKRBException& e) {
      if (e.NativeError() == 11430) ++refused;
    }
  }
  creating = false;
  opens.join();
  EXPECT_EQ(refused, 500);
  EXPECT_EQ(open_fault, "");
  std::vector<std::string> names;
  creator.GetTableNames(names);
  EXPECT_EQ(names, std::vector<std::string>{"ANIMALS"});
}

TEST_F(StructureThreadsTest, TwoThreadsFightingOverOneNameLeaveOneTableOrNone) {
  TKRBLocalSession& first = Connect();
  TKRBLocalSession& second = Connect();
  const std::int32_t before = UsedPages(first);
  // Creating replaces, dropping may find the table gone: refusals are fine, damage is not.
  auto work = [&](TKRBLocalSession& s) {
    for (int i = 0; i < 15; ++i) {
      try {
        CreateAnimals(s, "SHARED");
      } catch (const EKRBException&) {
      }
      try {
        TKRBLocalCursor k;
        k.Session = &s;
        k.TableName = "SHARED";
        if (i % 2 == 0) k.DeleteTable(false);
      } catch (const EKRBException&) {
      }
    }
  };
  std::thread one(work, std::ref(first));
  std::thread two(work, std::ref(second));
  one.join();
  two.join();
  if (first.TableExists("SHARED")) {
    TKRBLocalCursor& c = Open(first, "SHARED");
    EXPECT_EQ(c.GetRecordCount(), 0);
    EXPECT_EQ(Insert(c, 1, "Erna"), 0) << c.LastError;
    Close(c);
    TKRBLocalCursor k;
    k.Session = &first;
    k.TableName = "SHARED";
    k.DeleteTable(false);
  }
  EXPECT_EQ(UsedPages(first), before);
}

}  // namespace
}  // namespace krb
