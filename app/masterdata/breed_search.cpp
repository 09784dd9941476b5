/*
 * Shows breeds, colours or groups in modal grids and hands the chosen row back in public fields.
 * On showing, each list resets its outputs, runs its query and moves the focus; a choice copies
 * the current record into the outputs before the window closes, because closing the window also
 * closes the query. The callers therefore set the inputs before ShowModal and read the outputs
 * after it. The lists share the helpers for reading fields, opening queries and setting up
 * buttons.
 */
#include "app/masterdata/breed_search.h"

#include <exception>

#include "app/core/help_dialogs.h"
#include "app/core/schema_upgrade.h"
#include "app/masterdata/breed_rules.h"
#include "platform/db/field.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

constexpr const char* kHinweis = "Die Auswahl erfolgt durch Markieren und Klick oder Doppelklick oder OK";
// The colour list's column of the remark (FARBE_BEMERKUNG).
constexpr std::size_t kRemarkColumn = 4;

// Trailing blanks are cut, so keys and names can be compared directly and a remark of blanks alone
// counts as empty.
std::string FieldText(krb::TKRBQuery& q, const char* field) { return rtl::TrimRight(q.FieldByName(field).AsString()); }

// Active is tested first because a failed OpenList leaves the query closed.
bool HasRecord(krb::TKRBQuery& q) { return q.Active() && !q.IsEmpty(); }

// Opens a list's query; an engine error is shown and leaves the list empty.
void OpenList(krb::TKRBQuery& q) {
  // Closing first makes each call read the rows anew. The exception goes no further than this, so
  // the window stays open and its code must cope with an inactive query.
  try {
    q.Close();
    q.Open();
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

void SetUpButtons(ui::TPanel& panel, ui::TButton& ok, ui::TButton* cancel) {
  panel.SetAlign(ui::alBottom);
  panel.SetLayoutKind(ui::lkRow);
  ok.SetCaption("OK");
  // OK answers the Enter key and, where there is one, the cancel button answers Esc. `cancel` may
  // be null: the group list has no such button.
  ok.SetDefault(true);
  ok.SetWidth(90);
  if (cancel) {
    cancel->SetCaption("&Abbrechen");
    cancel->SetCancel(true);
    cancel->SetWidth(90);
  }
}

}  // namespace

// ---- TFRassuch ----

TFRassuch::TFRassuch() : ui::TForm("FRassuch") {
  SetCaption("Auswahl einer Rasse");
  SetWidth(640);
  SetHeight(480);
  QRassuch.SetDatabaseName(kAliasBreeds);
  PanelSuche.SetAlign(ui::alTop);
  PanelSuche.SetLayoutKind(ui::lkRow);
  EdRassetext.SetWidth(220);
  EdRassetext.SetMaxLength(40);
  BtnSuchenBeginn.SetCaption("Suchen mit dem Beginn des Namens");
  BtnSuchenTeil.SetCaption("Suchen mit einem Teil des Namens");
  BtnHilfe.SetCaption("Hilfe");
  DBGrdRasse.SetAlign(ui::alClient);
  DBGrdRasse.SetDataSource(&DSRassuch);
  DBGrdRasse.SetReadOnly(true);
  DBGrdRasse.SetVisibleRowCount(15);
  DBGrdRasse.Columns() = {{"RASSE_KEY1_GRUPPE", "Gruppe", 50, true},
                          {"RASSE_KEY1_RASSE", "Rasse", 50, true},
                          {"RASSE_KEY2_TEXT_RASSE", "Rassebezeichnung", 260, true},
                          {"RASSE_BEMERKUNG", "Bemerkung", 220, true}};
  LHinweis.SetAlign(ui::alBottom);
  LHinweis.SetCaption(kHinweis);
  SetUpButtons(PanelKnoepfe, BtnOK, &BtnAbbrechen);
  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { FormClose(); };
  BtnSuchenBeginn.OnClick = [this](ui::TObject&) { BtnSuchenBeginnClick(); };
  BtnSuchenTeil.OnClick = [this](ui::TObject&) { BtnSuchenTeilClick(); };
  BtnHilfe.OnClick = [this](ui::TObject&) { BtnHilfeClick(); };
  // A single click already chooses and ends the list; the double click and OK take the same path.
  DBGrdRasse.OnCellClick = [this](ui::TColumn&) { Auswahl(); };
  DBGrdRasse.OnDblClick = [this](ui::TObject&) { Auswahl(); };
  BtnOK.OnClick = [this](ui::TObject&) { Auswahl(); };
  BtnAbbrechen.OnClick = [this](ui::TObject&) { BtnAbbrechenClick(); };
  // The first instance becomes the one that other windows reach through FRassuch. A later one
  // leaves the pointer alone, and its destructor does not clear it either.
  if (!FRassuch) FRassuch = this;
}

TFRassuch::~TFRassuch() {
  if (FRassuch == this) FRassuch = nullptr;
}

void TFRassuch::FormShow() {
  // FRasseText is both input and output, so the text must reach the edit field before it is
  // cleared below. Suchen reads the field, not FRasseText.
  EdRassetext.SetText(FRasseText);
  // Until a breed is chosen the outputs say "nothing chosen".
  FRasseText.clear();
  FGruppe = kNoKey;
  FRasse = kNoKey;
  Suchen();
  // Without a search text the user types first; otherwise the cursor goes to the list, ready for a
  // choice.
  if (EdRassetext.Text().empty()) EdRassetext.SetFocus();
  else DBGrdRasse.SetFocus();
}

void TFRassuch::FormClose() {
  // The filter holds for one showing only, or the next caller's search would still be confined to
  // this group. The outputs stay untouched, as the caller reads them after closing.
  FGruppeFilter.clear();
  QRassuch.Close();
}

void TFRassuch::Suchen() {
  // The user's text goes in as a parameter only. A contains search looks for the text itself
  // (the engine's LIKE has no escape, so "%" and "_" typed would be wildcards there).
  const std::string text = EdRassetext.Text();
  std::string name_condition;
  // A group filter switches the name condition off altogether. The search from the beginning is a
  // starting point in the sort order, not a prefix match: "Pek" lists "Pekingenten" and then also
  // "Strasser" and "Wyandotten".
  if (FGruppeFilter.empty() && !text.empty())
    name_condition = FSuchArt == 1 ? "and POSITION(UPPER(:dbrasse) IN UPPER(RASSE_KEY2_TEXT_RASSE)) > 0\n"
                                   : "and RASSE_KEY2_TEXT_RASSE >= :dbrasse\n";
  QRassuch.Close();
  QRassuch.SetSQL("select * from RASSE\n"
                  "where RASSE_KEY1_GRUPPE between :dbgruppe_von and :dbgruppe_bis\n" +
                  name_condition + "order by RASSE_KEY2_TEXT_RASSE");
  // Without a filter the range 000 to 999 spans the three-digit group keys. With the filter "040"
  // both limits are "040", so only that group is left.
  QRassuch.ParamByName("dbgruppe_von").SetAsString(FGruppeFilter.empty() ? "000" : FGruppeFilter);
  QRassuch.ParamByName("dbgruppe_bis").SetAsString(FGruppeFilter.empty() ? "999" : FGruppeFilter);
  // The parameter occurs in the SQL only when the name condition was added, so it is set under the
  // same test.
  if (!name_condition.empty()) QRassuch.ParamByName("dbrasse").SetAsString(text);
  OpenList(QRassuch);
}

void TFRassuch::BtnSuchenBeginnClick() {
  // The mode is stored, not just passed on, so the next showing starts with it unless the caller
  // sets another.
  FSuchArt = 0;
  Suchen();
}

void TFRassuch::BtnSuchenTeilClick() {
  FSuchArt = 1;
  Suchen();
}

void TFRassuch::BtnHilfeClick() {
  TFHilfe_RasseSuchen hilfe;
  hilfe.ShowModal();
}

void TFRassuch::Auswahl() {
  // The current grid row is the query's current record, so the fields are read straight from the
  // query. On an empty list the outputs become empty, which a caller can tell from the "000" of a
  // cancelled list.
  if (HasRecord(QRassuch)) {
    FGruppe = FieldText(QRassuch, "RASSE_KEY1_GRUPPE");
    FRasse = FieldText(QRassuch, "RASSE_KEY1_RASSE");
    FRasseText = FieldText(QRassuch, "RASSE_KEY2_TEXT_RASSE");
  } else {
    FGruppe.clear();
    FRasse.clear();
    FRasseText.clear();
  }
  SetModalResult(ui::mrOk);
}

void TFRassuch::BtnAbbrechenClick() {
  // These are the values FormShow set, so the button and the title bar's close box give the caller
  // the same result.
  FGruppe = kNoKey;
  FRasse = kNoKey;
  FRasseText.clear();
  Close();
}

// ---- TFFarbsuch ----

TFFarbsuch::TFFarbsuch() : ui::TForm("FFarbsuch") {
  SetCaption("Auswahl einer Farbe für die eingestellte Rasse");
  SetWidth(640);
  SetHeight(460);
  QFarbsuch.SetDatabaseName(kAliasBreeds);
  // The SQL is fixed here; only the two key parameters change from one showing to the next.
  QFarbsuch.SetSQL("select * from FARBE\n"
                   "where FARBE_KEY1_GRUPPE = :dbgruppe and FARBE_KEY1_RASSE = :dbrasse\n"
                   "order by FARBE_TEXT_FARBE");
  PanelRasse.SetAlign(ui::alTop);
  PanelRasse.SetLayoutKind(ui::lkRow);
  LRasse.SetCaption("Rasse");
  Rasse_Text.SetReadOnly(true);
  Rasse_Text.SetWidth(280);
  EdBemerkung.SetReadOnly(true);
  EdBemerkung.SetWidth(240);
  LSchluessel.SetAlign(ui::alTop);
  LSchluessel.SetCaption("S c h l ü s s e l");
  DBGrdFarbe.SetAlign(ui::alClient);
  DBGrdFarbe.SetDataSource(&DSFarbsuch);
  DBGrdFarbe.SetReadOnly(true);
  DBGrdFarbe.SetVisibleRowCount(15);
  // The order matters: kRemarkColumn = 4 is the zero-based place of FARBE_BEMERKUNG. A column
  // inserted before it would move the yellow marking to the wrong one.
  DBGrdFarbe.Columns() = {{"FARBE_KEY1_GRUPPE", "Gruppe", 45, true},
                          {"FARBE_KEY1_RASSE", "Rasse", 45, true},
                          {"FARBE_KEY1_FARBE", "Farbe", 45, true},
                          {"FARBE_TEXT_FARBE", "Farbenschlag", 250, true},
                          {"FARBE_BEMERKUNG", "Bemerkung", 200, true}};
  LHinweis.SetAlign(ui::alBottom);
  LHinweis.SetCaption(kHinweis);
  SetUpButtons(PanelKnoepfe, BtnOK, &BtnAbbrechen);
  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { QFarbsuch.Close(); };
  DBGrdFarbe.OnCellClick = [this](ui::TColumn&) { Auswahl(); };
  DBGrdFarbe.OnDblClick = [this](ui::TObject&) { Auswahl(); };
  BtnOK.OnClick = [this](ui::TObject&) { Auswahl(); };
  BtnAbbrechen.OnClick = [this](ui::TObject&) { BtnAbbrechenClick(); };
  if (!FFarbsuch) FFarbsuch = this;
}

TFFarbsuch::~TFFarbsuch() {
  if (FFarbsuch == this) FFarbsuch = nullptr;
}

// Resets only the outputs. FGruppe, FRasse, Rasse_Text and EdBemerkung keep what the last caller
// put in, so a caller must set all four before showing the list, or an earlier breed's name or
// remark stays visible.
void TFFarbsuch::FormShow() {
  FFarbe = kNoKey;
  FFarbeText.clear();
  // The colour is decided once per showing, so the remark has to be in the field before ShowModal.
  EdBemerkung.SetColor(EdBemerkung.Text().empty() ? ui::clWhite : ui::clYellow);
  ui::TColumn& remarks = DBGrdFarbe.Columns()[kRemarkColumn];
  // The column keeps its colour between showings, so yellow from the previous breed is taken back
  // first.
  remarks.Color = ui::clWhite;
  QFarbsuch.Close();
  QFarbsuch.ParamByName("dbgruppe").SetAsString(FGruppe);
  QFarbsuch.ParamByName("dbrasse").SetAsString(FRasse);
  OpenList(QFarbsuch);
  if (QFarbsuch.Active()) {
    // The remark column turns yellow when any colour of the breed has a remark.
    for (QFarbsuch.First(); !QFarbsuch.Eof(); QFarbsuch.Next())
      if (!FieldText(QFarbsuch, "FARBE_BEMERKUNG").empty()) {
        // One remark is enough, so the scan stops here.
        remarks.Color = ui::clYellow;
        break;
      }
    // The scan leaves the query on the row with the remark or at the end; without this step the
    // list would open there and OK would choose that row.
    QFarbsuch.First();
  }
  DBGrdFarbe.SetFocus();
}

// Works like the breed list's choice: empty outputs for an empty list, "000" only when nothing was
// chosen.
void TFFarbsuch::Auswahl() {
  if (HasRecord(QFarbsuch)) {
    FFarbe = FieldText(QFarbsuch, "FARBE_KEY1_FARBE");
    FFarbeText = FieldText(QFarbsuch, "FARBE_TEXT_FARBE");
  } else {
    FFarbe.clear();
    FFarbeText.clear();
  }
  SetModalResult(ui::mrOk);
}

void TFFarbsuch::BtnAbbrechenClick() {
  FFarbe = kNoKey;
  FFarbeText.clear();
  Close();
}

// ---- TFGruppenAnz ----

TFGruppenAnz::TFGruppenAnz() : ui::TForm("FGruppenAnz") {
  SetCaption("alle Geflügel-Gruppen");
  SetWidth(360);
  SetHeight(420);
  QGruppe.SetDatabaseName(kAliasBreeds);
  QGruppe.SetSQL("select * from GRUPPE order by GRUPPE_KEY1_GRUPPE");
  DBGrdGruppe.SetAlign(ui::alClient);
  DBGrdGruppe.SetDataSource(&DSGruppe);
  DBGrdGruppe.SetReadOnly(true);
  DBGrdGruppe.SetVisibleRowCount(15);
  DBGrdGruppe.Columns() = {{"GRUPPE_KEY1_GRUPPE", "Gruppe", 50, true}, {"GRUPPE_TEXT_GRUPPE", "Bezeichnung", 220, true}};
  // No cancel button here: closing the window by its title bar leaves the "000" set by FormShow.
  SetUpButtons(PanelKnoepfe, BtnOK, nullptr);
  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { QGruppe.Close(); };
  DBGrdGruppe.OnCellClick = [this](ui::TColumn&) { Auswahl(); };
  DBGrdGruppe.OnDblClick = [this](ui::TObject&) { Auswahl(); };
  BtnOK.OnClick = [this](ui::TObject&) { Auswahl(); };
  if (!FGruppenAnz) FGruppenAnz = this;
}

TFGruppenAnz::~TFGruppenAnz() {
  if (FGruppenAnz == this) FGruppenAnz = nullptr;
}

void TFGruppenAnz::FormShow() {
  FGruppe = kNoKey;
  // The query has no parameters, but it is reopened on each showing, so changed groups appear.
  OpenList(QGruppe);
  DBGrdGruppe.SetFocus();
}

void TFGruppenAnz::Auswahl() {
  // Unlike the other two lists, OK on an empty list gives "000" and not an empty key, the same as
  // closing without a choice.
  FGruppe = HasRecord(QGruppe) ? FieldText(QGruppe, "GRUPPE_KEY1_GRUPPE") : std::string(kNoKey);
  SetModalResult(ui::mrOk);
}

}  // namespace kw
