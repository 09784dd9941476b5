/*
 * Builds the sales menu window and carries its button clicks to the slip and list reports or to
 * the other sales windows. For slips, the two range fields are checked, turned into a pair of cage
 * numbers by SlipRange and handed to the report; for the list, the boxes are read into an options
 * record. An empty result comes back through a callback, a failure as rtl::Exception, and both end
 * as a ShowNR message. Reports and windows are reached through global pointers, so a button whose
 * target is null does nothing.
 */
#include "app/papers/sales_menu.h"

#include "app/core/message_box.h"
#include "app/papers/papers_rules.h"
#include "app/papers/sale_desk.h"
#include "app/papers/sale_recording.h"
#include "app/papers/sale_slips.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/application.h"

namespace kw {

TFTierverkauf::TFTierverkauf(TSqlExecutor& executor) : ui::TForm("FTierverkauf"), store_(executor) {
  SetCaption("Tierverkauf");
  SetPosition(ui::poScreenCenter);
  SetWidth(520);
  SetHeight(520);
  BtnTVKDirekt.SetCaption("Zum Online Tierverkauf");
  BtnTVKDirekt.SetAlign(ui::alTop);
  GBBelege.SetCaption("Tierverkaufsbelege drucken");
  GBBelege.SetAlign(ui::alTop);
  GBBelege.SetLayoutKind(ui::lkGrid);
  LKaefignr.SetCaption("Käfig-Nr von / bis");
  LKaefignr.SetLayoutCell(0, 0);
  EdKaefignr_von.SetLayoutCell(0, 1);
  EdKaefignr_bis.SetLayoutCell(0, 2);
  BtnTvkBelegeVorschau.SetLayoutCell(1, 1);
  BtnTvkBelegeDruck.SetLayoutCell(1, 2);
  LNeutral.SetCaption("Neutrale  von - bis = Anzahl der Belege");
  LNeutral.SetLayoutCell(2, 0);
  BtnTVKBelegeNeutralV.SetLayoutCell(2, 1);
  BtnTVKBelegeNeutralD.SetLayoutCell(2, 2);
  // Both fields share one exit check. The lambda copies the pointer e, because the loop variable
  // is gone by the time the field is left. With "0" in both, SlipRange gives 0 to 999999, so the
  // untouched window asks for every cage.
  for (ui::TEdit* e : {&EdKaefignr_von, &EdKaefignr_bis}) {
    e->SetText("0");
    e->SetWidth(80);
    e->OnExit = [this, e](ui::TObject&) { EdKaefignr_vonExit(*e); };
  }
  for (ui::TButton* b : {&BtnTvkBelegeVorschau, &BtnTVKBelegeNeutralV}) b->SetCaption("&Vorschau");
  for (ui::TButton* b : {&BtnTvkBelegeDruck, &BtnTVKBelegeNeutralD}) b->SetCaption("&Druck");
  GBListe.SetCaption("Liste der verkäuflichen Tiere");
  GBListe.SetAlign(ui::alTop);
  RBAlle.SetCaption("alle verkäuflichen Tiere");
  RBAlle.SetChecked(true);
  RBVerkauft.SetCaption("nur die verkauften Tiere");
  CBSumme.SetCaption("mit Summenzeile");
  CBSortKaefigNr.SetCaption("sortiert nach Käfig-Nr.");
  CBSortKaefigNr.SetChecked(true);
  CBSortRasseBez.SetCaption("sortiert nach Rassebezeichnung");
  CBKaefigNr.SetCaption("mit KäfigNr");
  BtnTvkListeVorschau.SetCaption("&Vorschau");
  BtnTvkListeDruck.SetCaption("&Druck");
  BtnTvkErf.SetCaption("verkaufte Tiere erfassen");
  BtnTvkErf.SetAlign(ui::alTop);
  BtnEnde.SetCaption("&Ende");
  BtnEnde.SetAlign(ui::alBottom);

  OnShow = [this](ui::TObject&) { FormShow(); };
  // FTvkDirekt is read at the click and not captured here, so that window may be created after the
  // menu.
  BtnTVKDirekt.OnClick = [](ui::TObject&) {
    if (FTvkDirekt) FTvkDirekt->ShowModal();
  };
  BtnTvkErf.OnClick = [](ui::TObject&) {
    if (FTvkErf) FTvkErf->ShowModal();
  };
  BtnTvkBelegeVorschau.OnClick = [this](ui::TObject&) { Belege(FTvkBelege, rpt::TReportOutput::kPreview); };
  BtnTvkBelegeDruck.OnClick = [this](ui::TObject&) { Belege(FTvkBelege, rpt::TReportOutput::kPrint); };
  BtnTVKBelegeNeutralV.OnClick = [this](ui::TObject&) { Belege(FTVKBelegeNeutral, rpt::TReportOutput::kPreview); };
  BtnTVKBelegeNeutralD.OnClick = [this](ui::TObject&) { Belege(FTVKBelegeNeutral, rpt::TReportOutput::kPrint); };
  BtnTvkListeVorschau.OnClick = [this](ui::TObject&) { Liste(rpt::TReportOutput::kPreview); };
  BtnTvkListeDruck.OnClick = [this](ui::TObject&) { Liste(rpt::TReportOutput::kPrint); };
  // Ticking one sort box clears the other, while clearing one leaves the other alone. Both can
  // therefore be off; Liste reads only CBSortRasseBez, so that counts as not sorted by breed.
  CBSortKaefigNr.OnClick = [this](ui::TObject&) {
    if (CBSortKaefigNr.Checked()) CBSortRasseBez.SetChecked(false);
  };
  CBSortRasseBez.OnClick = [this](ui::TObject&) {
    if (CBSortRasseBez.Checked()) CBSortKaefigNr.SetChecked(false);
  };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first instance keeps the global pointer; the destructor resets it only for the instance it
  // names, so a second menu can come and go without unregistering the first.
  if (!FTierverkauf) FTierverkauf = this;
}

TFTierverkauf::~TFTierverkauf() {
  if (FTierverkauf == this) FTierverkauf = nullptr;
}

// Reads the commission rate afresh at each showing. A failed read is reported and ends here, so it
// is not mistaken for a rate of 0.
void TFTierverkauf::FormShow() {
  double rate = 0;
  try {
    rate = store_.CommissionRate();
  } catch (const rtl::Exception& e) {
    ShowNR({e.Message()});
    return;
  }
  if (rate == 0 && FNR) {
    FNR->MNR.Clear();
    FNR->MNR.SetFontColor(ui::clBlue);
    ShowNR({"Es ist kein Provisions-Prozentsatz für die AL eingetragen!",
            "Wenn vom Verkaufspreis eine Provision für die AL abgezogen werden soll, bitte unter \"Allgemeine Daten "
            "verwalten\" - \"Ausstellungsgebühren und Steuerungsdaten\" den Provisionssatz eintragen."},
           ui::clBtnFace, false);
  }
}

// No value from RangeRefusal means the text is accepted. The focus is set after the message, so
// that the user comes back to the refused field.
bool TFTierverkauf::CageNumberAccepted(ui::TEdit& field) {
  const std::optional<std::string> refusal = RangeRefusal(field.Text(), kHighestRangeNumber, "Käfig-Nummer");
  if (!refusal) return true;
  ShowNR({*refusal});
  field.SetFocus();
  field.SelectAll();
  return false;
}

void TFTierverkauf::EdKaefignr_vonExit(ui::TEdit& field) { CageNumberAccepted(field); }

void TFTierverkauf::Belege(TFTvkBelege* report, rpt::TReportOutput output) {
  if (!report) return;
  // A button pressed by its letter leaves no field: the range is checked here as well.
  if (!CageNumberAccepted(EdKaefignr_von) || !CageNumberAccepted(EdKaefignr_bis)) return;
  // SlipRange stands inside the try because it throws EConvertError on text that is no number.
  // "12" and "0" give 12 to 12.
  try {
    report->Ausgeben(SlipRange(EdKaefignr_von.Text(), EdKaefignr_bis.Text()), output,
                     [] { ShowNR({"Es sind keine Tiere verkäuflich"}); });
  } catch (const rtl::Exception& e) {
    ShowNR({e.Message()});
  }
}

void TFTierverkauf::Liste(rpt::TReportOutput output) {
  if (!FTvkListe) return;
  TFTvkListe::TOptions options;
  options.sold_only = RBVerkauft.Checked();
  options.by_breed = CBSortRasseBez.Checked();
  options.with_sum = CBSumme.Checked();
  options.with_cage = CBKaefigNr.Checked();
  // Printing is tested first and has one text for both choices; only the preview tells sold
  // animals from those for sale.
  const char* empty = output == rpt::TReportOutput::kPrint ? "Es sind keine Tiere verkäuflich oder verkauft"
                      : options.sold_only                  ? "Es wurden keine Tiere verkauft"
                                                           : "Es sind keine Tiere verkäuflich";
  try {
    FTvkListe->Ausgeben(options, output, [empty] { ShowNR({empty}); });
  } catch (const rtl::Exception& e) {
    ShowNR({e.Message()});
  }
}

}  // namespace kw
