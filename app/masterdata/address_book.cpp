/*
 * Builds the SQL for table ADRESSE from a single column table, so that the select in Load, the
 * insert and the update agree on columns and order. Load, Insert, Update and Delete each open a
 * TTransactionGuard, run their statements through the shared executor and then commit; an
 * exception on the way skips the commit. NaechsteAdrNr and FindExact open no transaction of their
 * own, and Insert calls the former inside its own. The IBAN proposal and the postcode check work
 * on text alone.
 */
#include "app/masterdata/address_book.h"

#include <utility>

#include "app/connect/engine_databases.h"
#include "app/core/field_routines.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// The eleven columns the address window writes, with their fields, in the window's order.
struct TAddressColumn {
  const char* column;
  const char* param;
  std::string TAddress::*field;
};
// An entry added here reaches the select list, the insert, the update and the copying in Load
// together. BLZ and KONTONR are left out because they are read but not written.
constexpr TAddressColumn kColumns[] = {
    {"NAME", "paname", &TAddress::Name},          {"VORNAME", "pavorname", &TAddress::Vorname},
    {"STRASSE", "pastrasse", &TAddress::Strasse}, {"PLZ", "paplz", &TAddress::PLZ},
    {"ORT", "paort", &TAddress::Ort},             {"TELEFON", "patelefon", &TAddress::Telefon},
    {"EMAIL", "paemail", &TAddress::EMail},       {"BANKNAME", "pabankname", &TAddress::Bankname},
    {"IBAN", "paiban", &TAddress::IBAN},          {"REGVETNR", "paregvetnr", &TAddress::RegVetNr},
    {"LAND", "paland", &TAddress::Land},
};

// "NAME, VORNAME, ..." / ":paname, :pavorname, ..." / "NAME = :paname, ...".
enum TListKind { kNames, kParams, kAssignments };
// The text is empty only before the first entry, so the comma goes between entries. Values stay
// out of the SQL: it holds parameter names alone, which FieldParams must supply.
std::string ColumnList(TListKind kind) {
  std::string text;
  for (const TAddressColumn& c : kColumns) {
    if (!text.empty()) text += ", ";
    const std::string param = std::string(":") + c.param;
    text += kind == kNames ? std::string(c.column) : kind == kParams ? param : std::string(c.column) + " = " + param;
  }
  return text;
}

// An empty text passes too, so ProposeIban checks the lengths itself.
bool DigitsOnly(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// BLZ and KontoNr are not passed on, so a change to them in the TAddress is not saved.
TSqlParams FieldParams(int id, const TAddress& address) {
  TSqlParams params = {{"paid", std::to_string(id)}};
  for (const TAddressColumn& c : kColumns) params.emplace_back(c.param, address.*c.field);
  return params;
}

}  // namespace

TAddressBook::TAddressBook(TEngineDatabases& databases) : executor_(databases.Executor()) {}

int TAddressBook::NaechsteAdrNr() {
  const auto rows = executor_.Query(kAliasAddresses, "select max (ID) as LETZTEADRNR from ADRESSE");
  // max() returns a row even for an empty table, so an empty cell must count as "no address" just
  // like a missing row.
  const std::string last = rows.empty() ? std::string() : rtl::Trim(rows.front().at(0));
  return last.empty() ? 1 : rtl::StrToInt(last) + 1;
}

std::vector<int> TAddressBook::FindExact(const std::string& name, const std::string& vorname) {
  std::vector<int> ids;
  for (const TSqlRow& row :
       executor_.Query(kAliasAddresses, "select ID from ADRESSE where NAME = :paname and VORNAME = :pavorname order by ID",
                       {{"paname", name}, {"pavorname", vorname}}))
    ids.push_back(rtl::StrToInt(rtl::Trim(row.at(0))));
  return ids;
}

std::optional<TAddress> TAddressBook::Load(int id) {
  TTransactionGuard transaction(executor_, kAliasAddresses);
  const auto rows = executor_.Query(kAliasAddresses,
                                    "select " + ColumnList(kNames) + ", BLZ, KONTONR from ADRESSE where ID = :paid",
                                    {{"paid", std::to_string(id)}});
  transaction.Commit();
  if (rows.empty()) return std::nullopt;
  const TSqlRow& row = rows.front();
  TAddress a;
  std::size_t i = 0;
  // The cells are read by position: the loop leaves i at 11, so BLZ is cell 11 and KONTONR cell
  // 12, as in the select list.
  for (const TAddressColumn& c : kColumns) a.*c.field = row.at(i++);
  a.BLZ = row.at(i++);
  a.KontoNr = row.at(i);
  return a;
}

int TAddressBook::Insert(const TAddress& address) {
  TTransactionGuard transaction(executor_, kAliasAddresses);
  // The number is not reserved anywhere but derived from the stored rows, so a failed insert
  // leaves it free for the next one.
  const int id = NaechsteAdrNr();
  executor_.Execute(kAliasAddresses,
                    "insert into ADRESSE (ID, " + ColumnList(kNames) + ")\nvalues (:paid, " + ColumnList(kParams) + ")",
                    FieldParams(id, address));
  transaction.Commit();
  return id;
}

void TAddressBook::Update(int id, const TAddress& address) {
  TTransactionGuard transaction(executor_, kAliasAddresses);
  // In SQL an update that matches no row is not an error, so the row is looked up first, within
  // the same transaction.
  if (executor_.Query(kAliasAddresses, "select ID from ADRESSE where ID = :paid", {{"paid", std::to_string(id)}})
          .empty())
    throw rtl::Exception(rtl::FormatNoThrow(
        "Die Adresse Nr. %d gibt es nicht mehr, die Änderungen wurden nicht gespeichert.", {id}));
  executor_.Execute(kAliasAddresses, "update ADRESSE set " + ColumnList(kAssignments) + "\nwhere ID = :paid",
                    FieldParams(id, address));
  transaction.Commit();
}

// An ID that does not exist is no error here: the statement matches no row and the commit follows.
void TAddressBook::Delete(int id) {
  TTransactionGuard transaction(executor_, kAliasAddresses);
  executor_.Execute(kAliasAddresses, "delete from ADRESSE where ID = :paid", {{"paid", std::to_string(id)}});
  transaction.Commit();
}

std::string ProposeIban(TFFn& fn, const std::string& blz_text, const std::string& kontonr_text) {
  // Blanks around the numbers (fixed-width columns of the old layout) are not part of them.
  const std::string blz = rtl::Trim(blz_text);
  const std::string kontonr = rtl::Trim(kontonr_text);
  // The length limit must come before the padding below: 10 - size() is unsigned and would wrap to
  // a huge count for eleven digits.
  if (kontonr.empty() || kontonr.size() > 10 || !DigitsOnly(kontonr)) return {};
  if (blz.size() != 8 || !DigitsOnly(blz)) return {};
  // "532013000" has nine digits and becomes "0532013000". After the padding one comparison catches
  // both "0" and ten zeros.
  const std::string account = std::string(10 - kontonr.size(), '0') + kontonr;
  if (account == "0000000000") return {};
  // Input and result pass through fields of fn, so FIbanBasis must be set before the call, and the
  // caller's object is changed.
  fn.FIbanBasis = blz + account + "131400";
  fn.IbanDeBerechnen();
  return fn.FIban;
}

bool PostcodeIncomplete(const std::string& plz) {
  // Counts characters, not bytes: "Ö123" takes five bytes but is four characters, so it is
  // incomplete.
  const size_t length = rtl::Utf8Length(plz);
  return length >= 1 && length <= 4;
}

}  // namespace kw
