// TFVorverpflichtung: "Zusage bestätigen und drucken". Records a judge's pre-commitment or his
// commitment without an order, removes it, keeps the letter body ("Vorlagen\TBVVpfl1.txt") and
// previews or prints the confirmation letter.
#pragma once

#include <string>

#include "app/core/sql_executor.h"
#include "app/judges/commitment_letter.h"
#include "app/judges/commitments.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFVorverpflichtung : public ui::TForm {
 public:
  explicit TFVorverpflichtung(TSqlExecutor& executor);
  ~TFVorverpflichtung() override;
  const char* ClassName() const override { return "TFVorverpflichtung"; }

  // Each panel is declared before the controls that name it as parent. Members are built in this
  // order and destroyed in reverse, so a parent exists for as long as its children do; keep that
  // when adding controls.
  ui::TPanel PnlPR{this, "PnlPR"};
  ui::TButton BtnPRSuchen{&PnlPR, "BtnPRSuchen"};
  ui::TLabel LPRName{&PnlPR, "LPRName"};
  ui::TPanel PnlArt{this, "PnlArt"};
  ui::TRadioButton RBPVV{&PnlArt, "RBPVV"};
  ui::TRadioButton RBPRO{&PnlArt, "RBPRO"};
  ui::TButton BtnSpeichern{&PnlArt, "BtnSpeichern"};
  ui::TButton BtnLoeschen{&PnlArt, "BtnLoeschen"};
  ui::TPanel PnlBetreff{this, "PnlBetreff"};
  ui::TLabel LBetreff{&PnlBetreff, "LBetreff"};
  ui::TEdit EdBetreff{&PnlBetreff, "EdBetreff"};
  ui::TRichEdit RichEdit1{this, "RichEdit1"};
  ui::TGroupBox GBZusage{this, "GBZusage"};
  ui::TLabel LAnrede{&GBZusage, "LAnrede"};
  ui::TRadioButton RBFoermlich{&GBZusage, "RBFoermlich"};
  ui::TRadioButton RBHallo{&GBZusage, "RBHallo"};
  ui::TRadioButton RBohneAnrede{&GBZusage, "RBohneAnrede"};
  ui::TButton BtnVvplV{&GBZusage, "BtnVvplV"};
  ui::TButton BtnVvplD{&GBZusage, "BtnVvplD"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnFontSelectRE1{&PnlKnoepfe, "BtnFontSelectRE1"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};
  ui::TFontDialog FontDialog1{"FontDialog1"};

  // Number of the chosen judge; 0 means none, and saving, removing and printing then do nothing.
  int FPRID = 0;
  // "V" for preview or "D" for print, set just before Brief, which empties it again.
  std::string FModus;

  void FormShow();
  void BtnPRSuchenClick();
  void KindClick();
  void BtnSpeichernClick();
  void BtnLoeschenClick();
  void BtnVvplVClick();
  void BtnVvplDClick();
  void RichEdit1Exit() { SaveLetter(); }
  void BtnFontSelectRE1Click();
  void BtnEndeClick();

 private:
  // RBPVV alone decides, so every other state of the two buttons counts as a commitment without an
  // order.
  TCommitmentKind Kind() const { return RBPVV.Checked() ? TCommitmentKind::kPre : TCommitmentKind::kWithoutOrder; }
  void PreisrichterLaden();
  void SaveLetter();
  void Brief();

  // Held by reference, so the executor must outlive the window.
  TSqlExecutor& executor_;
  TCommitmentStore store_;
  // Filled by PreisrichterLaden once the judge is found; BtnSpeichern is enabled only after that,
  // so Save gets a loaded judge.
  TJudge judge_;
};

// Set by the first window constructed and reset by its destructor; null when there is none, so
// check it before use.
inline TFVorverpflichtung* FVorverpflichtung = nullptr;

}  // namespace kw
