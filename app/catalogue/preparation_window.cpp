/*
 * Runs the window for the work before numbering: changing or restoring the catalogue order, mixing
 * the exhibitors' animals and printing the show layout. Mixing is the longest path: the tier count
 * and the condition are checked, the other controls are locked, TMixing prepares the classes and
 * writes them, and the user confirms the end with OK. Each step reports its errors through the
 * application's handler and leaves the window usable. FAufbau carries the tier count from the
 * check to the writing.
 */
#include "app/catalogue/preparation_window.h"

#include <exception>

#include "app/catalogue/catalogue_messages.h"
#include "app/catalogue/mixing.h"
#include "app/catalogue/order_move_window.h"
#include "app/catalogue/show_layout_report.h"
#include "app/core/schema_upgrade.h"
#include "app/core/show_settings.h"
#include "platform/rtl/convert.h"
#include "platform/ui/application.h"

namespace kw {

TFKatalogVorarbeiten::TFKatalogVorarbeiten(TSqlExecutor& executor)
    : ui::TForm("FKatalogVorarbeiten"), executor_(executor) {
  SetCaption("Vorarbeiten für Katalogisierung");
  SetPosition(ui::poScreenCenter);
  SetWidth(620);
  SetHeight(560);
  GBVorKat.SetCaption("vor der Katalogisierung");
  BtnReihenfolge.SetCaption("Katalog-Reihenfolge verändern");
  BtnReihenfolgeRueck.SetCaption("Reihenfolge verändern rück&gängig machen");
  for (ui::TButton* b : {&BtnReihenfolge, &BtnReihenfolgeRueck}) b->SetWidth(320);
  GBMischen.SetCaption("Tiere der Aussteller mischen");
  LMischen1.SetCaption("bei 1-stöckigem Aufbau = 1");
  LMischen2.SetCaption("bei 2-stöckigem Aufbau = 2");
  // Zero stands for "not chosen yet" and is refused by BtnMischenClick, so mixing needs a
  // deliberate 1 or 2.
  EdMischen.SetText("0");
  EdMischen.SetMaxLength(1);
  EdMischen.SetWidth(40);
  BtnMischen.SetCaption("Mischen");
  PlaceStatusLine(LMischenfertig);
  EdMischenAnzeige.SetEnabled(false);
  EdMischenAnzeige.SetReadOnly(true);
  EdMischenAnzeige.SetWidth(300);
  BtnMischenOK.SetCaption("OK");
  BtnMischenOK.SetEnabled(false);
  // BtnMischenClick parses this field even while it is hidden, so the text set here also reaches
  // ParseMixingCondition when the maker mode is off.
  EdSQLAUPMischenWhere.SetText("EdSQLAUPMischenWhere");
  EdSQLAUPMischenWhere.SetVisible(false);
  EdSQLAUPMischenWhere.SetWidth(500);
  GBSAS.SetCaption("Schau - Aufstellung");
  LGeschlecht.SetCaption("mit Aufschlüsselung nach Geschlechtern");
  RBGeschlechtJa.SetCaption("Ja (sinnvoll bei SS)");
  RBGeschlechtNein.SetCaption("Nein");
  RBGeschlechtNein.SetChecked(true);
  BtnSASVorschau.SetCaption("Vorschau");
  BtNSASDruck.SetCaption("Druck");
  BtnEnde.SetCaption("fertig zurück zum Katalog");
  BtnEnde.SetCancel(true);
  BtnEnde.SetAlign(ui::alBottom);

  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnReihenfolge.OnClick = [this](ui::TObject&) { BtnReihenfolgeClick(); };
  BtnReihenfolgeRueck.OnClick = [this](ui::TObject&) { BtnReihenfolgeRueckClick(); };
  BtnMischen.OnClick = [this](ui::TObject&) { BtnMischenClick(); };
  BtnMischenOK.OnClick = [this](ui::TObject&) { BtnMischenOKClick(); };
  BtnSASVorschau.OnClick = [this](ui::TObject&) { BtnSASVorschauClick(); };
  BtNSASDruck.OnClick = [this](ui::TObject&) { BtNSASDruckClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  if (!FKatalogVorarbeiten) FKatalogVorarbeiten = this;
}

TFKatalogVorarbeiten::~TFKatalogVorarbeiten() {
  if (FKatalogVorarbeiten == this) FKatalogVorarbeiten = nullptr;
}

// The condition field appears only in the maker mode. If the setting cannot be read, the field
// keeps the visibility it had, which is hidden at the first showing.
void TFKatalogVorarbeiten::FormShow() {
  try {
    EdSQLAUPMischenWhere.SetVisible(TShowSettings(executor_).MakerMode());
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

void TFKatalogVorarbeiten::BtnReihenfolgeClick() {
  if (FReihenfgKomfort) FReihenfgKomfort->ShowModal();
}

void TFKatalogVorarbeiten::BtnReihenfolgeRueckClick() {
  // Only an explicit Yes goes on; any other answer leaves the order as it is.
  if (ui::Application().MessageBox("Reihenfolge verändern wirklich rückgängig machen?", "Sicherheitsabfrage",
                                   ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
    return;
  try {
    TMixing(executor_).Undo();
  } catch (const std::exception& error) {
    // Returning here skips the note below, which would otherwise report a restored order after a
    // failed undo.
    return ui::Application().HandleException(error);
  }
  ShowNote({{"Die Standardreihenfolge wurde wieder hergestellt",
             "Wenn die Käfig-Nummern schon vergeben sind, muss neu katalogisiert werden."}});
}

void TFKatalogVorarbeiten::BtnMischenClick() {
  const std::string layout = EdMischen.Text();
  // The comparison is one of text: "3" and "x" sort after "2" and are refused here, while "" and
  // "-" sort before it and get through to the conversion below.
  const char* refusal = layout == "0" ? "bitte 1 oder 2 eingeben" : layout > "2" ? "höchstens 2 erlaubt" : nullptr;
  if (refusal) {
    ShowNote({{refusal}});
    EdMischen.SelectAll();
    EdMischen.SetFocus();
    return;
  }
  TMixingCondition condition;
  try {
    // Throws for an empty field or a lone "-", which the check above lets pass. This happens
    // before any control is disabled, so the handler has nothing to restore.
    FAufbau = rtl::StrToInt(layout);
    condition = ParseMixingCondition(EdSQLAUPMischenWhere.Text());
  } catch (const std::exception& error) {
    return ui::Application().HandleException(error);
  }
  // While the pass runs the window's other actions wait.
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&GBVorKat, &GBMischen, &GBSAS, &BtnEnde}) c->SetEnabled(false);
  const auto stage = [this](const char* caption) {
    LMischenfertig.SetCaption(caption);
    // The mixing occupies the thread that also draws the window, so pending messages are handled
    // here to make the new caption visible before the next long step.
    ui::Application().ProcessMessages();
  };
  try {
    TMixing mixing(executor_);
    stage("Tabelle Mischen wird aufgebaut");
    // Prepare yields the classes that Write then numbers, so the order of the two calls is fixed.
    // The condition is used only here, the tier count only in Write.
    const std::vector<TMixClass> classes = mixing.Prepare(condition);
    stage("Tiere werden gemischt");
    mixing.Write(classes, FAufbau, ShowProgressIn(EdMischenAnzeige));
  } catch (const std::exception& error) {
    // A failed run also clears status line and progress display and leaves the OK button as it
    // was, so no finished mixing is announced.
    for (ui::TControl* c : std::initializer_list<ui::TControl*>{&GBVorKat, &GBMischen, &GBSAS, &BtnEnde}) c->SetEnabled(true);
    ShowStatus(LMischenfertig, "");
    EdMischenAnzeige.Clear();
    return ui::Application().HandleException(error);
  }
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&GBVorKat, &GBMischen, &GBSAS, &BtnEnde}) c->SetEnabled(true);
  LMischenfertig.SetCaption("Mischen ist fertig, bitte mit OK bestätigen");
  BtnMischenOK.SetEnabled(true);
  // The run took the focus with the disabled controls; the keyboard's Return or Space confirms
  // on OK, as the text asks.
  if (BtnMischenOK.CanFocus()) BtnMischenOK.SetFocus();
}

// Changes only the display: the new order was already written by BtnMischenClick, and OK merely
// acknowledges it.
void TFKatalogVorarbeiten::BtnMischenOKClick() {
  LMischenfertig.SetCaption("Jetzt kann katalogisiert werden");
  BtnMischenOK.SetEnabled(false);
  EdMischenAnzeige.Clear();
  // What is left is the way back to the catalogue.
  if (BtnEnde.CanFocus()) BtnEnde.SetFocus();
}

// Preview and print both take the breakdown by sex from the radio button at the moment of the
// click.
void TFKatalogVorarbeiten::Schauaufstellung(bool print) {
  SchauaufstellungAusgeben(RBGeschlechtJa.Checked(), print ? rpt::TReportOutput::kPrint : rpt::TReportOutput::kPreview);
}

void TFKatalogVorarbeiten::BtnSASVorschauClick() { Schauaufstellung(false); }
void TFKatalogVorarbeiten::BtNSASDruckClick() { Schauaufstellung(true); }

}  // namespace kw
