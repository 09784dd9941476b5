// A restructure of a disk table killed at every write: a child process adds a column to ANIMALS
// (which ENTRIES references) through the components, and a fault ends it at its k-th write
// (database file and journal alike). The parent connects the file again, as a program would,
// and finds the old or the new ANIMALS under its own name with every row, the reference from
// ENTRIES holding under its own name, and no table of the restructure left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/components/component_test_support.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/disk/journal.h"
#include "engine/testing/fault_injection.h"

namespace krb::componenttest {
namespace {

constexpr int kAnimals = 24;
constexpr std::int64_t kWriteCountBase = std::int64_t{1} << 40;  // reports above it are counts

std::vector<char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class RestructureCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    // The starting file: ANIMALS with its rows, ENTRIES referencing two of them.
    TKRBDatabase d;
    Connect(d, base_);
    d.CreateDatabase();
    d.Open();
    CreateAnimals(alias_, "ANIMALS");
    TKRBTable animals;
    UseTable(animals, alias_, "ANIMALS");
    animals.Open();
    for (int i = 1; i <= kAnimals; ++i) AddAnimal(animals, "Tier " + std::to_string(i), 80 + i);
    animals.Close();
    CreateEntries(alias_, "ENTRIES", "ANIMALS", {2, 7});
    d.Close();
    base_bytes_ = ReadFile(base_);
  }

  void Connect(TKRBDatabase& d, const std::string& file) const {
    d.SetDatabaseName(alias_);
    d.SetDatabaseFileName(file);
    d.LockParams.SetRetryCount(5);
    d.LockParams.SetDelay(1);
  }

  void Fresh() const {
    std::filesystem::remove(JournalFileName(path_));
    WriteFile(path_, base_bytes_);
  }

  // In a child: the restructure through `fs`, armed by `arm` once the file is open.
  TKRBChildOutcome Run(const std::function<void(TKRBFaultInjectionFileSystem&)>& arm) const {
    return RunInChildProcess([&](const TKRBReportFunction& report) {
      TKRBFaultInjectionFileSystem fs;
      {
        // The file's database object writes through the fault-injecting file system.
        TKRBDiskDatabaseData object;
        object.DatabaseName = alias_;
        object.DatabaseFileName = std::u16string(path_.begin(), path_.end());
        object.SetPageManagerFactory(
            [&fs](const TKRBRetryParams& params) { return std::make_unique<TKRBDiskPageManager>(params, &fs); });
        {
          auto& list = DatabaseDataList();
          std::lock_guard<std::recursive_mutex> guard(list.Mutex);
          list.Items.push_back(&object);
        }
        TKRBDatabase d;
        Connect(d, path_);
        d.Open();
        arm(fs);
        TKRBTable t;
        UseTable(t, alias_, "ANIMALS");
        t.Open();
        t.Close();
        AddRingColumn(t);
        std::string log;
        if (!t.RestructureTable(log)) throw std::runtime_error("restructure failed: " + log);
        report(1);
        d.Close();
        auto& list = DatabaseDataList();
        std::lock_guard<std::recursive_mutex> guard(list.Mutex);
        list.Items.erase(std::remove(list.Items.begin(), list.Items.end(), &object), list.Items.end());
      }
      report(kWriteCountBase + fs.WriteCount());
    });
  }

  // What the file holds after a connect: "" when it is as it must be, else the problem.
  std::string Check(bool restructured_reported) const {
    try {
      TKRBDatabase d;
      Connect(d, path_);
      d.Open();
      std::vector<std::string> tables;
      d.SessionObject()->GetTableNames(tables);
      std::sort(tables.begin(), tables.end());
      if (tables != std::vector<std::string>{"ANIMALS", "ENTRIES"}) {
        std::string list;
        for (const auto& n : tables) list += n + " ";
        return "tables: " + list;
      }
      TKRBTable animals;
      UseTable(animals, alias_, "ANIMALS");
      animals.Open();
      const bool is_new = animals.FindField("RING") != nullptr;
      if (restructured_reported && !is_new) return "the restructure returned, but the old table is there";
      std::map<int, std::string> rows;
      for (animals.First(); !animals.Eof(); animals.Next()) {
        if (is_new && !animals.FieldByName("RING").IsNull()) return "RING holds a value";
        rows[animals.FieldByName("ID").AsInteger()] =
            animals.FieldByName("NAME").AsString() + "/" + animals.FieldByName("POINTS").AsString();
      }
      if (static_cast<int>(rows.size()) != kAnimals) return "ANIMALS has " + std::to_string(rows.size()) + " rows";
      for (int i = 1; i <= kAnimals; ++i)
        if (rows[i] != "Tier " + std::to_string(i) + "/" + std::to_string(80 + i)) return "row " + std::to_string(i);
      AddAnimal(animals, "Neu", 90);  // the counter goes on after the rows
      if (animals.FieldByName("ID").AsInteger() != kAnimals + 1) return "autoinc gives " + animals.FieldByName("ID").AsString();
      animals.Close();
      TKRBTable entries;
      UseTable(entries, alias_, "ENTRIES");
      entries.Open();
      const std::string reference = CheckReference(entries, "ANIMALS", kAnimals + 1);
      if (!reference.empty()) return "ENTRIES: " + reference;
      entries.Close();
      d.Close();
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

  void Campaign(TKRBFault fault) {
    Fresh();
    TKRBChildOutcome dry = Run([](TKRBFaultInjectionFileSystem&) {});
    ASSERT_TRUE(dry.Completed && !dry.Reports.empty() && dry.Reports.back() > kWriteCountBase) << dry.Failure;
    ASSERT_EQ(Check(true), "") << "without a fault";
    const std::int64_t writes = dry.Reports.back() - kWriteCountBase;
    std::int64_t points = 0;
    for (std::int64_t k = 1; k <= writes; ++k) {
      Fresh();
      TKRBChildOutcome outcome = Run([&](TKRBFaultInjectionFileSystem& fs) { fs.Arm(fault, k); });
      if (!outcome.Faulted) {
        ADD_FAILURE() << "write " << k << ": the child was not ended by its fault " << outcome.Failure;
        continue;
      }
      ++points;
      const bool returned = !outcome.Reports.empty();
      const std::string problem = Check(returned && fault == TKRBFault::kCrash);
      EXPECT_EQ(problem, "") << "write " << k << " of " << writes;
    }
    EXPECT_GT(points, 20);
    std::printf("restructure: %lld writes, %lld crash points\n", static_cast<long long>(writes),
                static_cast<long long>(points));
  }

  kwtest::ScopedTempFolder dir_;
  std::string alias_ = componenttest::Fresh("CRASHDB");
  std::string base_ = dir_.File("base.vlt");
  std::string path_ = dir_.File("crash.vlt");
  std::vector<char> base_bytes_;
};

TEST_F(RestructureCrash, OldOrNewTableAfterACrashAtEveryWrite) { Campaign(TKRBFault::kCrash); }

TEST_F(RestructureCrash, OldOrNewTableAfterAPowerLossAtEveryWrite) { Campaign(TKRBFault::kPowerLoss); }

}  // namespace
}  // namespace krb::componenttest
