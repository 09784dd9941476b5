/*
 * Lets the user pick a breed and edit its Latin name. The search fills the two keys, the
 * remembered name and both fields together; saving writes to those keys only while the name field
 * still shows the remembered name. Showing the window and a successful save both reset this state,
 * so each save needs a search of its own, whereas a failed or refused one leaves the typed text.
 */
#include "app/masterdata/breed_latin.h"

#include <exception>

#include "app/masterdata/breed_rules.h"
#include "app/masterdata/breed_window_support.h"

namespace kw {

TFRasse_Latein::TFRasse_Latein(TSqlExecutor& executor) : ui::TForm("FRasse_Latein"), store_(executor) {
  SetCaption("Rassebezeichnungen in latainischer Sprache verwalten");
  SetWidth(620);
  SetHeight(300);
  PanelFelder.SetAlign(ui::alTop);
  PanelFelder.SetLayoutKind(ui::lkGrid);
  LRassetext.SetCaption("Rasse");
  EdRassetext.SetMaxLength(40);
  BtnRasseSuchen.SetCaption("Rasse suchen");
  LLateintext.SetCaption("lateinische Bezeichnung");
  EdLateintext.SetMaxLength(40);
  EdLateintext.SetDataColumn(BreedFileColumns({"RASSE.RASSE_LATEINTEXT"}));
  BtnSpeichern.SetCaption("Speichern");
  Place(LRassetext, 0, 0);
  Place(EdRassetext, 0, 1, 300);
  Place(BtnRasseSuchen, 0, 2);
  Place(LLateintext, 1, 0);
  Place(EdLateintext, 1, 1, 300);
  Place(BtnSpeichern, 1, 2);
  MHinweis.SetAlign(ui::alClient);
  MHinweis.SetReadOnly(true);
  // The note is only for reading; without a tab stop the keyboard passes from the fields and
  // buttons straight to BtnEnde.
  MHinweis.SetTabStop(false);
  MHinweis.SetColor(ui::clYellow);
  for (const char* line : {"Beim Ziergeflügel wird üblicherweise auch die lateinische Bezeichnung ",
                           "im Katalog mit angedruckt. Nachdem hier die lateinischen ",
                           "Bezeichnungen erfasst wurden, werden zukünftige Meldungen (A-Bögen) ",
                           "mit diesen lateinischen Bezeichnungen ergänzt."})
    MHinweis.Lines().Add(line);
  PanelKnoepfe.SetAlign(ui::alBottom);
  PanelKnoepfe.SetLayoutKind(ui::lkRow);
  BtnEnde.SetCaption("&Ende");
  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnRasseSuchen.OnClick = [this](ui::TObject&) { BtnRasseSuchenClick(); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  // The first window built takes the global pointer and a further one leaves it alone; the
  // destructor therefore clears it only if it points to this window.
  if (!FRasse_Latein) FRasse_Latein = this;
}

TFRasse_Latein::~TFRasse_Latein() {
  if (FRasse_Latein == this) FRasse_Latein = nullptr;
}

// Keys, remembered name and fields are emptied together: an empty FRasse is what makes
// BtnSpeichernClick refuse.
void TFRasse_Latein::Leeren() {
  FGruppe.clear();
  FRasse.clear();
  chosen_name_.clear();
  EdRassetext.Clear();
  EdLateintext.Clear();
}

void TFRasse_Latein::FormShow() {
  Leeren();
  EdRassetext.SetFocus();
}

void TFRasse_Latein::BtnRasseSuchenClick() {
  try {
    const auto breed = PickBreed(store_, EdRassetext.Text());
    // With no breed picked, an earlier choice and the typed text stay as they were.
    if (!breed) return;
    FGruppe = breed->group;
    FRasse = breed->breed;
    // Must equal the text put in EdRassetext, because saving compares the two: after "Pekingenten"
    // is picked, typing "Orpington" over it blocks the save.
    chosen_name_ = breed->name;
    EdRassetext.SetText(breed->name);
    EdLateintext.SetText(breed->latin);
    EdLateintext.SetFocus();
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void TFRasse_Latein::BtnSpeichernClick() {
  // The breed written to is the one the field shows: chosen with the search and not typed over
  // since. Without one there is nothing to write to, and what was typed stays.
  if (FRasse.empty() || EdRassetext.Text() != chosen_name_) {
    ShowNote({"Bitte erst eine Rasse suchen und dann speichern"});
    EdRassetext.SetFocus();
    return;
  }
  try {
    // An empty text is passed on as well, which is how a stored Latin name is removed.
    store_.SaveLatin(FGruppe, FRasse, EdLateintext.Text());
  } catch (const std::exception& error) {
    // Nothing was written; what was typed stays for another try.
    return ShowError(error);
  }
  Leeren();
  EdRassetext.SetFocus();
}

}  // namespace kw
