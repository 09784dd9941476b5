// TFKatalog: "Katalogisieren und Schauspezifische Veränderungen ", the catalogue hub. It numbers
// the cages of the whole show or of the range chosen in TFKatalogisieren, and opens the
// preparation window, the post-numbering menu and the catalogue print window.
//
// The ticked box is the choice that runs, and the numbering button names it: "Gesamte
// Ausstellung" numbers the whole show even while the range fields keep a range handed over
// earlier; "nur einen Teil" holds only after the partial-range window handed one over.
//
// The numbering checks the start number before anything is set, refuses while the show is
// numbered (the lock question, whose "Ja" opens the fees and control-data window), asks before
// a partial pass gives numbers that rows outside the range carry, and writes the cages and the
// lock "J" together: a failure leaves both as they were and says so.
//
// Windows of other parts of the program are reached through the hooks the program registers:
// without one, its button stays disabled (the print window) or the "Ja" does nothing.
#pragma once

#include <functional>
#include <string>

#include "app/catalogue/cage_numbering.h"
#include "app/catalogue/order_key_lists.h"
#include "app/core/sql_executor.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFKatalog : public ui::TForm {
 public:
  explicit TFKatalog(TSqlExecutor& executor);
  ~TFKatalog() override;
  const char* ClassName() const override { return "TFKatalog"; }

  ui::TLabel LHinweis{this, "LHinweis"};
  ui::TGroupBox GBNummerieren{this, "GBNummerieren"};
  ui::TRadioButton RBKomplett{&GBNummerieren, "RBKomplett"};
  ui::TRadioButton RBTeilweise{&GBNummerieren, "RBTeilweise"};
  ui::TLabel LBeginn{&GBNummerieren, "LBeginn"};
  ui::TEdit EdKatBeginn_Kaefignr{&GBNummerieren, "EdKatBeginn_Kaefignr"};
  ui::TButton BtnKatalog{&GBNummerieren, "BtnKatalog"};
  ui::TEdit EdKaefignr{&GBNummerieren, "EdKaefignr"};
  ui::TLabel LKatfehlerfrei{&GBNummerieren, "LKatfehlerfrei"};
  ui::TLabel LNichtNummeriert{&GBNummerieren, "LNichtNummeriert"};
  ui::TButton BtnKatOK{&GBNummerieren, "BtnKatOK"};
  ui::TGroupBox GBVorKat{this, "GBVorKat"};
  ui::TLabel LVorKat1{&GBVorKat, "LVorKat1"};
  ui::TLabel LVorKat2{&GBVorKat, "LVorKat2"};
  ui::TButton BtnKatalogVorbereitung{&GBVorKat, "BtnKatalogVorbereitung"};
  ui::TGroupBox GBNachKat{this, "GBNachKat"};
  ui::TLabel LNachKat1{&GBNachKat, "LNachKat1"};
  ui::TLabel LNachKat2{&GBNachKat, "LNachKat2"};
  ui::TButton BtnKatalogNacharbeiten{&GBNachKat, "BtnKatalogNacharbeiten"};
  ui::TGroupBox GBKatDruckAufruf{this, "GBKatDruckAufruf"};
  ui::TLabel LDruck1{&GBKatDruckAufruf, "LDruck1"};
  ui::TLabel LDruck2{&GBKatDruckAufruf, "LDruck2"};
  ui::TLabel LDruck3{&GBKatDruckAufruf, "LDruck3"};
  ui::TLabel LDruck4{&GBKatDruckAufruf, "LDruck4"};
  ui::TButton BtnKatalogDruckAufruf{&GBKatDruckAufruf, "BtnKatalogDruckAufruf"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  int FKaefigNr = 0;
  std::string FAbtVon, FAbtBis, FGruppeVon, FGruppeBis, FRasseVon, FRasseBis, FFarbeVon, FFarbeBis;

  // Set by the program: the fees and control-data window, the catalogue print window.
  static inline std::function<void()> FKonda1Zeigen;
  static inline std::function<void()> FKatalogDruckAufrufZeigen;

  void FormShow();
  void RBKomplettClick();
  void RBTeilweiseClick();
  // The partial-range window hands over its range and start number.
  void TeilUebernehmen(const TNumberingRange& range, const std::string& start);
  void BtnKatalogClick();
  void BtnKatOKClick();
  void BtnKatalogVorbereitungClick();
  void BtnKatalogNacharbeitenClick();
  void BtnKatalogDruckAufrufClick();
  // False when the pass failed (and wrote nothing).
  bool KatalogNummerieren(const TNumberingPlan& plan);

 private:
  TNumberingRange Range() const;
  void LockQuestion();
  void SetBoxesEnabled(bool enabled);
  // Ticks the box of the choice and gives the numbering button its caption.
  void ShowChoice(bool partial);

  TSqlExecutor& executor_;
  // A partial range was handed over and is chosen: only then does the pass take the range fields.
  bool partial_ = false;
  bool showing_choice_ = false;
};

class TFKatalogisieren : public ui::TForm {
 public:
  TFKatalogisieren();
  ~TFKatalogisieren() override;
  const char* ClassName() const override { return "TFKatalogisieren"; }

  TOrderKeyLists Lists;
  ui::TPanel PnlListen{this, "PnlListen"};
  ui::TDBGrid DBGridAbteilung{&PnlListen, "DBGridAbteilung"};
  ui::TDBGrid DBGridGruppe{&PnlListen, "DBGridGruppe"};
  ui::TDBGrid DBGridRasse{&PnlListen, "DBGridRasse"};
  ui::TDBGrid DBGridFarbe{&PnlListen, "DBGridFarbe"};
  ui::TPanel PnlAuswahl{this, "PnlAuswahl"};
  ui::TLabel LVon{&PnlAuswahl, "LVon"};
  ui::TEdit EdAbt_von{&PnlAuswahl, "EdAbt_von"};
  ui::TEdit EdGruppe_von{&PnlAuswahl, "EdGruppe_von"};
  ui::TEdit EdRasse_von{&PnlAuswahl, "EdRasse_von"};
  ui::TEdit EdFarbe_von{&PnlAuswahl, "EdFarbe_von"};
  ui::TLabel LBis{&PnlAuswahl, "LBis"};
  ui::TEdit EdAbt_bis{&PnlAuswahl, "EdAbt_bis"};
  ui::TEdit EdGruppe_bis{&PnlAuswahl, "EdGruppe_bis"};
  ui::TEdit EdRasse_bis{&PnlAuswahl, "EdRasse_bis"};
  ui::TEdit EdFarbe_bis{&PnlAuswahl, "EdFarbe_bis"};
  ui::TLabel LBeginn{&PnlAuswahl, "LBeginn"};
  ui::TEdit EdKatBeginn_Kaefignr{&PnlAuswahl, "EdKatBeginn_Kaefignr"};
  ui::TMemo MRegeln{this, "MRegeln"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnAuswahlVon{&PnlKnoepfe, "BtnAuswahlVon"};
  ui::TButton BtnAuswahlBis{&PnlKnoepfe, "BtnAuswahlBis"};
  ui::TButton BtnAbbruch{&PnlKnoepfe, "BtnAbbruch"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  std::string FAbtVon, FAbtBis, FGruppeVon, FGruppeBis, FRasseVon, FRasseBis, FFarbeVon, FFarbeBis;
  int FPhase = 0;

  void FormShow();
  void FormClose();
  void DBGridAbteilungCellClick();
  void DBGridGruppeCellClick();
  void DBGridRasseCellClick();
  void DBGridFarbeCellClick();
  void BtnAuswahlVonClick();
  void BtnAuswahlBisClick();
  void AuswahlZuruecksetzen();

 private:
  void ListColours(ui::TColor color);
  TKeySide Side();
  void ListClick(int level);
};

inline TFKatalog* FKatalog = nullptr;
inline TFKatalogisieren* FKatalogisieren = nullptr;

}  // namespace kw
