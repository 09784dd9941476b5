// TFAusFormulare: "Aussteller-Formulare - B-Bögen, Ausstellerverzeichnis, Adressaufkleber", the
// one place from which the exhibitors' papers are printed. Each paper's buttons set the report's
// query (its range, its order line, the maker's condition line) and preview or print it; the
// reports read this menu's check boxes and edits while they print, so those are its interface.
//
// The range fields: "bis" reading "0" takes "von" before a run (one number asks one exhibitor)
// and is set back to "0" after it. The maker's two condition lines are taken only as one
// condition of their query; anything else is refused before a query runs.
#pragma once

#include <functional>
#include <string>

#include "app/core/sql_executor.h"
#include "app/papers/papers_rules.h"
#include "platform/report/report_call.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TAusverBase;

class TFAusFormulare : public ui::TForm {
 public:
  explicit TFAusFormulare(TSqlExecutor& executor);
  ~TFAusFormulare() override;
  const char* ClassName() const override { return "TFAusFormulare"; }

  ui::TPanel PnlLinks{this, "PnlLinks"};
  ui::TGroupBox GBAusNr{&PnlLinks, "GBAusNr"};
  ui::TLabel LMeldeNr{&GBAusNr, "LMeldeNr"};
  ui::TLabel LAusNr_von{&GBAusNr, "LAusNr_von"};
  ui::TEdit EdAusNr_von{&GBAusNr, "EdAusNr_von"};
  ui::TLabel LAusNr_bis{&GBAusNr, "LAusNr_bis"};
  ui::TEdit EdAusNr_bis{&GBAusNr, "EdAusNr_bis"};

  ui::TGroupBox GBBBogen{&PnlLinks, "GBBBogen"};
  ui::TCheckBox CBBankdaten{&GBBBogen, "CBBankdaten"};
  ui::TCheckBox CBVarText{&GBBBogen, "CBVarText"};
  ui::TCheckBox CBGutschein{&GBBBogen, "CBGutschein"};
  ui::TCheckBox CBBewertung{&GBBBogen, "CBBewertung"};
  ui::TCheckBox CBmitIBAN{&GBBBogen, "CBmitIBAN"};
  ui::TPanel PnlBBogen{&GBBBogen, "PnlBBogen"};
  ui::TButton BtnBBogenVorschau{&PnlBBogen, "BtnBBogenVorschau"};
  ui::TButton BtnBBogenDruck{&PnlBBogen, "BtnBBogenDruck"};

  ui::TGroupBox GBRingkarte{&PnlLinks, "GBRingkarte"};
  ui::TCheckBox CBVarTextRK{&GBRingkarte, "CBVarTextRK"};
  ui::TPanel PnlRingkarte{&GBRingkarte, "PnlRingkarte"};
  ui::TButton BtnRingkarteVorschau{&PnlRingkarte, "BtnRingkarteVorschau"};
  ui::TButton BtnRingkarteDruck{&PnlRingkarte, "BtnRingkarteDruck"};

  ui::TGroupBox GBMstrRingkarte{&PnlLinks, "GBMstrRingkarte"};
  ui::TLabel LRKUeberschrift{&GBMstrRingkarte, "LRKUeberschrift"};
  ui::TEdit EdRKUeberschrift{&GBMstrRingkarte, "EdRKUeberschrift"};
  ui::TLabel LRKArt{&GBMstrRingkarte, "LRKArt"};
  ui::TEdit EdRKArt{&GBMstrRingkarte, "EdRKArt"};
  ui::TLabel LRKLVName{&GBMstrRingkarte, "LRKLVName"};
  ui::TEdit EdRKLVName{&GBMstrRingkarte, "EdRKLVName"};
  ui::TCheckBox CBBezirk{&GBMstrRingkarte, "CBBezirk"};
  ui::TCheckBox CBBedingung{&GBMstrRingkarte, "CBBedingung"};
  ui::TCheckBox CBStempel{&GBMstrRingkarte, "CBStempel"};
  ui::TPanel PnlMstrRingkarte{&GBMstrRingkarte, "PnlMstrRingkarte"};
  ui::TButton BtnMstrRingkarteV{&PnlMstrRingkarte, "BtnMstrRingkarteV"};
  ui::TButton BtnMstrRingkarteD{&PnlMstrRingkarte, "BtnMstrRingkarteD"};

  ui::TPanel PnlMitte{this, "PnlMitte"};
  ui::TGroupBox GBEinzahlListe{&PnlMitte, "GBEinzahlListe"};
  ui::TLabel LSortiert{&GBEinzahlListe, "LSortiert"};
  ui::TRadioButton RBMeldeNr{&GBEinzahlListe, "RBMeldeNr"};
  ui::TRadioButton RBAlphabetisch{&GBEinzahlListe, "RBAlphabetisch"};
  ui::TLabel LZahlart{&GBEinzahlListe, "LZahlart"};
  ui::TComboBox CBZahlart{&GBEinzahlListe, "CBZahlart"};
  ui::TCheckBox CBDiverse{&GBEinzahlListe, "CBDiverse"};
  ui::TPanel PnlEinzahlListe{&GBEinzahlListe, "PnlEinzahlListe"};
  ui::TButton BtnEinzahlListeVorschau{&PnlEinzahlListe, "BtnEinzahlListeVorschau"};
  ui::TButton BtnEinzahlListeDruck{&PnlEinzahlListe, "BtnEinzahlListeDruck"};

  ui::TGroupBox GBAdrAufkl{&PnlMitte, "GBAdrAufkl"};
  ui::TLabel LBahnen{&GBAdrAufkl, "LBahnen"};
  ui::TLabel LSpalten{&GBAdrAufkl, "LSpalten"};
  ui::TLabel LAnzahlJeBahn{&GBAdrAufkl, "LAnzahlJeBahn"};
  ui::TLabel LAnzjeSpalte{&GBAdrAufkl, "LAnzjeSpalte"};
  ui::TLabel LFormat{&GBAdrAufkl, "LFormat"};
  ui::TLabel LAdrAufklFormat{&GBAdrAufkl, "LAdrAufklFormat"};
  ui::TLabel LBrutto{&GBAdrAufkl, "LBrutto"};
  ui::TButton BtnAdrAufklFormat{&GBAdrAufkl, "BtnAdrAufklFormat"};
  ui::TPanel PnlAdrAufkl{&GBAdrAufkl, "PnlAdrAufkl"};
  ui::TButton BtnAdrAufklVorschau{&PnlAdrAufkl, "BtnAdrAufklVorschau"};
  ui::TButton BtnAdrAufklDruck{&PnlAdrAufkl, "BtnAdrAufklDruck"};

  ui::TGroupBox GBVeterinaer{&PnlMitte, "GBVeterinaer"};
  ui::TEdit EdVetName1{&GBVeterinaer, "EdVetName1"};
  ui::TEdit EdVetName2{&GBVeterinaer, "EdVetName2"};
  ui::TEdit EdVetName3{&GBVeterinaer, "EdVetName3"};
  ui::TEdit EdVetName4{&GBVeterinaer, "EdVetName4"};
  ui::TLabel LVetDatum{&GBVeterinaer, "LVetDatum"};
  ui::TEdit EdVetDatum{&GBVeterinaer, "EdVetDatum"};
  ui::TLabel LAusstOrt{&GBVeterinaer, "LAusstOrt"};
  ui::TEdit EdAusstOrt{&GBVeterinaer, "EdAusstOrt"};
  ui::TPanel PnlVeterinaer{&GBVeterinaer, "PnlVeterinaer"};
  ui::TButton BtnVeterinaerVorschau{&PnlVeterinaer, "BtnVeterinaerVorschau"};
  ui::TButton BtnVeterinaerDruck{&PnlVeterinaer, "BtnVeterinaerDruck"};

  ui::TPanel PnlRechts{this, "PnlRechts"};
  ui::TGroupBox GBSeite{&PnlRechts, "GBSeite"};
  ui::TLabel LSpendenliste{&GBSeite, "LSpendenliste"};
  ui::TLabel LPaginierung{&GBSeite, "LPaginierung"};
  ui::TLabel LBeginnmitSeite{&GBSeite, "LBeginnmitSeite"};
  ui::TEdit EdBeginnmitSeite{&GBSeite, "EdBeginnmitSeite"};
  ui::TGroupBox GBAusver{&PnlRechts, "GBAusver"};
  ui::TRadioButton RBmitRasse{&GBAusver, "RBmitRasse"};
  ui::TRadioButton RBohneRasse{&GBAusver, "RBohneRasse"};
  ui::TPanel PnlSortierung{&GBAusver, "PnlSortierung"};
  ui::TRadioButton RBAlpha{&PnlSortierung, "RBAlpha"};
  ui::TRadioButton RBAusNr{&PnlSortierung, "RBAusNr"};
  ui::TRadioButton RBPLZ{&PnlSortierung, "RBPLZ"};
  ui::TLabel L1spaltig{&GBAusver, "L1spaltig"};
  ui::TPanel PnlAusver{&GBAusver, "PnlAusver"};
  ui::TButton BtnAusverVorschau{&PnlAusver, "BtnAusverVorschau"};
  ui::TButton BtnAusverDruck{&PnlAusver, "BtnAusverDruck"};
  ui::TLabel L2spaltig{&GBAusver, "L2spaltig"};
  ui::TPanel PnlAusver2{&GBAusver, "PnlAusver2"};
  ui::TButton BtnAusver2spaltigV{&PnlAusver2, "BtnAusver2spaltigV"};
  ui::TButton BtnAusver2spaltigD{&PnlAusver2, "BtnAusver2spaltigD"};
  ui::TEdit EdSQLAUSVER{&GBAusver, "EdSQLAUSVER"};
  ui::TGroupBox GBSpenden{&PnlRechts, "GBSpenden"};
  ui::TButton BtnSpendenAufrufen{&GBSpenden, "BtnSpendenAufrufen"};
  ui::TEdit EdSQLBBRK{&PnlRechts, "EdSQLBBRK"};
  ui::TButton BtnSerienbrief{&PnlRechts, "BtnSerienbrief"};
  ui::TButton BtnEnde{&PnlRechts, "BtnEnde"};

  // The serial-letter window of the sales and payments; the program wires it when it has it.
  std::function<void()> OnSerienbrief;

  void FormShow();
  void EdAusNr_vonExit(ui::TCustomEdit& field);
  void EdBeginnmitSeiteExit();
  void BtnBBogenVorschauClick();
  void BtnBBogenDruckClick();
  void BtnMstrRingkarteVClick();
  void BtnMstrRingkarteDClick();
  void BtnEinzahlListeVorschauClick();
  void BtnEinzahlListeDruckClick();
  void BtnAdrAufklFormatClick();
  void BtnSpendenAufrufenClick();
  void BtnSerienbriefClick();
  // The check boxes that open the text-block editor when their text is asked for.
  void CBVarTextClick();
  void CBVarTextRKClick();
  void CBBedingungClick();

  // A paper of the range-based kind: nothing when the maker's line is refused or the range
  // cannot be read (the message is shown); `run` gets the range and the checked condition line.
  using TRangeRun = std::function<bool(const TExhibitorRange& range, const std::string& condition)>;

 private:
  // The field holds an entry-form number; otherwise one message, and the field gets the focus
  // with its text selected.
  bool RangeFieldAccepted(ui::TCustomEdit& field);
  // The common steps: copy rule (when `copy`), the check of the maker's line (when the paper
  // takes it), range, run, reset rule (when `reset`).
  void RangePaper(bool copy, bool reset, bool with_condition, const TRangeRun& run);
  void BBogen(rpt::TReportOutput output);
  void EinzahlListe(rpt::TReportOutput output);
  void Ringkarte(rpt::TReportOutput output);
  void RingkarteMstr(rpt::TReportOutput output);
  void Veterinaer(rpt::TReportOutput output);
  // The exhibitors' labels: the preview on continuous paper when the format window says
  // "Endlos", otherwise (and always for the print) on label sheets.
  void AdrAufkl(rpt::TReportOutput output);
  // The one- or two-column directory: order line from the radio buttons, the maker's line on
  // preview.
  void Ausver(TAusverBase* report, rpt::TReportOutput output);

  TSqlExecutor& executor_;
};

inline TFAusFormulare* FAusFormulare = nullptr;

}  // namespace kw
