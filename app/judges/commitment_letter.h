// TFQR_Vvpfl: the letter that confirms a judge's commitment (QRVvpfl, A4 portrait, for a window
// envelope): the show's letterhead, the judge's address, the contact block, the subject, the
// salutation, the letter body from "Vorlagen\TBVVpfl1.txt", the signature picture and the closing.
#pragma once

#include <string>

#include "app/core/sql_executor.h"
#include "app/judges/commitments.h"
#include "app/judges/judge_register.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_call.h"
#include "platform/report/report_controls.h"

namespace kw {

enum class TSalutationKind { kFormal, kHallo, kNone };

// "Sehr geehrter Herr <Titel> <Name>," ("Sehr geehrte Frau ..." for "Frau"), "Hallo <Vorname>,"
// or nothing.
std::string Salutation(const TJudge& judge, TSalutationKind kind);
// Title (when there is one), first name and surname.
std::string JudgeAddressName(const TJudge& judge);

class TFQR_Vvpfl {
 public:
  explicit TFQR_Vvpfl(TSqlExecutor& executor);
  ~TFQR_Vvpfl();
  TFQR_Vvpfl(const TFQR_Vvpfl&) = delete;
  TFQR_Vvpfl& operator=(const TFQR_Vvpfl&) = delete;

  krb::TKRBQuery SQLPVV_L;
  krb::TKRBQuery SQLPRO_L;
  rpt::TQuickRep QRVvpfl{"QRVvpfl"};

  // What the commitments window hands over while the letter runs.
  std::string FBetreff;
  TSalutationKind FAnrede = TSalutationKind::kFormal;
  TCommitmentKind FArt = TCommitmentKind::kPre;

  // Opens the judge's commitment of the kind and previews or prints the letter; with no
  // commitment stored, the message and nothing else. True when the letter was shown or printed.
  bool Ausgeben(int judge, rpt::TReportOutput output);

  rpt::TQRLabel *QRLAbsender, *QRLName, *QRLStrasse, *QRLPLZ, *QRLOrt, *QRLLandname, *QRLAbsName, *QRLAbsStrasse,
      *QRLAbsPLZ, *QRLAbsOrt, *QRLAbsTelefon, *QRLAbsEMail, *QRLFax, *QRLAbsFax, *QRLAbsDatum, *QRLBetreff, *QRLAnrede;
  rpt::TQRMemo* QRMBriefkopf;
  rpt::TQRImage* QRImage1;
  rpt::TQRImage* QRImageUnterschrift;
  rpt::TQRRichText* QRRichText1;

 private:
  void QRVvpflBeforePrint();
  void QRBand1BeforePrint();
  TSqlExecutor& executor_;
};

inline TFQR_Vvpfl* FQR_Vvpfl = nullptr;

}  // namespace kw
