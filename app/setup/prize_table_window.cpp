/*
 * Builds the window for the prize kinds and donation numbers, and moves data between its fields
 * and two stores that work on the same executor. Showing it fills the twenty rows and fetches the
 * next prize number; saving gathers all twenty rows before anything is written. FNaechstePreisNr
 * links the start field, the numbering and the removal: it is the lowest start accepted and
 * changes only when a step succeeds. Printing and previewing the lists share one handler, told
 * apart by FAusgabe. Failures of the stores and lists are caught in the handlers and shown as
 * messages.
 */
#include "app/setup/prize_table_window.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/core/field_routines.h"
#include "app/core/help_dialogs.h"
#include "app/masterdata/breed_window_support.h"
#include "app/setup/donation_lists.h"
#include "app/setup/donation_window.h"
#include "app/setup/setup_window_support.h"
#include "app/setup/special_club_donation_window.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/float_format.h"
#include "platform/ui/application.h"

namespace kw {

TFKonda2::TFKonda2(TSqlExecutor& executor)
    : ui::TForm("FKonda2"), store_(executor), donations_(executor) {
  SetCaption("Verwalten der gestifteten Preise");
  SetPosition(ui::poScreenCenter);
  SetWidth(940);
  SetHeight(760);
  GBPreise.SetCaption("diese Preise gibt es");
  GBPreise.SetAlign(ui::alLeft);
  GBPreise.SetWidth(300);
  GBPreise.SetLayoutKind(ui::lkGrid);
  LBezeichnung.SetCaption("Bezeichnung");
  LWert.SetCaption("Wert");
  Place(LBezeichnung, 0, 1);
  Place(LWert, 0, 2);
  // Grid row 0 holds the headings, so i serves as grid row, name suffix and column number, while
  // the vectors count from 0: i = 4 makes EdBez4, kept in EdBez[3] and bound to KONDA2.BEZ4.
  for (int i = 1; i <= 20; ++i) {
    const std::string n = std::to_string(i);
    LPreis.push_back(std::make_unique<ui::TLabel>(&GBPreise, "LPreis" + n));
    LPreis.back()->SetCaption(n);
    Place(*LPreis.back(), i, 0);
    EdBez.push_back(std::make_unique<ui::TEdit>(&GBPreise, "EdBez" + n));
    EdBez.back()->SetMaxLength(5);
    EdBez.back()->SetDataColumn(std::string(kAliasShow) + ":KONDA2.BEZ" + n);
    EdBez.back()->SetHint("max. 5 Stellen");
    Place(*EdBez.back(), i, 1, 80);
    EdWert.push_back(std::make_unique<ui::TEdit>(&GBPreise, "EdWert" + n));
    EdWert.back()->SetHint("0 = Sachpreis");
    Place(*EdWert.back(), i, 2, 80);
    // The handler refers to the edit itself, not to its slot in the vector. Later push_backs may
    // move the unique_ptrs, but the edit keeps its address.
    ui::TEdit& wert = *EdWert.back();
    // Towards "Speichern" the save checks the value: a refused one gives its one message there,
    // from the keyboard and from a click alike.
    wert.OnExit = [this, &wert](ui::TObject&) {
      if (FocusingControl() != &BtnSpeichern && FFn) FFn->BetragPruefen(wert);
    };
  }
  // The first two kinds are always the show's E and Z.
  EdBez[0]->SetText("E");
  EdBez[1]->SetText("Z");
  // FormShow leaves these two rows' names alone, so with typing blocked too, every save writes E
  // and Z whatever the table held before.
  EdBez[0]->SetReadOnly(true);
  EdBez[1]->SetReadOnly(true);

  PnlRechts.SetAlign(ui::alClient);
  GBNummerieren.SetCaption("Preise nummerieren");
  GBNummerieren.SetLayoutKind(ui::lkGrid);
  EdBeginnNr.SetTabStop(false);
  Place(EdBeginnNr, 0, 0, 80);
  LBeginnNr.SetCaption("ab dieser Nr. (höherer Wert kann vorgegeben werden)");
  Place(LBeginnNr, 0, 1);
  CBnurSachpreise.SetCaption("nur die Sachpreise");
  Place(CBnurSachpreise, 1, 0, 0, 2);
  BtnAUSNum.SetCaption("Nummerierung starten");
  Place(BtnAUSNum, 2, 0);
  BtnAbwNull.SetCaption("Preis-Nummern wieder entfernen");
  Place(BtnAbwNull, 2, 1);
  GBSpenden.SetCaption("von Vereinen, Firmen, Gönnern (wahlweise von Ausstellern)");
  GBSpenden.SetLayoutKind(ui::lkRow);
  LSpenden.SetCaption("gestiftete Preise erfassen");
  BtnAbwPreisgeld.SetCaption("Erfassung aufrufen");
  GBSV.SetCaption("von den SV gestiftete Preise erfassen");
  BtnAbwPreisgeldSV.SetCaption("Erfassung aufrufen");
  GBListe.SetCaption("Liste der gestifteten Preise");
  GBListe.SetLayoutKind(ui::lkGrid);
  LSortiert.SetCaption("sortiert nach:");
  RBName.SetCaption("Name");
  // Exactly one button of this group is on at a time, RB2spaltig included, so splitting by donor
  // switches off the chosen sort order.
  RBName.SetChecked(true);
  RBNummer.SetCaption("Preis-Nr.");
  RBAusNr.SetCaption("Melde-Nr.");
  RBText.SetCaption("Spendentext");
  RB2spaltig.SetCaption("getrennt nach:");
  LInstitutionen.SetCaption("Institutionen, Gönnern,");
  LSondervereine.SetCaption("Sondervereinen und Ausstellern");
  CBnichtvergeben.SetCaption("nur die noch nicht vergebenen");
  CBSVNr.SetCaption("sortiert nach SV-Nummer (nicht nach Rasse)");
  BtnSpendListVorschau.SetCaption("Vorschau");
  BtnSpendListDruck.SetCaption("Druck");
  int row = 0;
  // The ten controls take rows 0 to 9, which leaves row at 10 for the two buttons below.
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{
           &LSortiert, &RBName, &RBNummer, &RBAusNr, &RBText, &RB2spaltig, &LInstitutionen,
           &LSondervereine, &CBnichtvergeben, &CBSVNr})
    Place(*c, row++, 0, 0, 2);
  Place(BtnSpendListVorschau, row, 0);
  Place(BtnSpendListDruck, row, 1);

  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnSpeichern.SetCaption("&Speichern");
  BtnHilfe.SetCaption("Hilfe und Info");
  BtnEnde.SetCaption("&Ende");

  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  BtnHilfe.OnClick = [this](ui::TObject&) { BtnHilfeClick(); };
  EdBeginnNr.OnExit = [this](ui::TObject&) { EdBeginnNrExit(); };
  BtnAUSNum.OnClick = [this](ui::TObject&) { BtnAUSNumClick(); };
  BtnAbwNull.OnClick = [this](ui::TObject&) { BtnAbwNullClick(); };
  BtnAbwPreisgeld.OnClick = [this](ui::TObject&) { BtnAbwPreisgeldClick(); };
  BtnAbwPreisgeldSV.OnClick = [this](ui::TObject&) { BtnAbwPreisgeldSVClick(); };
  BtnSpendListVorschau.OnClick = [this](ui::TObject&) { BtnSpendListVorschauClick(); };
  BtnSpendListDruck.OnClick = [this](ui::TObject&) { BtnSpendListDruckClick(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  // The first window built becomes the global one; a further one leaves it alone, and the
  // destructor clears the pointer only if it is its own.
  if (!FKonda2) FKonda2 = this;
}

TFKonda2::~TFKonda2() {
  if (FKonda2 == this) FKonda2 = nullptr;
}

// Runs at each showing, so unsaved edits and a typed start number give way to what is stored. The
// table is read first: if only the number query fails, the rows are already filled and
// FNaechstePreisNr keeps its previous value.
void TFKonda2::FormShow() {
  try {
    const TPrizeTable table = store_.ReadPrizeTable();
    for (int i = 0; i < 20; ++i) {
      EdWert[i]->SetText(rtl::FloatToStrF(table.values[i], rtl::ffFixed, 15, 2));
      if (i >= 2) EdBez[i]->SetText(table.names[i]);
    }
    FNaechstePreisNr = donations_.NextPrizeNumber();
  } catch (const std::exception& error) {
    ShowWriteError(error);
  }
  // Stands outside the try so that the start field is filled after a failed read as well.
  EdBeginnNr.SetText(rtl::IntToStr(FNaechstePreisNr));
}

void TFKonda2::BtnSpeichernClick() {
  TPrizeTable table;
  for (int i = 0; i < 20; ++i) {
    table.names[i] = EdBez[i]->Text();
    try {
      // The save reads the value as the field's check does: a text the check refuses (a grouped
      // "1.250" or "1.5" among them) is refused here too, not read with its dots dropped.
      const std::string& typed = EdWert[i]->Text();
      // Only tests the text; the number stored comes from AmountOfField. An empty field skips the
      // test. The throw lands in the catch below, so both kinds of refusal end the same way.
      if (double value = 0; !typed.empty() && !rtl::TryStrToFloat(typed, value))
        throw rtl::EConvertError("'" + typed + "' ist kein gültiger Gleitkommawert");
      table.values[i] = AmountOfField(typed);
    } catch (const std::exception& error) {
      // Nothing is saved; the value refused is the one to correct.
      ShowWriteError(error);
      EdWert[i]->SetFocus();
      // Leaves at the first refused row, so one click gives one message, and the selected text is
      // replaced by the next typing.
      return EdWert[i]->SelectAll();
    }
  }
  try {
    // Reached only when all twenty values were read, so a bad value in the last row also keeps the
    // first ones from being stored.
    store_.SavePrizeTable(table);
  } catch (const std::exception& error) {
    ShowWriteError(error);
  }
}

// With 10 as the next number, "5" is refused and the field returns to 10, while "10" and "12" are
// accepted. An accepted number becomes the new lower limit for later entries.
void TFKonda2::EdBeginnNrExit() {
  int number = 0;
  if (!rtl::TryStrToInt(EdBeginnNr.Text(), number)) {
    ui::ShowMessage("'" + EdBeginnNr.Text() + "' ist kein gültiger Integerwert");
    EdBeginnNr.SetText(rtl::IntToStr(FNaechstePreisNr));
    return;
  }
  if (number < FNaechstePreisNr) {
    Tell({"die eingegebene Preis-Nummer ist niedriger als die bisher vergebenen",
          "Bitte korrigieren"});
    EdBeginnNr.SetText(rtl::IntToStr(FNaechstePreisNr));
    return;
  }
  FNaechstePreisNr = number;
}

void TFKonda2::BtnAUSNumClick() {
  try {
    // The assignment happens only if the run returns, so an exception leaves the old start number
    // in place. The callback merely shows progress; ProcessMessages lets the window repaint while
    // the run holds the thread.
    FNaechstePreisNr =
        donations_.NumberDonations(FNaechstePreisNr, CBnurSachpreise.Checked(), [this](int next) {
          EdBeginnNr.SetText(rtl::IntToStr(next));
          ui::Application().ProcessMessages();
        });
  } catch (const std::exception& error) {
    // Nothing was numbered.
    EdBeginnNr.SetText(rtl::IntToStr(FNaechstePreisNr));
    return ShowWriteError(error);
  }
  EdBeginnNr.SetText(rtl::IntToStr(FNaechstePreisNr));
  Tell({"die Spenden sind nummeriert"});
}

void TFKonda2::BtnAbwNullClick() {
  if (!Ask({"Sollen wirklich alle Preis-Nummern wieder auf 0 gesetzt werden?"})) return;
  try {
    donations_.RemoveNumbers();
  } catch (const std::exception& error) {
    return ShowWriteError(error);
  }
  Tell({"die Preisnummern wurden entfernt (auf 0 gesetzt)"});
  // The limit has to drop together with the numbers, or EdBeginnNrExit would go on refusing low
  // starts. After a failed removal this is not reached and the old start stays.
  FNaechstePreisNr = 1;
  EdBeginnNr.SetText("1");
}

void TFKonda2::BtnAbwPreisgeldClick() {
  if (FAbwPreisgeld) FAbwPreisgeld->ShowModal();
}

void TFKonda2::BtnAbwPreisgeldSVClick() {
  if (FAbwPreisgeldSV) FAbwPreisgeldSV->ShowModal();
}

void TFKonda2::BtnHilfeClick() {
  TFHilfe_Konda2 hilfe;
  hilfe.ShowModal();
}

void TFKonda2::BtnSpendListDruckClick() {
  // Preset for the shared handler, which empties it again when the run ends.
  FAusgabe = "D";
  BtnSpendListVorschauClick();
}

void TFKonda2::BtnSpendListVorschauClick() {
  if (FAusgabe.empty()) FAusgabe = "V";
  TDonationListChoice choice;
  choice.output = FAusgabe == "D" ? rpt::TReportOutput::kPrint : rpt::TReportOutput::kPreview;
  // With RB2spaltig chosen none of the three tests holds, so the split lists are run in name
  // order.
  choice.order = RBNummer.Checked()  ? TDonationOrder::kNumber
                 : RBAusNr.Checked() ? TDonationOrder::kExhibitor
                 : RBText.Checked()  ? TDonationOrder::kText
                                     : TDonationOrder::kName;
  choice.by_donor_kind = RB2spaltig.Checked();
  choice.only_open = CBnichtvergeben.Checked();
  choice.clubs_by_number = CBSVNr.Checked();
  try {
    RunDonationLists(choice, [](const std::string& message) { Tell({message}); });
  } catch (const std::exception& error) {
    ShowWriteError(error);
  }
  // Also reached after a failure; a "D" left over from a failed print would turn the next preview
  // into a print.
  FAusgabe.clear();
}

}  // namespace kw
