// TFBewert: the judging menu. It prints the judging cards (named and neutral, continuous or A4
// with the stack numbering), the stickers for the cards and the list of V- and ribbon animals
// for the catalogue, and opens the score entry, the points evaluations, the championship groups
// and the prize money. The card, sticker and list reports read its fields while they print.
#pragma once

#include <string>

#include "app/core/help_dialog.h"
#include "app/core/sql_executor.h"
#include "app/judging/stack_numbering.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFHilfe_BewKartA4 : public THilfeDialog {
 public:
  TFHilfe_BewKartA4();
  const char* ClassName() const override { return "TFHilfe_BewKartA4"; }
};

class TFHilfe_VTiere : public THilfeDialog {
 public:
  TFHilfe_VTiere();
  const char* ClassName() const override { return "TFHilfe_VTiere"; }
};

class TFBewert : public ui::TForm {
 public:
  explicit TFBewert(TSqlExecutor& executor);
  ~TFBewert() override;
  const char* ClassName() const override { return "TFBewert"; }

  ui::TGroupBox GBKarten{this, "GBKarten"};
  ui::TLabel LKaefignr{&GBKarten, "LKaefignr"};
  ui::TEdit EdKaefignr_von{&GBKarten, "EdKaefignr_von"};
  ui::TEdit EdKaefignr_bis{&GBKarten, "EdKaefignr_bis"};
  ui::TLabel LUeberschrift{&GBKarten, "LUeberschrift"};
  ui::TEdit EdBewKText{&GBKarten, "EdBewKText"};
  ui::TLabel LTextlaenge{&GBKarten, "LTextlaenge"};
  ui::TRadioButton RBA4{&GBKarten, "RBA4"};
  ui::TRadioButton RB6Zoll{&GBKarten, "RB6Zoll"};
  ui::TCheckBox CBNeutralNum{&GBKarten, "CBNeutralNum"};
  ui::TCheckBox CBStapel{&GBKarten, "CBStapel"};
  ui::TButton BtnStapel{&GBKarten, "BtnStapel"};
  ui::TLabel LRand{&GBKarten, "LRand"};
  ui::TLabel LOben{&GBKarten, "LOben"};
  ui::TEdit EdTop{&GBKarten, "EdTop"};
  ui::TLabel LLinks{&GBKarten, "LLinks"};
  ui::TEdit EdLeft{&GBKarten, "EdLeft"};
  ui::TButton BtnHilfeBKA4{&GBKarten, "BtnHilfeBKA4"};
  ui::TButton BtnBewKartVorschau{&GBKarten, "BtnBewKartVorschau"};
  ui::TButton BtnBewKartDruck{&GBKarten, "BtnBewKartDruck"};
  ui::TButton BtnBewKartNeutralVorschau{&GBKarten, "BtnBewKartNeutralVorschau"};
  ui::TButton BtnBewKartNeutralDruck{&GBKarten, "BtnBewKartNeutralDruck"};

  ui::TGroupBox GBVTiere{this, "GBVTiere"};
  ui::TLabel LPunkte{&GBVTiere, "LPunkte"};
  ui::TEdit EdPunkte{&GBVTiere, "EdPunkte"};
  ui::TLabel LPreis{&GBVTiere, "LPreis"};
  ui::TEdit EdPreis{&GBVTiere, "EdPreis"};
  ui::TLabel LOder{&GBVTiere, "LOder"};
  ui::TLabel LPreisbezeichnung{&GBVTiere, "LPreisbezeichnung"};
  ui::TEdit EdPreisbezeichnung{&GBVTiere, "EdPreisbezeichnung"};
  ui::TLabel LBeginn{&GBVTiere, "LBeginn"};
  ui::TEdit EdBeginnmitSeite{&GBVTiere, "EdBeginnmitSeite"};
  ui::TLabel LOhneSeite{&GBVTiere, "LOhneSeite"};
  ui::TLabel LSchriftgroesse{&GBVTiere, "LSchriftgroesse"};
  ui::TEdit EdSchriftgroesse{&GBVTiere, "EdSchriftgroesse"};
  ui::TLabel LZeilenhoehe{&GBVTiere, "LZeilenhoehe"};
  ui::TEdit EdZeilenhoehe{&GBVTiere, "EdZeilenhoehe"};
  ui::TButton BtnVVTiere{&GBVTiere, "BtnVVTiere"};
  ui::TButton BtnDVTiere{&GBVTiere, "BtnDVTiere"};
  ui::TButton BtnHilfeVTiere{&GBVTiere, "BtnHilfeVTiere"};

  ui::TGroupBox GBAufkleber{this, "GBAufkleber"};
  ui::TLabel LAufklFormat{&GBAufkleber, "LAufklFormat"};
  ui::TLabel LAufklEndlos{&GBAufkleber, "LAufklEndlos"};
  ui::TCheckBox CBAusName{&GBAufkleber, "CBAusName"};
  ui::TRadioButton RBTelefon{&GBAufkleber, "RBTelefon"};
  ui::TRadioButton RBVkPreis{&GBAufkleber, "RBVkPreis"};
  ui::TButton BtnBewKartAufklV{&GBAufkleber, "BtnBewKartAufklV"};
  ui::TButton BtnBewKartAufklD{&GBAufkleber, "BtnBewKartAufklD"};

  ui::TPanel PanelKnoepfe{this, "PanelKnoepfe"};
  ui::TLabel LPreise{&PanelKnoepfe, "LPreise"};
  ui::TButton BtnMeisterschaft{&PanelKnoepfe, "BtnMeisterschaft"};
  ui::TButton BtnBewertung{&PanelKnoepfe, "BtnBewertung"};
  ui::TButton BtnPG{&PanelKnoepfe, "BtnPG"};
  ui::TButton BtnVDTMeister{&PanelKnoepfe, "BtnVDTMeister"};
  ui::TButton BtnEnde{&PanelKnoepfe, "BtnEnde"};
  ui::TLabel LAnzeige{&PanelKnoepfe, "LAnzeige"};

  // Read by the reports while they print.
  std::string FAusgabe;
  int FStapelNr = 0;
  int FRandOben = 0;
  int FRandLinks = 0;
  std::string FUeberschrift;

  void FormShow();
  void EdKaefignrExit(ui::TEdit& field);
  void EdBewKTextExit();
  void RBA4Click();
  void RB6ZollClick();
  void CBStapelClick();
  void EdRandExit(ui::TEdit& field, int& shift);
  void BtnStapelClick();
  void BtnBewKartVorschauClick();
  void BtnBewKartNeutralVorschauClick();
  void BtnBewKartAufklVClick();
  void BtnVVTiereClick();
  void EdPunkteEnter();
  void EdPreisEnter();

 private:
  // The range as the reports take it; raises the platform's conversion error for a text that
  // passed the text check but is no integer ("12a").
  int RangeFrom() const;
  int RangeTo() const;
  // Paper and heading checked before any card is printed.
  bool CheckCardChoices();
  void Melden(const std::exception& error);

  TStackNumbering stacks_;
  TCardHeading heading_;
  TFHilfe_BewKartA4 help_cards_;
  TFHilfe_VTiere help_list_;
};

inline TFBewert* FBewert = nullptr;

}  // namespace kw
