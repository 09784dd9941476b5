/*
 * Builds the judges' print window in code and turns its button clicks into report runs. A click
 * first moves the focus to the button, so that a field's exit handler has finished before the
 * action reads the controls. The report handlers then go through Run, which takes the output from
 * FAusgabe, collects the controls with Settings and hands both to a report window. The mailing
 * steps use the same path: BtnEMailSendenClick loads the judges, and each BtnNaechsterClick takes
 * one of them, sets the name range to him and calls the letter's handler.
 */
#include "app/judges/print_menu.h"

#include <array>
#include <utility>

#include "app/core/main_window.h"
#include "app/core/registered_window.h"
#include "app/core/schema_upgrade.h"
#include "app/core/show_settings.h"
#include "app/judges/judge_letter.h"
#include "app/judges/judge_lists.h"
#include "app/judges/judge_register.h"
#include "app/judges/judging_list.h"
#include "app/judges/mailing_list.h"
#include "app/judges/prize_lists.h"
#include "app/judges/special_show_lists.h"
#include "app/judges/show_contact.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"

namespace kw {

// Captions and layout come first, then the event handlers, which capture this and so are tied to
// the window's lifetime.
TFPRDruckProgramme::TFPRDruckProgramme(TSqlExecutor& executor)
    : ui::TForm("FPRDruckProgramme"), executor_(executor) {
  SetCaption("Preisrichter - Druckprogramme aufrufen");
  SetPosition(ui::poScreenCenter);
  SetWidth(900);
  SetHeight(640);
  GBUnterlagen.SetCaption("Bewertungs-Unterlagen");
  GBUnterlagen.SetAlign(ui::alLeft);
  GBUnterlagen.SetWidth(450);
  GBListen.SetCaption("Allgemeine und Verwaltungs-Listen");
  GBListen.SetAlign(ui::alClient);
  // Each end of the name range beside its own field.
  LPRName.SetCaption("Preisrichter-Name von:");
  LPRNameBis.SetCaption("bis:");
  for (ui::TEdit* edit : {&EdPRName_von, &EdPRName_bis}) {
    edit->SetMaxLength(20);
    edit->SetWidth(180);
  }
  GBUnterlagen.SetLayoutKind(ui::lkGrid);
  LPRName.SetLayoutCell(0, 0);
  EdPRName_von.SetLayoutCell(0, 1);
  LPRNameBis.SetLayoutCell(1, 0);
  EdPRName_bis.SetLayoutCell(1, 1);
  // Rows 0 and 1 hold the two name fields, so the four groups take rows 2 to 5, each across both
  // columns.
  int row = 2;
  for (ui::TControl* group : std::initializer_list<ui::TControl*>{&GBListe, &GBBenachrichtigung, &GBPreise, &GBPVListe})
    group->SetLayoutCell(row++, 0, 2);
  const auto buttons = [](ui::TButton& preview, ui::TButton& print, const char* preview_caption,
                          const char* print_caption) {
    preview.SetCaption(preview_caption);
    print.SetCaption(print_caption);
  };
  GBListe.SetCaption("Bewertungsliste");
  // Neither paper size is preselected, unlike the salutation and the sort orders below;
  // BtnPrListeVClick asks for one if none is chosen.
  RBA4.SetCaption("DIN-A 4 Laser / Tintendrucker");
  RB12Zoll.SetCaption("12 Zoll Nadeldrucker Endlos");
  buttons(BtnPrListeV, BtnPrListeD, "&Vorschau", "&Druck");
  GBBenachrichtigung.SetCaption("PR-Benachrichtigung mit Info des Bewertungsauftrages");
  LAnrede.SetCaption("Anrede:");
  RBFoermlich.SetCaption("Sehr geehrte Frau oder Sehr geehrter Herr");
  RBFoermlich.SetChecked(true);
  RBHallo.SetCaption("Hallo - dann nur mit dem Vornamen");
  RBohneAnrede.SetCaption("ohne Anrede");
  LBetreff.SetCaption("Betreff:");
  EdBetreff.SetMaxLength(80);
  BtnTBVpfl.SetCaption("Textbausteine PR-Verpflichtung");
  buttons(BtnPRRasseFarbeV, BtnPRRasseFarbeD, "Vo&rschau", "Druc&k");
  BtnEMailSenden.SetCaption("als EMail");
  BtnNaechster.SetCaption("Nächster");
  GBPreise.SetCaption("zugeteilte Preise auch gestiftete je Rasse / Farbe");
  buttons(BtnPRPreiseV, BtnPrpreiseD, "Vo&rschau", "Druc&k");
  GBPVListe.SetCaption("Preisverteilungsliste");
  buttons(BtnPVListeV, BtnPVListeD, "Vorschau", "Druck");
  BtnPVListeKolmseeV.SetCaption("Vorschau Variante");
  GBAnzTiere.SetCaption("Preise absolut und prozentual zum Richtauftrag je PR");
  LAnzTiere1.SetCaption("Anzahl der E, Z, Bänder usw.");
  LAnzTiere2.SetCaption("zu bewertende Tiere aufgeschlüsselt nach Rassen");
  CBohneRassen.SetCaption("ohne Aufschlüsselung nach Rassen");
  buttons(BtnPRAnzTiereV, BtnPRAnzTiereD, "Vorschau", "&Druck");
  GBVerzeichnis.SetCaption("Preisrichter-Verzeichnis der verpflichteten PR");
  LSortiert.SetCaption("sortiert nach:");
  RBPRName.SetCaption("Name");
  RBPRName.SetChecked(true);
  RBTierzahl.SetCaption("Tierzahl (aufsteigend)");
  CBKaefigvonbis.SetCaption("mit Bewertungsblöcken (KäfigNr. von - bis)");
  CBTelEMail.SetCaption("mit Telefon und E-Mail-Adresse");
  buttons(BtnPRVerzV, BtnPRVerzD, "Vo&rschau", "&Druck");
  GBSS1.SetCaption("gemeldete Sonderschauen 1-spaltig ohne Adresse");
  LSS1.SetCaption("sortiert nach Rassen");
  buttons(BtnGemeldeteSSV, BtnGemeldeteSSD, "Vo&rschau", "&Druck");
  GBSS2.SetCaption("gemeldete Sonderschauen 2-spaltig");
  LSS2.SetCaption("sortiert nach:");
  RBRassen.SetCaption("Rassen");
  RBRassen.SetChecked(true);
  RBSVNr.SetCaption("SV-Nummer");
  CBmitAdresse.SetCaption("mit Adresse des 1. Vorsitzenden");
  CBmitSVNr.SetCaption("mit SV-Nummer");
  buttons(BtnSSGemeldetV, BtnSSGemeldetD, "Vorschau", "Druck");
  BtnEnde.SetCaption("&Ende");
  BtnEnde.SetCancel(true);
  BtnEnde.SetAlign(ui::alBottom);
  // Compact enough for a screen 768 pixels high also in the maker mode: each group's buttons in
  // one row, the choices beside their captions.
  for (ui::TPanel* row : {&PnlListe, &PnlBenachrichtigung, &PnlPreise, &PnlPVListe, &PnlAnzTiere, &PnlVerzeichnis,
                          &PnlSS1, &PnlSS2})
    row->SetLayoutKind(ui::lkRow);
  using TCell = std::pair<ui::TControl*, std::array<int, 3>>;  // row, column, columns spanned
  // Places a group's controls in a grid. A control missing from the list gets no cell here; the
  // buttons are not listed, as only their panel is placed.
  const auto cells = [](ui::TGroupBox& group, std::initializer_list<TCell> placed) {
    group.SetLayoutKind(ui::lkGrid);
    for (const auto& [control, cell] : placed) control->SetLayoutCell(cell[0], cell[1], cell[2]);
  };
  cells(GBListe, {{&RBA4, {0, 0, 1}}, {&RB12Zoll, {0, 1, 1}}, {&PnlListe, {1, 0, 2}}});
  EdBetreff.SetWidth(330);
  cells(GBBenachrichtigung, {{&LAnrede, {0, 0, 1}},
                             {&RBFoermlich, {0, 1, 1}},
                             {&RBHallo, {1, 1, 1}},
                             {&RBohneAnrede, {2, 1, 1}},
                             {&LBetreff, {3, 0, 1}},
                             {&EdBetreff, {3, 1, 1}},
                             {&BtnTBVpfl, {4, 1, 1}},
                             {&PnlBenachrichtigung, {5, 0, 2}}});
  // "sortiert nach:" with its two choices in one line.
  const auto sorted = [&cells](ui::TGroupBox& group, ui::TLabel& caption, ui::TRadioButton& first,
                               ui::TRadioButton& second, ui::TCheckBox& option1, ui::TCheckBox& option2,
                               ui::TPanel& row) {
    // Three columns: the caption and its two choices share row 0, while both options and the
    // button row span the full width below, as in {1, 0, 3}.
    cells(group, {{&caption, {0, 0, 1}},
                  {&first, {0, 1, 1}},
                  {&second, {0, 2, 1}},
                  {&option1, {1, 0, 3}},
                  {&option2, {2, 0, 3}},
                  {&row, {3, 0, 3}}});
  };
  sorted(GBVerzeichnis, LSortiert, RBPRName, RBTierzahl, CBKaefigvonbis, CBTelEMail, PnlVerzeichnis);
  sorted(GBSS2, LSS2, RBRassen, RBSVNr, CBmitAdresse, CBmitSVNr, PnlSS2);
  // Maker mode only.
  for (ui::TControl* control :
       std::initializer_list<ui::TControl*>{&GBSS1, &GBSS2, &BtnEMailSenden, &BtnNaechster, &BtnPVListeKolmseeV})
    control->SetVisible(false);

  OnShow = [this](ui::TObject&) { FormShow(); };
  EdPRName_bis.OnExit = [this](ui::TObject&) { EdPRName_bisExit(); };
  EdBetreff.OnExit = [this](ui::TObject&) { EdBetreffExit(); };
  // A button pressed from a field by its Alt key leaves the field first, as a click does: the
  // list is given the range the fields show once left, and the subject typed is kept.
  const auto on_click = [this](ui::TButton& button, std::function<void()> action) {
    // The handler is stored in the button it refers to, and that button is a member of this
    // window, so the reference stays valid. The action is moved in, because on_click has returned
    // long before a click.
    button.OnClick = [this, &button, action = std::move(action)](ui::TObject&) {
      if (ActiveControl() != &button) button.SetFocus();
      action();
    };
  };
  // The [&] captures are used only while the constructor runs. What the button keeps is this and
  // the member pointer, both held by value.
  const auto calls = [&](ui::TButton& button, void (TFPRDruckProgramme::*handler)()) {
    on_click(button, [this, handler] { (this->*handler)(); });
  };
  const auto print = [&](ui::TButton& button, void (TFPRDruckProgramme::*handler)()) {
    // Print and preview share one handler; only FAusgabe, passed to PrintButtonClick here, tells
    // Run which of the two is wanted.
    on_click(button, [this, handler] { rpt::PrintButtonClick(FAusgabe, [this, handler] { (this->*handler)(); }); });
  };
  calls(BtnPrListeV, &TFPRDruckProgramme::BtnPrListeVClick);
  print(BtnPrListeD, &TFPRDruckProgramme::BtnPrListeVClick);
  calls(BtnPRRasseFarbeV, &TFPRDruckProgramme::BtnPRRasseFarbeVClick);
  print(BtnPRRasseFarbeD, &TFPRDruckProgramme::BtnPRRasseFarbeVClick);
  calls(BtnPRPreiseV, &TFPRDruckProgramme::BtnPRPreiseVClick);
  print(BtnPrpreiseD, &TFPRDruckProgramme::BtnPRPreiseVClick);
  calls(BtnPVListeV, &TFPRDruckProgramme::BtnPVListeVClick);
  print(BtnPVListeD, &TFPRDruckProgramme::BtnPVListeVClick);
  calls(BtnPVListeKolmseeV, &TFPRDruckProgramme::BtnPVListeKolmseeVClick);
  calls(BtnGemeldeteSSV, &TFPRDruckProgramme::BtnGemeldeteSSVClick);
  print(BtnGemeldeteSSD, &TFPRDruckProgramme::BtnGemeldeteSSVClick);
  calls(BtnSSGemeldetV, &TFPRDruckProgramme::BtnSSGemeldetVClick);
  print(BtnSSGemeldetD, &TFPRDruckProgramme::BtnSSGemeldetVClick);
  calls(BtnPRAnzTiereV, &TFPRDruckProgramme::BtnPRAnzTiereVClick);
  print(BtnPRAnzTiereD, &TFPRDruckProgramme::BtnPRAnzTiereVClick);
  calls(BtnPRVerzV, &TFPRDruckProgramme::BtnPRVerzVClick);
  print(BtnPRVerzD, &TFPRDruckProgramme::BtnPRVerzVClick);
  on_click(BtnTBVpfl, [] { Registered(FTBVpflPR, "FTBVpflPR").ShowModal(); });
  calls(BtnEMailSenden, &TFPRDruckProgramme::BtnEMailSendenClick);
  calls(BtnNaechster, &TFPRDruckProgramme::BtnNaechsterClick);
  on_click(BtnEnde, [this] { Close(); });
  // Closed through the title bar, the field is left as by "Ende": the subject typed is kept.
  OnClose = [this](ui::TObject&, ui::TCloseAction&) {
    // Moving the focus makes the field's OnExit run while the window is still there. After a click
    // on "Ende" the focus is already on that button and nothing more happens.
    if (ActiveControl() != &BtnEnde) BtnEnde.SetFocus();
  };
  // The first window created keeps the global pointer; a second one leaves it alone.
  if (!FPRDruckProgramme) FPRDruckProgramme = this;
}

// Clears the global pointer only if it names this window, so destroying a second instance does not
// cut off the first.
TFPRDruckProgramme::~TFPRDruckProgramme() {
  if (FPRDruckProgramme == this) FPRDruckProgramme = nullptr;
}

// Runs at each showing and resets the range to "A" to "Zz", drops a mailing in progress and
// reloads the subject. The paper, salutation and sort choices are not touched and stay as last
// set.
void TFPRDruckProgramme::FormShow() {
  bool maker = false;
  try {
    maker = TShowSettings(executor_).MakerMode();
  } catch (const rtl::Exception&) {
    // A show file that cannot be read shows the ordinary lists.
  }
  for (ui::TControl* control :
       std::initializer_list<ui::TControl*>{&GBSS1, &GBSS2, &BtnEMailSenden, &BtnNaechster, &BtnPVListeKolmseeV})
    control->SetVisible(maker);
  // Stays disabled until "als EMail" has loaded the judges.
  BtnNaechster.SetEnabled(false);
  mail_judges_.reset();
  EdPRName_von.SetText("A");
  EdPRName_bis.SetText("Zz");
  const std::optional<TShowContact> contact = TShowContactStore(executor_).Load();
  // The subject is stored in two parts and shown as one text; without a contact record the field
  // is empty.
  EdBetreff.SetText(contact ? contact->subject1 + contact->subject2 : std::string());
}

// The "z" makes the upper end include longer names with the same beginning: "Adler" becomes
// "Adlerz", which sorts after "Adlermann". It is added at each exit, edited or not, so "Zz" turns
// into "Zzz".
void TFPRDruckProgramme::EdPRName_bisExit() { EdPRName_bis.SetText(EdPRName_bis.Text() + "z"); }

// Saves as soon as the field is left, without waiting for a print or for the window to close.
void TFPRDruckProgramme::EdBetreffExit() { TShowContactStore(executor_).SaveSubject(EdBetreff.Text()); }

// Reads the controls, but also writes the range back, so that the fields show what the report was
// given. An empty "von" with "Zz" comes out as "A" to "Zzz".
TJudgePrintSettings TFPRDruckProgramme::Settings() {
  TJudgePrintSettings settings;
  settings.name_from = EdPRName_von.Text();
  settings.name_to = EdPRName_bis.Text();
  settings.WidenEmptyRange();
  EdPRName_von.SetText(settings.name_from);
  EdPRName_bis.SetText(settings.name_to);
  settings.subject = EdBetreff.Text();
  // The formal salutation is the fallback, so RBFoermlich itself is never asked.
  settings.salutation = RBHallo.Checked()        ? TSalutationKind::kHallo
                        : RBohneAnrede.Checked() ? TSalutationKind::kNone
                                                 : TSalutationKind::kFormal;
  settings.without_breeds = CBohneRassen.Checked();
  settings.by_animal_count = RBTierzahl.Checked();
  settings.with_blocks = CBKaefigvonbis.Checked();
  settings.with_phone_mail = CBTelEMail.Checked();
  settings.with_address = CBmitAdresse.Checked();
  settings.by_club_number = RBSVNr.Checked();
  settings.with_club_number = CBmitSVNr.Checked();
  return settings;
}

// Takes the output before the report starts and empties FAusgabe on both ways out. Preview buttons
// do not set FAusgabe themselves, so a "D" left by a failed print would carry over to the next
// preview.
void TFPRDruckProgramme::Run(const std::function<void(const TJudgePrintSettings&, rpt::TReportOutput)>& report) {
  const rpt::TReportOutput output = rpt::BeginOutput(FAusgabe);
  try {
    // Settings is called inside the try, so an exception from reading the controls empties
    // FAusgabe too.
    report(Settings(), output);
  } catch (...) {
    rpt::EndOutput(FAusgabe);
    throw;
  }
  rpt::EndOutput(FAusgabe);
}

void TFPRDruckProgramme::BtnPrListeVClick() {
  if (!RBA4.Checked() && !RB12Zoll.Checked()) {
    ui::ShowMessage("Bitte Papierformat auswählen");
    // Run is not reached on this path, so the requested output has to be dropped here.
    rpt::EndOutput(FAusgabe);
    return;
  }
  Run([this](const TJudgePrintSettings& settings, rpt::TReportOutput output) {
    // Past the check above, RBA4 unchecked means RB12Zoll is checked. Both windows are used
    // through TFPRListA4, so one call serves either paper.
    TFPRListA4& list = RBA4.Checked() ? Registered(FPRListA4, "FPRListA4")
                                      : static_cast<TFPRListA4&>(Registered(FPRList, "FPRList"));
    list.Ausgeben(settings, output);
  });
}

// Also called by BtnNaechsterClick, which narrows the name range to one judge beforehand.
void TFPRDruckProgramme::BtnPRRasseFarbeVClick() {
  Run([](const TJudgePrintSettings& settings, rpt::TReportOutput output) {
    Registered(FPRAnzRasseFarbe, "FPRAnzRasseFarbe").Ausgeben(settings, output);
  });
}

void TFPRDruckProgramme::BtnPRPreiseVClick() {
  Run([](const TJudgePrintSettings& settings, rpt::TReportOutput output) {
    Registered(FQR_PRPreise, "FQR_PRPreise").Ausgeben(settings, output);
  });
}

void TFPRDruckProgramme::BtnPVListeVClick() {
  Run([](const TJudgePrintSettings& settings, rpt::TReportOutput output) {
    Registered(FQR_PRPVListe, "FQR_PRPVListe").Ausgeben(settings, output);
  });
}

// Has no print button; whatever FAusgabe still holds is emptied before Run reads it.
void TFPRDruckProgramme::BtnPVListeKolmseeVClick() {
  rpt::EndOutput(FAusgabe);  // preview only
  Run([](const TJudgePrintSettings& settings, rpt::TReportOutput output) {
    Registered(FQR_PRPVListeKolmsee, "FQR_PRPVListeKolmsee").Ausgeben(settings, output);
  });
}

void TFPRDruckProgramme::BtnGemeldeteSSVClick() {
  Run([](const TJudgePrintSettings& settings, rpt::TReportOutput output) {
    Registered(FQR_Sonderschauen, "FQR_Sonderschauen").Ausgeben(settings, output);
  });
}

void TFPRDruckProgramme::BtnSSGemeldetVClick() {
  Run([](const TJudgePrintSettings& settings, rpt::TReportOutput output) {
    Registered(FQR_SSGemeldet, "FQR_SSGemeldet").Ausgeben(settings, output);
  });
}

void TFPRDruckProgramme::BtnPRAnzTiereVClick() {
  Run([](const TJudgePrintSettings& settings, rpt::TReportOutput output) {
    Registered(FPRAnzTiere, "FPRAnzTiere").Ausgeben(settings, output);
  });
}

void TFPRDruckProgramme::BtnPRVerzVClick() {
  Run([](const TJudgePrintSettings& settings, rpt::TReportOutput output) {
    Registered(FPRVerzeichnis, "FPRVerzeichnis").Ausgeben(settings, output);
  });
}

// Starts a mailing: empties the recipient table and loads the judges, but prints nothing yet. If
// the table is not available, it says so and leaves any earlier mailing state unchanged.
void TFPRDruckProgramme::BtnEMailSendenClick() {
  TJudgeMailingList list(executor_);
  if (!list.Available()) {
    ui::ShowMessage("Die Verteilerliste EMPFAENGER in " + rtl::MapPath("C:\\ZRW\\EMail\\Daten.vlt") +
                    " fehlt; es wird nichts gesendet");
    return;
  }
  list.Clear();
  mail_judges_ = list.CommittedJudges();
  mail_next_ = 0;
  // An empty list is treated as closed, so mail_judges_ holds at least one judge whenever it has a
  // value.
  if (mail_judges_->empty()) mail_judges_.reset();
  // Enabled even without judges; a press then takes the closed branch of BtnNaechsterClick, which
  // just empties the table.
  BtnNaechster.SetEnabled(true);
}

// Handles one judge per press. With two judges, the first press takes index 0, the second takes
// index 1 and closes the list, and the third only clears the table, so the last recipient stays
// there until then.
void TFPRDruckProgramme::BtnNaechsterClick() {
  TJudgeMailingList list(executor_);
  if (!list.Available()) return;
  // The index check also covers a last letter that threw before the list was closed at the end of
  // this method.
  if (!mail_judges_ || mail_next_ >= mail_judges_->size()) {
    list.Clear();
    mail_judges_.reset();
    return;
  }
  const TMailJudge next = (*mail_judges_)[mail_next_++];
  // A judge no longer in the register gives a blank TJudge; the id and name still come from the
  // mailing list.
  const TJudge judge = TJudgeRegister(executor_).Find(next.id).value_or(TJudge{});
  // The letter goes to this one judge only, not to every name that begins with his.
  EdPRName_von.SetText(next.name);
  // Overwrites the "z" that leaving this field may just have added, since the click moved the
  // focus before this handler ran.
  EdPRName_bis.SetText(next.name);
  // Set by hand because the letter's handler is called directly, not through its print button; Run
  // empties it again.
  FAusgabe = "D";
  list.AddressTo(next.id, judge);
  BtnPRRasseFarbeVClick();
  // Closes the list right after the last judge, so the next press finds nullopt and clears the
  // table.
  if (mail_next_ >= mail_judges_->size()) mail_judges_.reset();
}

}  // namespace kw
