/*
 * Runs a breed lookup through two modal lists: the typed text goes into FRassuch, the keys it
 * returns are looked up with the reader, and the found breed is handed to FFarbsuch, which lists
 * its colours. Both lists are reached through global pointers, so a TFRassuch and a TFFarbsuch
 * must exist before a search button is clicked.
 */
#include "app/masterdata/breed_quick_search.h"

#include <exception>

#include "app/masterdata/breed_rules.h"
#include "app/masterdata/breed_search.h"
#include "app/masterdata/breed_window_support.h"

namespace kw {

TFCodieren::TFCodieren(TSqlExecutor& executor) : ui::TForm("FCodieren"), reader_(executor) {
  SetCaption("Schnellsuche Rassen- / Farbbezeichnungen");
  SetWidth(560);
  SetHeight(200);
  PanelSuche.SetAlign(ui::alClient);
  PanelSuche.SetLayoutKind(ui::lkGrid);
  LSuchRasse.SetCaption("Rasse");
  EdSuchRasse_Text.SetMaxLength(40);
  EdSuchRasse_Text.SetHint("Rassename (Teil reicht)");
  BtnSuchenBeginn.SetCaption("Suchen mit dem Beginn des Rassenamens");
  BtnSuchenTeil.SetCaption("Suchen mit einem Teil des Rassenamens");
  Place(LSuchRasse, 0, 0);
  Place(EdSuchRasse_Text, 0, 1, 300, 2);
  Place(BtnSuchenBeginn, 1, 1);
  Place(BtnSuchenTeil, 1, 2);
  PanelKnoepfe.SetAlign(ui::alBottom);
  PanelKnoepfe.SetLayoutKind(ui::lkRow);
  BtnEnde.SetCaption("E n d e");
  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnSuchenBeginn.OnClick = [this](ui::TObject&) { BtnSuchenBeginnClick(); };
  BtnSuchenTeil.OnClick = [this](ui::TObject&) { BtnSuchenTeilClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  // Only the first instance becomes the global one; the destructor clears the pointer only if it
  // still names this window.
  if (!FCodieren) FCodieren = this;
}

TFCodieren::~TFCodieren() {
  if (FCodieren == this) FCodieren = nullptr;
}

void TFCodieren::FormShow() {
  EdSuchRasse_Text.Clear();
  EdSuchRasse_Text.SetFocus();
}

void TFCodieren::Suchen(int mode) {
  FRassuch->FRasseText = EdSuchRasse_Text.Text();
  FRassuch->FSuchArt = mode;
  // A group filter left set would make the list ignore the search text.
  FRassuch->FGruppeFilter.clear();
  FRassuch->ShowModal();
  const std::string group = FRassuch->FGruppe;
  const std::string breed = FRassuch->FRasse;
  // Cancelling leaves "000" and OK on an empty list leaves empty keys, so both are tested before a
  // lookup.
  if (!breed.empty() && breed != kNoKey) {
    try {
      if (const auto found = reader_.FindBreed(group, breed)) {
        EdSuchRasse_Text.SetText(found->name);
        FFarbsuch->FGruppe = group;
        FFarbsuch->FRasse = breed;
        FFarbsuch->Rasse_Text.SetText(found->name);
        FFarbsuch->EdBemerkung.SetText(found->remark);
        FFarbsuch->ShowModal();
      } else {
        ShowNote({"Rasse nicht gefunden"});
      }
    } catch (const std::exception& error) {
      ShowError(error);
    }
  }
  EdSuchRasse_Text.Clear();
  EdSuchRasse_Text.SetFocus();
}

}  // namespace kw
