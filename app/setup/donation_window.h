// TFAbwPreisgeld: "Erfassen der SE, SZ, EP, ZP usw.", the donations of clubs, firms, institutions
// and patrons (ABWPREISGELD without club), optionally with the exhibitors' donations shown too.
//
// A use is chosen per donation through the use picker: a new donation saved without a pick is for
// the seniors and for any animal ("S", "000000000"); a changed one keeps its stored youth flag,
// key unless a new use was picked for it; its use text is written when a use was picked or the
// text was changed by hand. A failed save or delete is shown.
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

class TFAbwPreisgeld : public ui::TForm {
 public:
  explicit TFAbwPreisgeld(TSqlExecutor& executor);
  ~TFAbwPreisgeld() override;
  const char* ClassName() const override { return "TFAbwPreisgeld"; }

  ui::TPanel PnlFelder{this, "PnlFelder"};
  ui::TLabel LAbwName{&PnlFelder, "LAbwName"};
  ui::TEdit EdAbwName{&PnlFelder, "EdAbwName"};
  ui::TLabel LAbwText{&PnlFelder, "LAbwText"};
  ui::TEdit EdAbwText{&PnlFelder, "EdAbwText"};
  ui::TButton BtnStiftVW{&PnlFelder, "BtnStiftVW"};
  ui::TLabel LSpendentext{&PnlFelder, "LSpendentext"};
  ui::TLabel LAbwBez{&PnlFelder, "LAbwBez"};
  ui::TEdit EdAbwBez{&PnlFelder, "EdAbwBez"};
  ui::TLabel LAbwWert{&PnlFelder, "LAbwWert"};
  ui::TEdit EdAbwWert{&PnlFelder, "EdAbwWert"};
  ui::TLabel LAbwAnzahl{&PnlFelder, "LAbwAnzahl"};
  ui::TEdit EdAbwAnzahl{&PnlFelder, "EdAbwAnzahl"};
  ui::TLabel LNummer{&PnlFelder, "LNummer"};
  ui::TEdit EdAbwPreisNrvon{&PnlFelder, "EdAbwPreisNrvon"};
  ui::TEdit EdAbwPreisNrbis{&PnlFelder, "EdAbwPreisNrbis"};
  ui::TPanel PnlAnzeige{this, "PnlAnzeige"};
  ui::TRadioButton RBAnzIDdesc{&PnlAnzeige, "RBAnzIDdesc"};
  ui::TRadioButton RBAnzAbwName{&PnlAnzeige, "RBAnzAbwName"};
  ui::TCheckBox CBmitAusstellern{&PnlAnzeige, "CBmitAusstellern"};
  ui::TStringGrid DBGrid1{this, "DBGrid1"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSpeichern{&PnlKnoepfe, "BtnSpeichern"};
  ui::TButton BtnLoeschen{&PnlKnoepfe, "BtnLoeschen"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};
  ui::TButton BtnHilfeVereine{&PnlKnoepfe, "BtnHilfeVereine"};

  // The donation in the edits; 0 = a new one.
  int FAbwID = 0;

  void FormShow();
  void BtnStiftVWClick();
  void BtnSpeichernClick();
  void BtnLoeschenClick();
  void DBGrid1CellClick();
  void EdAbwNameEnter();
  void BtnHilfeVereineClick();
  // The donations shown in the grid, in its order.
  const std::vector<TDonation>& Rows() const { return rows_; }

 private:
  void Laden();
  void Neu();
  TShowSetupStore setup_;
  TDonationStore store_;
  TDonationFields fields_{EdAbwBez, EdAbwWert, EdAbwAnzahl, EdAbwPreisNrvon, EdAbwPreisNrbis};
  std::vector<TDonation> rows_;
  bool clicked_ = false;
  // The clicked donation as stored, while it is in the edits.
  std::optional<TDonation> stored_;
  TPickedUse use_;
};

inline TFAbwPreisgeld* FAbwPreisgeld = nullptr;

}  // namespace kw
