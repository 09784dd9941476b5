// TFPreint: "Einteilen der Preisrichter". One judge at a time: his cage ranges are loaded into the
// grid (PREINT keeps them until a save that passed every check replaces them), corrected and
// saved; "Löschen" removes them. Closing the window carries the whole assignment into the
// catalogue, the committed judges and their breeds (one transaction; a failure is shown and
// changes nothing). In the maker mode "ersetzen durch" hands the loaded judge's order to another.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/judges/assignment_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

class TFPreint : public ui::TForm {
 public:
  explicit TFPreint(TSqlExecutor& executor);
  ~TFPreint() override;
  const char* ClassName() const override { return "TFPreint"; }

  ui::TMemo MHinweis{this, "MHinweis"};
  ui::TPanel PnlPR{this, "PnlPR"};
  ui::TButton BtnPRSuchen{&PnlPR, "BtnPRSuchen"};
  ui::TLabel Label1{&PnlPR, "Label1"};
  ui::TLabel LName{&PnlPR, "LName"};
  ui::TLabel LKaefig{this, "LKaefig"};
  // Column 0 the first cage, column 1 the last cage of each range; row 0 the headings.
  ui::TStringGrid SGrdPreint{this, "SGrdPreint"};
  ui::TLabel LNummern{this, "LNummern"};
  ui::TMemo MPRNamen{this, "MPRNamen"};
  ui::TLabel LPRName{this, "LPRName"};
  ui::TLabel LbisKaefig{this, "LbisKaefig"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSpeichern{&PnlKnoepfe, "BtnSpeichern"};
  ui::TButton BtnLoeschen{&PnlKnoepfe, "BtnLoeschen"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};
  ui::TButton BtnErsatz{&PnlKnoepfe, "BtnErsatz"};

  int FPRID = 0;
  bool FUebernehmen = true;

  void FormShow();
  void BtnPRSuchenClick();
  void BtnSpeichernClick();
  void BtnLoeschenClick();
  void BtnEndeClick();
  void BtnErsatzClick();
  void SGrdPreintExit();
  void FormCloseQuery(bool& can_close);
  void FormClose();

  // The grid's rows (first and last cell), all of them.
  std::vector<std::pair<std::string, std::string>> Cells() const;
  void SetRanges(const std::vector<TCageRange>& ranges);

 private:
  void PreisrichterWaehlen();
  void EinteilungLaden();
  // Saves the grid under the judge; false (a message shown, the grid kept) when it was refused.
  bool EinteilungSpeichern();
  void MaskeLeeren();
  void KatalogUebernehmen();
  bool Changed() const { return Cells() != loaded_; }

  TSqlExecutor& executor_;
  TAssignmentStore store_;
  std::vector<std::pair<std::string, std::string>> loaded_;
};

inline TFPreint* FPreint = nullptr;

}  // namespace kw
