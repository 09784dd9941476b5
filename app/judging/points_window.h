// TFVereinsmeister: "Punkteauswertung für große Preise (je Aussteller) und Meisterschaft gesamte
// Vereine". Starts the club championship and the three points passes, and the two lists of their
// results (TFQRVereinsmeister, TFGrossePreise), which read its controls while they print.
#pragma once

#include <initializer_list>
#include <map>
#include <string>

#include "app/core/sql_executor.h"
#include "app/judging/judging_cards.h"
#include "app/judging/points_evaluation.h"
#include "app/judging/points_lists.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFVereinsmeister : public ui::TForm {
 public:
  explicit TFVereinsmeister(TSqlExecutor& executor);
  ~TFVereinsmeister() override;
  const char* ClassName() const override { return "TFVereinsmeister"; }

  ui::TGroupBox GBVerein{this, "GBVerein"};
  ui::TLabel LAnzahl{&GBVerein, "LAnzahl"};
  ui::TEdit EdAnzahl{&GBVerein, "EdAnzahl"};
  ui::TRadioButton RBVereinJung{&GBVerein, "RBVereinJung"};
  ui::TRadioButton RBVereinJungundAlt{&GBVerein, "RBVereinJungundAlt"};
  ui::TLabel LVerNr{&GBVerein, "LVerNr"};
  ui::TEdit EdVerNr_von{&GBVerein, "EdVerNr_von"};
  ui::TEdit EdVerNr_bis{&GBVerein, "EdVerNr_bis"};
  ui::TButton BtnGesamtpunkte{&GBVerein, "BtnGesamtpunkte"};
  ui::TLabel LZaehler{&GBVerein, "LZaehler"};
  ui::TButton BtnVorschau{&GBVerein, "BtnVorschau"};
  ui::TButton Btndruck{&GBVerein, "Btndruck"};

  ui::TGroupBox GBEinzel{this, "GBEinzel"};
  // Each choice of the box is a group of its own.
  ui::TPanel PnlAbteilung{&GBEinzel, "PnlAbteilung"};
  ui::TRadioButton RBSenioren{&PnlAbteilung, "RBSenioren"};
  ui::TRadioButton RBJugend{&PnlAbteilung, "RBJugend"};
  ui::TLabel LAnzahltiere{&GBEinzel, "LAnzahltiere"};
  ui::TEdit EdAnzahltiere{&GBEinzel, "EdAnzahltiere"};
  ui::TCheckBox CBmitVolieren{&GBEinzel, "CBmitVolieren"};
  ui::TCheckBox CBmitStaemmen{&GBEinzel, "CBmitStaemmen"};
  ui::TLabel LZucht{&GBEinzel, "LZucht"};
  ui::TPanel PnlAlter{&GBEinzel, "PnlAlter"};
  ui::TRadioButton RBEinzelJungundAlt{&PnlAlter, "RBEinzelJungundAlt"};
  ui::TRadioButton RBEinzelJung{&PnlAlter, "RBEinzelJung"};
  ui::TLabel L24erlaubt{&GBEinzel, "L24erlaubt"};
  ui::TEdit Ed24erlaubt{&GBEinzel, "Ed24erlaubt"};
  ui::TGroupBox GBSparten{&GBEinzel, "GBSparten"};
  ui::TCheckBox CBAlle{&GBSparten, "CBAlle"};
  ui::TCheckBox CBGG{&GBSparten, "CBGG"};
  ui::TCheckBox CBWG{&GBSparten, "CBWG"};
  ui::TCheckBox CBH{&GBSparten, "CBH"};
  ui::TCheckBox CBZ{&GBSparten, "CBZ"};
  ui::TCheckBox CBT{&GBSparten, "CBT"};
  ui::TLabel LMstrArt{&GBEinzel, "LMstrArt"};
  ui::TEdit EdMstrArt{&GBEinzel, "EdMstrArt"};
  ui::TButton BtnPunkteRasseundFarbe{&GBEinzel, "BtnPunkteRasseundFarbe"};
  ui::TButton BtnPunktenurRasse{&GBEinzel, "BtnPunktenurRasse"};
  ui::TPanel PnlLeistung{&GBEinzel, "PnlLeistung"};
  ui::TRadioButton RBGesamtleistung{&PnlLeistung, "RBGesamtleistung"};
  ui::TRadioButton RBDurchschnitt{&PnlLeistung, "RBDurchschnitt"};
  ui::TButton BtnPunkte_Gesamtleistung{&GBEinzel, "BtnPunkte_Gesamtleistung"};
  ui::TEdit EdAnzeige{&GBEinzel, "EdAnzeige"};
  ui::TLabel LMindestpunkte{&GBEinzel, "LMindestpunkte"};
  ui::TEdit EdMindestpunkte{&GBEinzel, "EdMindestpunkte"};
  ui::TGroupBox GBSortierung{&GBEinzel, "GBSortierung"};
  ui::TRadioButton RBAbsolut{&GBSortierung, "RBAbsolut"};
  ui::TRadioButton RBGRF{&GBSortierung, "RBGRF"};
  ui::TButton BtnVPunktespiegel{&GBEinzel, "BtnVPunktespiegel"};
  ui::TButton BtnDPunktespiegel{&GBEinzel, "BtnDPunktespiegel"};

  ui::TPanel PanelKnoepfe{this, "PanelKnoepfe"};
  ui::TButton BtnEnde{&PanelKnoepfe, "BtnEnde"};

  int FAlttiereErlaubt = 0;

  void FormShow();
  void BtnGesamtpunkteClick();
  void PunktePass(TPointsPass pass);
  bool EdMstrArtExit();
  void ClubList(rpt::TReportOutput output);
  void ProposalList(rpt::TReportOutput output);

 private:
  // The checks of the fields an action reads, as leaving them runs them: an action pressed from
  // a field (its Alt key) never reads a value its field refuses. False after the one message.
  bool FieldsAccepted(std::initializer_list<ui::TEdit*> fields);
  TPointsSettings Settings();
  TPointsEvaluation evaluation_;
  TClubChampionship clubs_;
};

inline TFVereinsmeister* FVereinsmeister = nullptr;

}  // namespace kw
