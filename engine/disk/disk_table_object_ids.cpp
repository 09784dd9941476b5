// Object IDs (fields, indexes, constraints, sequences) are handed out by the database object's
// sequence, which lives in memory. Once a file is reopened, or another process has added
// objects, that sequence must not fall behind the IDs the file already holds: it is raised to
// the largest stored ID when the file opens and whenever a table's definitions are loaded.
#include <algorithm>

#include "engine/base/cleanup.h"
#include "engine/disk/database_format.h"
#include "engine/disk/disk_table.h"

namespace krb {

namespace {

std::int32_t LargestIn(const TKRBMetaObjectDefs& defs) {
  std::int32_t largest = 0;
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) largest = std::max(largest, defs.GetItem(i)->ObjectID);
  return largest;
}

}  // namespace

std::int32_t TKRBDiskTableData::LargestObjectID() const {
  std::int32_t largest = 0;
  if (FieldManager) largest = std::max(largest, LargestIn(FieldManager->FieldDefs));
  if (IndexManager) largest = std::max(largest, LargestIn(IndexManager->IndexDefs));
  if (ConstraintManager) largest = std::max(largest, LargestIn(ConstraintManager->ConstraintDefs));
  if (SequenceManager) largest = std::max(largest, LargestIn(SequenceManager->Sequences));
  return largest;
}

std::int32_t TKRBDiskTableData::LargestStoredObjectID(const TKRBTableListEntry& entry) {
  entry_ = entry;
  SetTableName(entry.Name());
  exclusive_ = true;
  OpenStructures(SystemSessionID);
  const std::int32_t largest = LargestObjectID();
  CloseStructures();
  return largest;
}

void TKRBDiskDatabaseData::SeedObjectIDs() {
  std::vector<TKRBTableListEntry> entries;
  {
    TKRBTableListLock tables(*this, false, std::try_to_lock);
    if (!tables.Held()) return;
    try {
      table_list_->Load();
      std::vector<std::string> names;
      table_list_->GetTableNames(names);
      for (const std::string& name : names) {
        TKRBTableListEntry entry;
        if (table_list_->FindEntry(name, entry)) entries.push_back(entry);
      }
    } catch (...) {
      entries.clear();
    }
  }
  // A table whose definitions cannot be read now raises when it is opened, and its IDs are
  // taken into account then.
  for (const TKRBTableListEntry& entry : entries) {
    IgnoreCleanupFailure([&] {
      TKRBDiskTableData table(this);
      KeepObjectIDsAbove(table.LargestStoredObjectID(entry));
    });
  }
}

}  // namespace krb
