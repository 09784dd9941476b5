#include "app/setup/preferred_breeds_window.h"

#include <exception>

#include "app/masterdata/breed_rules.h"
#include "app/masterdata/breed_search.h"
#include "app/setup/setup_window_support.h"
#include "platform/ui/application.h"

namespace kw {

TFKonda3::TFKonda3(TSqlExecutor& executor) : ui::TForm("FKonda3"), store_(executor), breeds_(executor) {
  SetCaption("Rassen zur bevorzugten Erfassung verwalten");
  SetPosition(ui::poScreenCenter);
  SetWidth(760);
  SetHeight(560);
  MHinweis.SetAlign(ui::alTop);
  MHinweis.SetHeight(100);
  YellowNote(MHinweis, {"Zur noch komfortableren und schnelleren Erfassung der Tierdaten können hier Rassen festgelegt ",
                        "werden, die dann bei der Erfassung der Meldebögen automatisch angezeigt werden. Sie müssen nicht ",
                        "über die Rassenauswahl gesucht werden.",
                        "Ist nur eine Rasse festgelegt, werden sofort die Farben dieser Rasse zur Auswahl angezeigt.",
                        "Hilfreich ist diese Funktion z.B. beim Bearbeiten einer Sonderschau."});
  GrdRassen.SetAlign(ui::alClient);
  GrdRassen.SetColCount(1);
  GrdRassen.SetFixedCols(0);
  GrdRassen.SetFixedRows(1);
  GrdRassen.SetColWidths(0, 400);
  GrdRassen.Options().RowSelect = true;
  PnlSuche.SetAlign(ui::alTop);
  PnlSuche.SetLayoutKind(ui::lkRow);
  EdRassetext.SetMaxLength(40);
  EdRassetext.SetHint("Rassename (Teil reicht)");
  EdRassetext.SetWidth(300);
  BtnSuchenBeginn.SetCaption("Suchen mit Beginn des Rassenamens");
  BtnSuchenTeil.SetCaption("Suchen mit einem Teil des Namens");
  LAuswahl.SetCaption("Auswahl zum Löschen erfolgt durch Klick oder Doppelklick");
  LAuswahl.SetAlign(ui::alBottom);
  LLoeschen.SetCaption("Danach wird der Button Löschen aktiv");
  LLoeschen.SetAlign(ui::alBottom);
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnLoeschen.SetCaption("&Löschen");
  BtnEnde.SetCaption("&Ende");
  BtnSuchenBeginn.OnClick = [this](ui::TObject&) { BtnSuchenBeginnClick(); };
  BtnSuchenTeil.OnClick = [this](ui::TObject&) { BtnSuchenTeilClick(); };
  GrdRassen.OnClick = [this](ui::TObject&) { GrdRassenClick(); };
  // A double click may run the handler more than once, which does no harm: it only selects the
  // same line again.
  GrdRassen.OnDblClick = [this](ui::TObject&) { GrdRassenClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  // "Löschen" is for the clicked breed while the search field shows its name: a text typed over
  // it names another breed, or none.
  EdRassetext.OnChange = [this](ui::TObject&) {
    // Without the first test an empty field would equal the empty name and enable the button with
    // nothing clicked. After a click on "Italiener", typing "Zwerg" disables it and typing
    // "Italiener" again enables it, with the keys still those of the click.
    BtnLoeschen.SetEnabled(!clicked_name_.empty() && EdRassetext.Text() == clicked_name_);
  };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  // The first window built becomes the global one, and the destructor clears the pointer only if
  // it is its own.
  if (!FKonda3) FKonda3 = this;
}

TFKonda3::~TFKonda3() {
  if (FKonda3 == this) FKonda3 = nullptr;
}

void TFKonda3::Laden() {
  try {
    rows_ = store_.PreferredBreeds();
  } catch (const std::exception& error) {
    // A failed read leaves the former rows in place; emptying them reduces the grid to its
    // heading, and no outdated line can be clicked.
    rows_.clear();
    ShowWriteError(error);
  }
  // Forgetting the clicked breed here keeps later changes of the search field from enabling
  // "Löschen" for it.
  clicked_name_.clear();
  GrdRassen.SetRowCount(static_cast<int>(rows_.size()) + 1);
  GrdRassen.SetCells(0, 0, "Rasse");
  for (std::size_t i = 0; i < rows_.size(); ++i) GrdRassen.SetCells(0, static_cast<int>(i) + 1, rows_[i].name);
  BtnLoeschen.SetEnabled(false);
}

void TFKonda3::FormShow() {
  Laden();
  EdRassetext.Clear();
  EdRassetext.SetFocus();
}

void TFKonda3::Suchen(int art) {
  FRassuch->FRasseText = EdRassetext.Text();
  FRassuch->FSuchArt = art;
  // The search window is shared through its global pointer, so a group filter set earlier must not
  // narrow this search.
  FRassuch->FGruppeFilter.clear();
  FRassuch->ShowModal();
  // Nothing was chosen: the typed text stays for another try, and the list needs no reload.
  if (FRassuch->FGruppe.empty() || FRassuch->FGruppe == kNoKey) return EdRassetext.SetFocus();
  FGruppe = FRassuch->FGruppe;
  FRasse = FRassuch->FRasse;
  try {
    // The search hands back only keys; the lookup confirms that the breed still exists and
    // supplies the name stored with it.
    const auto breed = breeds_.FindBreed(FGruppe, FRasse);
    if (!breed) {
      // A breed that is gone adds nothing.
      EdRassetext.Clear();
      Tell({"Rasse nicht gefunden"});
    } else {
      EdRassetext.SetText(breed->name);
      store_.AddPreferredBreed({FGruppe, FRasse, breed->name});
    }
  } catch (const std::exception& error) {
    ShowWriteError(error);
  }
  Laden();
  EdRassetext.Clear();
  EdRassetext.SetFocus();
}

void TFKonda3::GrdRassenClick() {
  const int row = GrdRassen.Row() - 1;
  // A click on the heading gives -1, and an empty list has no valid line; both leave the earlier
  // choice as it was.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  FGruppe = rows_[row].group;
  FRasse = rows_[row].breed;
  // Set before the field's text, so that the change handler already compares with the new name.
  clicked_name_ = rows_[row].name;
  EdRassetext.SetText(clicked_name_);
  BtnLoeschen.SetEnabled(true);
}

void TFKonda3::BtnLoeschenClick() {
  if (ui::Application().MessageBox("Diese Rasse als bevorzugte Rasse wirklich löschen?", "Meldungsfenster",
                                   ui::MB_YESNO) == ui::IDYES) {
    try {
      // Deletes by the keys of the last clicked line, not by the text in the field. Any answer but
      // yes skips this, yet the choice is dropped below all the same and needs a new click.
      store_.DeletePreferredBreed(FGruppe, FRasse);
    } catch (const std::exception& error) {
      ShowWriteError(error);
    }
  }
  EdRassetext.Clear();
  Laden();
  // "Löschen" is disabled again: the search field takes the next breed, whenever the window gets
  // the keyboard back from the question.
  EdRassetext.SetFocus();
}

}  // namespace kw
