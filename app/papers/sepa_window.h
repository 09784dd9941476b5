// TFSEPA: "SEPA-Vorbereitung - Lastschrift Standgeld / Gutschrift Preisgeld", the direct debit
// of the stand fees and the credit transfer of prize money and sale proceeds for the show's bank.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/papers/sepa_payments.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFSEPA : public ui::TForm {
 public:
  explicit TFSEPA(TSqlExecutor& executor);
  ~TFSEPA() override;
  const char* ClassName() const override { return "TFSEPA"; }

  ui::TGroupBox GBBenachrichtigung{this, "GBBenachrichtigung"};
  ui::TLabel LBenachrichtigung1{&GBBenachrichtigung, "LBenachrichtigung1"};
  ui::TLabel LBenachrichtigung2{&GBBenachrichtigung, "LBenachrichtigung2"};
  ui::TLabel LBenachrichtigung3{&GBBenachrichtigung, "LBenachrichtigung3"};
  ui::TPanel PnlEEDatum{&GBBenachrichtigung, "PnlEEDatum"};
  // "TT", "MM", "JJJJ", each over its field.
  ui::TLabel LTT{&PnlEEDatum, "LTT"};
  ui::TLabel LMM{&PnlEEDatum, "LMM"};
  ui::TLabel LJJJJ{&PnlEEDatum, "LJJJJ"};
  ui::TEdit EdEETT{&PnlEEDatum, "EdEETT"};
  ui::TEdit EdEEMM{&PnlEEDatum, "EdEEMM"};
  ui::TEdit EdEEJJJJ{&PnlEEDatum, "EdEEJJJJ"};
  ui::TButton BtnEEPruefen{&PnlEEDatum, "BtnEEPruefen"};
  ui::TEdit EdSEPADatum{&GBBenachrichtigung, "EdSEPADatum"};

  ui::TGroupBox GBLastschrift{this, "GBLastschrift"};
  ui::TGroupBox GBErstmalig{&GBLastschrift, "GBErstmalig"};
  ui::TRadioButton RBFRST{&GBErstmalig, "RBFRST"};
  ui::TRadioButton RBRCUR{&GBErstmalig, "RBRCUR"};
  ui::TPanel PnlLastschrift{&GBLastschrift, "PnlLastschrift"};
  ui::TLabel LFaellDatum{&PnlLastschrift, "LFaellDatum"};
  ui::TEdit EdFaellDatum{&PnlLastschrift, "EdFaellDatum"};
  ui::TLabel LFaellDatumHinweis{&PnlLastschrift, "LFaellDatumHinweis"};
  ui::TLabel LEndToEndID{&PnlLastschrift, "LEndToEndID"};
  ui::TEdit EdEndToEndID{&PnlLastschrift, "EdEndToEndID"};
  ui::TLabel LEndToEndIDHinweis{&PnlLastschrift, "LEndToEndIDHinweis"};
  ui::TLabel LLSAusnr_von{&PnlLastschrift, "LLSAusnr_von"};
  ui::TEdit EdLSAusnr_von{&PnlLastschrift, "EdLSAusnr_von"};
  ui::TLabel LLSAusnr_bis{&PnlLastschrift, "LLSAusnr_bis"};
  ui::TEdit EdLSAusnr_bis{&PnlLastschrift, "EdLSAusnr_bis"};
  ui::TButton BtnSEPALS{&GBLastschrift, "BtnSEPALS"};

  ui::TGroupBox GBUeberweisung{this, "GBUeberweisung"};
  ui::TPanel PnlUeberweisung{&GBUeberweisung, "PnlUeberweisung"};
  ui::TLabel LFaellDatumUebw{&PnlUeberweisung, "LFaellDatumUebw"};
  ui::TEdit EdFaellDatumUebw{&PnlUeberweisung, "EdFaellDatumUebw"};
  ui::TLabel LFaellDatumUebwHinweis{&PnlUeberweisung, "LFaellDatumUebwHinweis"};
  ui::TLabel LEndToEndIDUebw{&PnlUeberweisung, "LEndToEndIDUebw"};
  ui::TEdit EdEndToEndIDUebw{&PnlUeberweisung, "EdEndToEndIDUebw"};
  ui::TLabel LUstrd{&PnlUeberweisung, "LUstrd"};
  ui::TEdit EdUstrd{&PnlUeberweisung, "EdUstrd"};
  ui::TLabel LUWAusnr_von{&PnlUeberweisung, "LUWAusnr_von"};
  ui::TEdit EdUWAusnr_von{&PnlUeberweisung, "EdUWAusnr_von"};
  ui::TLabel LUWAusnr_bis{&PnlUeberweisung, "LUWAusnr_bis"};
  ui::TEdit EdUWAusnr_bis{&PnlUeberweisung, "EdUWAusnr_bis"};
  ui::TButton BtnSEPAUebw{&GBUeberweisung, "BtnSEPAUebw"};

  ui::TLabel LAnzeigeXML{this, "LAnzeigeXML"};
  ui::TLabel LAnzeigeXMLPfad{this, "LAnzeigeXMLPfad"};
  ui::TLabel LAnzeigeXMLerstellt{this, "LAnzeigeXMLerstellt"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  void FormShow();
  void BtnEEPruefenClick();
  void EdFaellDatumExit();
  void EdFaellDatumUebwExit();
  void EdEndToEndIDExit();
  void EdEndToEndIDUebwExit(ui::TEdit& field);
  void BtnSEPALSClick();
  void BtnSEPAUebwClick();

 private:
  // The due date of the field as yyyy-mm-dd, or nothing after the message that refuses it;
  // `min_days` ahead of today (rounded to the nearest day) for the debit, none for the transfer.
  std::optional<std::string> DueDate(ui::TEdit& field, std::optional<int> min_days);
  // The pre-notification date from the three fields, or nothing after its message.
  std::optional<std::string> PreNotification(const char* failure);
  std::optional<std::pair<int, int>> Range(ui::TEdit& from, ui::TEdit& to);
  void Refuse(ui::TEdit& field, const std::string& message);
  // The result labels and the exhibitors left out, after a run.
  void Report(const TSepaFile& file, bool debit);
  void Failed(const rtl::Exception& e, bool debit);
  // `text` in the progress line, shown at once.
  void ShowProgress(const std::string& text);
  // Names each exhibitor in the progress line as his transaction is written.
  TSepaProgress Progress();

  TSepaPayments payments_;
};

inline TFSEPA* FSEPA = nullptr;

// The days from the current date-time rounded to the nearest whole day (from noon on, tomorrow)
// to `date`.
int DaysFromToday(rtl::TDateTime date);

}  // namespace kw
