/*
 * Builds the search dialog and turns a chosen grid row into a judge's number. A search fills
 * found_ and the grid together through Fill; choosing a row reads the number from found_, stores
 * it in FPRID and closes the form. SearchJudge wraps this for callers by resetting FPRID, showing
 * the form modally and returning what it left there.
 */
#include "app/judges/judge_search.h"

#include "app/judges/judge_messages.h"

namespace kw {

TFStamm_PRRSuchen::TFStamm_PRRSuchen(TSqlExecutor& executor) : ui::TForm("FStamm_PRRSuchen"), register_(executor) {
  SetCaption("Adresse suchen");
  SetPosition(ui::poScreenCenter);
  SetWidth(760);
  SetHeight(480);
  PnlSuche.SetAlign(ui::alTop);
  PnlSuche.SetLayoutKind(ui::lkRow);
  EdName.SetMaxLength(60);
  EdName.SetWidth(300);
  BtnPRSuchen.SetCaption("mit dieser Eingabe suchen");
  BtnPRSuchen.SetWidth(200);
  LHinweis1.SetCaption("die Auswahl erfolgt mit OK oderKlick oder Doppelklick in die entsprechende Zeile");
  LHinweis2.SetCaption("Nur den Nachnamen oder einen zusammenhängenden Teil des Nachnamens eingeben.");
  LHinweis3.SetCaption("Groß- und Kleinschreibung ist deswegen zu beachten !");
  for (ui::TLabel* l : {&LHinweis1, &LHinweis2, &LHinweis3}) {
    l->SetAlign(ui::alTop);
    l->SetColor(ui::clYellow);
  }
  DBGrid1.SetAlign(ui::alClient);
  DBGrid1.SetColCount(7);
  DBGrid1.SetRowCount(2);
  DBGrid1.SetFixedRows(1);
  DBGrid1.SetFixedCols(0);
  // The order must match the cells that Fill writes, as both use the plain column index.
  const std::pair<const char*, int> columns[] = {{"PRID", 50}, {"LV", 30},  {"Name", 140}, {"Vorname", 110},
                                                 {"Straße", 160}, {"PLZ", 50}, {"Ort", 150}};
  for (int c = 0; c < 7; ++c) {
    DBGrid1.SetCells(c, 0, columns[c].first);
    DBGrid1.SetColWidths(c, columns[c].second);
  }
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnOK.SetCaption("OK");
  BtnOK.SetDefault(true);
  BtnAbbrechen.SetCaption("Abbrechen");
  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnPRSuchen.OnClick = [this](ui::TObject&) { BtnPRSuchenClick(); };
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  BtnAbbrechen.OnClick = [this](ui::TObject&) { BtnAbbrechenClick(); };
  // A single click on a judge's row chooses him, as does a double click.
  DBGrid1.OnClick = [this](ui::TObject&) {
    // Row 0 holds the headings and chooses nobody.
    if (DBGrid1.Row() >= 1) BtnOKClick();
  };
  DBGrid1.OnDblClick = DBGrid1.OnClick;
  // The first form created becomes the shared one; a further instance leaves the pointer alone,
  // and the destructor clears it only for the form it points to.
  if (!FStamm_PRRSuchen) FStamm_PRRSuchen = this;
}

TFStamm_PRRSuchen::~TFStamm_PRRSuchen() {
  if (FStamm_PRRSuchen == this) FStamm_PRRSuchen = nullptr;
}

// Keeps found_[i] in grid row i + 1. One data row remains even without judges, so 0 judges give 2
// rows and 3 give 4; that first row is blanked because an empty result would otherwise still show
// the previous hit.
void TFStamm_PRRSuchen::Fill(const std::vector<TJudge>& judges) {
  found_ = judges;
  DBGrid1.SetRowCount(1 + std::max<int>(1, static_cast<int>(judges.size())));
  for (int c = 0; c < 7; ++c) DBGrid1.SetCells(c, 1, "");
  for (std::size_t i = 0; i < judges.size(); ++i) {
    const TJudge& j = judges[i];
    const std::string cells[] = {std::to_string(j.id), std::to_string(j.association_number), j.surname, j.first_name,
                                 j.street, j.postcode, j.town};
    for (int c = 0; c < 7; ++c) DBGrid1.SetCells(c, static_cast<int>(i) + 1, cells[c]);
  }
}

void TFStamm_PRRSuchen::FormShow() {
  EdName.Clear();
  Fill({});
  EdName.SetFocus();
}

void TFStamm_PRRSuchen::BtnPRSuchenClick() {
  if (EdName.Text().empty()) {
    ShowLines({"bitte einen Suchbegriff eingeben"});
    EdName.SetFocus();
    return;
  }
  // Focus stays on OK after a hit. Without one it returns to the text, selected for retyping.
  BtnOK.SetFocus();
  Fill(register_.Search(EdName.Text()));
  if (found_.empty()) {
    ShowLines({"mit dieser Eingabe wurde kein PR gefunden. Der Suchbegriff muss mit einem zusammenhägenden Teil des "
            "Namens übereinstimmen"});
    EdName.SetFocus();
    EdName.SelectAll();
  }
}

void TFStamm_PRRSuchen::BtnOKClick() {
  // With the list empty there is nothing to choose.
  const int row = DBGrid1.Row();
  if (found_.empty() || row < 1 || row > static_cast<int>(found_.size())) return;
  // The number must be taken before Fill({}), which empties found_.
  FPRID = found_[row - 1].id;
  Fill({});
  Close();
}

void TFStamm_PRRSuchen::BtnAbbrechenClick() {
  FPRID = 0;
  Fill({});
  Close();
}

int SearchJudge() {
  if (!FStamm_PRRSuchen) return 0;
  // Without the reset, a window closed without a choice would return the previous judge.
  FStamm_PRRSuchen->FPRID = 0;
  FStamm_PRRSuchen->ShowModal();
  return FStamm_PRRSuchen->FPRID;
}

}  // namespace kw
