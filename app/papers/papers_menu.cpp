/*
 * Builds the menu of the exhibitors' papers and turns its buttons into report runs. A click picks
 * preview or print and calls the paper's own method, which hands a closure to RangePaper; that
 * checks the two range fields, takes the maker's condition where the paper wants one, and runs the
 * closure, which calls the report's Ausgeben. The directories take no range, so Ausver does its
 * own checking and error handling. Reports and side windows are reached through global pointers,
 * and one that is null is skipped without a message.
 */
#include "app/papers/papers_menu.h"

#include <exception>

#include "app/core/show_settings.h"
#include "app/papers/address_labels.h"
#include "app/papers/b_sheet.h"
#include "app/papers/label_formats.h"
#include "app/papers/directory.h"
#include "app/papers/championship_card.h"
#include "app/papers/fee_list.h"
#include "app/papers/text_blocks.h"
#include "app/papers/veterinary.h"
#include "app/papers/ring_card.h"
#include "app/papers/papers_store.h"
#include "app/setup/prize_table_window.h"
#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

void Button(ui::TButton& button, const char* caption, int width = 90) {
  button.SetCaption(caption);
  button.SetWidth(width);
  button.SetHeight(26);
}

void Row(ui::TPanel& panel) { panel.SetLayoutKind(ui::lkRow); }

}  // namespace

// The controls are members built with their parents in the class, so only their texts, start
// values and handlers are set here. The handlers may capture this because the controls end with
// the form.
TFAusFormulare::TFAusFormulare(TSqlExecutor& executor) : ui::TForm("FAusFormulare"), executor_(executor) {
  SetCaption("Aussteller-Formulare - B-Bögen, Ausstellerverzeichnis, Adressaufkleber");
  SetPosition(ui::poScreenCenter);
  SetWidth(1180);
  SetHeight(720);
  SetLayoutKind(ui::lkRow);

  GBAusNr.SetCaption("B-Bögen / Ringkarten / Einz.-Liste Adress-Etiketten / Veterinär-Bescheinigung");
  LMeldeNr.SetCaption("Melde-Nummer");
  LAusNr_von.SetCaption("von:");
  LAusNr_bis.SetCaption("bis:");
  for (ui::TEdit* e : {&EdAusNr_von, &EdAusNr_bis}) {
    e->SetWidth(70);
    e->SetText("0");
    // Both fields share one handler. The pointer e is captured by copy, since the loop variable is
    // gone when the handler runs, while the edit it points to lives on as a member.
    e->OnExit = [this, e](ui::TObject&) { EdAusNr_vonExit(*e); };
  }

  GBBBogen.SetCaption("B-Bogen");
  CBBankdaten.SetCaption("mit den Bankdaten");
  CBBankdaten.SetChecked(true);
  CBVarText.SetCaption("mit Druck eines variablen Schluss-Textes");
  CBGutschein.SetCaption("mit Katalog-Gutschein am Ende als Abriss");
  CBBewertung.SetCaption("mit Bewertungsergebnissen (wenn vorhanden)");
  CBmitIBAN.SetCaption("mit kompletter IBAN        sichtbar nur bei ZRW");
  CBmitIBAN.SetVisible(false);
  Row(PnlBBogen);
  Button(BtnBBogenVorschau, "Vorschau");
  Button(BtnBBogenDruck, "Druck");

  GBRingkarte.SetCaption("Ringkarten allgemein");
  CBVarTextRK.SetCaption("mit Druck eines variablen Schluss-Textes");
  Row(PnlRingkarte);
  Button(BtnRingkarteVorschau, "Vorschau");
  Button(BtnRingkarteDruck, "Druck");

  GBMstrRingkarte.SetCaption("Ringkarten Meisterschaften");
  LRKUeberschrift.SetCaption("Überschrift ");
  LRKArt.SetCaption("Art");
  EdRKArt.SetCharCase(ui::ecUpperCase);
  EdRKArt.SetWidth(50);
  LRKLVName.SetCaption("LV-Name");
  CBBezirk.SetCaption("mit Angabe Bezirksverband (Bayern/Sachsen)");
  CBBedingung.SetCaption("Standard-Bedingungen ersetzen durch:");
  CBStempel.SetCaption("Text oberhalb der Rasse / Farbe");
  Row(PnlMstrRingkarte);
  Button(BtnMstrRingkarteV, "Vorschau");
  Button(BtnMstrRingkarteD, "Druck");

  GBEinzahlListe.SetCaption("Einzahlungsliste");
  LSortiert.SetCaption("sortiert nach:");
  RBMeldeNr.SetCaption("Melde-Nr.");
  RBMeldeNr.SetChecked(true);
  RBAlphabetisch.SetCaption("Namen");
  LZahlart.SetCaption("Zahlungsart: (laut Meldebogen)");
  for (const char* item : {"A = Alle", "B = Bankeinzug", "D = Diverse Zahlung (bar usw.)", "S = Scheck"})
    CBZahlart.Items().Add(item);
  CBZahlart.SetText("A = Alle");
  CBDiverse.SetCaption("diverse Kosten aufgeschlüsselt");
  Row(PnlEinzahlListe);
  Button(BtnEinzahlListeVorschau, "Vorschau");
  Button(BtnEinzahlListeDruck, "Druck");

  GBAdrAufkl.SetCaption("Adress-Etiketten");
  LBahnen.SetCaption("Bahnen:");
  LSpalten.SetCaption("3");
  LAnzahlJeBahn.SetCaption("Anzahl je Bahn:");
  // The start texts describe one label sheet: 3 lanes of 65.0 take 195 and 7 labels of 42.4 take
  // 296.8 which, taken as millimetres, fits A4 at 210 x 297.
  LAnzjeSpalte.SetCaption("7");
  LFormat.SetCaption("Etikettenformat - Breite x Höhe:");
  LAdrAufklFormat.SetCaption("65,0 x 42,4");
  LBrutto.SetCaption("Formatmaße sind brutto incl. Leerraum dazwischen");
  Button(BtnAdrAufklFormat, "andere Etikettenformate", 220);
  Row(PnlAdrAufkl);
  Button(BtnAdrAufklVorschau, "Vorschau");
  Button(BtnAdrAufklDruck, "Druck");

  GBVeterinaer.SetCaption("Veterinär-Bescheinigung erteilt durch:");
  LVetDatum.SetCaption("Datum der Untersuchung:");
  LAusstOrt.SetCaption("Ausstellungsort, Datum");
  Row(PnlVeterinaer);
  Button(BtnVeterinaerVorschau, " Vorschau");
  Button(BtnVeterinaerDruck, "Druck");

  GBSeite.SetCaption("Ausstellerverzeichnis /");
  LSpendenliste.SetCaption("Spendenliste");
  LPaginierung.SetCaption("Beginn der Paginierung");
  LBeginnmitSeite.SetCaption("Beginn mit (Seite-Nr. im Katalog)   Seite Nr.:");
  EdBeginnmitSeite.SetWidth(60);
  EdBeginnmitSeite.SetText("0");
  GBAusver.SetCaption("Ausstellerverzeichnis");
  RBmitRasse.SetCaption("mit Rassebezeichnungen");
  RBmitRasse.SetChecked(true);
  RBohneRasse.SetCaption("ohne Rassebezeichnungen");
  RBAlpha.SetCaption("nach Namen aufsteigend");
  // Name order is the fallback: Ausver asks only RBAusNr and RBPLZ, not this button.
  RBAlpha.SetChecked(true);
  RBAusNr.SetCaption("nach Melde-Nummern aufsteigend");
  RBPLZ.SetCaption("nach PLZ aufsteigend");
  L1spaltig.SetCaption("1-spaltig");
  Row(PnlAusver);
  Button(BtnAusverVorschau, "Vorschau");
  Button(BtnAusverDruck, "Druck");
  L2spaltig.SetCaption("2-spaltig");
  Row(PnlAusver2);
  Button(BtnAusver2spaltigV, "Vorschau");
  Button(BtnAusver2spaltigD, "Druck");
  // The whole text lies inside an SQL comment, so as it stands it states no condition. Ausver
  // sends it through CheckConditionLine on each preview, whether the field is visible or not.
  EdSQLAUSVER.SetText("/* where LAND <> ''   */");
  EdSQLAUSVER.SetVisible(false);
  GBSpenden.SetCaption("Listen der Spenden / Stiftungen");
  Button(BtnSpendenAufrufen, "Aufrufen");
  // The counterpart for the range papers, checked by RangePaper as an added "and" condition; only
  // the B sheets and the general ring cards ask for it.
  EdSQLBBRK.SetText("/*  and KATALOG_DM  <> 0 and VER_NR = 0 */");
  EdSQLBBRK.SetVisible(false);
  Button(BtnSerienbrief, "Serienbrief vorbereiten", 220);
  BtnSerienbrief.SetVisible(false);
  BtnEnde.SetCaption("&E n d e");
  BtnEnde.SetCancel(true);
  BtnEnde.SetHeight(32);
  BtnEnde.SetFontBold(true);

  EdBeginnmitSeite.OnExit = [this](ui::TObject&) { EdBeginnmitSeiteExit(); };
  BtnBBogenVorschau.OnClick = [this](ui::TObject&) { BtnBBogenVorschauClick(); };
  BtnBBogenDruck.OnClick = [this](ui::TObject&) { BtnBBogenDruckClick(); };
  BtnEinzahlListeVorschau.OnClick = [this](ui::TObject&) { BtnEinzahlListeVorschauClick(); };
  BtnEinzahlListeDruck.OnClick = [this](ui::TObject&) { BtnEinzahlListeDruckClick(); };
  // FAusver is a global read at the click, not captured now, so a report window made after this
  // menu is still found.
  BtnAusverVorschau.OnClick = [this](ui::TObject&) { Ausver(FAusver, rpt::TReportOutput::kPreview); };
  BtnAusverDruck.OnClick = [this](ui::TObject&) { Ausver(FAusver, rpt::TReportOutput::kPrint); };
  BtnAusver2spaltigV.OnClick = [this](ui::TObject&) { Ausver(FAusver2spaltig, rpt::TReportOutput::kPreview); };
  BtnAusver2spaltigD.OnClick = [this](ui::TObject&) { Ausver(FAusver2spaltig, rpt::TReportOutput::kPrint); };
  BtnRingkarteVorschau.OnClick = [this](ui::TObject&) { Ringkarte(rpt::TReportOutput::kPreview); };
  BtnRingkarteDruck.OnClick = [this](ui::TObject&) { Ringkarte(rpt::TReportOutput::kPrint); };
  BtnMstrRingkarteV.OnClick = [this](ui::TObject&) { BtnMstrRingkarteVClick(); };
  BtnMstrRingkarteD.OnClick = [this](ui::TObject&) { BtnMstrRingkarteDClick(); };
  BtnVeterinaerVorschau.OnClick = [this](ui::TObject&) { Veterinaer(rpt::TReportOutput::kPreview); };
  BtnVeterinaerDruck.OnClick = [this](ui::TObject&) { Veterinaer(rpt::TReportOutput::kPrint); };
  BtnAdrAufklVorschau.OnClick = [this](ui::TObject&) { AdrAufkl(rpt::TReportOutput::kPreview); };
  BtnAdrAufklDruck.OnClick = [this](ui::TObject&) { AdrAufkl(rpt::TReportOutput::kPrint); };
  BtnAdrAufklFormat.OnClick = [this](ui::TObject&) { BtnAdrAufklFormatClick(); };
  BtnSpendenAufrufen.OnClick = [this](ui::TObject&) { BtnSpendenAufrufenClick(); };
  BtnSerienbrief.OnClick = [this](ui::TObject&) { BtnSerienbriefClick(); };
  CBVarText.OnClick = [this](ui::TObject&) { CBVarTextClick(); };
  CBmitIBAN.OnClick = [this](ui::TObject&) { CBVarTextClick(); };
  CBVarTextRK.OnClick = [this](ui::TObject&) { CBVarTextRKClick(); };
  CBBedingung.OnClick = [this](ui::TObject&) { CBBedingungClick(); };
  CBStempel.OnClick = [this](ui::TObject&) { CBBedingungClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  // The first menu made becomes the one FAusFormulare names. A further one leaves it in place, and
  // the destructor clears the pointer only for the menu it names.
  if (!FAusFormulare) FAusFormulare = this;
}

TFAusFormulare::~TFAusFormulare() {
  if (FAusFormulare == this) FAusFormulare = nullptr;
}

// Runs at each showing: the range and the first page number start over at 0, while the check boxes
// and radio buttons are left as they were.
void TFAusFormulare::FormShow() {
  EdAusNr_von.SetText("0");
  EdAusNr_bis.SetText("0");
  EdBeginnmitSeite.SetText("0");
  if (TShowSettings(executor_).MakerMode()) {
    for (ui::TControl* c : std::initializer_list<ui::TControl*>{&EdSQLBBRK, &EdSQLAUSVER, &BtnSerienbrief, &CBmitIBAN})
      c->SetVisible(true);
    EdRKUeberschrift.SetText("");
    EdRKArt.SetText("");
    EdRKLVName.SetText("");
  }
}

// RangeRefusal gives the message to show, or nothing when the text is accepted. Focus and
// selection follow the message, so the user can type over the refused text right after closing it.
bool TFAusFormulare::RangeFieldAccepted(ui::TCustomEdit& field) {
  const std::optional<std::string> refusal = RangeRefusal(field.Text(), kHighestRangeNumber, "Melde-Nummer");
  if (!refusal) return true;
  ui::ShowMessage(*refusal);
  SetActiveControl(&field);
  field.SelectAll();
  return false;
}

void TFAusFormulare::EdAusNr_vonExit(ui::TCustomEdit& field) { RangeFieldAccepted(field); }

void TFAusFormulare::EdBeginnmitSeiteExit() {
  if (FFn != nullptr) FFn->GanzzahlPruefen(EdBeginnmitSeite);
}

void TFAusFormulare::RangePaper(bool copy, bool reset, bool with_condition, const TRangeRun& run) {
  // The second field is checked only when the first passes, so a click shows one range message at
  // most. The exit handler drops its result and therefore cannot hold back a run, which is why
  // both are checked again here.
  if (!RangeFieldAccepted(EdAusNr_von) || !RangeFieldAccepted(EdAusNr_bis)) return;
  try {
    // With von 25 and bis 0, bis becomes 25 and one exhibitor is printed; the reset below then
    // brings back 0. A paper with copy off passes bis to RangeOf as it stands.
    if (copy) EdAusNr_bis.SetText(CopiedUpperBound(EdAusNr_von.Text(), EdAusNr_bis.Text()));
    TConditionCheck condition;
    // Papers that take no maker's line skip the check, so ok is set by hand and the run below is
    // not held back.
    condition.ok = true;
    if (with_condition) condition = CheckConditionLine(EdSQLBBRK.Text(), TConditionLine::kAnd);
    if (!condition.ok) {
      ui::ShowMessage(condition.message);
      // This leaves before the reset, so a number copied into bis stays there; the same holds when
      // the run throws.
      return;
    }
    // The result of the run is not looked at: an empty range is announced by the callback given to
    // Ausgeben, and bis is reset all the same.
    run(RangeOf(EdAusNr_von.Text(), EdAusNr_bis.Text()), condition.line);
    if (reset) EdAusNr_bis.SetText(kResetBound);
  } catch (const std::exception& error) {
    // Standard exceptions from the query or the report end here and go to the application's
    // handler instead of leaving the button's click.
    ui::Application().HandleException(error);
  }
}

void TFAusFormulare::BBogen(rpt::TReportOutput output) {
  if (FBBogen == nullptr) return;
  // The flags stand for copy, reset and condition, so the B sheets go through the full set of
  // steps. The closure captures only output, as FBBogen is a global; the inner callback brings the
  // message when no exhibitor is found.
  RangePaper(true, true, true, [output](const TExhibitorRange& range, const std::string& condition) {
    return FBBogen->Ausgeben(range, condition, output, [] { ui::ShowMessage(kNoExhibitorFound); });
  });
}

void TFAusFormulare::Ringkarte(rpt::TReportOutput output) {
  if (FRingkarte == nullptr) return;
  RangePaper(true, true, true, [output](const TExhibitorRange& range, const std::string& condition) {
    return FRingkarte->Ausgeben(range, condition, output, [] { ui::ShowMessage(kNoExhibitorFound); });
  });
}

void TFAusFormulare::BtnMstrRingkarteVClick() {
  if (EdRKArt.Text().empty() || EdRKLVName.Text().empty()) {
    if (FNR != nullptr) {
      FNR->MNR.Lines().Add("Bitte Art der Meisterschaft und LV-Name eingeben");
      FNR->ShowModal();
    }
    return;
  }
  RingkarteMstr(rpt::TReportOutput::kPreview);
}

void TFAusFormulare::BtnMstrRingkarteDClick() { RingkarteMstr(rpt::TReportOutput::kPrint); }

void TFAusFormulare::RingkarteMstr(rpt::TReportOutput output) {
  if (FRingkarteMstr == nullptr) return;
  const std::string art = EdRKArt.Text();
  RangePaper(true, true, false, [output, art](const TExhibitorRange& range, const std::string&) {
    return FRingkarteMstr->Ausgeben(range, art, output, [] { ui::ShowMessage(kNoExhibitorFound); });
  });
  // Unlike the other range papers this one also puts von back, so after printing number 25 alone
  // both fields read 0.
  EdAusNr_von.SetText(kResetBound);
}

void TFAusFormulare::Veterinaer(rpt::TReportOutput output) {
  if (FVeterinaer == nullptr) return;
  RangePaper(true, true, false, [output](const TExhibitorRange& range, const std::string&) {
    return FVeterinaer->Ausgeben(range, output, [] { ui::ShowMessage(kNoExhibitorFound); });
  });
}

void TFAusFormulare::BtnBBogenVorschauClick() { BBogen(rpt::TReportOutput::kPreview); }
void TFAusFormulare::BtnBBogenDruckClick() { BBogen(rpt::TReportOutput::kPrint); }

void TFAusFormulare::BtnEinzahlListeVorschauClick() { EinzahlListe(rpt::TReportOutput::kPreview); }
void TFAusFormulare::BtnEinzahlListeDruckClick() { EinzahlListe(rpt::TReportOutput::kPrint); }
void TFAusFormulare::EinzahlListe(rpt::TReportOutput output) {
  if (FEinzahlListe == nullptr) return;
  const std::string order = RBAlphabetisch.Checked() ? "order by NAME" : "order by AUSNR";
  // With copy and reset off the typed range stands after the run, so a print can follow its
  // preview without typing it again.
  RangePaper(false, false, false, [output, order](const TExhibitorRange& range, const std::string&) {
    return FEinzahlListe->Ausgeben(range, order, output, [] { ui::ShowMessage(kNoDataFound); });
  });
}

void TFAusFormulare::Ausver(TAusverBase* report, rpt::TReportOutput output) {
  if (report == nullptr) return;
  const bool preview = output == rpt::TReportOutput::kPreview;
  // Name order is the start value, replaced below when another radio button is checked. The
  // preview also sorts equal names by VORNAME.
  std::string order = preview ? "order by NAME, VORNAME" : "order by NAME";
  if (RBAusNr.Checked()) order = "order by AUSNR";
  if (RBPLZ.Checked()) order = "order by PLZ";
  try {
    // The preview takes the maker's line; the print keeps the line the last preview set.
    std::string condition;
    if (preview) {
      const TConditionCheck check = CheckConditionLine(EdSQLAUSVER.Text(), TConditionLine::kWhere);
      if (!check.ok) {
        ui::ShowMessage(check.message);
        return;
      }
      condition = check.line;
    }
    // A pointer to an empty line and a null pointer differ: the first replaces the condition of an
    // earlier preview with none, the second leaves it. The string is local, so the pointer is good
    // for this call only.
    report->Ausgeben(order, preview ? &condition : nullptr, output, [] { ui::ShowMessage(kNoDataFound); });
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

void TFAusFormulare::BtnAdrAufklFormatClick() {
  if (FAdrAufklFormat != nullptr) FAdrAufklFormat->ShowModal();
}

void TFAusFormulare::AdrAufkl(rpt::TReportOutput output) {
  // Continuous labels need all three: a preview, an existing format window and Endlos chosen
  // there. Without the window the sheets are used.
  const bool continuous =
      output == rpt::TReportOutput::kPreview && FAdrAufklFormat != nullptr && FAdrAufklFormat->RBEndlos.Checked();
  // The cast gives the conditional one common pointer type, the base of both label reports. If the
  // chosen report is null the call ends; the other is not tried in its place.
  TAddressLabels* labels = continuous ? static_cast<TAddressLabels*>(FAdrAufkl_Endlos) : FAdrAufkl;
  if (labels == nullptr) return;
  RangePaper(false, false, false, [labels, output](const TExhibitorRange& range, const std::string&) {
    return labels->Ausgeben(&range, output, [] { ui::ShowMessage(kNoExhibitorFound); });
  });
}

void TFAusFormulare::BtnSpendenAufrufenClick() {
  if (FKonda2 != nullptr) FKonda2->ShowModal();
}

void TFAusFormulare::BtnSerienbriefClick() {
  // Calling an empty std::function throws std::bad_function_call, so the button does nothing until
  // the program has set one.
  if (OnSerienbrief) OnSerienbrief();
}

void TFAusFormulare::CBVarTextClick() {
  // The state of the box is asked so that the editor opens when the text is wanted and stays
  // closed when the box is cleared.
  if (CBVarText.Checked() && FTBAusFormulare != nullptr) FTBAusFormulare->ShowModal();
}

void TFAusFormulare::CBVarTextRKClick() {
  if (CBVarTextRK.Checked() && FTBAusFormulare != nullptr) FTBAusFormulare->ShowModal();
}

void TFAusFormulare::CBBedingungClick() {
  if (CBBedingung.Checked() && FTBAusFormulare != nullptr) FTBAusFormulare->ShowModal();
}

}  // namespace kw
