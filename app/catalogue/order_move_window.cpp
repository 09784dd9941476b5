/*
 * Lets the user choose a source and then a target in the same four lists, and hands both key sets
 * to TClassMove. FPhase decides which set a click fills: 0 the source, 1 the target, with
 * BtnAuswahlOKClick switching from one to the other. In the target phase a click also enables the
 * matching before/after options, and Option replaces the picked key by the one StepKey works out.
 * BtnUmstellenClick checks the choice, runs the move and returns the window to phase 0 through
 * AuswahlZuruecksetzen.
 */
#include "app/catalogue/order_move_window.h"

#include <exception>
#include <vector>

#include "app/catalogue/catalogue_messages.h"
#include "app/catalogue/rekeying_window.h"
#include "platform/db/field.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// The keys of a list in its order and the index of its current row.
std::vector<std::string> ListKeys(krb::TKRBQuery& list, const char* field, std::size_t& current) {
  // If several rows carry the current key, the last of them gives the index: keys "010", "010",
  // "020" with the cursor on "010" give 1. A closed or empty list gives no keys and index 0.
  std::vector<std::string> keys;
  current = 0;
  if (!list.Active() || list.IsEmpty()) return keys;
  const std::string here = TOrderKeyLists::Value(list, field);
  // The loop below moves the query's own cursor, so the bookmark is needed to bring the user's row
  // back; later calls read the target from that row.
  const db::TBookmark mark = list.GetBookmark();
  for (list.First(); !list.Eof(); list.Next()) {
    const std::string key = TOrderKeyLists::Value(list, field);
    if (key == here) current = keys.size();
    keys.push_back(key);
  }
  list.GotoBookmark(mark);
  return keys;
}

}  // namespace

TFReihenfgKomfort::TFReihenfgKomfort(TSqlExecutor& executor) : ui::TForm("FReihenfgKomfort"), executor_(executor) {
  SetCaption("Katalog-Reihenfolge durch Auswahl der Abteilung, Gruppe, Rasse, Farbe verändern");
  SetPosition(ui::poScreenCenter);
  SetWidth(900);
  SetHeight(720);
  MAnleitung.SetAlign(ui::alTop);
  MAnleitung.SetReadOnly(true);
  MAnleitung.SetHeight(80);
  for (const char* line :
       {"Wenn ein Farbenschlag umgestellt werden soll, dann nacheinander die Abteilung, die Gruppe, die Rasse und die "
        "Farbe durch Anklicken auswählen",
        "Wenn eine komplette Rasse umgestellt werden soll, dann keine Farbe auswählen.",
        "Wenn eine komplette Gruppe umgestellt werden soll, dann keine Rasse auswählen.",
        "dann den Button\"Auswahl ist komplett\" anklicken"})
    MAnleitung.Lines().Add(line);
  PnlListen.SetAlign(ui::alTop);
  PnlListen.SetLayoutKind(ui::lkRow);
  PnlListen.SetHeight(TOrderKeyLists::kPanelHeight);
  Lists.Bind(DBGridAbteilung, DBGridGruppe, DBGridRasse, DBGridFarbe, [this](int level) { ListClick(level); });
  PnlAnzeige.SetLayoutKind(ui::lkGrid);
  LVon.SetCaption("Anzeige: was soll umgestellt werden");
  LNach.SetCaption("Anzeige: wohin soll die Umstellung erfolgen");
  LVon.SetLayoutCell(0, 0, 4);
  LNach.SetLayoutCell(2, 0, 4);
  // The display is a grid of four rows: a heading in row 0 with the source fields in row 1, and a
  // heading in row 2 with the target fields in row 3. The columns 0 to 3 follow the levels.
  int column = 0;
  for (ui::TEdit* e : {&EdAbt_von, &EdGruppe_von, &EdRasse_von, &EdFarbe_von}) e->SetLayoutCell(1, column++);
  column = 0;
  for (ui::TEdit* e : {&EdAbt_nach, &EdGruppe_nach, &EdRasse_nach, &EdFarbe_nach}) e->SetLayoutCell(3, column++);
  for (ui::TEdit* e : {&EdAbt_von, &EdGruppe_von, &EdRasse_von, &EdFarbe_von, &EdAbt_nach, &EdGruppe_nach,
                       &EdRasse_nach, &EdFarbe_nach}) {
    // These fields only display texts. The keys used for the move are kept in the F... strings, so
    // typing here could not change the choice.
    e->SetReadOnly(true);
    e->SetTabStop(false);
    e->SetWidth(190);
  }
  Pdavordahinter.SetLayoutKind(ui::lkGrid);
  RBGruppe_davor.SetCaption("vor die Gruppe");
  RBGruppe_dahinter.SetCaption("hinter die Gruppe");
  RBRasse_davor.SetCaption("vor die Rasse");
  RBRasse_dahinter.SetCaption("hinter die Rasse");
  RBFarbe_davor.SetCaption("vor die Farbe");
  RBFarbe_dahinter.SetCaption("hinter die Farbe");
  // Row 0 holds the "vor" options and row 1 the "hinter" options, with one column for each of
  // group, breed and colour.
  RBGruppe_davor.SetLayoutCell(0, 0);
  RBGruppe_dahinter.SetLayoutCell(1, 0);
  RBRasse_davor.SetLayoutCell(0, 1);
  RBRasse_dahinter.SetLayoutCell(1, 1);
  RBFarbe_davor.SetLayoutCell(0, 2);
  RBFarbe_dahinter.SetLayoutCell(1, 2);
  PAnzeige.SetLayoutKind(ui::lkRow);
  LAnzahl1.SetCaption("Anzahl der");
  LAnzahl2.SetCaption("umgestellten Tiere");
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnAuswahlOK.SetCaption("Auswahl ist komplett");
  BtnUmstellen.SetCaption("Umstellen");
  BtnAbbruch.SetCaption("Abbrechen");
  BtnEnde.SetCaption("&Ende");
  LSchluessel.SetCaption("zum direkten Umstellen über die Schlüssel ");
  BtnzumRasseKopieren.SetCaption("hier klicken");

  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { FormClose(); };
  RBGruppe_davor.OnClick = [this](ui::TObject&) { Option(TMoveLevel::Gruppe, TMoveSide::Davor); };
  RBGruppe_dahinter.OnClick = [this](ui::TObject&) { Option(TMoveLevel::Gruppe, TMoveSide::Dahinter); };
  RBRasse_davor.OnClick = [this](ui::TObject&) { Option(TMoveLevel::Rasse, TMoveSide::Davor); };
  RBRasse_dahinter.OnClick = [this](ui::TObject&) { Option(TMoveLevel::Rasse, TMoveSide::Dahinter); };
  RBFarbe_davor.OnClick = [this](ui::TObject&) { Option(TMoveLevel::Farbe, TMoveSide::Davor); };
  RBFarbe_dahinter.OnClick = [this](ui::TObject&) { Option(TMoveLevel::Farbe, TMoveSide::Dahinter); };
  BtnAuswahlOK.OnClick = [this](ui::TObject&) { BtnAuswahlOKClick(); };
  BtnUmstellen.OnClick = [this](ui::TObject&) { BtnUmstellenClick(); };
  BtnAbbruch.OnClick = [this](ui::TObject&) { AuswahlZuruecksetzen(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  BtnzumRasseKopieren.OnClick = [this](ui::TObject&) { BtnzumRasseKopierenClick(); };
  // The first window created keeps the global pointer; a further one does not replace it.
  if (!FReihenfgKomfort) FReihenfgKomfort = this;
}

TFReihenfgKomfort::~TFReihenfgKomfort() {
  // Only the registered window clears the pointer, so destroying another instance leaves it valid.
  if (FReihenfgKomfort == this) FReihenfgKomfort = nullptr;
}

void TFReihenfgKomfort::ListColours(ui::TColor color) {
  for (ui::TDBGrid* g : {&DBGridAbteilung, &DBGridGruppe, &DBGridRasse, &DBGridFarbe}) g->SetColor(color);
}

// All six options are unchecked before the enabling changes, so an option chosen for an earlier
// target does not carry over to a new one.
void TFReihenfgKomfort::Options(bool gruppe, bool rasse, bool farbe) {
  for (ui::TRadioButton* rb : {&RBGruppe_davor, &RBGruppe_dahinter, &RBRasse_davor, &RBRasse_dahinter, &RBFarbe_davor,
                               &RBFarbe_dahinter})
    rb->SetChecked(false);
  RBGruppe_davor.SetEnabled(gruppe), RBGruppe_dahinter.SetEnabled(gruppe);
  RBRasse_davor.SetEnabled(rasse), RBRasse_dahinter.SetEnabled(rasse);
  RBFarbe_davor.SetEnabled(farbe), RBFarbe_dahinter.SetEnabled(farbe);
}

// Puts the choice back to the source phase with all keys empty. The lists themselves are not
// touched here; FormShow and BtnUmstellenClick close them and reopen the departments in separate
// steps.
void TFReihenfgKomfort::AuswahlZuruecksetzen() {
  for (ui::TEdit* e : {&EdAbt_von, &EdGruppe_von, &EdRasse_von, &EdFarbe_von, &EdAbt_nach, &EdGruppe_nach,
                       &EdRasse_nach, &EdFarbe_nach})
    e->Clear();
  for (std::string* f : {&FAbtVon, &FGruppeVon, &FRasseVon, &FFarbeVon, &FAbtNach, &FGruppeNach, &FRasseNach, &FFarbeNach})
    f->clear();
  LAnzeige.SetCaption("");
  FAnzahl = 0;
  ListColours(ui::clWhite);
  Pdavordahinter.SetVisible(false);
  Options(false, false, false);
  FPhase = 0;
  BtnAuswahlOK.SetEnabled(true);
  BtnUmstellen.SetEnabled(false);
}

void TFReihenfgKomfort::FormShow() {
  AuswahlZuruecksetzen();
  Lists.CloseAll();
  Lists.OpenAbteilungen();
}

void TFReihenfgKomfort::FormClose() { Lists.CloseAll(); }

// The result points into this window's members, so Pick writes the keys and texts straight into
// them. The empty `unset` marks a level as not chosen, which AuswahlPruefen relies on.
TKeySide TFReihenfgKomfort::Side() {
  if (FPhase == 0)
    return {{&FAbtVon, &FGruppeVon, &FRasseVon, &FFarbeVon}, {&EdAbt_von, &EdGruppe_von, &EdRasse_von, &EdFarbe_von}, ""};
  return {{&FAbtNach, &FGruppeNach, &FRasseNach, &FFarbeNach},
          {&EdAbt_nach, &EdGruppe_nach, &EdRasse_nach, &EdFarbe_nach},
          ""};
}

void TFReihenfgKomfort::ListClick(int level) {
  // This comes before Pick, so a refused department is never stored; the reset also drops a source
  // already chosen and returns to phase 0.
  if (level == 0 && Lists.Key(0) == "0") {
    ShowNote({{"Abteilung Nummer 0 ist nicht erlaubt"}, 12, ui::clRed});
    AuswahlZuruecksetzen();
    return;
  }
  // A click on a list without a current row changes neither the keys nor the options.
  if (!Lists.Pick(level, Side())) return;
  // A target's level offers only its own two options.
  if (FPhase == 1) Options(level == 1, level == 2, level == 3);
}

void TFReihenfgKomfort::DBGridAbteilungCellClick() { ListClick(0); }
void TFReihenfgKomfort::DBGridGruppeCellClick() { ListClick(1); }
void TFReihenfgKomfort::DBGridRasseCellClick() { ListClick(2); }
void TFReihenfgKomfort::DBGridFarbeCellClick() { ListClick(3); }

// From here on Side returns the target fields, so the source keys stay as they were picked. An
// empty source is not stopped here but in BtnUmstellenClick.
void TFReihenfgKomfort::BtnAuswahlOKClick() {
  Lists.CloseAll();
  Pdavordahinter.SetVisible(true);
  FPhase = 1;
  BtnAuswahlOK.SetEnabled(false);
  BtnUmstellen.SetEnabled(true);
  ShowNote({{"Wählen Sie nun das Ziel aus. Wird nur eine Abteilung ausgewählt, wird die Auswahl in diese Abteilung "
             "verschoben",
             "Wird eine Gruppe, Rasse oder Farbe ausgewählt, muss die zugehörige Option:",
             "\"vor die / hinter die\" (Gruppe, Rasse oder Farbe) ebenfalls ausgewählt werden",
             "Danach klicken Sie auf \"Umstellen\"",
             "Laufende Plausibilitätsprüfungen weisen auf \"falsche Auswahlen\" hin so dass eigentlich kein "
             "ungewolltes Durcheinander entstehen kann.",
             "Ist trotzdem etwas durcheinander geraten, kann mit der Funktion \"Reihenfolge verändern rückgängig "
             "machen\" die Standardreihenfolge wieder hergestellt werden."},
            12,
            ui::clYellow,
            true});
  ListColours(ui::clAqua);
  Lists.OpenAbteilungen();
}

// Turns the picked target key into the key that the moved rows are to get. The starting point is
// the list's current row and not the key stored by an earlier call, so changing from "vor" to
// "hinter" works from the same target again and does not add a second step.
void TFReihenfgKomfort::Option(TMoveLevel level, TMoveSide side) {
  krb::TKRBQuery& list = level == TMoveLevel::Gruppe ? Lists.SQLGruppe
                         : level == TMoveLevel::Rasse ? Lists.SQLRasse
                                                      : Lists.SQLFarbe;
  const char* field = level == TMoveLevel::Gruppe ? "KEY2_GRUPPE" : level == TMoveLevel::Rasse ? "KEY2_RASSE" : "KEY2_FARBE";
  std::string& key = level == TMoveLevel::Gruppe ? FGruppeNach : level == TMoveLevel::Rasse ? FRasseNach : FFarbeNach;
  // CloseBelow(1) closes breeds and colours but leaves the groups open, which ListKeys still has
  // to read; CloseBelow(2) does the same for the breeds.
  if (level == TMoveLevel::Gruppe) Lists.CloseBelow(1);
  if (level == TMoveLevel::Rasse) Lists.CloseBelow(2);
  std::size_t target = 0;
  const std::vector<std::string> keys = ListKeys(list, field, target);
  if (keys.empty()) return;
  const TStepResult step = StepKey(level, side, keys, target);
  if (step.refused) {
    // No option stays chosen, so "Umstellen" asks for one instead of merging into the target.
    for (ui::TRadioButton* rb : {&RBGruppe_davor, &RBGruppe_dahinter, &RBRasse_davor, &RBRasse_dahinter,
                                 &RBFarbe_davor, &RBFarbe_dahinter})
      rb->SetChecked(false);
    ShowNote({{step.message}, 12, side == TMoveSide::Davor ? ui::clRed : ui::clWindow});
    // A refused step before a group discards the whole choice, source included. The other refusals
    // keep the picked target, so another option can be tried.
    if (level == TMoveLevel::Gruppe && side == TMoveSide::Davor) AuswahlZuruecksetzen();
    return;
  }
  key = step.key;
  // The warning only informs: the new key has already been taken and stays.
  if (!step.neighbour_warning.empty()) ShowNote({step.neighbour_warning, 12, ui::clRed});
}

// Reports its result through FFehler, which is cleared first so that an earlier failure does not
// block a corrected choice. Target department "2" alone passes; department "2" with group "020"
// passes only with an option checked.
void TFReihenfgKomfort::AuswahlPruefen() {
  FFehler = false;
  if (FAbtNach.empty()) {
    ShowNote({{"Es muss mindestens eine Abteilung ausgewählt werden"}, 12});
    FFehler = true;
    return;
  }
  const bool option = RBGruppe_davor.Checked() || RBGruppe_dahinter.Checked() || RBRasse_davor.Checked() ||
                      RBRasse_dahinter.Checked() || RBFarbe_davor.Checked() || RBFarbe_dahinter.Checked();
  if ((!FGruppeNach.empty() || !FRasseNach.empty() || !FFarbeNach.empty()) && !option) {
    ShowNote({{"\"vor / hinter\" der jeweiligen Auswahl muss angegeben werden"}, 12});
    FFehler = true;
  }
}

void TFReihenfgKomfort::BtnUmstellenClick() {
  AuswahlPruefen();
  if (FFehler) return;
  if (FAbtVon.empty()) {
    ShowNote({{"Es wurde nichts zum Umstellen ausgewählt"}, 12});
    return;
  }
  // While the walk runs the window's other actions wait.
  PnlKnoepfe.SetEnabled(false);
  // On a failure the buttons are enabled again before the message, and the early return skips the
  // reset, so the source and target stay chosen.
  try {
    FAnzahl = TClassMove(executor_).Move({FAbtVon, FGruppeVon, FRasseVon, FFarbeVon},
                                         {FAbtNach, FGruppeNach, FRasseNach, FFarbeNach}, ShowProgressIn(LAnzeige));
  } catch (const std::exception& error) {
    PnlKnoepfe.SetEnabled(true);
    return ShowStepFailed("Die Umstellung ist nicht erfolgt, es wurde nichts geändert.", error);
  }
  PnlKnoepfe.SetEnabled(true);
  LAnzeige.SetCaption(std::to_string(FAnzahl));
  ShowNote({{"Die Umstellung ist erfolgt"}, 12});
  // The reset clears both FAnzahl and the caption, so the count is saved first and shown again:
  // after 12 moved rows the label still reads 12 while FAnzahl is back to 0.
  const int moved = FAnzahl;
  AuswahlZuruecksetzen();
  LAnzeige.SetCaption(std::to_string(moved));
  Lists.CloseAll();
  Lists.OpenAbteilungen();
}

// The reminder comes on each use of this button, whether or not rows were moved, because FAnzahl
// is not consulted.
void TFReihenfgKomfort::BtnEndeClick() {
  ShowNote({{"Wenn Tiere umgestellt wurden, muss die komplette Ausstellung oder ein Teil der Ausstellung neu "
             "katalogisiert werden"},
            12,
            ui::clYellow});
  Close();
}

void TFReihenfgKomfort::BtnzumRasseKopierenClick() {
  AuswahlZuruecksetzen();
  // The choice is reset even when there is no FReihenfg window to open.
  if (FReihenfg) FReihenfg->ShowModal();
}

}  // namespace kw
