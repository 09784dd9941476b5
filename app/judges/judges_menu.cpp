/*
 * Builds the judges' menu and its help window and wires each button to the window or report it
 * opens. Each form publishes itself in a global pointer while it lives, and the menu reaches its
 * targets through such pointers, so the windows need not be handed to it. At every show the menu
 * reads the maker mode through its SQL executor and reveals two extra buttons, one of them on the
 * assignment window. Closing the assignment window leads straight into the check report.
 */
#include "app/judges/judges_menu.h"

#include <exception>

#include "app/core/registered_window.h"
#include "app/core/schema_upgrade.h"
#include "app/core/show_settings.h"
#include "platform/rtl/exceptions.h"
#include "app/judges/assignment_report.h"
#include "app/judges/assignment_window.h"
#include "app/judges/commitments_window.h"
#include "app/judges/print_menu.h"
#include "app/judges/prize_correction_window.h"
#include "app/judges/prize_distribution_window.h"
#include "app/judges/prize_prefill_window.h"
#include "app/judges/register_window.h"
#include "app/judges/show_contact_window.h"

namespace kw {

TFHilfe_Preisrichter::TFHilfe_Preisrichter() : ui::TForm("FHilfe_Preisrichter") {
  SetCaption("Erläuterungen zum Preisrichterwesen");
  SetPosition(ui::poScreenCenter);
  SetWidth(640);
  SetHeight(520);
  MHilfe.SetAlign(ui::alClient);
  MHilfe.SetReadOnly(true);
  MHilfe.SetColor(ui::clYellow);
  MHilfe.SetFontSize(10);
  MHilfe.SetWordWrap(true);
  MHilfe.SetTabStop(false);
  // Adjacent literals without a comma join into one entry, so each list element is a whole
  // paragraph that the memo wraps itself, and the empty strings are the blank lines between them.
  // A comma added inside a paragraph would split it into two lines.
  for (const char* line : {
           "Die Preisrichter des PV Deutschland sind bereits erfasst.",
           "",
           "Eine Einteilung wird mit dem Namen des Preisrichters und den Käfig-Nummern \"von - bis\" jedes "
           "Bewertungsauftrags erfasst. Die Prüfung der Einteilung kennzeichnet Lücken und Überschneidungen "
           "mit drei Sternen (* * *).",
           "",
           "Die Bewertungsliste des Preisrichters ist nach Geschlecht, Rasse und Farbe gegliedert.",
           "",
           "Ein Bewertungsauftrag, der nicht zusammenhängt, kann in höchstens 9 Blöcke aufgeteilt werden; jeder "
           "Block wird als eigene Bewertungsliste gedruckt, damit die Käfig-Nummern lückenlos laufen. Vor der "
           "Erfassung der Bewertungen bitte das Dokument \"Bewertung.pdf\" im Ordner \"Beschreibung\" lesen.",
           "",
           "Die Einteilungsliste kann dem Erinnerungsschreiben an den Preisrichter beigelegt werden.",
           "",
           "Die Anzahl der E- und Z-Preise wird je 80 Nummern angegeben; die Zahl der Preise folgt dann der "
           "Zahl der Tiere, die der Preisrichter bewertet.",
           "",
           "Gestiftete Preise werden nach ihrer angegebenen Verwendung unter den Preisrichtern verteilt; frei "
           "verwendbare Preise sollten die Preisrichter erhalten, die im Verhältnis die wenigsten Preise haben."})
    MHilfe.Lines().Add(line);
  Panel1.SetAlign(ui::alBottom);
  Panel1.SetLayoutKind(ui::lkRow);
  BtnEnde.SetCaption("Schließen");
  BtnEnde.SetDefault(true);
  BtnEnde.SetCancel(true);
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first living instance takes the global pointer and a later one leaves it alone. The
  // destructor clears it only for the instance that holds it, so destroying a second help window
  // does not unregister the first.
  if (!FHilfe_Preisrichter) FHilfe_Preisrichter = this;
}

TFHilfe_Preisrichter::~TFHilfe_Preisrichter() {
  if (FHilfe_Preisrichter == this) FHilfe_Preisrichter = nullptr;
}

// Keeps a reference to the executor and uses it again at each show, so the executor must outlive
// the menu.
TFPreisrichter::TFPreisrichter(TSqlExecutor& executor) : ui::TForm("FPreisrichter"), executor_(executor) {
  SetCaption("Menü Preisrichter / Sonderschauen");
  SetPosition(ui::poScreenCenter);
  SetWidth(420);
  SetHeight(520);
  // The table points at the member buttons, so the loop below sets the captions and the common
  // size on the real controls even though it copies each pair.
  const std::pair<ui::TButton*, const char*> buttons[] = {
      {&BtnHilfeBewerf, "Informationen zum Preisrichterwesen"},
      {&BtnPRStammdaten, "Preisrichter-Stammdaten verwalten"},
      {&BtnPRAllgemein, "allgemeine Ausstellungsdaten für die PR"},
      {&BtnZusage, "PR-Zusage bestätigen und drucken (sichtbar bei ZRW)"},
      {&BtnPreint, "Einteilung der Preisrichter"},
      {&BtnPRPruef, "Prüfen der Preisrichter-Einteilung"},
      {&BtnPRPreiseAL, "Preise vorbelegen"},
      {&BtnPreisverteilungStiftung, "Stiftungen  (Aussteller, SV...) verteilen"},
      {&BtnPreisverteilung, "Preise je PR nachtragen / korrigieren"},
      {&BtnDruckProgramme, "Druck-Programme aufrufen"},
      {&BtnEnde, "&Ende"}};
  for (auto [button, caption] : buttons) {
    button->SetCaption(caption);
    button->SetWidth(380);
    button->SetHeight(30);
  }
  BtnHilfeBewerf.SetTabStop(false);
  BtnEnde.SetTabStop(false);
  BtnEnde.SetCancel(true);
  // Hidden from the start; FormShow reveals it in the maker mode.
  BtnZusage.SetVisible(false);

  OnShow = [this](ui::TObject&) { FormShow(); };
  // The handlers read the global pointers at the click, not here, so the target windows may be
  // created after the menu.
  BtnHilfeBewerf.OnClick = [](ui::TObject&) { ShowModalIfThere(FHilfe_Preisrichter); };
  BtnPRStammdaten.OnClick = [](ui::TObject&) { ShowModalIfThere(FStamm_PRR); };
  BtnPRAllgemein.OnClick = [](ui::TObject&) { ShowModalIfThere(FAusstellung); };
  BtnZusage.OnClick = [](ui::TObject&) { ShowModalIfThere(FVorverpflichtung); };
  BtnPreint.OnClick = [this](ui::TObject&) { BtnPreintClick(); };
  BtnPRPruef.OnClick = [this](ui::TObject&) { BtnPRPruefClick(); };
  BtnPRPreiseAL.OnClick = [](ui::TObject&) { ShowModalIfThere(FPRPreisVorbelegung); };
  BtnPreisverteilungStiftung.OnClick = [](ui::TObject&) { ShowModalIfThere(FPRPreisverStiftung); };
  BtnPreisverteilung.OnClick = [](ui::TObject&) { ShowModalIfThere(FPRPreisVerteilung); };
  BtnDruckProgramme.OnClick = [](ui::TObject&) { ShowModalIfThere(FPRDruckProgramme); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  if (!FPreisrichter) FPreisrichter = this;
}

TFPreisrichter::~TFPreisrichter() {
  if (FPreisrichter == this) FPreisrichter = nullptr;
}

// Only switches the extra buttons on; their hidden state has to be set beforehand.
void TFPreisrichter::FormShow() {
  bool maker = false;
  // If the read throws an rtl::Exception the assignment never happens and maker stays false. Other
  // exception types pass through to the caller.
  try {
    maker = TShowSettings(executor_).MakerMode();
  } catch (const rtl::Exception&) {
    // A show file that cannot be read shows the ordinary menu.
  }
  if (maker) {
    BtnZusage.SetVisible(true);
    // This button belongs to another form, which may not exist when the menu is shown, hence the
    // check.
    if (FPreint) FPreint->BtnErsatz.SetVisible(true);
  }
}

// The modal call returns once the assignment window is closed, so the check that follows sees the
// ranges saved there. It runs after every visit, whether or not anything was changed.
void TFPreisrichter::BtnPreintClick() {
  ShowModalIfThere(FPreint);
  BtnPRPruefClick();
}

// Serves both its own button and the end of BtnPreintClick. The report is started through Zeigen,
// not shown as a modal window like the other targets.
void TFPreisrichter::BtnPRPruefClick() {
  Registered(FPRPruef, "FPRPruef").Zeigen();
}

}  // namespace kw
