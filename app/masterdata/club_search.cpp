/*
 * Builds the query behind a club pick list and runs the window round it. Showing the window resets
 * the result and may list clubs at once; a search replaces the list, and a click on a row hands
 * its number to SetResult, closes the query and closes the window. The caller reads the result
 * after the modal showing ends. A TClubTable says which table and columns are read, so derived
 * windows differ in data and not in flow.
 */
#include "app/masterdata/club_search.h"

#include <utility>

#include "app/core/schema_upgrade.h"
#include "platform/db/field.h"
#include "platform/ui/application.h"

namespace kw {

void SetClubSearch(krb::TKRBQuery& query, const TClubTable& table, const std::string& text) {
  query.Close();
  query.SetDatabaseName(table.alias);
  const std::string name = table.name_column;
  // The engine's LIKE has no escape character: a position test takes the text literally.
  const std::string condition = !text.empty()           ? "\nwhere POSITION(:pasuch IN " + name + ") > 0"
                                : table.list_nameless ? std::string()
                                                      : "\nwhere " + name + " is not null";
  // Table and column names are joined into the text, since SQL parameters stand for values and not
  // for names; what the user typed goes in as :pasuch. With "ller" the VEREINE list gets "where
  // POSITION(:pasuch IN VER_NAME) > 0", which finds "GZV Müllerstadt".
  query.SetSQL(std::string("select ") + table.number_column + ", " + name + "\nfrom " + table.table + condition +
               "\norder by " + name);
  // The statement has this parameter just when there is a text.
  if (!text.empty()) query.ParamByName("pasuch").SetAsString(text);
}

TClubSearchWindow::TClubSearchWindow(std::string name, std::string caption, TClubTable table)
    : ui::TForm(std::move(name)), table_(table) {
  SetCaption(caption);
  SetPosition(ui::poScreenCenter);
  SetWidth(560);
  SetHeight(460);
  PnlSuche.SetAlign(ui::alTop);
  PnlSuche.SetLayoutKind(ui::lkRow);
  EdVereinname.SetMaxLength(60);
  EdVereinname.SetWidth(300);
  BtnSuchen.SetCaption("mit dieser Eingabe suchen");
  BtnSuchen.SetDefault(true);
  LHinweis1.SetCaption("die Auswahl erfolgt mit Klick oder Doppelklick auf den Vereinnamen");
  LHinweis2.SetCaption("als Suchbegriff kann ein zusammenhängender Teil des Verein-Namens eingegeben werden");
  for (ui::TLabel* l : {&LHinweis1, &LHinweis2}) l->SetAlign(ui::alTop);
  DBGrid1.SetAlign(ui::alClient);
  DBGrid1.SetReadOnly(true);
  DBGrid1.SetDataSource(&DSSuche);
  DBGrid1.Columns().push_back(ui::TColumn{table_.number_column, "Nr", 60, true});
  DBGrid1.Columns().push_back(ui::TColumn{table_.name_column, "Verein", 420, true});
  DBGrid1.ColumnsChanged();
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnAbbrechen.SetCaption("&Abbrechen");
  BtnAbbrechen.SetCancel(true);
  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { SQLSuche.Close(); };
  BtnSuchen.OnClick = [this](ui::TObject&) { BtnSuchenClick(); };
  // Both events end in the same method: whichever comes second finds the query closed and changes
  // nothing.
  DBGrid1.OnCellClick = [this](ui::TColumn&) { DBGrid1Click(); };
  DBGrid1.OnDblClick = [this](ui::TObject&) { DBGrid1Click(); };
  BtnAbbrechen.OnClick = [this](ui::TObject&) { BtnAbbrechenClick(); };
}

TClubSearchWindow::~TClubSearchWindow() { SQLSuche.Close(); }

void TClubSearchWindow::FormShow() {
  // Zero first, so that closing the window without a choice does not return the club of an earlier
  // showing.
  SetResult(0);
  EdVereinname.Clear();
  SQLSuche.Close();
  if (table_.list_all_on_show) {
    SetClubSearch(SQLSuche, table_, "");
    SQLSuche.Open();
  }
  EdVereinname.SetFocus();
}

void TClubSearchWindow::BtnSuchenClick() {
  SetClubSearch(SQLSuche, table_, EdVereinname.Text());
  SQLSuche.Open();
  if (!SQLSuche.IsEmpty()) return;
  ui::ShowMessage(kNoMatch);
  EdVereinname.SetFocus();
  EdVereinname.SelectAll();
}

void TClubSearchWindow::DBGrid1Click() {
  // A click into an empty or closed list chooses nothing.
  if (!SQLSuche.Active() || SQLSuche.IsEmpty()) return;
  // The number is read before the query closes, which takes the current row away.
  SetResult(SQLSuche.FieldByName(table_.number_column).AsInteger());
  SQLSuche.Close();
  Close();
}

void TClubSearchWindow::BtnAbbrechenClick() {
  SetResult(0);
  SQLSuche.Close();
  Close();
}

TFVerein_Suchen::TFVerein_Suchen()
    : TClubSearchWindow("FVerein_Suchen", "Verein dieser Ausstellung suchen",
                        {kAliasShow, "VEREINE", "VER_NR", "VER_NAME", false}) {
  // The first instance takes the global pointer; a later one leaves it alone, and the destructor
  // clears it just for its owner.
  if (!FVerein_Suchen) FVerein_Suchen = this;
}

TFVerein_Suchen::~TFVerein_Suchen() {
  if (FVerein_Suchen == this) FVerein_Suchen = nullptr;
}

}  // namespace kw
