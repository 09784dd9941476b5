// TFTierverkauf: "Tierverkauf", the sales menu: sale slips and blank slips for a cage range, the
// list of animals for sale or sold, the recording of sales and the cash desk.
#pragma once

#include <string>

#include "app/core/sql_executor.h"
#include "app/papers/sale_store.h"
#include "platform/report/report_call.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFTvkBelege;

class TFTierverkauf : public ui::TForm {
 public:
  explicit TFTierverkauf(TSqlExecutor& executor);
  ~TFTierverkauf() override;
  const char* ClassName() const override { return "TFTierverkauf"; }

  ui::TButton BtnTVKDirekt{this, "BtnTVKDirekt"};
  ui::TGroupBox GBBelege{this, "GBBelege"};
  ui::TLabel LKaefignr{&GBBelege, "LKaefignr"};
  ui::TEdit EdKaefignr_von{&GBBelege, "EdKaefignr_von"};
  ui::TEdit EdKaefignr_bis{&GBBelege, "EdKaefignr_bis"};
  ui::TButton BtnTvkBelegeVorschau{&GBBelege, "BtnTvkBelegeVorschau"};
  ui::TButton BtnTvkBelegeDruck{&GBBelege, "BtnTvkBelegeDruck"};
  ui::TLabel LNeutral{&GBBelege, "LNeutral"};
  ui::TButton BtnTVKBelegeNeutralV{&GBBelege, "BtnTVKBelegeNeutralV"};
  ui::TButton BtnTVKBelegeNeutralD{&GBBelege, "BtnTVKBelegeNeutralD"};
  ui::TGroupBox GBListe{this, "GBListe"};
  ui::TRadioButton RBAlle{&GBListe, "RBAlle"};
  ui::TRadioButton RBVerkauft{&GBListe, "RBVerkauft"};
  ui::TCheckBox CBSumme{&GBListe, "CBSumme"};
  ui::TCheckBox CBSortKaefigNr{&GBListe, "CBSortKaefigNr"};
  ui::TCheckBox CBSortRasseBez{&GBListe, "CBSortRasseBez"};
  ui::TCheckBox CBKaefigNr{&GBListe, "CBKaefigNr"};
  ui::TButton BtnTvkListeVorschau{&GBListe, "BtnTvkListeVorschau"};
  ui::TButton BtnTvkListeDruck{&GBListe, "BtnTvkListeDruck"};
  ui::TButton BtnTvkErf{this, "BtnTvkErf"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  void FormShow();
  void EdKaefignr_vonExit(ui::TEdit& field);
  void Belege(TFTvkBelege* report, rpt::TReportOutput output);
  void Liste(rpt::TReportOutput output);

 private:
  // The field holds a cage number from 0 to 999999; otherwise one message, and the field gets
  // the focus with its text selected.
  bool CageNumberAccepted(ui::TEdit& field);

  TSaleStore store_;
};

inline TFTierverkauf* FTierverkauf = nullptr;

}  // namespace kw
