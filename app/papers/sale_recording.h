// TFTvkErf: "Käfignummern der verkauften Tiere erfassen ", the sales made outside the desk:
// marking animals sold, checking or correcting the sold flag, changing sale prices.
#pragma once

#include "app/core/sql_executor.h"
#include "app/papers/sale_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFTvkErf : public ui::TForm {
 public:
  explicit TFTvkErf(TSqlExecutor& executor);
  ~TFTvkErf() override;
  const char* ClassName() const override { return "TFTvkErf"; }

  ui::TMemo MHinweis{this, "MHinweis"};
  ui::TGroupBox GBErfassen{this, "GBErfassen"};
  ui::TLabel LKaefignr{&GBErfassen, "LKaefignr"};
  ui::TEdit EdKaefignr{&GBErfassen, "EdKaefignr"};
  ui::TLabel LKaefigalpha{&GBErfassen, "LKaefigalpha"};
  ui::TEdit EdKaefigalpha{&GBErfassen, "EdKaefigalpha"};
  ui::TButton BtnOK{&GBErfassen, "BtnOK"};
  ui::TGroupBox GBAendern{this, "GBAendern"};
  ui::TLabel LKaefignr_Aend{&GBAendern, "LKaefignr_Aend"};
  ui::TEdit EdKaefigNr_Aend{&GBAendern, "EdKaefigNr_Aend"};
  ui::TLabel LKaefigalpha_Aend{&GBAendern, "LKaefigalpha_Aend"};
  ui::TEdit EdKaefigalpha_Aend{&GBAendern, "EdKaefigalpha_Aend"};
  ui::TLabel LVerkauft{&GBAendern, "LVerkauft"};
  ui::TEdit Edverkauft_JN{&GBAendern, "Edverkauft_JN"};
  ui::TButton BtnSuchen_Aend{&GBAendern, "BtnSuchen_Aend"};
  ui::TButton BtnOK_Aend{&GBAendern, "BtnOK_Aend"};
  ui::TGroupBox GBPreis{this, "GBPreis"};
  ui::TLabel LKaefignrNach{&GBPreis, "LKaefignrNach"};
  ui::TEdit EdNachKaefigNr{&GBPreis, "EdNachKaefigNr"};
  ui::TLabel LKaefigalphaNach{&GBPreis, "LKaefigalphaNach"};
  ui::TEdit EdNachKaefigalpha{&GBPreis, "EdNachKaefigalpha"};
  ui::TLabel LVkPreis{&GBPreis, "LVkPreis"};
  ui::TEdit EdNachVkPreis{&GBPreis, "EdNachVkPreis"};
  ui::TButton BtnNachVkPreisSuchen{&GBPreis, "BtnNachVkPreisSuchen"};
  ui::TButton BtnNachVKPreisOK{&GBPreis, "BtnNachVKPreisOK"};
  ui::TLabel LName{&GBPreis, "LName"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  void FormShow();
  void BtnOKClick();
  void BtnSuchen_AendClick();
  void BtnOK_AendClick();
  void BtnNachVkPreisSuchenClick();
  void BtnNachVKPreisOKClick();

 private:
  void Clear();
  std::optional<TCage> CageOf(ui::TEdit& number, ui::TEdit& letter);
  // The animal of the cage, or nothing after "Käfig-Nummer nicht vorhanden".
  std::optional<TSaleAnimal> Find(const TCage& cage);
  // The animal of the cage when it is for sale, or nothing after the message that says why.
  std::optional<TSaleAnimal> FindForSale(const TCage& cage);

  TSaleStore store_;
};

inline TFTvkErf* FTvkErf = nullptr;

}  // namespace kw
