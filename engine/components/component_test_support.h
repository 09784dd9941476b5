// Databases for the component tests: a named in-memory database, and a database file in a
// temporary folder whose shared database object the test registers itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/components/database_component.h"
#include "engine/components/session_component.h"
#include "engine/components/table_component.h"
#include "engine/disk/disk_database.h"
#include "engine/testing/engine_error.h"
#include "platform/testing/temp_folder.h"
#include "engine/base/krb_exception.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_session.h"
#include "platform/db/field.h"
#include "platform/db/stream.h"

namespace krb::componenttest {

inline std::string Fresh(const std::string& prefix) {
  static std::atomic<int> counter{0};
  return prefix + std::to_string(++counter);
}

// The native code of the engine error `f` raises; 0 when it raises none, -1 for another error.
inline int NativeCodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EKRBException& e) {
    return e.NativeError();
  } catch (...) {
    return -1;
  }
  return 0;
}

// The message of whatever `f` raises ("" when nothing).
inline std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
  return {};
}

// Where the tests' tables live: an in-memory database, or a database file.
class TestDatabase {
 public:
  explicit TestDatabase(bool on_disk) : on_disk_(on_disk), alias_(Fresh(on_disk ? "DISKDB" : "MEMDB")) {
    InitializeDatabaseDataList();
    if (on_disk_) {
      file_ = dir_.File(alias_ + ".vlt");
      object_ = std::make_unique<TKRBDiskDatabaseData>();
      object_->DatabaseName = alias_;
      object_->DatabaseFileName = std::u16string(file_.begin(), file_.end());
      {
        auto& list = DatabaseDataList();
        std::lock_guard<std::recursive_mutex> guard(list.Mutex);
        list.Items.push_back(object_.get());
      }
      TKRBLocalSession creator;
      creator.DatabaseName = alias_;
      creator.DatabaseFileName = file_;
      creator.LockRetryCount = 5;
      creator.LockDelay = 1;
      creator.Options = {4096, 8, 367, 4};
      object_->CreateDatabase(&creator);
    }
  }
  ~TestDatabase() {
    if (object_) {
      auto& list = DatabaseDataList();
      std::lock_guard<std::recursive_mutex> guard(list.Mutex);
      list.Items.erase(std::remove(list.Items.begin(), list.Items.end(), object_.get()), list.Items.end());
    }
  }
  // A component for the database under the test's alias (not yet connected).
  std::unique_ptr<TKRBDatabase> Component(TKRBSession* session = nullptr) const {
    auto d = std::make_unique<TKRBDatabase>(session);
    Configure(*d);
    return d;
  }
  void Configure(TKRBDatabase& d) const {
    d.SetDatabaseName(alias_);
    if (on_disk_) {
      d.SetDatabaseFileName(file_);
      d.LockParams.SetRetryCount(5);
      d.LockParams.SetDelay(1);
    } else {
      d.SetInMemory(true);
    }
  }
  const std::string& Alias() const { return alias_; }
  const std::string& File() const { return file_; }
  // In a child process: a database object of its own on the same file under a fresh alias, in
  // place of the test's, as another program would have it; the alias, connected through a
  // component `d`, waiting for locks `retry_count` times 1 ms.
  std::string OpenAsAnotherProcess(TKRBDatabase& d, std::int32_t retry_count = 5) const {
    const std::string other = Fresh("OTHERDB");
    auto object = std::make_unique<TKRBDiskDatabaseData>();
    object->DatabaseName = other;
    object->DatabaseFileName = std::u16string(file_.begin(), file_.end());
    {
      auto& list = DatabaseDataList();
      std::lock_guard<std::recursive_mutex> guard(list.Mutex);
      std::erase(list.Items, object_.get());
      list.Items.push_back(object.release());
    }
    d.SetDatabaseName(other);
    d.SetDatabaseFileName(file_);
    d.LockParams.SetRetryCount(retry_count);
    d.LockParams.SetDelay(1);
    d.Open();
    return other;
  }
  bool OnDisk() const { return on_disk_; }
  TKRBDatabaseData* Object() const { return object_.get(); }

 private:
  bool on_disk_;
  std::string alias_;
  kwtest::ScopedTempFolder dir_;
  std::string file_;
  std::unique_ptr<TKRBDiskDatabaseData> object_;
};

// Points `t` at `table` of the database `alias`.
inline void UseTable(TKRBTable& t, const std::string& alias, const std::string& table) {
  t.SetDatabaseName(alias);
  t.SetTableName(table);
}

inline TKRBAdvFieldDef& AddField(TKRBAdvFieldDefs& defs, const std::string& name, TKRBAdvancedFieldType type,
                                 std::int32_t size = 0) {
  TKRBAdvFieldDef& f = defs.Add();
  f.Name = name;
  f.DataType = type;
  f.Size = size;
  return f;
}

struct TestField {
  std::string Name;
  TKRBAdvancedFieldType Type;
  std::int32_t Size = 0;
};

// Creates `table` in `alias` with `fields` through `t`, which is left closed and pointing at it.
inline void CreateTestTable(TKRBTable& t, const std::string& alias, const std::string& table,
                            std::initializer_list<TestField> fields) {
  UseTable(t, alias, table);
  for (const TestField& f : fields) AddField(t.AdvFieldDefs, f.Name, f.Type, f.Size);
  t.CreateTable();
}

// A table ANIMALS (ID autoinc primary key, NAME string 20 required, CLASS string 10 with
// default 'A', POINTS integer, BORN date) in the database `alias`.
inline void CreateAnimals(const std::string& alias, const std::string& table) {
  TKRBTable t;
  UseTable(t, alias, table);
  AddField(t.AdvFieldDefs, "ID", aftAutoIncInteger);
  AddField(t.AdvFieldDefs, "NAME", aftChar, 20).Required = true;
  TKRBAdvFieldDef& cls = AddField(t.AdvFieldDefs, "CLASS", aftChar, 10);
  cls.DefaultValue.Clear(AdvancedToBaseType(aftChar));
  cls.DefaultValue.SetAsString("A");
  AddField(t.AdvFieldDefs, "POINTS", aftInteger);
  AddField(t.AdvFieldDefs, "BORN", aftDate);
  t.IndexDefs().Add("PK_" + table, "ID", {db::ixPrimary});
  t.CreateTable();
}

inline void AddAnimal(TKRBTable& t, const std::string& name, int points) {
  t.Append();
  t.FieldByName("NAME").SetAsString(name);
  t.FieldByName("POINTS").SetAsInteger(points);
  t.Post();
}

// A table `table` (ANIMAL integer) whose key FK_ANIMAL references `animals`, with one row per id.
inline void CreateEntries(const std::string& alias, const std::string& table, const std::string& animals,
                          std::initializer_list<int> ids) {
  TKRBTable entries;
  CreateTestTable(entries, alias, table, {{"ANIMAL", aftInteger}});
  TKRBForeignKeyDef key;
  key.Name = "FK_ANIMAL";
  key.ReferencedTable = animals;
  key.Columns = "ANIMAL";
  entries.AddForeignKey(key);
  entries.Open();
  for (int id : ids) {
    entries.Append();
    entries.FieldByName("ANIMAL").SetAsInteger(id);
    entries.Post();
  }
}

// What the restructure tests change: a column RING char(12) is added.
inline void AddRingColumn(TKRBTable& t) { AddField(t.RestructureAdvFieldDefs, "RING", aftChar, 12); }

// "" when the open `entries` has its one key FK_ANIMAL on `animals`, refuses a missing animal
// and takes the present one (and lets it go again); otherwise what is wrong.
inline std::string CheckReference(TKRBTable& entries, const std::string& animals, int present) {
  if (entries.ForeignKeyDefs.Count() != 1 || entries.ForeignKeyDefs.Items(0)->Name != "FK_ANIMAL" ||
      entries.ForeignKeyDefs.Items(0)->ReferencedTable != animals)
    return "not one key FK_ANIMAL on " + animals;
  entries.Append();
  entries.FieldByName("ANIMAL").SetAsInteger(999);
  if (MessageOf([&] { entries.Post(); }).empty()) return "a missing animal is taken";
  entries.Cancel();
  entries.Append();
  entries.FieldByName("ANIMAL").SetAsInteger(present);
  const std::string refused = MessageOf([&] { entries.Post(); });
  if (!refused.empty()) return "a present animal is refused: " + refused;
  entries.Delete();
  return {};
}

}  // namespace krb::componenttest
