// TFPRPreisverStiftung: "von Ausstellern, Vereinen (auch Sondervereinen) und Gönnern gestiftete
// Preise verteilen". The user picks a kind of prize; the window lists the kind's open prizes and
// the judges who judge what the current prize is meant for; a click on a judge gives him the
// prize (slot and count in one transaction). One kind per opening.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/judges/prize_distribution.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

class TFPRPreisverStiftung : public ui::TForm {
 public:
  explicit TFPRPreisverStiftung(TSqlExecutor& executor);
  ~TFPRPreisverStiftung() override;
  const char* ClassName() const override { return "TFPRPreisverStiftung"; }

  ui::TPanel PnlArten{this, "PnlArten"};
  ui::TCheckBox CBFarbe{&PnlArten, "CBFarbe"};
  ui::TCheckBox CBRasse{&PnlArten, "CBRasse"};
  ui::TCheckBox CBGruppe{&PnlArten, "CBGruppe"};
  ui::TEdit EdnurGruppe{&PnlArten, "EdnurGruppe"};
  ui::TCheckBox CBOhne{&PnlArten, "CBOhne"};
  // The open prizes: "Abt", "Verwendung", "Bez.", "Anz.", "verg.", "Wert", "Nr. von", "bis".
  ui::TStringGrid DBGridABW{this, "DBGridABW"};
  ui::TPanel PnlUnten{this, "PnlUnten"};
  // The eligible judges: "Abt", "Rasse", "Tiere", "Preisrichter", "PRID".
  ui::TStringGrid DBGridPRBTEMP{&PnlUnten, "DBGridPRBTEMP"};
  ui::TPanel PnlPR{&PnlUnten, "PnlPR"};
  ui::TLabel LPRName{&PnlPR, "LPRName"};
  // The chosen judge's slots: "Bez", "Anz.", "Nr.", "bis", "Verwendung", "AbwId".
  ui::TStringGrid DBPRGrid{&PnlPR, "DBPRGrid"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TLabel LGesamt{&PnlKnoepfe, "LGesamt"};
  ui::TLabel LAnzahlGesamt{&PnlKnoepfe, "LAnzahlGesamt"};
  ui::TLabel LHinweis{&PnlKnoepfe, "LHinweis"};
  ui::TButton BtnLoeschen{&PnlKnoepfe, "BtnLoeschen"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  int FPreisID = 0;
  int FAnzahl = 0;

  void FormShow();
  void KindClick(TPrizeKind kind);
  void DBGridABWCellClick();
  void DBGridPRBTEMPCellClick();
  void DBPRGridCellClick();
  void BtnLoeschenClick();

  const std::vector<TDonatedPrize>& OpenPrizes() const { return open_; }
  const TEligibleList& Eligible() const { return eligible_; }

 private:
  ui::TCheckBox& Box(TPrizeKind kind);
  void ListPrizes();
  void ListJudges(bool first_listing, bool tell_none);
  void ListSlots(int judge);
  void ClearJudges();

  TSqlExecutor& executor_;
  TPrizeDistribution distribution_;
  std::optional<TPrizeKind> kind_;
  std::vector<TDonatedPrize> open_;
  TEligibleList eligible_;
  std::vector<TPrizeSlot> slots_;
};

inline TFPRPreisverStiftung* FPRPreisverStiftung = nullptr;

}  // namespace kw
