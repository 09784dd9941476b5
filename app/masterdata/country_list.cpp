#include "app/masterdata/country_list.h"

#include "app/connect/engine_databases.h"
#include "app/core/schema_upgrade.h"
#include "app/core/sql_executor.h"
#include "engine/components/query_component.h"
#include "platform/rtl/exceptions.h"

namespace kw {

int TCountryList::Write(const std::string& sql, const std::string& code, const std::string* name) {
  TTransactionGuard transaction(databases_.Executor(), kAliasAddresses);
  int rows = 0;
  {
    krb::TKRBQuery q;
    q.SetDatabaseName(kAliasAddresses);
    q.SetSQL(sql);
    q.ParamByName("palkurz").SetAsString(code);
    if (name) q.ParamByName("palname").SetAsString(*name);
    q.ExecSQL();
    rows = q.RowsAffected();
  }
  transaction.Commit();
  return rows;
}

void TCountryList::Insert(const std::string& code, const std::string& name) {
  Write("insert into LAND (LAN_KUERZEL, LAN_NAME) values (:palkurz, :palname)", code, &name);
}

void TCountryList::Rename(const std::string& code, const std::string& name) {
  if (Write("update LAND set LAN_NAME = :palname where LAN_KUERZEL = :palkurz", code, &name) == 0)
    throw rtl::Exception("Das Land " + code + " gibt es nicht mehr, der Name wurde nicht gespeichert.");
}

void TCountryList::Delete(const std::string& code) {
  Write("delete from LAND where LAN_KUERZEL = :palkurz", code, nullptr);
}

}  // namespace kw
