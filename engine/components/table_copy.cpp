// Copying a dataset's records into a table, and the table restructure built on it.
#include <algorithm>
#include <cstring>

#include "engine/components/component_errors.h"
#include "engine/components/component_support.h"
#include "engine/components/table_component.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/metadata_constraints.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"
#include "platform/db/field.h"

namespace krb {

namespace {
struct FieldPair {
  db::TField* Source;
  db::TField* Dest;
  std::int32_t EngineField;  // the Dest field among the table's fields, -1 when none
  bool AutoInc;
  bool Descending;           // the sequence counts down
};

void CopyValue(const db::TField& source, db::TField& dest) {
  if (source.IsNull()) {
    dest.Clear();
  } else if (dest.DataType() == db::ftLargeint) {
    dest.SetAsLargeInt(source.AsLargeInt());
  } else if (dest.DataType() == db::ftBytes || dest.DataType() == db::ftVarBytes) {
    dest.SetAsString(source.AsString());
  } else {
    dest.SetValue(source.Value());
  }
}

std::string Line(std::string_view format, std::initializer_list<FormatArg> args) {
  return FormatMessageText(format, args) + "\r\n";
}
}  // namespace

void CopyDataSetToTable(db::TDataSet& source, TKRBTable& dest, std::string& log, int operation) {
  log.clear();
  source.CheckBrowseMode();
  // INSERT ... SELECT into a disk table lands whole or not at all.
  TKRBDatabase* database = dest.Database();
  bool own_transaction = false;
  if (operation == 2 && database != nullptr && database->SessionObject() != nullptr &&
      !database->InTransaction() && database->SessionObject()->DatabaseData != nullptr &&
      database->SessionObject()->DatabaseData->SupportsTransactions()) {
    database->StartTransaction();
    own_transaction = true;
  }
  try {
    TKRBCursor* cursor = dest.Cursor();
    std::vector<FieldPair> pairs;
    for (int i = 0; i < source.FieldCount(); ++i) {
      db::TField& s = source.Fields()[i];
      if (dest.FieldDefs().IndexOf(s.FieldName()) < 0) continue;
      db::TField* d = dest.FindField(s.FieldName());
      if (d == nullptr) continue;
      FieldPair p{&s, d, -1, false, false};
      if (cursor != nullptr) {
        p.EngineField = cursor->FieldDefs.IndexOfName(d->FieldName());
        if (p.EngineField >= 0) {
          const TKRBFieldDef* f = cursor->FieldDefs.GetFieldDef(p.EngineField);
          p.AutoInc = f->IsAutoInc();
          p.Descending = f->AutoincIncrement < 0;
        }
      }
      pairs.push_back(p);
    }
    std::vector<std::int64_t> extreme(pairs.size(), 0);
    std::vector<bool> seen(pairs.size(), false);
    const db::TBookmark bookmark = source.Active() && !source.IsEmpty() ? source.GetBookmark() : db::TBookmark{};
    int counter = 1;
    try {
      source.First();
    } catch (const rtl::Exception&) {
      log += "Cannot retrieve first record";
    }
    while (log.empty() || log.find("Cannot retrieve first record") == std::string::npos) {
      if (source.Eof()) break;
      dest.Append();
      bool whole = true;
      for (std::size_t i = 0; i < pairs.size() && whole; ++i) {
        try {
          CopyValue(*pairs[i].Source, *pairs[i].Dest);
          if (pairs[i].AutoInc && !pairs[i].Source->IsNull()) {
            const std::int64_t v = pairs[i].Source->AsLargeInt();
            if (!seen[i]) {
              extreme[i] = v;
              seen[i] = true;
            } else {
              extreme[i] = pairs[i].Descending ? std::min(extreme[i], v) : std::max(extreme[i], v);
            }
          }
        } catch (const rtl::Exception& e) {
          // The record is not posted with a value missing: it is left out and reported.
          log += Line("Error copying table. Record #%d was not imported, field '%s' could not be copied: %s",
                      {counter, pairs[i].Source->FieldName(), e.Message()});
          whole = false;
        }
      }
      if (whole) {
        try {
          dest.Post();
        } catch (const rtl::Exception& e) {
          log += Line("Error copying table. Record #%d was not imported due to error: %s", {counter, e.Message()});
          whole = false;
        }
      }
      if (!whole) dest.Cancel();
      ++counter;
      try {
        source.Next();
      } catch (const rtl::Exception&) {
        log += "\r\n" + Line("Cannot retieve record #%d, operation aborted. %d records were successfully copied",
                             {counter, counter - 1});
        break;
      }
    }
    // Explicit autoincrement values move the counters past them (never back).
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (!seen[i] || cursor == nullptr) continue;
      const std::int64_t last = cursor->GetLastAutoincValue(pairs[i].EngineField);
      const bool advance = pairs[i].Descending ? extreme[i] < last : extreme[i] > last;
      if (advance) cursor->SetLastAutoincValue(pairs[i].EngineField, extreme[i]);
    }
    if (!bookmark.empty()) {
      try {
        source.GotoBookmark(bookmark);
      } catch (...) {
      }
    }
  } catch (...) {
    if (own_transaction) {
      try {
        database->Rollback();
      } catch (...) {
      }
    }
    throw;
  }
  if (own_transaction) {
    if (log.empty())
      database->Commit(true);
    else
      database->Rollback();
  }
}

// ---- restructure ----------------------------------------------------------------------------

bool TKRBTable::RestructureTable(std::string& log) {
  CheckInactive();
  const std::string incoming = log;
  const std::string name = table_name_;
  const bool was_exclusive = Exclusive;
  Exclusive = true;
  struct Reference {
    std::string Table;
    std::string Key;
  };

  auto fail = [&](const std::string& cause, const std::string& message) {
    log += FormatMessageText("Error - %s table '%s' failed. ", {"restructure", name}) + cause + "\r\n" + message +
           "\r\n";
  };
  auto step = [&](const char* what) {
    if (OnRestructureStep) OnRestructureStep(what);
  };
  auto message_of = [](std::exception_ptr p) -> std::string {
    try {
      std::rethrow_exception(p);
    } catch (const rtl::Exception& e) {
      return e.Message();
    } catch (...) {
      return "Unknown error";
    }
  };

  TKRBTable copy;
  copy.SetSessionName(SessionName());
  copy.SetDatabaseName(DatabaseName());
  copy.temporary_ = temporary_;
  copy.MemoryTableAllocBy = MemoryTableAllocBy;
  copy.Exclusive = true;
  auto free_name = [&](const std::string& prefix) {
    for (int n = 1;; ++n) {
      copy.table_name_ = prefix + std::to_string(n);
      if (!copy.Exists()) return copy.table_name_;
    }
  };
  std::string copy_name;
  std::string backup_name;
  try {
    copy_name = free_name("TEMP_TABLE_" + name + "_");
    backup_name = free_name("KRB_BACKUP_" + name + "_");
  } catch (...) {
    fail("Cannot create structure for new table due to error: ", message_of(std::current_exception()));
    Exclusive = was_exclusive;
    return false;
  }
  copy.table_name_ = copy_name;
  copy.AdvFieldDefs.Assign(RestructureAdvFieldDefs);
  copy.index_defs_ = RestructureIndexDefs;
  copy.ForeignKeyDefs.Assign(RestructureForeignKeyDefs);
  for (int i = 0; i < copy.ForeignKeyDefs.Count(); ++i) {
    TKRBForeignKeyDef* k = copy.ForeignKeyDefs.Items(i);
    if (SameName(k->ReferencedTable, name)) k->ReferencedTable = copy_name;
  }

  // Renames a table of this database (the component's own name stays).
  auto rename = [&](const std::string& from, const std::string& to) {
    TKRBConnectionFlagHold hold(*this, 3);
    std::unique_ptr<TKRBLocalCursor> c = PrivateCursor();
    c->TableName = from;
    c->RenameTable(to);
  };
  auto drop = [&](const std::string& table) {
    TKRBConnectionFlagHold hold(*this, 3);
    std::unique_ptr<TKRBLocalCursor> c = PrivateCursor();
    c->TableName = table;
    c->DeleteTable(true);
  };
  // Points the referencing table's foreign key at `target`.
  auto repoint = [&](const Reference& r, const std::string& target) {
    TKRBConnectionFlagHold hold(*this, 3);
    std::unique_ptr<TKRBLocalCursor> c = PrivateCursor();
    c->TableName = r.Table;
    c->OpenTable(nullptr, nullptr, nullptr);
    c->RefreshMetadata();
    const TKRBMetaObjectDef* found = c->ConstraintDefs.FindByName(r.Key);
    if (found == nullptr) RaiseComponentError(TKRBComponentError::ForeignKeyNotFound, {r.Key});
    TKRBConstraintDefForeignKey def;
    def.Assign(*found);
    def.Name1 = target;
    c->DropConstraint(r.Key, false, false);
    c->AddForeignKey(def);
  };
  auto drop_quietly = [&](const std::string& table) {
    try {
      drop(table);
    } catch (...) {
    }
  };
  auto finish = [&](bool ok) {
    try {
      copy.Close();
    } catch (...) {
    }
    try {
      Close();
    } catch (...) {
    }
    Exclusive = was_exclusive;
    return ok && log == incoming;
  };

  // 1. The copy with the new structure, filled with the rows; the original is untouched.
  bool created = false;
  try {
    step("create copy");
    copy.CreateTable();
    created = true;
    step("open copy");
    copy.Open();
  } catch (...) {
    fail(FormatMessageText(created ? "Cannot open temporary table '%s' due to error: "
                                   : "Cannot create temporary table '%s' due to error: ",
                           {copy_name}),
         message_of(std::current_exception()));
    finish(false);
    if (created) drop_quietly(copy_name);
    return false;
  }
  // The foreign keys other tables hold on this one: they follow it to the new table.
  std::vector<Reference> references;
  try {
    step("open source");
    Open();
    for (std::int32_t i = 0; i < cursor_->ConstraintDefs.GetCount(); ++i) {
      const TKRBConstraintDef* c = cursor_->ConstraintDefs.GetConstraintDef(i);
      if (c->ConstraintType != ctForeignKeyAction) continue;
      const auto* action = static_cast<const TKRBConstraintDefForeignKeyAction*>(c);
      if (!SameName(action->Name1, name)) references.push_back({action->Name1, action->Name2});
    }
  } catch (...) {
    fail("Cannot open source table due to error: ", message_of(std::current_exception()));
    finish(false);
    drop_quietly(copy_name);
    return false;
  }
  try {
    step("copy records");
    std::string copy_log;
    CopyDataSetToTable(*this, copy, copy_log, 3);
    if (!copy_log.empty()) fail("Cannot copy data due to error: ", copy_log);
  } catch (...) {
    fail("Cannot copy records to temporary table due to error: ", message_of(std::current_exception()));
  }
  try {
    step("close copy");
    copy.Close();
    Close();
  } catch (...) {
    fail("Cannot close temporary table due to error: ", message_of(std::current_exception()));
  }
  if (log != incoming) {
    finish(false);
    drop_quietly(copy_name);
    return false;
  }

  // 2. Swap by renaming: at every moment the original or the new table carries the name.
  try {
    step("rename source");
    rename(name, backup_name);
  } catch (...) {
    fail("Cannot delete table due to error: ", message_of(std::current_exception()));
    finish(false);
    drop_quietly(copy_name);
    return false;
  }
  try {
    step("rename copy");
    rename(copy_name, name);
  } catch (...) {
    fail(FormatMessageText("Cannot rename temporary table '%s' due to error: ", {copy_name}),
         message_of(std::current_exception()));
    try {
      rename(backup_name, name);
      drop_quietly(copy_name);
    } catch (...) {
    }
    return finish(false);
  }
  std::size_t moved = 0;
  try {
    for (; moved < references.size(); ++moved) {
      step("repoint references");
      repoint(references[moved], name);
    }
  } catch (...) {
    fail("Cannot recreate foreign keys referencing this table due to error: ", message_of(std::current_exception()));
    try {
      while (moved > 0) repoint(references[--moved], backup_name);
      rename(name, copy_name);
      rename(backup_name, name);
      drop_quietly(copy_name);
    } catch (...) {
    }
    return finish(false);
  }
  try {
    step("drop backup");
    drop(backup_name);
  } catch (...) {
    fail("Cannot delete table due to error: ", message_of(std::current_exception()));
    try {
      for (const Reference& r : references) repoint(r, backup_name);
      rename(name, copy_name);
      rename(backup_name, name);
      drop_quietly(copy_name);
    } catch (...) {
    }
    return finish(false);
  }
  return finish(true);
}

}  // namespace krb
