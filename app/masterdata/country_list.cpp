/*
 * Each write opens a transaction guard on the address alias, does its work and commits as its last
 * step, so an exception on the way skips the commit. Insert and Rename look the code up first,
 * inside that same transaction, and raise a message for the user when it is taken or gone.
 */
#include "app/masterdata/country_list.h"

#include "app/core/schema_upgrade.h"
#include "platform/rtl/exceptions.h"

namespace kw {

void TCountryList::Write(const std::string& sql, const TSqlParams& params) {
  TTransactionGuard transaction(executor_, kAliasAddresses);
  executor_.Execute(kAliasAddresses, sql, params);
  transaction.Commit();
}

void TCountryList::Insert(const std::string& code, const std::string& name) {
  TTransactionGuard transaction(executor_, kAliasAddresses);
  // A code the list holds already is said in the program's words, not the file's.
  if (!executor_.Query(kAliasAddresses, "select LAN_KUERZEL from LAND where LAN_KUERZEL = :palkurz", {{"palkurz", code}})
           .empty())
    throw rtl::Exception("Länder-Kürzel " + code + " schon vergeben");
  executor_.Execute(kAliasAddresses, "insert into LAND (LAN_KUERZEL, LAN_NAME) values (:palkurz, :palname)",
                    {{"palkurz", code}, {"palname", name}});
  transaction.Commit();
}

void TCountryList::Rename(const std::string& code, const std::string& name) {
  TTransactionGuard transaction(executor_, kAliasAddresses);
  // An update that matches no row is no error in SQL, so without this lookup renaming a country
  // deleted in the meantime would pass for a success.
  if (executor_.Query(kAliasAddresses, "select LAN_KUERZEL from LAND where LAN_KUERZEL = :palkurz", {{"palkurz", code}})
          .empty())
    throw rtl::Exception("Das Land " + code + " gibt es nicht mehr, der Name wurde nicht gespeichert.");
  executor_.Execute(kAliasAddresses, "update LAND set LAN_NAME = :palname where LAN_KUERZEL = :palkurz",
                    {{"palkurz", code}, {"palname", name}});
  transaction.Commit();
}

void TCountryList::Delete(const std::string& code) {
  Write("delete from LAND where LAN_KUERZEL = :palkurz", {{"palkurz", code}});
}

}  // namespace kw
