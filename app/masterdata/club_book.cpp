#include "app/masterdata/club_book.h"

#include <exception>

#include "app/connect/engine_databases.h"
#include "app/core/schema_upgrade.h"
#include "app/core/sql_executor.h"
#include "engine/components/query_component.h"
#include "platform/db/field.h"
#include "platform/rtl/exceptions.h"

namespace kw {
namespace {

// Runs `step`; a failure is raised again with the window's text for it before the engine's.
template <typename F>
auto Step(const char* text, F&& step) {
  try {
    return step();
  } catch (const std::exception& error) {
    throw rtl::Exception(std::string(text) + "\n" + error.what());
  }
}

std::optional<std::string> FindClub(int nr) {
  krb::TKRBQuery q;
  q.SetDatabaseName(kAliasShow);
  q.SetSQL("select VER_NR, VER_NAME from VEREINE where VER_NR = :panr");
  q.ParamByName("panr").SetAsInteger(nr);
  q.Open();
  std::optional<std::string> name;
  if (!q.IsEmpty()) {
    const db::TField& f = q.FieldByName("VER_NAME");
    name = f.IsNull() ? std::string() : f.AsString();
  }
  q.Close();
  return name;
}

void Run(const std::string& sql, int nr, const std::string* name) {
  krb::TKRBQuery q;
  q.SetDatabaseName(kAliasShow);
  q.SetSQL(sql);
  q.ParamByName("panr").SetAsInteger(nr);
  if (name) q.ParamByName("paname").SetAsString(*name);
  q.ExecSQL();
}

}  // namespace

std::optional<std::string> TClubBook::Find(int nr) {
  return Step(kClubReadFailed, [&] { return FindClub(nr); });
}

void TClubBook::Save(int nr, const std::string& name) {
  std::optional<TTransactionGuard> transaction;
  const bool exists = Step(kClubReadFailed, [&] {
    transaction.emplace(databases_.Executor(), kAliasShow);
    return FindClub(nr).has_value();
  });
  Step(exists ? kClubUpdateFailed : kClubInsertFailed, [&] {
    if (exists)
      Run("update VEREINE set VER_NAME = :paname where VER_NR = :panr", nr, &name);
    else
      Run("insert into VEREINE (VER_NR, VER_NAME) values (:panr, :paname)", nr, &name);
    transaction->Commit();
  });
}

// A failed delete has no text of its own in the window: the engine's text is shown as it is.
bool TClubBook::Delete(int nr) {
  std::optional<TTransactionGuard> transaction;
  const bool exists = Step(kClubReadFailed, [&] {
    transaction.emplace(databases_.Executor(), kAliasShow);
    return FindClub(nr).has_value();
  });
  if (exists) Run("delete from VEREINE where VER_NR = :panr", nr, nullptr);
  transaction->Commit();
  return exists;
}

}  // namespace kw
