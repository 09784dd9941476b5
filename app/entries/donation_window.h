// TFAusStiftungen: "Stiftung(en) des Ausstellers verwalten", the donations of the entry form on
// the header window. A click on a listed donation edits it; "&Speichern" inserts or updates,
// "&Löschen" deletes the clicked one. A new donation without a chosen use is for the seniors,
// any breed ("S", "000000000"); an edited one keeps its use unless another is chosen.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/entries/header_window.h"
#include "app/setup/donation_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

// What the use picker of donated prizes returns.
struct TDonationUse {
  std::string text;
  std::string abt;         // "S" or "J"
  std::string schluessel;  // nine digits
};

// The show's use picker TFAbwPreisgeldVW; nothing when none was picked (or there is none).
std::optional<TDonationUse> PickDonationUse();

class TFAusStiftungen : public ui::TForm {
 public:
  TFAusStiftungen(TSqlExecutor& executor, TFAuskopf& header);
  ~TFAusStiftungen() override;
  const char* ClassName() const override { return "TFAusStiftungen"; }

  ui::TPanel PnlFelder{this, "PnlFelder"};
  ui::TLabel LStiftBez{&PnlFelder, "LStiftBez"};
  ui::TEdit EdStiftBez{&PnlFelder, "EdStiftBez"};
  ui::TLabel LStiftBetrag{&PnlFelder, "LStiftBetrag"};
  ui::TEdit EdStiftBetrag{&PnlFelder, "EdStiftBetrag"};
  ui::TLabel LStiftAnzahl{&PnlFelder, "LStiftAnzahl"};
  ui::TEdit EdStiftAnzahl{&PnlFelder, "EdStiftAnzahl"};
  ui::TLabel LStiftText{&PnlFelder, "LStiftText"};
  ui::TEdit EdStiftText{&PnlFelder, "EdStiftText"};
  ui::TButton BtnStiftVW{&PnlFelder, "BtnStiftVW"};
  ui::TLabel LHinweis{this, "LHinweis"};
  // The form's donations: "Bez.", "Betrag", "Anz", "für:", "S/J".
  ui::TStringGrid DBGrid1{this, "DBGrid1"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSpeichern{&PnlKnoepfe, "BtnSpeichern"};
  ui::TButton BtnLoeschen{&PnlKnoepfe, "BtnLoeschen"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  // The use picker of the show's donated prizes (PickDonationUse); nothing when none was chosen.
  std::function<std::optional<TDonationUse>()> PickUse = PickDonationUse;

  void FormShow();
  void BtnStiftVWClick();
  void EdStiftTextExit();
  void DBGrid1CellClick(int row);
  void BtnSpeichernClick();
  void BtnLoeschenClick();
  void BtnEndeClick();

  static constexpr const char* kFreeText = "bitte hier die Verwendung eingeben";

 private:
  void Zuruecksetzen();
  void FillGrid();

  TSqlExecutor& executor_;
  TFAuskopf& header_;
  TDonationStore store_;
  std::vector<TDonation> listed_;
  std::optional<TDonation> edited_;  // the clicked donation while it is edited
  std::string use_abt_ = "S";
  std::string use_key_ = "000000000";
  bool use_picked_ = false;  // a use was picked since the last reset: an edit writes it
};

inline TFAusStiftungen* FAusStiftungen = nullptr;

}  // namespace kw
