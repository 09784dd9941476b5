// Restructuring a table (ALTER TABLE): a copy with the new structure is filled with the rows and
// takes the table's name; the foreign keys other tables hold on the table follow it. The
// original is never lost:
//   1. the copy "TEMP_TABLE_<table>_<n>" is created and filled (the original untouched);
//   2. each referencing table gets its key again as "KRBFKTNP_<key>", referencing the copy;
//   3. the referencing tables' old keys are dropped;
//   4. the original is renamed to "KRB_BACKUP_<table>_<n>";
//   5. the copy is renamed to the table's name, which takes the prefix off the keys of step 2;
//   6. the backup is dropped.
// The table is the restructure's alone from its start to its end: other sessions of the process
// wait at its name (TKRBDatabaseData::HoldTable), other processes at its X, held on the table
// and on the copy until the copy has its name and the original is gone; a restructure that
// cannot have the table in time starts nothing. So no write of another session goes to the
// original once its rows are copied. The tables a foreign key links to it, either way, are held
// the same way for the whole run: the steps change their keys, and another restructure of one
// of them would otherwise meet this one's table under its copy's or backup's name. Every
// restructure takes its holds in one order of the names, so two that need each other's tables
// never hold one each and wait for the other.
// Within one process every failure undoes the steps done, in reverse; an undo step that fails
// stops the undo, and what is left is completed or undone as after a process that died there.
// A process that dies between the steps leaves the tables of one number n behind; the first
// connect of a database file completes or undoes them (CompleteInterruptedRestructures), so the
// old or the new table carries the name again.
#include <algorithm>
#include <cctype>
#include <functional>
#include <list>
#include <map>
#include <memory>

#include "engine/components/component_errors.h"
#include "engine/components/component_support.h"
#include "engine/components/table_component.h"
#include "engine/foundation/metadata_constraints.h"
#include "engine/foundation/name_routines.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"
#include "engine/storage/table_data.h"
#include "platform/rtl/threads.h"

namespace krb {

namespace {

const std::string kCopyPrefix = "TEMP_TABLE_";
const std::string kBackupPrefix = "KRB_BACKUP_";
const std::string kTempKeyPrefix = "KRBFKTNP_";
// "Table '%s' does not exist in the database file '%s'".
constexpr int kTableNotInFile = 10797;

std::string CopyName(const std::string& table, int n) { return kCopyPrefix + table + "_" + std::to_string(n); }
std::string BackupName(const std::string& table, int n) {
  return kBackupPrefix + table + "_" + std::to_string(n);
}

// Tables in the order a restructure takes its holds: by the names' hash (equal for two spellings
// of one name), then by their upper-cased text.
using HoldOrder = std::map<std::pair<std::uint32_t, std::string>, std::string>;
void AddInHoldOrder(HoldOrder& tables, const std::string& table) {
  std::string upper = table;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  tables.emplace(std::make_pair(NameHash(table), std::move(upper)), table);
}

// Structure operations of one session, each through a private exclusive cursor.
class StructureOps {
 public:
  StructureOps(TKRBBaseSession* session, bool in_memory, bool temporary)
      : session_(session), in_memory_(in_memory), temporary_(temporary) {}

  std::unique_ptr<TKRBLocalCursor> Cursor(const std::string& table, bool open, bool exclusive = true) const {
    auto c = std::make_unique<TKRBLocalCursor>();
    c->Session = session_;
    c->InMemory = in_memory_;
    c->Temporary = temporary_;
    c->TableName = table;
    c->Exclusive = exclusive;
    if (open) {
      c->OpenTable(nullptr, nullptr, nullptr);
      c->RefreshMetadata();
    }
    return c;
  }
  void Rename(const std::string& from, const std::string& to) const { Cursor(from, false)->RenameTable(to); }
  TKRBBaseSession* Session() const { return session_; }
  TKRBDatabaseData* Data() const {
    auto* local = dynamic_cast<TKRBLocalSession*>(session_);
    return local != nullptr ? local->DatabaseData : nullptr;
  }
  bool Shared() const { return in_memory_ || temporary_; }
  // Holds `table` for the restructure (the caller holds its name): a table of a database file
  // through an exclusive cursor, kept open (X, which waits for the others' locks to go); a
  // shared table object once the cursors other sessions opened before the hold are closed
  // (TKRBDatabaseData::WaitForOtherSessions).
  std::unique_ptr<TKRBLocalCursor> Hold(const std::string& table) const {
    if (!Shared()) return Cursor(table, true);
    TKRBDatabaseData* data = Data();
    if (data != nullptr && !data->WaitForOtherSessions(table, session_))
      RaiseTableLockError("X", table, session_->SessionID, 10799);
    return nullptr;
  }
  void Drop(const std::string& table) const { Cursor(table, false)->DeleteTable(true); }
  bool Exists(const std::string& table) const {
    std::vector<std::string> names;
    session_->GetTableNames(names);
    for (const std::string& n : names)
      if (SameName(n, table)) return true;
    return false;
  }
  // The foreign key `name` of `table` ("Cannot find foreign key '%s'" when it has none).
  std::shared_ptr<const TKRBConstraintDefForeignKey> Key(const std::string& table, const std::string& name) const {
    std::unique_ptr<TKRBLocalCursor> c = Cursor(table, true);
    const TKRBMetaObjectDef* found = c->ConstraintDefs.FindByName(name);
    const auto* key = dynamic_cast<const TKRBConstraintDefForeignKey*>(found);
    if (key == nullptr || key->ConstraintType != ctForeignKey)
      RaiseComponentError(TKRBComponentError::ForeignKeyNotFound, {name});
    auto copy = std::make_shared<TKRBConstraintDefForeignKey>();
    copy->Assign(*key);
    return copy;
  }
  bool HasConstraint(const std::string& table, const std::string& name) const {
    return Cursor(table, true)->ConstraintDefs.FindByName(name) != nullptr;
  }
  // Gives `table` the key `def` under `name`, referencing `target`.
  void AddKey(const std::string& table, const TKRBConstraintDefForeignKey& key, const std::string& name,
              const std::string& target) const {
    TKRBConstraintDefForeignKey def;
    def.Assign(key);
    def.SetName(name);
    def.Name1 = target;
    def.Name2.clear();
    def.ID2 = -1;
    Cursor(table, true)->AddForeignKey(def);
  }
  // Drops the key and its action in the referenced table.
  void DropKey(const std::string& table, const std::string& name) const {
    Cursor(table, true)->DropConstraint(name, false, false);
  }
  // `table` and the tables a foreign key links to it (the ones its keys reference and the ones
  // whose keys reference it).
  HoldOrder Linked(const std::string& table, bool exclusive) const {
    HoldOrder linked;
    AddInHoldOrder(linked, table);
    std::unique_ptr<TKRBLocalCursor> c = Cursor(table, true, exclusive);
    for (std::int32_t i = 0; i < c->ConstraintDefs.GetCount(); ++i) {
      const TKRBConstraintDef* d = c->ConstraintDefs.GetConstraintDef(i);
      if (d->ConstraintType == ctForeignKey || d->ConstraintType == ctForeignKeyAction)
        AddInHoldOrder(linked, static_cast<const TKRBConstraintDefForeignKeyAction*>(d)->Name1);
    }
    return linked;
  }
  // The (table, key) pairs of the keys other tables hold on `table`.
  std::vector<std::pair<std::string, std::string>> References(const std::string& table) const {
    std::unique_ptr<TKRBLocalCursor> c = Cursor(table, true);
    std::vector<std::pair<std::string, std::string>> list;
    for (std::int32_t i = 0; i < c->ConstraintDefs.GetCount(); ++i) {
      const TKRBConstraintDef* d = c->ConstraintDefs.GetConstraintDef(i);
      if (d->ConstraintType != ctForeignKeyAction) continue;
      const auto* action = static_cast<const TKRBConstraintDefForeignKeyAction*>(d);
      if (!SameName(action->Name1, table)) list.emplace_back(action->Name1, action->Name2);
    }
    return list;
  }

 private:
  TKRBBaseSession* session_;
  bool in_memory_;
  bool temporary_;
};

// A restructure's holds on its table and on the tables linked to it (see the head comment),
// released in reverse.
struct TableHolds {
  std::list<TKRBTableHold> Names;
  std::vector<std::unique_ptr<TKRBLocalCursor>> Linked;
  std::unique_ptr<TKRBLocalCursor> Source;

  void Release() {
    Source.reset();
    Linked.clear();
    Names.clear();
  }
};

// Holds `table`, the tables linked to it and, as far as they exist, the tables `targets` (the
// ones its new keys will reference). The links are read before the holds, in whatever order; once
// all are held they are read again. A table linked meanwhile, or a linked table missing from the
// file's list at the look (another process's restructure between its two renames), lets the
// holds go; they are taken afresh after a pause, for as many tries as a lock waits.
void HoldLinkedTables(const StructureOps& ops, const std::string& table, const std::vector<std::string>& targets,
                      TableHolds& holds) {
  const TKRBBaseSession* session = ops.Session();
  for (std::int32_t tries = 1;; ++tries) {
    const bool last = tries >= std::max(session->LockRetryCount, 1);
    try {
      HoldOrder tables = ops.Linked(table, false);
      for (const std::string& t : targets)
        if (ops.Exists(t)) AddInHoldOrder(tables, t);
      for (const auto& [order, t] : tables) {
        holds.Names.emplace_back(ops.Data(), t, session, TKRBHoldMode::AloneLater);
        if (SameName(t, table))
          holds.Source = ops.Hold(t);
        else if (std::unique_ptr<TKRBLocalCursor> c = ops.Hold(t))
          holds.Linked.push_back(std::move(c));
      }
      bool covered = true;
      for (const auto& [order, t] : ops.Linked(table, true)) covered = covered && tables.count(order) != 0;
      if (covered) return;
      if (last) RaiseTableLockError("X", table, session->SessionID, 10799);
    } catch (const EKRBException& e) {
      if (last || e.NativeError() != kTableNotInFile) throw;
    }
    holds.Release();
    rtl::Sleep(static_cast<std::uint32_t>(std::max(session->LockDelay, 1)));
  }
}

std::string Plain(const std::string& key) {
  return SameName(key.substr(0, kTempKeyPrefix.size()), kTempKeyPrefix) ? key.substr(kTempKeyPrefix.size()) : key;
}

// Splits "<prefix><table>_<n>"; False for any other name.
bool ParseLeftover(const std::string& name, const std::string& prefix, std::string& table, int& n) {
  if (name.size() <= prefix.size() || !SameName(name.substr(0, prefix.size()), prefix)) return false;
  const std::size_t cut = name.rfind('_');
  if (cut == std::string::npos || cut <= prefix.size() || cut + 1 == name.size() || name.size() - cut > 9)
    return false;
  for (std::size_t i = cut + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  table = name.substr(prefix.size(), cut - prefix.size());
  n = std::stoi(name.substr(cut + 1));
  return true;
}

// The keys that moved to the copy (steps 2 and 3) go back to `table`, then the copy goes. A
// process may have died within one link's change (the two sides of a link are written one
// after the other), so each link is made whole: the referencing table keeps or gets its key
// under the plain name on `table`, with the action on `table`'s side, and loses the temporary
// one; the copy's side is dropped alone.
void ReturnReferencesAndDropCopy(const StructureOps& ops, const std::string& table, const std::string& copy) {
  const auto linked = ops.References(table);
  for (const auto& [referencing, key] : ops.References(copy)) {
    const std::string plain = Plain(key);
    const std::string temporary = kTempKeyPrefix + plain;
    std::unique_ptr<TKRBLocalCursor> r = ops.Cursor(referencing, true);
    auto find = [&](const std::string& n) {
      return dynamic_cast<const TKRBConstraintDefForeignKey*>(r->ConstraintDefs.FindByName(n));
    };
    const TKRBConstraintDefForeignKey* plain_key = find(plain);
    const TKRBConstraintDefForeignKey* temporary_key = find(temporary);
    bool whole = plain_key != nullptr && SameName(plain_key->Name1, table);
    if (whole) {
      whole = false;
      for (const auto& [t, k] : linked) whole = whole || (SameName(t, referencing) && SameName(k, plain));
    }
    std::shared_ptr<const TKRBConstraintDefForeignKey> def;
    if (temporary_key != nullptr || plain_key != nullptr)
      def = ops.Key(referencing, temporary_key != nullptr ? temporary : plain);
    r.reset();
    if (temporary_key != nullptr) ops.Cursor(referencing, true)->DropConstraint(temporary, false, true);
    if (!whole && def != nullptr) {
      if (plain_key != nullptr) ops.Cursor(referencing, true)->DropConstraint(plain, false, true);
      ops.AddKey(referencing, *def, plain, table);
    }
  }
  {
    std::unique_ptr<TKRBLocalCursor> c = ops.Cursor(copy, true);
    std::vector<std::string> actions;
    for (std::int32_t i = 0; i < c->ConstraintDefs.GetCount(); ++i)
      if (c->ConstraintDefs.GetConstraintDef(i)->ConstraintType == ctForeignKeyAction)
        actions.push_back(c->ConstraintDefs.GetConstraintDef(i)->Name());
    for (const std::string& a : actions) c->DropConstraint(a, false, true);
  }
  ops.Drop(copy);
}

// Completes or undoes what a restructure of `table` numbered `n` left (its copy and its backup,
// as far as they are there): the table's name goes to the original or, once that is gone, to the
// copy, and the rest is dropped. What cannot be resolved now stays for the next connect.
void ResolveLeftovers(const StructureOps& ops, const std::string& table, int n, bool copy_left, bool backup_left) {
  const std::string copy = CopyName(table, n);
  const std::string backup = BackupName(table, n);
  try {
    if (!ops.Exists(table)) {
      // Died between steps 4 and 5: the original comes back.
      if (backup_left) {
        ops.Rename(backup, table);
        backup_left = false;
      } else if (copy_left) {
        ops.Rename(copy, table);
        copy_left = false;
      }
    }
    if (copy_left) ReturnReferencesAndDropCopy(ops, table, copy);
    if (backup_left) ops.Drop(backup);
  } catch (...) {
  }
}

}  // namespace

bool TKRBTable::RestructureTable(std::string& log) {
  CheckInactive();
  const std::string incoming = log;
  const std::string name = table_name_;
  const bool was_exclusive = Exclusive;
  Exclusive = true;
  // The database stays connected throughout: a connect in between must not take the
  // restructure's own tables for the leftovers of an interrupted one.
  TKRBConnectionFlagHold connection(*this, cfStructure);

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
  // The copy, the renames and the drops commit on their own: inside a transaction a rollback
  // would leave a half-done restructure behind. Refused before anything is created.
  if (Database() != nullptr && Database()->InTransaction()) {
    fail("Cannot restructure a table inside a transaction. ", "Commit or roll back the transaction first.");
    Exclusive = was_exclusive;
    return false;
  }
  const StructureOps ops(Database()->SessionObject(), InMemory(), temporary_);
  // The table is held from here to the end (see the head comment); a table that others keep
  // longer than the lock wait is refused before anything is made.
  TableHolds holds;
  std::unique_ptr<TKRBLocalCursor> copy_hold;
  try {
    std::vector<std::string> targets;
    for (int i = 0; i < RestructureForeignKeyDefs.Count(); ++i)
      targets.push_back(RestructureForeignKeyDefs.Items(i)->ReferencedTable);
    HoldLinkedTables(ops, name, targets, holds);
  } catch (...) {
    fail("Cannot open source table due to error: ", message_of(std::current_exception()));
    Exclusive = was_exclusive;
    return false;
  }

  TKRBTable copy;
  copy.SetSessionName(SessionName());
  copy.SetDatabaseName(DatabaseName());
  copy.temporary_ = temporary_;
  copy.MemoryTableAllocBy = MemoryTableAllocBy;
  copy.Exclusive = true;
  std::string copy_name;
  std::string backup_name;
  int number = 0;
  // Undo actions of the steps done, run in reverse on failure. One that fails stops them: the
  // steps after it depend on it (passing over a rename left the rows under the copy's and the
  // backup's names and none under the table's); what is left is completed or undone as the
  // connect does after a process that died there.
  std::vector<std::function<void()>> undo;
  auto finish = [&](bool ok) {
    if (!ok) {
      try {
        Close();
      } catch (...) {
      }
      for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        try {
          (*it)();
        } catch (...) {
          fail("Cannot undo the restructure due to error: ", message_of(std::current_exception()));
          // Nothing of the restructure may keep open what is renamed or dropped now.
          copy_hold.reset();
          holds.Source.reset();
          try {
            copy.Close();
            ResolveLeftovers(ops, name, number, ops.Exists(copy_name), ops.Exists(backup_name));
          } catch (...) {
          }
          break;
        }
      }
    }
    Exclusive = was_exclusive;
    return ok && log == incoming;
  };

  try {
    for (number = 1;; ++number) {
      copy_name = CopyName(name, number);
      backup_name = BackupName(name, number);
      if (!ops.Exists(copy_name) && !ops.Exists(backup_name)) break;
    }
  } catch (...) {
    fail("Cannot create structure for new table due to error: ", message_of(std::current_exception()));
    return finish(false);
  }
  copy.table_name_ = copy_name;
  copy.AdvFieldDefs.Assign(RestructureAdvFieldDefs);
  copy.index_defs_ = RestructureIndexDefs;
  copy.ForeignKeyDefs.Assign(RestructureForeignKeyDefs);
  for (int i = 0; i < copy.ForeignKeyDefs.Count(); ++i) {
    TKRBForeignKeyDef* k = copy.ForeignKeyDefs.Items(i);
    if (SameName(k->ReferencedTable, name)) k->ReferencedTable = copy_name;
  }

  // 1. The copy with the new structure, filled with the rows.
  try {
    step("create copy");
    copy.CreateTable();
  } catch (...) {
    fail(FormatMessageText("Cannot create temporary table '%s' due to error: ", {copy_name}),
         message_of(std::current_exception()));
    return finish(false);
  }
  undo.push_back([&] {
    copy.Close();
    copy_hold.reset();
    ops.Drop(copy_name);
  });
  try {
    copy_hold = ops.Hold(copy_name);
  } catch (...) {
    fail(FormatMessageText("Cannot open temporary table '%s' due to error: ", {copy_name}),
         message_of(std::current_exception()));
    return finish(false);
  }
  try {
    step("open copy");
    copy.Open();
  } catch (...) {
    fail(FormatMessageText("Cannot open temporary table '%s' due to error: ", {copy_name}),
         message_of(std::current_exception()));
    return finish(false);
  }
  struct Reference {
    std::string Table;
    std::string Key;
    std::shared_ptr<const TKRBConstraintDefForeignKey> Def;
  };
  std::vector<Reference> references;
  try {
    step("open source");
    Open();
    for (const auto& [table, key] : ops.References(name)) references.push_back({table, key, ops.Key(table, key)});
  } catch (...) {
    fail("Cannot open source table due to error: ", message_of(std::current_exception()));
    return finish(false);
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
  if (log != incoming) return finish(false);

  // 2 and 3. The keys on the table move to the copy under their temporary names.
  try {
    for (const Reference& r : references) {
      step("recreate foreign keys");
      ops.AddKey(r.Table, *r.Def, kTempKeyPrefix + r.Key, copy_name);
      undo.push_back([&ops, &r] { ops.DropKey(r.Table, kTempKeyPrefix + r.Key); });
    }
    for (const Reference& r : references) {
      step("drop old foreign keys");
      ops.DropKey(r.Table, r.Key);
      undo.push_back([&ops, &r, &name] { ops.AddKey(r.Table, *r.Def, r.Key, name); });
    }
  } catch (...) {
    fail("Cannot recreate foreign keys referencing this table due to error: ", message_of(std::current_exception()));
    return finish(false);
  }

  // 4 to 6. The swap: the original steps aside, the copy takes its name, the original goes.
  try {
    step("rename source");
    ops.Rename(name, backup_name);
  } catch (...) {
    fail("Cannot delete table due to error: ", message_of(std::current_exception()));
    return finish(false);
  }
  undo.push_back([&] {
    step("undo rename source");
    ops.Rename(backup_name, name);
  });
  try {
    step("rename copy");
    ops.Rename(copy_name, name);
  } catch (...) {
    fail(FormatMessageText("Cannot rename temporary table '%s' due to error: ", {copy_name}),
         message_of(std::current_exception()));
    return finish(false);
  }
  undo.push_back([&] {
    ops.Rename(name, copy_name);
    // The keys took their plain names with the rename; they go with the copy.
    for (const Reference& r : references) ops.DropKey(r.Table, r.Key);
  });
  // The original's X goes before it is dropped (the drop takes X of its own); the copy, now the
  // table, stays held.
  holds.Source.reset();
  try {
    step("drop backup");
    ops.Drop(backup_name);
  } catch (...) {
    fail("Cannot delete table due to error: ", message_of(std::current_exception()));
    return finish(false);
  }
  return finish(true);
}

void CompleteInterruptedRestructures(TKRBBaseSession& session) {
  const StructureOps ops(&session, false, false);
  std::vector<std::string> names;
  session.GetTableNames(names);
  // Each table with its leftovers, by number.
  struct Leftover {
    std::string Table;
    int Number;
    bool Copy = false;
    bool Backup = false;
  };
  std::vector<Leftover> leftovers;
  for (const std::string& n : names) {
    std::string table;
    int number = 0;
    const bool copy = ParseLeftover(n, kCopyPrefix, table, number);
    if (!copy && !ParseLeftover(n, kBackupPrefix, table, number)) continue;
    Leftover* entry = nullptr;
    for (Leftover& l : leftovers)
      if (SameName(l.Table, table) && l.Number == number) entry = &l;
    if (entry == nullptr) entry = &leftovers.emplace_back(Leftover{table, number});
    (copy ? entry->Copy : entry->Backup) = true;
  }
  for (const Leftover& l : leftovers) ResolveLeftovers(ops, l.Table, l.Number, l.Copy, l.Backup);
}

}  // namespace krb
