/*
 * Captions, sizes and wires the buttons of a fixed menu form in its constructor. A click runs
 * through the OnClick lambda to the matching Click method, which opens another window by its
 * global pointer. The form announces itself the same way through FKonst, which the constructor
 * sets and the destructor clears.
 */
#include "app/setup/setup_menu.h"

#include "app/core/registered_window.h"
#include "app/setup/department_window.h"
#include "app/setup/fees_window.h"
#include "app/setup/preferred_breeds_window.h"
#include "app/setup/prize_table_window.h"
#include "app/setup/show_data_window.h"

namespace kw {

TFKonst::TFKonst() : ui::TForm("FKonst") {
  SetCaption("Verwalten der für diese Ausstellung allgemein gültigen Daten");
  SetPosition(ui::poScreenCenter);
  SetWidth(460);
  SetHeight(440);
  LVerwalten.SetCaption("Verwalten der:");
  LVerwalten.SetFontBold(true);
  BtnKonda4.SetCaption("Allgemeinen Daten");
  BtnAbteilung.SetCaption("Abteilungen");
  BtnKonda1.SetCaption("Ausstellungsgebühren und Steuerungsdaten");
  BtnKonda2.SetCaption("Preise und Preisgelder");
  LKonda2.SetCaption("müssen spätestens zum Erfassung der Bewertungen angelegt werden");
  LKonda2.SetColor(ui::clYellow);
  BtnKonda3.SetCaption("für diese Schau bevorzugten Rasse(n)");
  BtnEnde.SetCaption("E N D E");
  BtnEnde.SetCancel(true);
  BtnEnde.SetFontBold(true);
  for (ui::TButton* b : {&BtnKonda4, &BtnAbteilung, &BtnKonda1, &BtnKonda2, &BtnKonda3, &BtnEnde}) {
    b->SetWidth(380);
    b->SetHeight(30);
  }
  BtnKonda4.OnClick = [this](ui::TObject&) { BtnKonda4Click(); };
  BtnAbteilung.OnClick = [this](ui::TObject&) { BtnAbteilungClick(); };
  BtnKonda1.OnClick = [this](ui::TObject&) { BtnKonda1Click(); };
  BtnKonda2.OnClick = [this](ui::TObject&) { BtnKonda2Click(); };
  BtnKonda3.OnClick = [this](ui::TObject&) { BtnKonda3Click(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first instance keeps the pointer. A second one built meanwhile leaves it alone, and the
  // check in the destructor stops that second one from clearing it.
  if (!FKonst) FKonst = this;
}

TFKonst::~TFKonst() {
  if (FKonst == this) FKonst = nullptr;
}

void TFKonst::BtnKonda4Click() { ShowModalIfThere(FKonda4); }

// FAuswahl has to be set through the pointer before the window opens, so null is checked here
// first. Setting it at each click keeps a value from an earlier opening from carrying over.
void TFKonst::BtnAbteilungClick() {
  if (FAbteilung == nullptr) return;
  FAbteilung->FAuswahl = 0;
  FAbteilung->ShowModal();
}

void TFKonst::BtnKonda1Click() { ShowModalIfThere(FKonda1); }

void TFKonst::BtnKonda2Click() { ShowModalIfThere(FKonda2); }

void TFKonst::BtnKonda3Click() { ShowModalIfThere(FKonda3); }

}  // namespace kw
