#include "app/setup/show_data_window.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/core/field_routines.h"
#include "app/masterdata/breed_window_support.h"
#include "app/setup/setup_rules.h"
#include "app/setup/setup_window_support.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

void Row(ui::TLabel& label, const char* caption, ui::TEdit& field, int row, int max_length,
         int width) {
  label.SetCaption(caption);
  Place(label, row, 0);
  field.SetMaxLength(max_length);
  Place(field, row, 1, width);
}

}  // namespace

TFKonda4::TFKonda4(TSqlExecutor& executor) : ui::TForm("FKonda4"), store_(executor) {
  SetCaption("Allgemeine Ausstellungsdaten");
  SetPosition(ui::poScreenCenter);
  SetWidth(900);
  SetHeight(760);
  PnlAusstellung.SetAlign(ui::alTop);
  PnlAusstellung.SetLayoutKind(ui::lkGrid);
  Row(LAusstellung, "Ausstellungsbezeichnung", EdAusstellung, 0, 40, 360);
  BtnHilfeAusName.SetCaption("?");
  BtnHilfeAusName.SetTabStop(false);
  Place(BtnHilfeAusName, 0, 2);
  Row(LVeranstalter, "Veranstalter", EdVeranstalter, 1, 40, 360);
  Row(LTermin, "von TT.MM.JJJJ       bis TT.MM.JJJJ", EdTerminvon, 2, 10, 100);
  EdTerminbis.SetMaxLength(10);
  Place(EdTerminbis, 2, 2, 100);
  Row(LAusstellungsort, "Ausstellungsort", EdAusstellungsort, 3, 20, 200);
  Row(LBewKText, "Überschrift (Kopfzeile) der Bewertungskarte", EdBewKText, 4, 40, 360);

  GBBank.SetCaption("Felder für Überweisung / bzw. Bankeinzug");
  GBBank.SetAlign(ui::alTop);
  GBBank.SetLayoutKind(ui::lkGrid);
  Row(LIBAN, "IBAN", EdIBAN, 0, 22, 220);
  Row(LBIC, "BIC", EdBIC, 1, 11, 120);
  // The column holds 18 characters; the field takes no more, so nothing is cut on saving.
  Row(LGlaeubID, "Gläubiger-ID", EdGlaeubID, 2, 18, 200);
  Row(LAuftraggeber, "Auftraggeber", EdAuftraggeber, 3, 27, 260);
  Row(LVerwendungszweck, "Verwendungszweck", EdVerwendungszweck, 4, 27, 260);
  // Beside the bank fields, as tall as they are, so that all six lines show.
  MBank.SetAlign(ui::alRight);
  MBank.SetWidth(300);
  YellowNote(MBank, {"Bitte nur Ziffern und Buchstaben ohne Umlaute",
                     "eingeben. Sonderzeichen und Umlaute werden",
                     "in den SEPA-Dateien als Fehler interpretiert. Die",
                     "Umlaute und die bisher bkannten Sonderzeichen",
                     "aus der Mitgliedertabelle werden automatisch", "umgewandelt."});

  GBBBogen.SetCaption("Folgende Texte werden auf dem B-Bogen angedruckt:");
  GBBBogen.SetAlign(ui::alClient);
  GBBBogen.SetLayoutKind(ui::lkGrid);
  Row(LAbsender, "Absender", EdAbsender, 0, 60, 480);
  LReklamation.SetCaption("Reklamationen an:");
  Place(LReklamation, 1, 0);
  for (int i = 1; i <= 5; ++i) {
    EdRekltext.push_back(std::make_unique<ui::TEdit>(&GBBBogen, "EdRekltext" + std::to_string(i)));
    EdRekltext.back()->SetMaxLength(40);
    Place(*EdRekltext.back(), i, 1, 320);
  }
  for (int i = 1; i <= 10; ++i) {
    EdText.push_back(std::make_unique<ui::TEdit>(&GBBBogen, "EdText" + std::to_string(i)));
    EdText.back()->SetMaxLength(i <= 6 ? 70 : 80);
    Place(*EdText.back(), 5 + i, 1, 600);
  }

  BtnOK.SetCaption("&Speichern + Beenden");
  BtnOK.SetDefault(true);
  BtnOK.SetAlign(ui::alBottom);
  BtnOK.SetHeight(32);
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  BtnHilfeAusName.OnClick = [this](ui::TObject&) { BtnHilfeAusNameClick(); };
  for (ui::TEdit* e : NameChecked()) e->OnExit = [this](ui::TObject&) { EdAusstellungExit(); };
  for (ui::TEdit* e : {&EdIBAN, &EdGlaeubID}) e->OnExit = [this](ui::TObject&) { EdIBANExit(); };
  EdTerminvon.OnExit = [this](ui::TObject&) { EdTerminvonExit(); };
  EdTerminbis.OnExit = [this](ui::TObject&) { EdTerminbisExit(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { FormClose(); };
  for (auto& [column, field] : Fields())
    field->SetDataColumn(std::string(kAliasShow) + ":KONDA4." + column);
  if (!FKonda4) FKonda4 = this;
}

TFKonda4::~TFKonda4() {
  if (FKonda4 == this) FKonda4 = nullptr;
}

std::vector<std::pair<std::string, ui::TEdit*>> TFKonda4::Fields() {
  std::vector<std::pair<std::string, ui::TEdit*>> fields = {
      {"AUSSTELLUNG", &EdAusstellung},
      {"VERANSTALER", &EdVeranstalter},
      {"AUSSTELLUNGSORT", &EdAusstellungsort},
      {"BEWKARTENTEXT", &EdBewKText},
      {"IBAN", &EdIBAN},
      {"BIC", &EdBIC},
      {"GLAEUBID", &EdGlaeubID},
      {"AUFTRAGGEBER", &EdAuftraggeber},
      {"VERWENDUNGSZWECK", &EdVerwendungszweck},
      {"ABSENDER", &EdAbsender}};
  for (int i = 1; i <= 5; ++i)
    fields.emplace_back("REKLTEXT" + std::to_string(i), EdRekltext[i - 1].get());
  for (int i = 1; i <= 10; ++i)
    fields.emplace_back("TEXT" + std::to_string(i), EdText[i - 1].get());
  return fields;
}

std::vector<ui::TEdit*> TFKonda4::NameChecked() {
  return {&EdAusstellung, &EdBewKText, &EdAbsender, EdRekltext[0].get()};
}

void TFKonda4::FormShow() {
  try {
    TColumnValues row = store_.ReadShowData();
    for (auto& [column, field] : Fields()) field->SetText(row[column]);
    EdTerminvon.SetText(rtl::Utf8Copy(row["ZEITRAUM"], 1, 10));
    EdTerminbis.SetText(rtl::Utf8Copy(row["ZEITRAUM"], 12, 10));
    // A new show starts with the organiser's lines of the address file.
    if (EdAbsender.Text().empty()) {
      TColumnValues sender = store_.ReadSenderLines();
      EdAbsender.SetText(sender["AUS_ABSENDER"]);
      for (int i = 1; i <= 5; ++i)
        EdRekltext[i - 1]->SetText(sender["AUS_REKLTEXT" + std::to_string(i)]);
    }
  } catch (const std::exception& error) {
    ShowWriteError(error);
  }
  EdAusstellung.SetFocus();
}

void TFKonda4::EdAusstellungExit() {
  // Leaving the field because the window closes checks nothing: closing has its own warning.
  if (ModalResult() != ui::mrNone) return;
  const TNameCheck check = CheckShowName(EdAusstellung.Text());
  FNameOK = check.ok;
  if (check.ok) return;
  Tell(check.lines);
  EdAusstellung.SetFocus();
}

void TFKonda4::BtnOKClick() {
  // Asked from a field whose leaving checks the name (Return, Alt+S), the save checks it first:
  // a refusal gives its one message, before a later check's focus move leaves the field.
  for (ui::TEdit* e : NameChecked()) {
    if (e != ActiveControl()) continue;
    EdAusstellungExit();
    if (!FNameOK) return;
  }
  if (EdAusstellung.Text() == kDefaultShowName) {
    FNameOK = false;
    Tell({"Bitte unbedingt die 1. Zeile bei der Ausstellungsbezeichnung verändern"});
    return EdAusstellung.SetFocus();
  }
  for (ui::TEdit* date : {&EdTerminvon, &EdTerminbis}) {
    if (date->Text().empty()) {
      FNameOK = false;
      Tell({"Bitte die Felder Termine eingeben", "mögliche Eingaben: TT.MM.JJJJ oder TTMMJJ"});
      return date->SetFocus();
    }
    // A save from the date field itself has not left it: its check runs here, so that only a
    // date it takes is stored, in the form it shows.
    try {
      if (FFn) FFn->DatumPruefen(*date);
    } catch (const std::exception& error) {
      Tell({error.what()});
      return date->SetFocus();
    }
  }
  EdAusstellungExit();
  if (!FNameOK) return EdAusstellung.SetFocus();

  // A save from the IBAN or the creditor field (Return, Alt+S) warns of a wrong IBAN as leaving
  // the field does; the IBAN is saved all the same.
  if (ActiveControl() == &EdIBAN || ActiveControl() == &EdGlaeubID) EdIBANExit();
  TColumnValues row;
  for (auto& [column, field] : Fields()) row[column] = field->Text();
  row["ZEITRAUM"] = EdTerminvon.Text() + "-" + EdTerminbis.Text();
  try {
    store_.SaveShowData(row);
  } catch (const std::exception& error) {
    return ShowWriteError(error);
  }
  TColumnValues sender = {{"AUS_ABSENDER", EdAbsender.Text()}};
  for (int i = 1; i <= 5; ++i)
    sender["AUS_REKLTEXT" + std::to_string(i)] = EdRekltext[i - 1]->Text();
  try {
    store_.SaveSenderLines(sender);
  } catch (const std::exception& error) {
    // The show's row is written; the user should know that the address file did not take the
    // lines, and may try again.
    return Tell(
        {"Die Ausstellungsdaten sind gespeichert, Absender und Reklamationsanschrift konnten aber "
         "nicht "
         "in die Adressdatei geschrieben werden:",
         error.what()});
  }
  Close();
}

void TFKonda4::FormClose() {
  // The warning's own modal showing may ask the window to close once more: warn once.
  if (EdAusstellung.Text() != kDefaultShowName || warning_) return;
  warning_ = true;
  Tell({"Bitte unbedingt die 1. Zeile bei der Ausstellungsbezeichnung verändern"});
  warning_ = false;
  FNameOK = false;
}

void TFKonda4::EdIBANExit() {
  if (ModalResult() != ui::mrNone || EdIBAN.Text().empty() || FFn == nullptr) return;
  if (!FFn->IbanMatches(EdIBAN.Text(), "DE"))
    Tell({"Die Berechnung der Prüfziffer hat ergeben, dass die IBAN falsch ist"});
}

void TFKonda4::EdTerminvonExit() {
  if (FFn) FFn->DatumPruefen(EdTerminvon);
}

void TFKonda4::EdTerminbisExit() {
  if (FFn) FFn->DatumPruefen(EdTerminbis);
}

void TFKonda4::BtnHilfeAusNameClick() {
  Tell({"Wenn diese Ausstellung ausgelagert wird, wird folgendes Verzeichnis angelegt:",
        rtl::MapPath("C:\\ZRW\\Veradirad\\Ausgelagert") + "/<Inhalt dieser Zeile>",
        "Deswegen muss der Name schon in dieser Zeile eindeutig sein.",
        "Sonderzeichen werden in dieser Zeile vom Programm abgelehnt."});
}

}  // namespace kw
