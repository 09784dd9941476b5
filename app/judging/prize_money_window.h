// TFBewertPG: "Preise und Preisgelder". Computes every exhibitor's prize money and sale proceeds
// (once per program run) and starts the prize lists: all positions per exhibitor (TFPreisgeld),
// the totals per exhibitor (TFPreisgeldList), the prize overview (TFPreisAnzahl) and the address
// labels of the object-prize winners, which the papers' label windows print (wired through
// FSachpreisAufkleber and FEtikettenformat).
#pragma once

#include "app/core/field_routines.h"

#include <functional>
#include <string>

#include "app/core/sql_executor.h"
#include "app/judging/judging_cards.h"
#include "app/judging/prize_money_lists.h"
#include "app/judging/prize_money.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFBewertPG : public ui::TForm {
 public:
  explicit TFBewertPG(TSqlExecutor& executor);
  ~TFBewertPG() override;
  const char* ClassName() const override { return "TFBewertPG"; }

  ui::TPanel PanelStart{this, "PanelStart"};
  ui::TLabel LTitel{&PanelStart, "LTitel"};
  ui::TButton BtnStart{&PanelStart, "BtnStart"};
  ui::TLabel LAnzeige{&PanelStart, "LAnzeige"};

  ui::TGroupBox GBPositionen{this, "GBPositionen"};
  ui::TLabel LPositionen{&GBPositionen, "LPositionen"};
  ui::TButton BtnVPreisgeld{&GBPositionen, "BtnVPreisgeld"};
  ui::TButton BtnDPreisgeld{&GBPositionen, "BtnDPreisgeld"};
  ui::TCheckBox CBSGAbzug{&GBPositionen, "CBSGAbzug"};

  ui::TGroupBox GBListe{this, "GBListe"};
  ui::TLabel LAufsteigend{&GBListe, "LAufsteigend"};
  // The order and the payment filter are two choices, each a group of its own.
  ui::TPanel PnlReihenfolge{&GBListe, "PnlReihenfolge"};
  ui::TRadioButton RBAusNr{&PnlReihenfolge, "RBAusNr"};
  ui::TRadioButton RBAlpha{&PnlReihenfolge, "RBAlpha"};
  ui::TLabel LVon{&GBListe, "LVon"};
  ui::TEdit EdAusnr_von{&GBListe, "EdAusnr_von"};
  ui::TLabel LBis{&GBListe, "LBis"};
  ui::TEdit EdAusnr_bis{&GBListe, "EdAusnr_bis"};
  ui::TPanel PnlZahlart{&GBListe, "PnlZahlart"};
  ui::TRadioButton RBAlle{&PnlZahlart, "RBAlle"};
  ui::TRadioButton RBmitBV{&PnlZahlart, "RBmitBV"};
  ui::TRadioButton RBohneBV{&PnlZahlart, "RBohneBV"};
  ui::TButton BtnVPreisgeldListe{&GBListe, "BtnVPreisgeldListe"};
  ui::TButton BtnDPreisgeldListe{&GBListe, "BtnDPreisgeldListe"};

  ui::TGroupBox GBPreisSpiegel{this, "GBPreisSpiegel"};
  ui::TButton BtnVPreisSpiegel{&GBPreisSpiegel, "BtnVPreisSpiegel"};
  ui::TButton BtnDPreisSpiegel{&GBPreisSpiegel, "BtnDPreisSpiegel"};

  ui::TGroupBox GBSachpreise{this, "GBSachpreise"};
  ui::TButton BtnVAdrAufklSachPreise{&GBSachpreise, "BtnVAdrAufklSachPreise"};
  ui::TButton BtnDAdrAufklSachPreise{&GBSachpreise, "BtnDAdrAufklSachPreise"};
  ui::TButton BtnAdrAufklFormat{&GBSachpreise, "BtnAdrAufklFormat"};
  ui::TRadioButton RBAlleSP{&GBSachpreise, "RBAlleSP"};
  ui::TRadioButton RBDiesenSP{&GBSachpreise, "RBDiesenSP"};
  ui::TEdit EdPreis{&GBSachpreise, "EdPreis"};
  ui::TLabel LFormat{&GBSachpreise, "LFormat"};
  ui::TLabel LAdrAufklFormat{&GBSachpreise, "LAdrAufklFormat"};
  ui::TLabel LBahnen{&GBSachpreise, "LBahnen"};
  ui::TLabel LSpalten{&GBSachpreise, "LSpalten"};
  ui::TLabel LJeBahn{&GBSachpreise, "LJeBahn"};
  ui::TLabel LAnzjeSpalte{&GBSachpreise, "LAnzjeSpalte"};
  ui::TLabel LBrutto{&GBSachpreise, "LBrutto"};

  ui::TPanel PanelKnoepfe{this, "PanelKnoepfe"};
  ui::TButton BtnEnde{&PanelKnoepfe, "BtnEnde"};

  std::string FAusgabe;

  // The address labels of object-prize winners: the condition line of the label query
  // ("where PREIS = :papreis" with the prize, or all object prizes) and the output; the label
  // format window. Set by the program once the papers' label windows exist; while unset the
  // box's buttons are disabled.
  std::function<void(const std::string& condition, const std::string& prize, rpt::TReportOutput output)>
      FSachpreisAufkleber;
  std::function<void()> FEtikettenformat;

  void FormShow();
  void BtnStartClick();
  void BtnVPreisgeldClick();
  void BtnVPreisgeldListeClick();
  void BtnVPreisSpiegelClick();
  void BtnVAdrAufklSachPreiseClick();

 private:
  TPrizeMoney money_;
  TSqlExecutor& executor_;
};

inline TFBewertPG* FBewertPG = nullptr;

}  // namespace kw
