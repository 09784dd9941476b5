/*
 * Runs four dependent queries, one for each order level, and supplies the rows that the bound
 * grids show. Picking a row stores its key in the caller's TKeySide, resets the levels below it
 * and opens the next query with the keys stored so far, so the lists fill from department down to
 * colour. Levels 0 to 3 index the queries, the field names and the caller's arrays alike, so all
 * of these must keep the same order.
 */
#include "app/catalogue/order_key_lists.h"

#include <exception>

#include "app/core/aliases.h"
#include "platform/db/field.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// A standard exception from closing or opening goes to the application's handler and is not passed
// on, so a caller such as Pick carries on as if the list had opened.
void Reopen(krb::TKRBQuery& q) {
  try {
    q.Close();
    q.Open();
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

}  // namespace

TOrderKeyLists::TOrderKeyLists() {
  for (krb::TKRBQuery* q : {&SQLAbteilung, &SQLGruppe, &SQLRasse, &SQLFarbe}) q->SetDatabaseName(kAliasShow);
  SQLAbteilung.SetSQL("select distinct ABTNR, TEXT from ABTEILUNG where ABTNR > '0' order by ABTNR");
  // "distinct" covers the selected columns together, so one KEY2_GRUPPE with two different texts
  // gives two rows.
  SQLGruppe.SetSQL("select distinct KEY2_GRUPPE, GRUPPE, GRUPPETEXT from AUSPOS where KEY2_ABT = :dbabt order by KEY2_GRUPPE");
  SQLRasse.SetSQL(
      "select distinct KEY2_RASSE, GRUPPE, RASSE, RASSETEXT from AUSPOS where KEY2_ABT = :dbabt and KEY2_GRUPPE = "
      ":dbgruppe order by KEY2_RASSE");
  SQLFarbe.SetSQL(
      "select distinct KEY2_FARBE, GRUPPE, RASSE, FARBE, FARBETEXT from AUSPOS where KEY2_ABT = :dbabt and KEY2_GRUPPE "
      "= :dbgruppe and KEY2_RASSE = :dbrasse order by KEY2_FARBE");
}

void TOrderKeyLists::Bind(ui::TDBGrid& abteilung, ui::TDBGrid& gruppe, ui::TDBGrid& rasse, ui::TDBGrid& farbe,
                          const std::function<void(int level)>& clicked) {
  abteilung.SetDataSource(&DSAbteilung);
  abteilung.Columns() = {{"ABTNR", "Nr.", 30, true}, {"TEXT", "Abteilung", 150, true}};
  gruppe.SetDataSource(&DSGruppe);
  gruppe.Columns() = {{"KEY2_GRUPPE", "Schl.", 40, true}, {"GRUPPETEXT", "Gruppe", 150, true}};
  rasse.SetDataSource(&DSRasse);
  rasse.Columns() = {{"KEY2_RASSE", "Schl.", 40, true}, {"RASSETEXT", "Rasse", 150, true}};
  farbe.SetDataSource(&DSFarbe);
  farbe.Columns() = {{"KEY2_FARBE", "Schl.", 40, true}, {"FARBETEXT", "Farbe", 150, true}};
  int level = 0;
  for (ui::TDBGrid* g : {&abteilung, &gruppe, &rasse, &farbe}) {
    // Both captures are copies: each grid keeps its own level, and the function passed to Bind
    // need not outlive the call.
    g->OnCellClick = [clicked, level](ui::TColumn&) { clicked(level); };
    ++level;
    g->SetReadOnly(true);
    g->SetVisibleRowCount(10);
    g->SetWidth(200);
    g->SetHeight(kListHeight);
  }
}

void TOrderKeyLists::OpenAbteilungen() { Reopen(SQLAbteilung); }

void TOrderKeyLists::OpenGruppen(const std::string& abt) {
  // The parameter changes while the query is closed; Reopen then runs it for the new department.
  SQLGruppe.Close();
  SQLGruppe.ParamByName("dbabt").SetAsString(abt);
  Reopen(SQLGruppe);
}

void TOrderKeyLists::OpenRassen(const std::string& abt, const std::string& gruppe) {
  SQLRasse.Close();
  SQLRasse.ParamByName("dbabt").SetAsString(abt);
  SQLRasse.ParamByName("dbgruppe").SetAsString(gruppe);
  Reopen(SQLRasse);
}

void TOrderKeyLists::OpenFarben(const std::string& abt, const std::string& gruppe, const std::string& rasse) {
  SQLFarbe.Close();
  SQLFarbe.ParamByName("dbabt").SetAsString(abt);
  SQLFarbe.ParamByName("dbgruppe").SetAsString(gruppe);
  SQLFarbe.ParamByName("dbrasse").SetAsString(rasse);
  Reopen(SQLFarbe);
}

void TOrderKeyLists::CloseBelow(int level) {
  if (level <= 0) SQLGruppe.Close();
  if (level <= 1) SQLRasse.Close();
  SQLFarbe.Close();
}

void TOrderKeyLists::CloseAll() {
  SQLAbteilung.Close();
  CloseBelow(0);
}

namespace {
constexpr const char* kKeyFields[4] = {"ABTNR", "KEY2_GRUPPE", "KEY2_RASSE", "KEY2_FARBE"};
constexpr const char* kTextFields[4] = {"TEXT", "GRUPPETEXT", "RASSETEXT", "FARBETEXT"};
}  // namespace

// The level is used as an index unchecked, so it must lie between 0 and 3.
krb::TKRBQuery& TOrderKeyLists::List(int level) {
  krb::TKRBQuery* lists[4] = {&SQLAbteilung, &SQLGruppe, &SQLRasse, &SQLFarbe};
  return *lists[level];
}

std::string TOrderKeyLists::Key(int level) { return Value(List(level), kKeyFields[level]); }

bool TOrderKeyLists::Pick(int level, const TKeySide& side) {
  const std::string key = Key(level);
  if (key.empty()) return false;
  const std::string text = Value(List(level), kTextFields[level]);
  // A colour is left out because CloseBelow closes SQLFarbe at any level, which would close the
  // very list picked from.
  if (level < 3) CloseBelow(level);
  for (int below = level + 1; below < 4; ++below) {
    *side.keys[below] = side.unset;
    side.texts[below]->Clear();
  }
  *side.keys[level] = key;
  side.texts[level]->SetText(text);
  // The picked key must already be stored, as the next query takes its parameters from `side`:
  // group "020" picked in department "2" opens the breeds for "2" and "020".
  if (level == 0) OpenGruppen(*side.keys[0]);
  if (level == 1) OpenRassen(*side.keys[0], *side.keys[1]);
  if (level == 2) OpenFarben(*side.keys[0], *side.keys[1], *side.keys[2]);
  return true;
}

// A closed or empty list gives an empty string, which Pick takes as "no row".
std::string TOrderKeyLists::Value(krb::TKRBQuery& list, const char* field) {
  if (!list.Active() || list.IsEmpty()) return {};
  return rtl::TrimRight(list.FieldByName(field).AsString());
}

}  // namespace kw
