/*
 * Sets up the master data menu in its constructor and answers its clicks. Most buttons show a
 * window that lives elsewhere and is reached through a global pointer, while the two help dialogs
 * are built anew for each click. Preview and print of the breed directory meet in
 * Rasseverzeichnis, which hands over the choice and the range. The label buttons call hooks that
 * the program has to assign. The form enters itself in FStammdaten when built and takes itself out
 * when destroyed.
 */
#include "app/masterdata/master_data_menu.h"

#include <exception>

#include "app/core/help_dialogs.h"
#include "app/core/registered_window.h"
#include "app/masterdata/address_window.h"
#include "app/masterdata/breed_directory.h"
#include "app/masterdata/breed_editor.h"
#include "app/masterdata/breed_latin.h"
#include "app/masterdata/breed_quick_search.h"
#include "app/masterdata/breed_tools.h"
#include "app/masterdata/club_window.h"
#include "app/masterdata/email_settings.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

void Wide(ui::TButton& button, int width = 300) {
  button.SetWidth(width);
  button.SetHeight(28);
}

}  // namespace

// The controls already exist when this body runs, as their member initialisers in the header give
// them parent and name; here they get captions, sizes and handlers.
TFStammdaten::TFStammdaten() : ui::TForm("FStammdaten") {
  SetCaption("Verwalten der Stammdaten");
  SetPosition(ui::poScreenCenter);
  SetWidth(720);
  SetHeight(560);
  SetLayoutKind(ui::lkRow);

  GBAdressen.SetCaption("Adressen");
  BtnAdresse.SetCaption("Adressen verwalten");
  GBVereine.SetCaption("Vereine");
  BtnVereine.SetCaption("Vereine verwalten");
  BtnVereine.SetHint("Zuordnung der Vereine für Meisterschaften");
  BtnHilfeSpeichern.SetCaption("Hilfe");
  GBRassen.SetCaption("Rassen- / Farben verwalten");
  GBRasseEinzeln.SetCaption("Rassen und Farben einzeln");
  BtnRasse.SetCaption("neu anlegen / ändern / löschen");
  GBRasseAlle.SetCaption("Alle Farben einer Rasse");
  Button2.SetCaption("Kopieren / Reihenfolge verändern");
  GBLatein.SetCaption("Verwalten der");
  Button1.SetCaption("lateinischen Rassebezeichnungen");
  BtnCodieren.SetCaption("Schnellsuche Rassen / Farben");
  BtnHilfeBewerf.SetCaption("Info");
  for (ui::TButton* b : {&BtnAdresse, &BtnVereine, &BtnRasse, &Button2, &Button1, &BtnCodieren}) Wide(*b);
  for (ui::TButton* b : {&BtnHilfeSpeichern, &BtnHilfeBewerf}) Wide(*b, 120);

  GBRasseverz.SetCaption("Rasse / Farbverzeichnis");
  LGruppe_von.SetCaption("von Gruppe");
  LGruppe_bis.SetCaption("bis Gruppe");
  LnurRasse.SetCaption("nur Rasse (J/N)");
  // Three characters hold one group key such as "030"; the length is the one limit set here on
  // what is typed.
  for (ui::TEdit* e : {&EdGruppe_von, &EdGruppe_bis}) {
    e->SetMaxLength(3);
    e->SetWidth(60);
  }
  // One character of any kind fits; that it is J or N is checked when the field is left.
  EdnurRasse.SetMaxLength(1);
  EdnurRasse.SetWidth(40);
  PnlRasseverz.SetLayoutKind(ui::lkRow);
  BtnVRasseverz.SetCaption("Vorschau");
  BtnDRasseverz.SetCaption("Druck");
  GBAdrAufkl.SetCaption("Adress-Etiketten");
  PnlAdrAufklFormat.SetLayoutKind(ui::lkRow);
  LBahnen.SetCaption("Bahnen");
  // The figures here and below are plain caption text, which the menu does not calculate with.
  LSpalten.SetCaption("3");
  LAnzahlJeBahn.SetCaption("Anzahl je Bahn");
  LAnzjeSpalte.SetCaption("7");
  LFormat.SetCaption("Breite x Höhe");
  LAdrAufklFormat.SetCaption("65,0 x 42,4");
  PnlAdrAufkl.SetLayoutKind(ui::lkRow);
  BtnVAdrAufkl.SetCaption("Vorschau");
  BtnDAdrAufkl.SetCaption("Druck");
  BtnAdrAufklFormat.SetCaption("andere Etikettenformate");
  GBEMail.SetCaption("E-Mail");
  BtnEMail.SetCaption("E-Mail Verbindungs-Daten verwalten");
  Wide(BtnEMail);
  // The "&" makes E the access key, so Alt+E ends the menu.
  BtnEnde.SetCaption("&E N D E");
  BtnEnde.SetAlign(ui::alBottom);
  BtnEnde.SetHeight(32);
  BtnEnde.SetFontBold(true);

  // The handlers capture this, which holds because the buttons are members of the form and go with
  // it.
  BtnAdresse.OnClick = [this](ui::TObject&) { BtnAdresseClick(); };
  BtnVereine.OnClick = [this](ui::TObject&) { BtnVereineClick(); };
  BtnHilfeSpeichern.OnClick = [this](ui::TObject&) { BtnHilfeSpeichernClick(); };
  BtnRasse.OnClick = [this](ui::TObject&) { BtnRasseClick(); };
  Button2.OnClick = [this](ui::TObject&) { Button2Click(); };
  Button1.OnClick = [this](ui::TObject&) { Button1Click(); };
  BtnCodieren.OnClick = [this](ui::TObject&) { BtnCodierenClick(); };
  BtnHilfeBewerf.OnClick = [this](ui::TObject&) { BtnHilfeBewerfClick(); };
  BtnVRasseverz.OnClick = [this](ui::TObject&) { BtnVRasseverzClick(); };
  BtnDRasseverz.OnClick = [this](ui::TObject&) { BtnDRasseverzClick(); };
  BtnEMail.OnClick = [this](ui::TObject&) { BtnEMailClick(); };
  BtnVAdrAufkl.OnClick = [this](ui::TObject&) { BtnVAdrAufklClick(); };
  BtnDAdrAufkl.OnClick = [this](ui::TObject&) { BtnDAdrAufklClick(); };
  BtnAdrAufklFormat.OnClick = [this](ui::TObject&) { BtnAdrAufklFormatClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // Checked on leaving the field, so a click on preview or print with a wrong entry meets the
  // message first.
  EdnurRasse.OnExit = [this](ui::TObject&) { EdnurRasseExit(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  // The first menu built keeps the entry; a further one leaves it alone.
  if (!FStammdaten) FStammdaten = this;
}

TFStammdaten::~TFStammdaten() {
  // Without the comparison, the end of a second menu would wipe out the entry of the first.
  if (FStammdaten == this) FStammdaten = nullptr;
}

// Runs at each showing, so an earlier "J" does not carry over; the group range is left as it was.
void TFStammdaten::FormShow() { EdnurRasse.SetText("N"); }

void TFStammdaten::BtnAdresseClick() { ShowModalIfThere(FAdresse); }

void TFStammdaten::BtnVereineClick() { ShowModalIfThere(FVerein); }

// The dialog lives on the stack: ShowModal returns after it is closed, and the object then goes
// away.
void TFStammdaten::BtnHilfeSpeichernClick() {
  TFHilfe_Vereine hilfe;
  hilfe.ShowModal();
}

void TFStammdaten::BtnRasseClick() { ShowModalIfThere(FRasseFarbe); }

void TFStammdaten::Button2Click() { ShowModalIfThere(FRasse); }

void TFStammdaten::Button1Click() { ShowModalIfThere(FRasse_Latein); }

void TFStammdaten::BtnCodierenClick() { ShowModalIfThere(FCodieren); }

void TFStammdaten::BtnHilfeBewerfClick() {
  TFHilfe_Rasse hilfe;
  hilfe.ShowModal();
}

void TFStammdaten::BtnEMailClick() { ShowModalIfThere(FStamm_EMail); }

// The comparison is exact: "j", "x" and an empty field are refused. A refusal puts in "J" and
// brings the focus back, so leaving again without a change is accepted and the directory then
// omits the colours.
void TFStammdaten::EdnurRasseExit() {
  const std::string choice = EdnurRasse.Text();
  if (choice == "J" || choice == "N") return;
  ui::MessageDlg("Bitte geben Sie J oder N ein!", ui::mtInformation, ui::mbOK);
  EdnurRasse.SetText("J");
  SetActiveControl(&EdnurRasse);
}

void TFStammdaten::BtnVAdrAufklClick() {
  // Calling an empty std::function would throw, so with no hook assigned the click does nothing.
  if (OnAdrAufkl) OnAdrAufkl(rpt::TReportOutput::kPreview);
}

void TFStammdaten::BtnDAdrAufklClick() {
  if (OnAdrAufkl) OnAdrAufkl(rpt::TReportOutput::kPrint);
}

void TFStammdaten::BtnAdrAufklFormatClick() {
  if (OnAdrAufklFormat) OnAdrAufklFormat();
}

void TFStammdaten::BtnVRasseverzClick() { Rasseverzeichnis(rpt::TReportOutput::kPreview); }

void TFStammdaten::BtnDRasseverzClick() { Rasseverzeichnis(rpt::TReportOutput::kPrint); }

// Takes both ways of output. FNurRasse has to be set before Ausgeben, which gets only range,
// output and the callback: "J" gives true, "N" false.
void TFStammdaten::Rasseverzeichnis(rpt::TReportOutput output) {
  if (FRasseVerz == nullptr) return;
  FRasseVerz->FNurRasse = EdnurRasse.Text() == "J";
  try {
    // The range goes over as typed, and the callback runs when it holds no breed, as with 900 to
    // 999.
    FRasseVerz->Ausgeben(EdGruppe_von.Text(), EdGruppe_bis.Text(), output,
                         [] { ui::ShowMessage("keine Rasse gefunden"); });
  } catch (const std::exception& error) {
    // Shown as a message of the application, so that an error in the report does not leave the
    // click handler.
    ui::Application().HandleException(error);
  }
}

}  // namespace kw
