// TFAbwPreisgeldSV: "Preise der SV verwalten", for one special club chosen in this showing: whether
// it holds its main special show or a special show here (SONDERSCHAUEN), and its donated prizes.
//
// Every showing starts with no club and both boxes unticked. A save needs a club chosen in this
// showing that is still in the register, a ticked box, and for a new donation a picked use. A
// changed donation takes a newly picked use's key, youth flag and text together, or keeps its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/setup/donation_fields.h"
#include "app/setup/donation_store.h"
#include "app/setup/setup_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

class TFAbwPreisgeldSV : public ui::TForm {
 public:
  explicit TFAbwPreisgeldSV(TSqlExecutor& executor);
  ~TFAbwPreisgeldSV() override;
  const char* ClassName() const override { return "TFAbwPreisgeldSV"; }

  ui::TPanel PnlVerein{this, "PnlVerein"};
  ui::TButton BtnSVSuchen{&PnlVerein, "BtnSVSuchen"};
  ui::TEdit EdSVName{&PnlVerein, "EdSVName"};
  ui::TCheckBox CBHSS{&PnlVerein, "CBHSS"};
  ui::TCheckBox CBSS{&PnlVerein, "CBSS"};
  ui::TPanel PnlFelder{this, "PnlFelder"};
  ui::TLabel LAbwText{&PnlFelder, "LAbwText"};
  ui::TEdit EdAbwText{&PnlFelder, "EdAbwText"};
  ui::TButton BtnStiftVW{&PnlFelder, "BtnStiftVW"};
  ui::TLabel LSchluessel{&PnlFelder, "LSchluessel"};
  ui::TLabel LAbwBez{&PnlFelder, "LAbwBez"};
  ui::TEdit EdAbwBez{&PnlFelder, "EdAbwBez"};
  ui::TLabel LNummer{&PnlFelder, "LNummer"};
  ui::TEdit EdAbwPreisNrvon{&PnlFelder, "EdAbwPreisNrvon"};
  ui::TEdit EdAbwPreisnrbis{&PnlFelder, "EdAbwPreisnrbis"};
  ui::TLabel LAbwWert{&PnlFelder, "LAbwWert"};
  ui::TEdit EdAbwWert{&PnlFelder, "EdAbwWert"};
  ui::TLabel LAbwAnzahl{&PnlFelder, "LAbwAnzahl"};
  ui::TEdit EdAbwAnzahl{&PnlFelder, "EdAbwAnzahl"};
  ui::TStringGrid DBGrid1{this, "DBGrid1"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSpeichern{&PnlKnoepfe, "BtnSpeichern"};
  ui::TButton BtnLoeschen{&PnlKnoepfe, "BtnLoeschen"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  // The donation in the edits; 0 = a new one.
  int FAbwID = 0;
  // The club chosen in this showing; id 0 = none.
  const TSpecialClub& Verein() const { return club_; }

  void FormShow();
  void BtnSVSuchenClick();
  void CBHSSClick() { Schauart(); }
  void CBSSClick() { Schauart(); }
  void BtnStiftVWClick();
  void BtnSpeichernClick();
  void BtnLoeschenClick();
  void DBGrid1CellClick();
  const std::vector<TDonation>& Rows() const { return rows_; }

 private:
  void Leeren();
  void Laden();
  void Schauart();
  void Boxes(bool main_show, bool special_show);
  TShowSetupStore setup_;
  TDonationStore store_;
  TDonationFields fields_{EdAbwBez, EdAbwWert, EdAbwAnzahl, EdAbwPreisNrvon, EdAbwPreisnrbis};
  std::vector<TDonation> rows_;
  TSpecialClub club_;
  bool setting_boxes_ = false;
  // The clicked donation as stored: a save without a pick keeps its use.
  std::optional<TDonation> stored_;
  TPickedUse use_;
};

inline TFAbwPreisgeldSV* FAbwPreisgeldSV = nullptr;

}  // namespace kw
