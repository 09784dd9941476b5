/*
 * Builds the print menu and turns its clicks into report runs. The click methods only choose a
 * layout and preview or print; the work is in Schauaufstellung, Inhaltverzeichnis, Anzahl and
 * PrintCatalogue, which pass the choice on to the reports. The contents, count and catalogue
 * reports are not owned here: they are looked up when needed, and if one is not there the click
 * does nothing. Their exceptions end in the application's handler, so a failed run leaves the menu
 * open. The window publishes itself in FKatalogDruckAufruf, since the layouts read settings from
 * it while they print.
 */
#include "app/catalogue/catalogue_print_window.h"

#include <initializer_list>

#include "app/catalogue/catalogue_layout.h"
#include "app/catalogue/catalogue_members.h"
#include "app/catalogue/contents_list.h"
#include "app/catalogue/heading_window.h"
#include "app/catalogue/show_layout_report.h"
#include "platform/rtl/convert.h"
#include "platform/ui/application.h"

namespace kw {

// Only the one- and two-column buttons depend on the format: kZweispaltig gives kDinA52spaltig
// with din_a5 set and kDinA42spaltig without. The other two ignore it.
TKatalogLayout KatalogLayoutWahl(TKatalogKnopf knopf, bool din_a5) {
  switch (knopf) {
    case TKatalogKnopf::kEinspaltig:
      return din_a5 ? TKatalogLayout::kDinA51spaltig : TKatalogLayout::kDinA41spaltig;
    case TKatalogKnopf::kZweispaltig:
      return din_a5 ? TKatalogLayout::kDinA52spaltig : TKatalogLayout::kDinA42spaltig;
    case TKatalogKnopf::kDreispaltig:
      return TKatalogLayout::kDinA4;
    case TKatalogKnopf::kSchmal:
      return TKatalogLayout::kSchmal;
  }
  // Reached only by a value outside the four enumerators. The switch has no default, so that a
  // compiler can warn when a new button is not handled.
  return TKatalogLayout::kDinA4;
}

// Keeps only a reference to the executor, which therefore has to outlive the window. The initial
// choices of the radio buttons are made here and not in FormShow, so a later showing does not undo
// the user's choice.
TFKatalogDruckAufruf::TFKatalogDruckAufruf(TSqlExecutor& executor)
    : ui::TForm("FKatalogDruckAufruf"), executor_(executor) {
  SetCaption("Aufruf der Katalog-Druckprogramme");
  SetPosition(ui::poScreenCenter);
  SetWidth(720);
  SetHeight(660);
  GBSAS.SetCaption("Schau - Aufstellung");
  LGeschlecht.SetCaption("mit Aufschlüsselung nach Geschlechtern");
  RBGeschlechtNein.SetCaption("Nein");
  RBGeschlechtJa.SetCaption("Ja (sinnvoll bei SS)");
  RBGeschlechtNein.SetChecked(true);
  BtnSASVorschau.SetCaption("Vorschau");
  BtNSASDruck.SetCaption("Druck");
  GBInhaltVerz.SetCaption("Inhaltsverzeichnis Rassen im Katalog");
  BtnInhaltverz.SetCaption("Inhaltsverzeichnis aufbauen");
  LSortierung.SetCaption("Sortierung:");
  RBRB.SetCaption("Rassebezeichnung");
  RBKR.SetCaption("Katalog-Reihenfolge");
  RBRB.SetChecked(true);
  BtnInhaltVerzVorschau.SetCaption("Vorschau");
  BtnInhaltVerzDruck.SetCaption("Druck");
  GBAnzahl.SetCaption("Anzahl je Rasse und Farbe");
  CBnurRasse.SetCaption("nur die Rassen (ohne Farben)");
  BitBtn1.SetCaption("Vorschau");
  BitBtn2.SetCaption("Druck");
  GBKatDruck.SetCaption("Katalogdruck (Bewertungsteil)");
  LVon.SetCaption("von Käfig-Nr");
  LBis.SetCaption("bis Käfig-Nr");
  LBeginnmitSeite.SetCaption("1. Seite Nr:");
  LOhneSeiten.SetCaption("0 = ohne Seitenzahlen");
  CBmitBildern.SetCaption("mit Bildern");
  LFormat.SetCaption("Format:");
  RBDINA4.SetCaption("DIN A-4");
  RBDINA5.SetCaption("DIN A-5");
  RBDINA4.SetChecked(true);
  L1spaltig.SetCaption("1-spaltig");
  BtnKatDinA51spaltigV.SetCaption("Vorschau");
  BtnKatDinA51spaltigD.SetCaption("Druck");
  L2spaltig.SetCaption("2-spaltig");
  BtnKat2spaltigV.SetCaption("Vorschau");
  BtnKat2spaltigD.SetCaption("Druck");
  L3spaltig.SetCaption("3-spaltig nur im Format DIN A 4");
  CBohneNamen.SetCaption("ohne die Namen der Aussteller");
  BtnKatDinA4Vorschau.SetCaption("Vorschau");
  BtnKatDinA4Druck.SetCaption("Druck");
  LSchmal.SetCaption("schmal für Faltbaltt");
  BtnKatSchmalV.SetCaption("Vorschau");
  BtnUeberschrift.SetCaption("Überschriften / Seitenumbruch verwalten");
  // The ampersand makes Alt+E press the button, and SetCancel lets Escape do the same; both end in
  // Close().
  BtnEnde.SetCaption("&E N D E");
  BtnEnde.SetCancel(true);
  BtnEnde.SetFontBold(true);
  LayOut();

  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnSASVorschau.OnClick = [this](ui::TObject&) { BtnSASVorschauClick(); };
  BtNSASDruck.OnClick = [this](ui::TObject&) { BtNSASDruckClick(); };
  BtnInhaltverz.OnClick = [this](ui::TObject&) { BtnInhaltverzClick(); };
  BtnInhaltVerzVorschau.OnClick = [this](ui::TObject&) { BtnInhaltVerzVorschauClick(); };
  BtnInhaltVerzDruck.OnClick = [this](ui::TObject&) { BtnInhaltVerzDruckClick(); };
  BitBtn1.OnClick = [this](ui::TObject&) { BitBtn1Click(); };
  BitBtn2.OnClick = [this](ui::TObject&) { BitBtn2Click(); };
  BtnKatDinA51spaltigV.OnClick = [this](ui::TObject&) { BtnKatDinA51spaltigVClick(); };
  BtnKatDinA51spaltigD.OnClick = [this](ui::TObject&) { BtnKatDinA51spaltigDClick(); };
  BtnKat2spaltigV.OnClick = [this](ui::TObject&) { BtnKat2spaltigVClick(); };
  BtnKat2spaltigD.OnClick = [this](ui::TObject&) { BtnKat2spaltigDClick(); };
  BtnKatSchmalV.OnClick = [this](ui::TObject&) { BtnKatSchmalVClick(); };
  BtnUeberschrift.OnClick = [this](ui::TObject&) { BtnUeberschriftClick(); };
  BtnKatDinA4Vorschau.OnClick = [this](ui::TObject&) { BtnKatDinA4VorschauClick(); };
  BtnKatDinA4Druck.OnClick = [this](ui::TObject&) { BtnKatDinA4DruckClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first window built becomes the shared one. A further instance leaves the pointer alone, so
  // the layouts go on reading the settings of the first.
  if (!FKatalogDruckAufruf) FKatalogDruckAufruf = this;
}

// Two columns, so that the window fits a screen of 768 pixels: the show layout, the contents
// and the count on the left, the catalogue run on the right, each layout's buttons in its line.
void TFKatalogDruckAufruf::LayOut() {
  // Places controls by their position in the nested lists: the outer index is the row, the inner
  // one the column. In GBKatDruck, CBmitBildern stands alone and gets row 3, column 0 and a span
  // of 3, while BtnKatSchmalV gets row 9, column 1 and a span of 1. Moving a control therefore
  // means moving its entry.
  auto grid = [](ui::TWinControl& box, std::initializer_list<std::initializer_list<ui::TControl*>> rows) {
    box.SetLayoutKind(ui::lkGrid);
    int row = 0;
    for (const auto& line : rows) {
      int column = 0;
      for (ui::TControl* c : line) {
        // A control alone in its line spans the box.
        if (c) c->SetLayoutCell(row, column, line.size() == 1 ? 3 : 1);
        // Counts a null entry too, so a null in a line would leave its cell empty and keep the
        // later controls in their columns.
        ++column;
      }
      ++row;
    }
  };
  grid(GBSAS, {{&LGeschlecht}, {&RBGeschlechtNein, &RBGeschlechtJa}, {&BtnSASVorschau, &BtNSASDruck}});
  grid(GBInhaltVerz, {{&BtnInhaltverz},
                      {&LInhaltVerz},
                      {&LSortierung},
                      {&RBRB, &RBKR},
                      {&BtnInhaltVerzVorschau, &BtnInhaltVerzDruck}});
  grid(GBAnzahl, {{&CBnurRasse}, {&BitBtn1, &BitBtn2}});
  grid(GBKatDruck, {{&LVon, &EdKatDruckKaefignr_von},
                    {&LBis, &EdKatDruckKaefignr_bis},
                    {&LBeginnmitSeite, &EdBeginnmitSeite, &LOhneSeiten},
                    {&CBmitBildern},
                    {&LFormat, &RBDINA4, &RBDINA5},
                    {&L1spaltig, &BtnKatDinA51spaltigV, &BtnKatDinA51spaltigD},
                    {&L2spaltig, &BtnKat2spaltigV, &BtnKat2spaltigD},
                    {&L3spaltig},
                    {&CBohneNamen, &BtnKatDinA4Vorschau, &BtnKatDinA4Druck},
                    {&LSchmal, &BtnKatSchmalV}});
  for (ui::TEdit* e : {&EdKatDruckKaefignr_von, &EdKatDruckKaefignr_bis, &EdBeginnmitSeite}) e->SetWidth(90);
  // Takes 420 of the form's 720 for the catalogue run, which leaves about 300 for the boxes on the
  // left.
  GBKatDruck.SetAlign(ui::alRight);
  GBKatDruck.SetWidth(420);
  BtnEnde.SetAlign(ui::alBottom);
}

TFKatalogDruckAufruf::~TFKatalogDruckAufruf() {
  // Clears the pointer only if it is this window's own, so that destroying a second instance does
  // not take the shared one away.
  if (FKatalogDruckAufruf == this) FKatalogDruckAufruf = nullptr;
}

// Sets the widest cage range, and "0" for no page numbers. The edits hold plain text that is not
// checked until a run starts.
void TFKatalogDruckAufruf::FormShow() {
  EdBeginnmitSeite.SetText("0");
  EdKatDruckKaefignr_von.SetText("1");
  EdKatDruckKaefignr_bis.SetText("999999");
}

void TFKatalogDruckAufruf::Schauaufstellung(rpt::TReportOutput output) {
  SchauaufstellungAusgeben(RBGeschlechtJa.Checked(), output);
}

void TFKatalogDruckAufruf::BtnSASVorschauClick() { Schauaufstellung(rpt::TReportOutput::kPreview); }
void TFKatalogDruckAufruf::BtNSASDruckClick() { Schauaufstellung(rpt::TReportOutput::kPrint); }

// GBInhaltVerz is not disabled as a whole; its buttons and radio buttons are listed singly, so the
// label LInhaltVerz, which shows the progress, stays enabled. A new control that must wait during
// the build has to be added to this list. The element type is spelled out because the pointers are
// of different classes.
void TFKatalogDruckAufruf::SetActionsEnabled(bool enabled) {
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&GBSAS, &GBAnzahl, &GBKatDruck, &BtnInhaltverz,
                                                              &BtnInhaltVerzVorschau, &BtnInhaltVerzDruck, &RBRB,
                                                              &RBKR, &BtnEnde})
    c->SetEnabled(enabled);
}

// Runs the build inside the click itself. The button disables itself too, so it loses the focus,
// and a Return pressed afterwards starts nothing.
void TFKatalogDruckAufruf::BtnInhaltverzClick() {
  // The window's other actions wait while the list is built.
  SetActionsEnabled(false);
  try {
    // The callback shows the breed being worked on and lets pending messages through, without
    // which the label would not repaint during the build. The same call also delivers clicks,
    // which is why the actions are disabled beforehand.
    InhaltverzAufbauen(executor_, [this](const std::string& rassetext) {
      LInhaltVerz.SetCaption(rassetext);
      ui::Application().ProcessMessages();
    });
    LInhaltVerz.SetCaption("fertig");
  } catch (const std::exception& error) {
    // Removes the last breed shown, so that a build that broke off does not look as if it were
    // still running.
    LInhaltVerz.SetCaption("");
    ui::Application().HandleException(error);
  }
  // Stands after the try block, so the actions come back after a failure that was caught as well
  // as after success.
  SetActionsEnabled(true);
}

// The report also checks the first page's number: with "x" in EdBeginnmitSeite it throws, and the
// handler here shows the conversion message instead of a page.
void TFKatalogDruckAufruf::Inhaltverzeichnis(rpt::TReportOutput output) {
  if (!FInhaltVerz) return;
  try {
    FInhaltVerz->Ausgeben(RBKR.Checked(), output, [] { ui::ShowMessage("keine Ausstellungsdaten vorhanden"); });
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

void TFKatalogDruckAufruf::BtnInhaltVerzVorschauClick() { Inhaltverzeichnis(rpt::TReportOutput::kPreview); }
void TFKatalogDruckAufruf::BtnInhaltVerzDruckClick() { Inhaltverzeichnis(rpt::TReportOutput::kPrint); }

// Works like Inhaltverzeichnis: an empty result is told through the callback, a failure through
// the application's handler.
void TFKatalogDruckAufruf::Anzahl(rpt::TReportOutput output) {
  if (!FQR_InhaltverzFarbe) return;
  try {
    FQR_InhaltverzFarbe->Ausgeben(output, [] { ui::ShowMessage("keine Ausstellungsdaten vorhanden"); });
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

void TFKatalogDruckAufruf::BitBtn1Click() { Anzahl(rpt::TReportOutput::kPreview); }
void TFKatalogDruckAufruf::BitBtn2Click() { Anzahl(rpt::TReportOutput::kPrint); }

bool TFKatalogDruckAufruf::PrintCatalogue(TKatalogLayout layout, rpt::TReportOutput output) {
  try {
    // Both edits are converted before a layout is looked up. The lower bound comes first, so if
    // both are wrong only its message appears. "1" and "0" convert well but select no cage, which
    // leads to the callback "empty" instead.
    const int von = rtl::StrToInt(EdKatDruckKaefignr_von.Text());
    const int bis = rtl::StrToInt(EdKatDruckKaefignr_bis.Text());
    auto empty = [] { ui::ShowMessage("keine Druckdaten vorhanden"); };
    // The three-column layout has its own window and is called directly; the other five come from
    // KatalogMitglied. If there is none, the result is false without a message.
    if (layout == TKatalogLayout::kDinA4) return FKatDinA4 != nullptr && FKatDinA4->Ausgeben(von, bis, output, empty);
    TKatalogMitglied* member = KatalogMitglied(layout);
    return member != nullptr && member->Ausgeben(von, bis, output, empty);
  } catch (const std::exception& error) {
    // The platform's conversion message and any failure of the run; nothing is printed.
    ui::Application().HandleException(error);
  }
  // Reached only after an exception, whose message has been shown by then.
  return false;
}

void TFKatalogDruckAufruf::BtnUeberschriftClick() {
  if (FKatUeb) FKatUeb->ShowModal();
}

// The format is read at the moment of the click, so changing between A4 and A5 needs no handler of
// its own. The button names ending in V preview, those ending in D print.
void TFKatalogDruckAufruf::BtnKatDinA51spaltigVClick() {
  PrintCatalogue(KatalogLayoutWahl(TKatalogKnopf::kEinspaltig, RBDINA5.Checked()), rpt::TReportOutput::kPreview);
}
void TFKatalogDruckAufruf::BtnKatDinA51spaltigDClick() {
  PrintCatalogue(KatalogLayoutWahl(TKatalogKnopf::kEinspaltig, RBDINA5.Checked()), rpt::TReportOutput::kPrint);
}
void TFKatalogDruckAufruf::BtnKat2spaltigVClick() {
  PrintCatalogue(KatalogLayoutWahl(TKatalogKnopf::kZweispaltig, RBDINA5.Checked()), rpt::TReportOutput::kPreview);
}
void TFKatalogDruckAufruf::BtnKat2spaltigDClick() {
  PrintCatalogue(KatalogLayoutWahl(TKatalogKnopf::kZweispaltig, RBDINA5.Checked()), rpt::TReportOutput::kPrint);
}
// The format is passed only to keep the calls alike; KatalogLayoutWahl returns kSchmal either way.
void TFKatalogDruckAufruf::BtnKatSchmalVClick() {
  PrintCatalogue(KatalogLayoutWahl(TKatalogKnopf::kSchmal, RBDINA5.Checked()), rpt::TReportOutput::kPreview);
}

// Gives kDinA4 even while "DIN A-5" is checked, so PrintCatalogue takes its FKatDinA4 branch here
// and in the print method below.
void TFKatalogDruckAufruf::BtnKatDinA4VorschauClick() {
  PrintCatalogue(KatalogLayoutWahl(TKatalogKnopf::kDreispaltig, RBDINA5.Checked()), rpt::TReportOutput::kPreview);
}
void TFKatalogDruckAufruf::BtnKatDinA4DruckClick() {
  PrintCatalogue(KatalogLayoutWahl(TKatalogKnopf::kDreispaltig, RBDINA5.Checked()), rpt::TReportOutput::kPrint);
}

}  // namespace kw
