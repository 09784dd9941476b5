// The judges' notification letter TFPRAnzRasseFarbe (QRPRAnzRasseFarbe): per judge one letter on
// the show's letterhead with his breeds and colours and how many animals each, between the two
// text blocks "Vorlagen\TBVpflPR1.txt" and "TBVpflPR2.txt", which TFTBVpflPR edits.
#pragma once

#include <memory>
#include <string>

#include "app/core/sql_executor.h"
#include "app/judges/print_rules.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"
#include "platform/report/report_controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/std_controls.h"

namespace kw {

// The text blocks (1: before the list, 2: after it), the logo and the signature as native paths.
std::string JudgeLetterTextPath(int block);
std::string JudgeLetterLogoPath();

class TFPRAnzRasseFarbe {
 public:
  explicit TFPRAnzRasseFarbe(TSqlExecutor& executor);
  ~TFPRAnzRasseFarbe();
  TFPRAnzRasseFarbe(const TFPRAnzRasseFarbe&) = delete;
  TFPRAnzRasseFarbe& operator=(const TFPRAnzRasseFarbe&) = delete;

  krb::TKRBQuery SQLPRAnzRasseFarbe;
  rpt::TQuickRep QRPRAnzRasseFarbe{"QRPRAnzRasseFarbe"};

  // The letters of the judges in the settings' name range. Without both text blocks the note
  // "bitte die Textbausteine für die PR-Benachrichtigung erstellen" and no letter.
  bool Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output);

  rpt::TQRLabel *QRLAbsender, *QRLName, *QRLStrasse, *QRLPLZ, *QRLOrt, *QRLLand, *QRLAbsName, *QRLAbsStrasse,
      *QRLAbsPLZ, *QRLAbsOrt, *QRLEMail, *QRLAbsEMail, *QRLDatum, *QRLBetreff, *QRLAnrede;
  rpt::TQRMemo* QRMBriefkopf;
  rpt::TQRImage* QRImageLogo;
  rpt::TQRImage* QRImageUnterschrift;
  rpt::TQRRichText* QRRichText1;
  rpt::TQRRichText* QRRichText2;

 private:
  void ReportBeforePrint();
  void LetterHeadBeforePrint();
  TSqlExecutor& executor_;
  // The look-ups of every letter head, prepared for the run.
  struct TLookups;
  std::unique_ptr<TLookups> lookups_;
  TJudgePrintSettings settings_;
  int judge_animals_ = 0, breed_animals_ = 0, colour_animals_ = 0;
  rpt::TQRLabel *colour_count_, *colour_text_, *breed_count_, *breed_text_, *judge_count_;
};

inline TFPRAnzRasseFarbe* FPRAnzRasseFarbe = nullptr;

// TFTBVpflPR: "Textbausteine Verpflichtung der Preisrichter", the two text blocks of the letter.
class TFTBVpflPR : public ui::TForm {
 public:
  TFTBVpflPR();
  ~TFTBVpflPR() override;
  const char* ClassName() const override { return "TFTBVpflPR"; }

  ui::TRichEdit RichEdit1{this, "RichEdit1"};
  ui::TButton BtnSchrift1{this, "BtnSchrift1"};
  ui::TLabel LHinweis{this, "LHinweis"};
  ui::TRichEdit RichEdit2{this, "RichEdit2"};
  ui::TButton BtnSchrift2{this, "BtnSchrift2"};
  ui::TButton BtnSpeichernEnde{this, "BtnSpeichernEnde"};
  ui::TFontDialog FontDialog1{"FontDialog1"};

  void FormShow();
  // Saves the editor into its file; false when the file could not be written, which is said.
  bool Speichern(ui::TRichEdit& editor, int block);
  // Saves both editors; false, with one message, when a file could not be written.
  bool SpeichernBeide();
  void ChangeFont(ui::TRichEdit& editor, int block);
  // Closes the window, which saves both editors first.
  void BtnSpeichernEndeClick();
};

inline TFTBVpflPR* FTBVpflPR = nullptr;

}  // namespace kw
