// Corrections after numbering: the menu TFKatalogNacharbeiten ("Nacharbeiten und Änderungen
// nach Katalogisierung") with the swap of two cages (TFTauschen), the manual a/b/c numbers
// (TFManuell) and, in the maker mode, the run check report.
#pragma once

#include <optional>
#include <string>

#include "app/catalogue/cage_corrections.h"
#include "app/core/sql_executor.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

// The menu owns neither of the windows it opens: it reaches them through the global pointers
// below, and a button whose window does not exist does nothing.
class TFKatalogNacharbeiten : public ui::TForm {
 public:
  explicit TFKatalogNacharbeiten(TSqlExecutor& executor);
  ~TFKatalogNacharbeiten() override;
  const char* ClassName() const override { return "TFKatalogNacharbeiten"; }

  // Members are constructed in the order of their declaration, so a group box or panel has to
  // stand before the controls that name it as their parent.
  ui::TGroupBox GBNacharbeiten{this, "GBNacharbeiten"};
  ui::TLabel LHinweis1{&GBNacharbeiten, "LHinweis1"};
  ui::TLabel LHinweis2{&GBNacharbeiten, "LHinweis2"};
  ui::TButton BtnTauschen{&GBNacharbeiten, "BtnTauschen"};
  ui::TButton BtnHilfeTauschen{&GBNacharbeiten, "BtnHilfeTauschen"};
  ui::TButton BtnManuell{&GBNacharbeiten, "BtnManuell"};
  ui::TButton BtnHilfeManuell{&GBNacharbeiten, "BtnHilfeManuell"};
  ui::TGroupBox GBMehrals{this, "GBMehrals"};
  ui::TLabel LMehrals{&GBMehrals, "LMehrals"};
  ui::TButton BtnMehralsdreiinFolgeVorschau{&GBMehrals, "BtnMehralsdreiinFolgeVorschau"};
  ui::TButton BtnMehrals3inFolgeDruck{&GBMehrals, "BtnMehrals3inFolgeDruck"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  void FormShow();
  void BtnTauschenClick();
  void BtnManuellClick();
  void ReportLongRuns(bool print);

 private:
  // Held by reference and not owned; the executor has to live longer than the form.
  TSqlExecutor& executor_;
};

// Swaps the numbers of two cages. The state runs from empty through first_ to a checked pair;
// BtnOK is enabled only when that pair is complete, and the pair is loaded anew when it is
// pressed.
class TFTauschen : public ui::TForm {
 public:
  explicit TFTauschen(TSqlExecutor& executor);
  ~TFTauschen() override;
  const char* ClassName() const override { return "TFTauschen"; }

  ui::TLabel LTauschen{this, "LTauschen"};
  ui::TPanel PnlKaefige{this, "PnlKaefige"};
  ui::TEdit EdKaefignr1{&PnlKaefige, "EdKaefignr1"};
  ui::TButton BtnKaefig1{&PnlKaefige, "BtnKaefig1"};
  ui::TEdit EdKaefignr2{&PnlKaefige, "EdKaefignr2"};
  ui::TButton BtnKaefig2{&PnlKaefige, "BtnKaefig2"};
  ui::TPanel PnlAnzeige{this, "PnlAnzeige"};
  ui::TLabel LName{&PnlAnzeige, "LName"}, LAusnr{&PnlAnzeige, "LAusnr"}, LPosnr{&PnlAnzeige, "LPosnr"},
      LRasse{&PnlAnzeige, "LRasse"}, LFarbe{&PnlAnzeige, "LFarbe"}, LGeschlecht{&PnlAnzeige, "LGeschlecht"};
  ui::TEdit EdName1{&PnlAnzeige, "EdName1"}, EdAusnr1{&PnlAnzeige, "EdAusnr1"}, EdPosnr1{&PnlAnzeige, "EdPosnr1"},
      EdRasse1{&PnlAnzeige, "EdRasse1"}, EdFarbe1{&PnlAnzeige, "EdFarbe1"}, EdGeschlecht1{&PnlAnzeige, "EdGeschlecht1"};
  ui::TEdit EdName2{&PnlAnzeige, "EdName2"}, EdAusnr2{&PnlAnzeige, "EdAusnr2"}, EdPosnr2{&PnlAnzeige, "EdPosnr2"},
      EdRasse2{&PnlAnzeige, "EdRasse2"}, EdFarbe2{&PnlAnzeige, "EdFarbe2"}, EdGeschlecht2{&PnlAnzeige, "EdGeschlecht2"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnOK{&PnlKnoepfe, "BtnOK"};
  ui::TButton BtnAbbruch{&PnlKnoepfe, "BtnAbbruch"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  // Filled by LoadCage along with the displays of the same side and emptied by the reset.
  std::string FPrName1, FPrName2;

  void FormShow();
  void BtnKaefig1Click();
  void BtnKaefig2Click();
  void BtnOKClick();
  void TauschenZuruecksetzen();
  // Loads both cages the fields name and checks that they can be swapped; false (after the
  // message) when not.
  bool PaarLaden();

 private:
  // Loads the cage of `edit` into the displays; nothing (and a message) when no row carries it.
  std::optional<TCageAnimal> LoadCage(ui::TEdit& edit, int side);
  TSqlExecutor& executor_;
  // The animals as last loaded, empty before loading, after a refused load and after a reset. Swap
  // receives these objects and not the texts in the displays.
  std::optional<TCageAnimal> first_, second_;
};

// Edits the cage numbers and letters of one registration in a grid. The grid holds the typed
// values until the take-over, while loaded_ausnr_ and loaded_rows_ record which form they belong
// to.
class TFManuell : public ui::TForm {
 public:
  explicit TFManuell(TSqlExecutor& executor);
  ~TFManuell() override;
  const char* ClassName() const override { return "TFManuell"; }

  ui::TPanel PnlKopf{this, "PnlKopf"};
  ui::TLabel LAusnr{&PnlKopf, "LAusnr"};
  ui::TEdit EdAusnr{&PnlKopf, "EdAusnr"};
  ui::TButton BtnOK{&PnlKopf, "BtnOK"};
  ui::TLabel LName{&PnlKopf, "LName"};
  ui::TEdit EdName{&PnlKopf, "EdName"};
  ui::TLabel LWarnung1{this, "LWarnung1"};
  ui::TLabel LWarnung2{this, "LWarnung2"};
  ui::TLabel LWarnung3{this, "LWarnung3"};
  ui::TStringGrid SGrdAuspos{this, "SGrdAuspos"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnUebernehmen{&PnlKnoepfe, "BtnUebernehmen"};
  ui::TButton BtnAbbruch{&PnlKnoepfe, "BtnAbbruch"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  // Highest cage number as read when the window was shown; a typed number above it brings a
  // warning but is not refused.
  int FKaefigNrMax = 0;
  int FZeile = 0;
  // Results of the two name lookups, valid for the row MeldungLaden is filling at the moment.
  std::string FRassetext, FFarbtext;

  void FormShow();
  void BtnOKClick();
  void MeldungLaden(int ausnr);
  void BtnUebernehmenClick();
  // True only when the rows were written; each refusal has shown its message before false is
  // returned.
  bool NummernPruefenUndSchreiben();
  void ManuellZuruecksetzen();

 private:
  // Empties the rows but leaves loaded_ausnr_ alone; the callers set that themselves.
  void ClearGrid();
  void RassetextLesen(const std::string& gruppe, const std::string& rasse);
  void FarbtextLesen(const std::string& gruppe, const std::string& rasse, const std::string& farbe);
  TSqlExecutor& executor_;
  // Registration the grid belongs to, 0 when none is loaded. The take-over writes to this number
  // and requires the input field to show the same one.
  int loaded_ausnr_ = 0;
  int loaded_rows_ = 0;
};

// These pointers are set by the constructors and cleared by the destructors, and own nothing. They
// are null while no window of the kind exists, so they have to be tested before use. Being inline,
// each is one variable shared by all sources that include this header.
inline TFKatalogNacharbeiten* FKatalogNacharbeiten = nullptr;
inline TFTauschen* FTauschen = nullptr;
inline TFManuell* FManuell = nullptr;

}  // namespace kw
