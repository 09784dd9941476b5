#include "app/masterdata/address_book.h"

#include <utility>

#include "app/connect/engine_databases.h"
#include "app/core/field_routines.h"
#include "app/core/sql_executor.h"
#include "engine/components/query_component.h"
#include "platform/db/field.h"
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
constexpr TAddressColumn kColumns[] = {
    {"NAME", "paname", &TAddress::Name},          {"VORNAME", "pavorname", &TAddress::Vorname},
    {"STRASSE", "pastrasse", &TAddress::Strasse}, {"PLZ", "paplz", &TAddress::PLZ},
    {"ORT", "paort", &TAddress::Ort},             {"TELEFON", "patelefon", &TAddress::Telefon},
    {"EMAIL", "paemail", &TAddress::EMail},       {"BANKNAME", "pabankname", &TAddress::Bankname},
    {"IBAN", "paiban", &TAddress::IBAN},          {"REGVETNR", "paregvetnr", &TAddress::RegVetNr},
    {"LAND", "paland", &TAddress::Land},
};

std::string Text(const db::TField& field) { return field.IsNull() ? std::string() : field.AsString(); }

void Prepare(krb::TKRBQuery& q, const std::string& sql) {
  q.SetDatabaseName(kAliasAddresses);
  q.SetSQL(sql);
}

void SetFields(krb::TKRBQuery& q, const TAddress& address) {
  for (const TAddressColumn& c : kColumns) q.ParamByName(c.param).SetAsString(address.*c.field);
}

// "NAME, VORNAME, ..." / ":paname, :pavorname, ..." / "NAME = :paname, ...".
enum TListKind { kNames, kParams, kAssignments };
std::string ColumnList(TListKind kind) {
  std::string text;
  for (const TAddressColumn& c : kColumns) {
    if (!text.empty()) text += ", ";
    const std::string param = std::string(":") + c.param;
    text += kind == kNames ? std::string(c.column) : kind == kParams ? param : std::string(c.column) + " = " + param;
  }
  return text;
}

bool AllDigits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

int TAddressBook::NaechsteAdrNr() {
  krb::TKRBQuery q;
  Prepare(q, "select max (ID) as LETZTEADRNR from ADRESSE");
  q.Open();
  const db::TField& last = q.FieldByName("LETZTEADRNR");
  const int next = last.IsNull() ? 1 : last.AsInteger() + 1;
  q.Close();
  return next;
}

std::vector<int> TAddressBook::FindExact(const std::string& name, const std::string& vorname) {
  krb::TKRBQuery q;
  Prepare(q, "select ID from ADRESSE where NAME = :paname and VORNAME = :pavorname order by ID");
  q.ParamByName("paname").SetAsString(name);
  q.ParamByName("pavorname").SetAsString(vorname);
  q.Open();
  std::vector<int> ids;
  for (q.First(); !q.Eof(); q.Next()) ids.push_back(q.FieldByName("ID").AsInteger());
  q.Close();
  return ids;
}

std::optional<TAddress> TAddressBook::Load(int id) {
  TTransactionGuard transaction(databases_.Executor(), kAliasAddresses);
  std::optional<TAddress> found;
  {
    krb::TKRBQuery q;
    Prepare(q, "select * from ADRESSE where ID = :paid");
    q.ParamByName("paid").SetAsInteger(id);
    q.Open();
    if (!q.IsEmpty()) {
      TAddress a;
      for (const TAddressColumn& c : kColumns) a.*c.field = Text(q.FieldByName(c.column));
      a.BLZ = Text(q.FieldByName("BLZ"));
      a.KontoNr = Text(q.FieldByName("KONTONR"));
      found = std::move(a);
    }
    q.Close();
  }
  transaction.Commit();
  return found;
}

int TAddressBook::Insert(const TAddress& address) {
  TTransactionGuard transaction(databases_.Executor(), kAliasAddresses);
  const int id = NaechsteAdrNr();
  {
    krb::TKRBQuery q;
    Prepare(q, "insert into ADRESSE (ID, " + ColumnList(kNames) + ")\nvalues (:paid, " + ColumnList(kParams) + ")");
    q.ParamByName("paid").SetAsInteger(id);
    SetFields(q, address);
    q.ExecSQL();
  }
  transaction.Commit();
  return id;
}

void TAddressBook::Update(int id, const TAddress& address) {
  TTransactionGuard transaction(databases_.Executor(), kAliasAddresses);
  {
    krb::TKRBQuery q;
    Prepare(q, "update ADRESSE set " + ColumnList(kAssignments) + "\nwhere ID = :paid");
    q.ParamByName("paid").SetAsInteger(id);
    SetFields(q, address);
    q.ExecSQL();
    if (q.RowsAffected() != 1)
      throw rtl::Exception(rtl::FormatNoThrow(
          "Die Adresse Nr. %d gibt es nicht mehr, die Änderungen wurden nicht gespeichert.", {id}));
  }
  transaction.Commit();
}

void TAddressBook::Delete(int id) {
  TTransactionGuard transaction(databases_.Executor(), kAliasAddresses);
  {
    krb::TKRBQuery q;
    Prepare(q, "delete from ADRESSE where ID = :paid");
    q.ParamByName("paid").SetAsInteger(id);
    q.ExecSQL();
  }
  transaction.Commit();
}

std::string ProposeIban(TFFn& fn, const std::string& blz_text, const std::string& kontonr_text) {
  // Blanks around the numbers (fixed-width columns of the old layout) are not part of them.
  const std::string blz = rtl::Trim(blz_text);
  const std::string kontonr = rtl::Trim(kontonr_text);
  if (kontonr.empty() || kontonr.size() > 10 || !AllDigits(kontonr)) return {};
  if (blz.size() != 8 || !AllDigits(blz)) return {};
  const std::string account = std::string(10 - kontonr.size(), '0') + kontonr;
  if (account == "0000000000") return {};
  fn.FIbanBasis = blz + account + "131400";
  fn.IbanDeBerechnen();
  return fn.FIban;
}

bool PostcodeIncomplete(const std::string& plz) {
  const size_t length = rtl::Utf8Length(plz);
  return length >= 1 && length <= 4;
}

}  // namespace kw
