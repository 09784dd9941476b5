// Copying a dataset's records into a table.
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
constexpr int kRestructureBatch = 8192;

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
  // INSERT ... SELECT into a disk table lands whole or not at all. A restructure fills its copy
  // in transactions of kRestructureBatch rows: a commit per batch instead of one per row, and a
  // bounded number of pages held until the commit (the copy is dropped again when the
  // restructure does not complete, so nothing depends on its rows being written one by one).
  TKRBDatabase* database = dest.Database();
  bool own_transaction = false;
  if ((operation == 2 || operation == 3) && database != nullptr && database->SessionObject() != nullptr &&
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
    // Progress in whole percent of the source's records, through the source table's OnProgress.
    auto* reporter = dynamic_cast<TKRBTable*>(&source);
    if (reporter != nullptr && !reporter->OnProgress) reporter = nullptr;
    const int total = reporter != nullptr ? source.RecordCount() : 0;
    const auto operation_kind = static_cast<TKRBTableOperation>(operation);
    auto report = [&](double progress) {
      bool abort = false;
      if (reporter != nullptr) reporter->OnProgress(*reporter, progress, operation_kind, abort);
      return !abort;
    };
    int reported = 0;
    int in_batch = 0;
    bool aborted = !report(0);
    if (aborted) log = "Operation aborted";
    if (!aborted) {
      try {
        source.First();
      } catch (const rtl::Exception&) {
        log += "Cannot retrieve first record";
      }
    }
    while (!aborted && (log.empty() || log.find("Cannot retrieve first record") == std::string::npos)) {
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
      if (whole && own_transaction && operation == 3 && ++in_batch == kRestructureBatch) {
        database->Commit(false);
        database->StartTransaction();
        in_batch = 0;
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
      if (total > 0 && (counter - 1) * 100 / total > reported) {
        reported = (counter - 1) * 100 / total;
        if (!report(static_cast<double>(counter - 1) * 100.0 / total)) {
          log += "\r\nOperation aborted";
          aborted = true;
        }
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
    if (!aborted) report(100);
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
    // A restructure keeps the rows copied (it fails on the log and drops its copy itself).
    if (log.empty() || operation == 3)
      database->Commit(true);
    else
      database->Rollback();
  }
}

}  // namespace krb
