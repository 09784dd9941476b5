// TFTvkDirekt: the cash desk at which visitors buy animals during the show. Each buyer gets a
// number; every animal he takes is marked sold with his name and address and its certificate
// printed at once; closing the buyer prints his settlement receipt for the show management.
#pragma once

#include <optional>
#include <string>

#include "app/core/sql_executor.h"
#include "app/papers/sale_desk_reports.h"
#include "app/papers/sale_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFTvkDirekt : public ui::TForm {
 public:
  explicit TFTvkDirekt(TSqlExecutor& executor);
  ~TFTvkDirekt() override;
  const char* ClassName() const override { return "TFTvkDirekt"; }

  ui::TGroupBox GBVerkaufsdaten{this, "GBVerkaufsdaten"};
  ui::TLabel LKaefigNr{&GBVerkaufsdaten, "LKaefigNr"};
  ui::TEdit EdKaefigNr{&GBVerkaufsdaten, "EdKaefigNr"};
  ui::TLabel LKaefigAlpha{&GBVerkaufsdaten, "LKaefigAlpha"};
  ui::TEdit EdKaefigAlpha{&GBVerkaufsdaten, "EdKaefigAlpha"};
  ui::TButton BtnSuchen{&GBVerkaufsdaten, "BtnSuchen"};
  ui::TLabel LRasseCaption{&GBVerkaufsdaten, "LRasseCaption"};
  ui::TLabel LRasse{&GBVerkaufsdaten, "LRasse"};
  ui::TLabel LFarbeCaption{&GBVerkaufsdaten, "LFarbeCaption"};
  ui::TLabel LFarbe{&GBVerkaufsdaten, "LFarbe"};
  ui::TLabel LGeschlechtCaption{&GBVerkaufsdaten, "LGeschlechtCaption"};
  ui::TLabel LGeschlecht{&GBVerkaufsdaten, "LGeschlecht"};
  ui::TLabel LVKPreisCaption{&GBVerkaufsdaten, "LVKPreisCaption"};
  ui::TLabel LVKPreis{&GBVerkaufsdaten, "LVKPreis"};

  ui::TGroupBox GBKaeuferdaten{this, "GBKaeuferdaten"};
  ui::TLabel LKaeuferNr{&GBKaeuferdaten, "LKaeuferNr"};
  ui::TEdit EdKaeuferNr{&GBKaeuferdaten, "EdKaeuferNr"};
  ui::TLabel LName{&GBKaeuferdaten, "LName"};
  ui::TEdit EdName{&GBKaeuferdaten, "EdName"};
  ui::TLabel LStrasse{&GBKaeuferdaten, "LStrasse"};
  ui::TEdit EdStrasse{&GBKaeuferdaten, "EdStrasse"};
  ui::TLabel LPLZOrt{&GBKaeuferdaten, "LPLZOrt"};
  ui::TEdit EdPLZ{&GBKaeuferdaten, "EdPLZ"};
  ui::TEdit EdOrt{&GBKaeuferdaten, "EdOrt"};
  ui::TLabel LLand{&GBKaeuferdaten, "LLand"};
  ui::TEdit EdLand{&GBKaeuferdaten, "EdLand"};
  ui::TLabel LTelefon{&GBKaeuferdaten, "LTelefon"};
  ui::TEdit EdTelefon{&GBKaeuferdaten, "EdTelefon"};
  ui::TButton BtnAdresse{&GBKaeuferdaten, "BtnAdresse"};

  ui::TPanel PnlKaufen{this, "PnlKaufen"};
  ui::TLabel LKaufen{&PnlKaufen, "LKaufen"};
  ui::TButton BtnKaufen{&PnlKaufen, "BtnKaufen"};
  ui::TPanel PnlAbschliessen{this, "PnlAbschliessen"};
  ui::TLabel LAbschliessen{&PnlAbschliessen, "LAbschliessen"};
  ui::TButton BtnNeuerKaeufer{&PnlAbschliessen, "BtnNeuerKaeufer"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnNeuesTier{&PnlKnoepfe, "BtnNeuesTier"};
  ui::TButton BtnLoeschen{&PnlKnoepfe, "BtnLoeschen"};
  ui::TButton BtnEtiketten{&PnlKnoepfe, "BtnEtiketten"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  void FormShow();
  void EdKaefigNrEnter();
  void EdKaefigNrExit();
  void BtnSuchenClick();
  void BtnAdresseClick();
  void BtnKaufenClick();
  void BtnNeuerKaeuferClick();
  void BtnLoeschenClick();
  void BtnNeuesTierClick();

  // The buyer number of the desk (FormShow and each closed buyer draw a new one).
  int FKaeuferNr = 0;

 private:
  void Reset();
  void ClearAnimal();
  void ShowBuyerNumber();
  // The cage of the fields; nothing after the conversion error's message.
  std::optional<TCage> Cage();
  void ShowAnimal(const TCage& cage, const TSaleAnimal& animal);
  void RefuseCage(const std::string& message);
  void ShowSoldTo(const std::optional<TSaleBuyer>& buyer);

  TSaleStore store_;
  // "&Anzeigen" is running (also through Enter in the cage field): the focus goes where it sends it.
  bool searching_ = false;
  // The cage whose animal the labels show, if any: a purchase is of that animal only.
  std::optional<TCage> shown_;
};

inline TFTvkDirekt* FTvkDirekt = nullptr;

}  // namespace kw
