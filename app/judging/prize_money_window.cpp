/*
 * Builds the prize money window and connects its buttons to the calculation and the lists.
 * BtnStartClick runs TPrizeMoney and stores the amounts; the list handlers then print from what is
 * stored, so the calculation belongs before them. Preview and print share one handler per list and
 * differ only in the output that FAusgabe stands for when BeginOutput reads it. The address labels
 * are printed by callbacks set from outside, and their buttons stay disabled until these exist.
 */
#include "app/judging/prize_money_window.h"

#include <exception>

#include "app/core/field_routines.h"
#include "app/judging/judging_window_support.h"
#include "platform/report/units.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {

// The executor is kept by reference and must outlive the window. The constructor only builds the
// controls and attaches handlers; it starts no calculation and prints nothing.
TFBewertPG::TFBewertPG(TSqlExecutor& executor) : ui::TForm("FBewertPG"), money_(executor), executor_(executor) {
  SetCaption("Preise und Preisgelder");
  SetWidth(720);
  SetHeight(620);
  PanelStart.SetAlign(ui::alTop);
  PanelStart.SetLayoutKind(ui::lkRow);
  LTitel.SetCaption("Preise / Preisgeld / Tierverkaufserlös");
  LTitel.SetFontBold(true);
  BtnStart.SetCaption("Berechnen");

  GBPositionen.SetCaption("alle Positionen je Aussteller");
  GBPositionen.SetAlign(ui::alTop);
  GBPositionen.SetLayoutKind(ui::lkGrid);
  LPositionen.SetCaption("mit Geld-/Sachpreisen und Erlös der verkauften Tiere");
  BtnVPreisgeld.SetCaption("Vorschau");
  BtnDPreisgeld.SetCaption("Druck");
  CBSGAbzug.SetCaption("Standgeld abziehen");
  Place(LPositionen, 0, 0, 0, 3);
  Place(BtnVPreisgeld, 1, 0);
  Place(BtnDPreisgeld, 1, 1);
  Place(CBSGAbzug, 1, 2);

  GBListe.SetCaption("Liste Summe je Aussteller");
  GBListe.SetAlign(ui::alTop);
  GBListe.SetLayoutKind(ui::lkGrid);
  LAufsteigend.SetCaption("aufsteigend nach:");
  RBAusNr.SetCaption("nach Melde-Nummern");
  RBAusNr.SetChecked(true);
  RBAlpha.SetCaption("Namen");
  LVon.SetCaption("von Melde-Nr.");
  EdAusnr_von.SetText("1");
  LBis.SetCaption("bis Melde-Nr.");
  EdAusnr_bis.SetText("9999");
  RBAlle.SetCaption("Alle");
  RBAlle.SetChecked(true);
  RBmitBV.SetCaption("Banküberweisung = B");
  RBohneBV.SetCaption("keine Banküberweisung");
  BtnVPreisgeldListe.SetCaption("Vorschau");
  BtnDPreisgeldListe.SetCaption("Druck");
  PnlReihenfolge.SetLayoutKind(ui::lkGrid);
  PnlZahlart.SetLayoutKind(ui::lkGrid);
  Place(LAufsteigend, 0, 0);
  // This shares cell 0, 0 with the label above without a clash, because the radio button sits in
  // PnlReihenfolge, which has a grid of its own. The same holds for RBAlle in PnlZahlart.
  Place(RBAusNr, 0, 0);
  Place(RBAlpha, 0, 1);
  Place(PnlReihenfolge, 0, 1, 0, 3);
  Place(LVon, 1, 0);
  Place(EdAusnr_von, 1, 1, 60);
  Place(LBis, 1, 2);
  Place(EdAusnr_bis, 1, 3, 60);
  Place(RBAlle, 0, 0);
  Place(RBmitBV, 0, 1);
  Place(RBohneBV, 0, 2);
  Place(PnlZahlart, 2, 0, 0, 4);
  Place(BtnVPreisgeldListe, 3, 0);
  Place(BtnDPreisgeldListe, 3, 1);

  GBPreisSpiegel.SetCaption("Preisspiegel");
  GBPreisSpiegel.SetAlign(ui::alTop);
  GBPreisSpiegel.SetLayoutKind(ui::lkRow);
  BtnVPreisSpiegel.SetCaption("Vorschau");
  BtnDPreisSpiegel.SetCaption("Druck");

  GBSachpreise.SetCaption("Adressaufkleber Sachpreise");
  GBSachpreise.SetAlign(ui::alTop);
  GBSachpreise.SetLayoutKind(ui::lkGrid);
  BtnVAdrAufklSachPreise.SetCaption("Vorschau");
  BtnDAdrAufklSachPreise.SetCaption("Druck");
  BtnAdrAufklFormat.SetCaption("andere Etikettenformate");
  RBAlleSP.SetCaption("Alle");
  RBDiesenSP.SetCaption("nur diesen:");
  RBDiesenSP.SetChecked(true);
  EdPreis.SetMaxLength(5);
  LFormat.SetCaption("Etikettenformat - Breite x Höhe:");
  // This format and the two counts below are for display only; the label handler passes on a
  // condition, a prize and the output, but no measurements.
  LAdrAufklFormat.SetCaption("65,0 x 42,4");
  LBahnen.SetCaption("Bahnen:");
  LSpalten.SetCaption("3");
  LJeBahn.SetCaption("Anzahl je Bahn:");
  LAnzjeSpalte.SetCaption("7");
  LBrutto.SetCaption("Formatmaße sind brutto incl. Leerraum dazwischen");
  Place(RBAlleSP, 0, 0);
  Place(RBDiesenSP, 0, 1);
  Place(EdPreis, 0, 2, 60);
  Place(BtnVAdrAufklSachPreise, 0, 3);
  Place(BtnDAdrAufklSachPreise, 0, 4);
  Place(LFormat, 1, 0, 0, 2);
  Place(LAdrAufklFormat, 1, 2);
  Place(LBahnen, 1, 3);
  Place(LSpalten, 1, 4);
  Place(LJeBahn, 2, 0);
  Place(LAnzjeSpalte, 2, 1);
  Place(BtnAdrAufklFormat, 2, 3, 0, 2);
  Place(LBrutto, 3, 0, 0, 4);

  PanelKnoepfe.SetAlign(ui::alBottom);
  PanelKnoepfe.SetLayoutKind(ui::lkRow);
  BtnEnde.SetCaption("&Ende");
  BtnEnde.SetCancel(true);

  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnStart.OnClick = [this](ui::TObject&) { BtnStartClick(); };
  // FFn is looked up when the field is left, not here, so it need not exist yet while the window
  // is being built.
  EdAusnr_von.OnExit = [this](ui::TObject&) { FFn->GanzzahlPruefen(EdAusnr_von); };
  EdAusnr_bis.OnExit = [this](ui::TObject&) { FFn->GanzzahlPruefen(EdAusnr_bis); };
  BtnVPreisgeld.OnClick = [this](ui::TObject&) { BtnVPreisgeldClick(); };
  // Printing reuses the preview handler: PrintButtonClick receives FAusgabe and the handler, which
  // takes its output from that same FAusgabe. A change to a preview handler therefore changes the
  // printout as well.
  BtnDPreisgeld.OnClick = [this](ui::TObject&) {
    rpt::PrintButtonClick(FAusgabe, [this] { BtnVPreisgeldClick(); });
  };
  BtnVPreisgeldListe.OnClick = [this](ui::TObject&) { BtnVPreisgeldListeClick(); };
  BtnDPreisgeldListe.OnClick = [this](ui::TObject&) {
    rpt::PrintButtonClick(FAusgabe, [this] { BtnVPreisgeldListeClick(); });
  };
  BtnVPreisSpiegel.OnClick = [this](ui::TObject&) { BtnVPreisSpiegelClick(); };
  BtnDPreisSpiegel.OnClick = [this](ui::TObject&) {
    rpt::PrintButtonClick(FAusgabe, [this] { BtnVPreisSpiegelClick(); });
  };
  BtnVAdrAufklSachPreise.OnClick = [this](ui::TObject&) { BtnVAdrAufklSachPreiseClick(); };
  BtnDAdrAufklSachPreise.OnClick = [this](ui::TObject&) {
    rpt::PrintButtonClick(FAusgabe, [this] { BtnVAdrAufklSachPreiseClick(); });
  };
  // Calling an empty std::function throws, hence the test, although FormShow also disables the
  // button in that case.
  BtnAdrAufklFormat.OnClick = [this](ui::TObject&) {
    if (FEtikettenformat) FEtikettenformat();
  };
  // With all object prizes chosen the prize field has no effect, so it is emptied rather than left
  // showing a prize that would be ignored.
  RBAlleSP.OnClick = [this](ui::TObject&) { EdPreis.Clear(); };
  RBDiesenSP.OnClick = [this](ui::TObject&) { EdPreis.SetFocus(); };
  // Entering the field selects the single prize, because the label handler reads the field only
  // while RBDiesenSP is checked.
  EdPreis.OnEnter = [this](ui::TObject&) { RBDiesenSP.SetChecked(true); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first window built becomes the global one; a further instance does not displace it, and
  // the destructor clears the pointer only for the window it refers to.
  if (!FBewertPG) FBewertPG = this;
}

TFBewertPG::~TFBewertPG() {
  if (FBewertPG == this) FBewertPG = nullptr;
}

// Runs at each showing, so label callbacks set after construction are noticed the next time the
// window opens. It resets the status line but leaves BtnStart alone: after a successful run the
// button stays disabled even when the window is closed and shown again.
void TFBewertPG::FormShow() {
  LAnzeige.SetCaption("");
  LAnzeige.SetColor(ui::clBtnFace);
  const bool labels = static_cast<bool>(FSachpreisAufkleber);
  for (ui::TButton* b : {&BtnVAdrAufklSachPreise, &BtnDAdrAufklSachPreise}) b->SetEnabled(labels);
  BtnAdrAufklFormat.SetEnabled(static_cast<bool>(FEtikettenformat));
}

void TFBewertPG::BtnStartClick() {
  // Once per program run: a second run would find no "E" to replace but must not be offered.
  BtnStart.SetEnabled(false);
  // The callback shows the exhibitor's number and lets the window repaint. ProcessMessages also
  // delivers waiting clicks, so the button has to be disabled before this call, or a second click
  // could start a run inside the first.
  const TPrizeMoneyRun run = money_.Run([this](int ausnr) {
    LAnzeige.SetCaption(std::to_string(ausnr));
    ui::Application().ProcessMessages();
  });
  if (run.Failed()) {
    LAnzeige.SetCaption("");
    // The exhibitor's number is optional. With 2 the note reads "wurde bei Melde-Nr. 2
    // abgebrochen"; without a number this part is empty and the sentence still holds together.
    const std::string where = run.failed_ausnr ? " bei Melde-Nr. " + std::to_string(*run.failed_ausnr) : "";
    ShowJudgingNote({"Die Preisgeld-Berechnung wurde" + where + " abgebrochen; es wurde nichts gespeichert:",
                     run.reason},
                    {ui::clWindow, ui::clRed});
    // Nothing of the run is stored, so it may be started again.
    BtnStart.SetEnabled(true);
    return;
  }
  LAnzeige.SetCaption("Die Preisgeld-Berechnung ist erfolgt");
  LAnzeige.SetColor(ui::clYellow);
}

void TFBewertPG::BtnVPreisgeldClick() {
  const rpt::TReportOutput output = rpt::BeginOutput(FAusgabe);
  try {
    // The note is only a hint and does not end the handler: the list is printed afterwards from
    // whatever is stored.
    if (money_.StoredPrizeMoney() == 0)
      ShowJudgingNote({"Es wurde kein Preisgeld errechnet",
                       "Bitte den Start-Button bei Preise / Preisgeld / TVK-Geld errechnen anklicken"});
    FPreisgeld->Ausgeben(output, [] { ui::ShowMessage("keine Preisgeld-Daten vorhanden"); });
  } catch (const std::exception& error) {
    ShowJudgingError(error);
  }
  // EndOutput stands behind the catch block so that it is also reached after a std::exception from
  // the list. The other list handlers keep the same order, and a return inside the try block would
  // skip it.
  rpt::EndOutput(FAusgabe);
}

void TFBewertPG::BtnVPreisgeldListeClick() {
  const rpt::TReportOutput output = rpt::BeginOutput(FAusgabe);
  try {
    // The payment group is separate from the order group, so both choices reach the list
    // independently. "B" and "N" are tested first, and anything else means "A", all exhibitors.
    // Number fields that hold no integer are passed as 0 instead of raising an error.
    const std::string payment = RBmitBV.Checked() ? "B" : RBohneBV.Checked() ? "N" : "A";
    FPreisgeldList->Ausgeben(rtl::StrToIntDef(EdAusnr_von.Text(), 0), rtl::StrToIntDef(EdAusnr_bis.Text(), 0),
                             payment, RBAlpha.Checked(), output,
                             [] { ui::ShowMessage("keine PreisgeldList-Daten vorhanden"); });
  } catch (const std::exception& error) {
    ShowJudgingError(error);
  }
  rpt::EndOutput(FAusgabe);
}

// Takes no range or filter from the window; the text for an empty result is passed as a callback
// and shown only if the list calls it.
void TFBewertPG::BtnVPreisSpiegelClick() {
  const rpt::TReportOutput output = rpt::BeginOutput(FAusgabe);
  try {
    FPreisAnzahl->Ausgeben(output, [] { ui::ShowMessage("keine PreisAnzahl-Daten vorhanden"); });
  } catch (const std::exception& error) {
    ShowJudgingError(error);
  }
  rpt::EndOutput(FAusgabe);
}

void TFBewertPG::BtnVAdrAufklSachPreiseClick() {
  const rpt::TReportOutput output = rpt::BeginOutput(FAusgabe);
  try {
    if (FSachpreisAufkleber) {
      // The first condition contains the parameter :papreis, so the prize goes along as its value;
      // the second has no parameter and gets an empty text. "All" means every position with a
      // prize whose stored PREISGELD is 0, so which labels appear depends on the amounts last
      // stored.
      if (RBDiesenSP.Checked())
        FSachpreisAufkleber("where PREIS = :papreis", EdPreis.Text(), output);
      else
        FSachpreisAufkleber("where PREIS <> ' ' AND preisgeld = 0", "", output);
    }
  } catch (const std::exception& error) {
    ShowJudgingError(error);
  }
  rpt::EndOutput(FAusgabe);
}

}  // namespace kw
