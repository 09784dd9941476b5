// TFKatalogDruckAufruf: "Aufruf der Katalog-Druckprogramme", the print menu of the catalogue. It
// starts the show layout and the catalogue over a range of cage numbers, and is the settings
// record of a catalogue run: the layouts read its start page, "mit Bildern" and "ohne die Namen
// der Aussteller" while they print.
//
// Each showing resets the three edits; radio buttons and check boxes keep what the user set.
#pragma once

#include <string>

#include "app/core/sql_executor.h"
#include "platform/report/report_call.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

// The six catalogue layouts and the buttons that start them.
enum class TKatalogLayout { kDinA41spaltig, kDinA51spaltig, kDinA42spaltig, kDinA52spaltig, kDinA4, kSchmal };
enum class TKatalogKnopf { kEinspaltig, kZweispaltig, kDreispaltig, kSchmal };
// The layout a button starts with "DIN A-5" checked or not; three columns are always A4.
TKatalogLayout KatalogLayoutWahl(TKatalogKnopf knopf, bool din_a5);

class TFKatalogDruckAufruf : public ui::TForm {
 public:
  explicit TFKatalogDruckAufruf(TSqlExecutor& executor);
  ~TFKatalogDruckAufruf() override;
  const char* ClassName() const override { return "TFKatalogDruckAufruf"; }

  ui::TGroupBox GBSAS{this, "GBSAS"};
  ui::TLabel LGeschlecht{&GBSAS, "LGeschlecht"};
  ui::TRadioButton RBGeschlechtNein{&GBSAS, "RBGeschlechtNein"};
  ui::TRadioButton RBGeschlechtJa{&GBSAS, "RBGeschlechtJa"};
  ui::TButton BtnSASVorschau{&GBSAS, "BtnSASVorschau"};
  ui::TButton BtNSASDruck{&GBSAS, "BtNSASDruck"};
  ui::TGroupBox GBInhaltVerz{this, "GBInhaltVerz"};
  ui::TButton BtnInhaltverz{&GBInhaltVerz, "BtnInhaltverz"};
  ui::TLabel LInhaltVerz{&GBInhaltVerz, "LInhaltVerz"};
  ui::TLabel LSortierung{&GBInhaltVerz, "LSortierung"};
  ui::TRadioButton RBRB{&GBInhaltVerz, "RBRB"};
  ui::TRadioButton RBKR{&GBInhaltVerz, "RBKR"};
  ui::TButton BtnInhaltVerzVorschau{&GBInhaltVerz, "BtnInhaltVerzVorschau"};
  ui::TButton BtnInhaltVerzDruck{&GBInhaltVerz, "BtnInhaltVerzDruck"};
  ui::TGroupBox GBAnzahl{this, "GBAnzahl"};
  ui::TCheckBox CBnurRasse{&GBAnzahl, "CBnurRasse"};
  ui::TButton BitBtn1{&GBAnzahl, "BitBtn1"};
  ui::TButton BitBtn2{&GBAnzahl, "BitBtn2"};
  ui::TGroupBox GBKatDruck{this, "GBKatDruck"};
  ui::TLabel LVon{&GBKatDruck, "LVon"};
  ui::TEdit EdKatDruckKaefignr_von{&GBKatDruck, "EdKatDruckKaefignr_von"};
  ui::TLabel LBis{&GBKatDruck, "LBis"};
  ui::TEdit EdKatDruckKaefignr_bis{&GBKatDruck, "EdKatDruckKaefignr_bis"};
  ui::TLabel LBeginnmitSeite{&GBKatDruck, "LBeginnmitSeite"};
  ui::TEdit EdBeginnmitSeite{&GBKatDruck, "EdBeginnmitSeite"};
  ui::TLabel LOhneSeiten{&GBKatDruck, "LOhneSeiten"};
  ui::TCheckBox CBmitBildern{&GBKatDruck, "CBmitBildern"};
  ui::TLabel LFormat{&GBKatDruck, "LFormat"};
  ui::TRadioButton RBDINA4{&GBKatDruck, "RBDINA4"};
  ui::TRadioButton RBDINA5{&GBKatDruck, "RBDINA5"};
  ui::TLabel L1spaltig{&GBKatDruck, "L1spaltig"};
  ui::TButton BtnKatDinA51spaltigV{&GBKatDruck, "BtnKatDinA51spaltigV"};
  ui::TButton BtnKatDinA51spaltigD{&GBKatDruck, "BtnKatDinA51spaltigD"};
  ui::TLabel L2spaltig{&GBKatDruck, "L2spaltig"};
  ui::TButton BtnKat2spaltigV{&GBKatDruck, "BtnKat2spaltigV"};
  ui::TButton BtnKat2spaltigD{&GBKatDruck, "BtnKat2spaltigD"};
  ui::TLabel L3spaltig{&GBKatDruck, "L3spaltig"};
  ui::TCheckBox CBohneNamen{&GBKatDruck, "CBohneNamen"};
  ui::TButton BtnKatDinA4Vorschau{&GBKatDruck, "BtnKatDinA4Vorschau"};
  ui::TButton BtnKatDinA4Druck{&GBKatDruck, "BtnKatDinA4Druck"};
  ui::TLabel LSchmal{&GBKatDruck, "LSchmal"};
  ui::TButton BtnKatSchmalV{&GBKatDruck, "BtnKatSchmalV"};
  ui::TButton BtnUeberschrift{this, "BtnUeberschrift"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  void FormShow();
  void BtnSASVorschauClick();
  void BtNSASDruckClick();
  void BtnInhaltverzClick();
  void BtnInhaltVerzVorschauClick();
  void BtnInhaltVerzDruckClick();
  void BitBtn1Click();
  void BitBtn2Click();
  void BtnUeberschriftClick();
  void BtnKatDinA51spaltigVClick();
  void BtnKatDinA51spaltigDClick();
  void BtnKat2spaltigVClick();
  void BtnKat2spaltigDClick();
  void BtnKatSchmalVClick();
  void BtnKatDinA4VorschauClick();
  void BtnKatDinA4DruckClick();

  // Starts a layout over the edits' cage range: a non-integer edit shows the platform's
  // conversion message, an empty range "keine Druckdaten vorhanden". True when shown or printed.
  bool PrintCatalogue(TKatalogLayout layout, rpt::TReportOutput output);

 private:
  void Schauaufstellung(rpt::TReportOutput output);
  void Inhaltverzeichnis(rpt::TReportOutput output);
  void Anzahl(rpt::TReportOutput output);
  void SetActionsEnabled(bool enabled);
  void LayOut();
  TSqlExecutor& executor_;
};

inline TFKatalogDruckAufruf* FKatalogDruckAufruf = nullptr;

}  // namespace kw
