// TFAdrAufklFormat: "Format der Adress-Aufkleber", the show's list of label formats: margins,
// columns and rows of a label sheet (or continuous paper), the label size computed from them,
// and, on "Zurück", the chosen format applied to the label reports and summarised on the
// windows that print labels. TFHilfe_Etiketten explains continuous label paper.
//
// A count below 1 never reaches the computation: the edit refuses it, and "Zurück" on a stored
// row with such a count keeps the previous geometry and says why. An empty table starts with
// the designed format (3 x 7, margins 0 / 0 / 10 / 5).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/help_dialog.h"
#include "app/papers/label_format_store.h"
#include "app/papers/papers_rules.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

class TFHilfe_Etiketten : public THilfeDialog {
 public:
  TFHilfe_Etiketten();
  const char* ClassName() const override { return "TFHilfe_Etiketten"; }
};

class TFAdrAufklFormat : public ui::TForm {
 public:
  explicit TFAdrAufklFormat(TSqlExecutor& executor);
  ~TFAdrAufklFormat() override;
  const char* ClassName() const override { return "TFAdrAufklFormat"; }

  ui::TMemo MErklaerung{this, "MErklaerung"};
  ui::TGroupBox GBTraeger{this, "GBTraeger"};
  ui::TPanel PnlTraeger{&GBTraeger, "PnlTraeger"};
  ui::TRadioButton RBA4{&PnlTraeger, "RBA4"};
  ui::TLabel LOder{&PnlTraeger, "LOder"};
  ui::TRadioButton RBEndlos{&PnlTraeger, "RBEndlos"};
  ui::TLabel LFontName{&GBTraeger, "LFontName"};
  ui::TEdit EdFontName{&GBTraeger, "EdFontName"};
  ui::TLabel LRaender{&GBTraeger, "LRaender"};
  ui::TPanel PnlRaender{&GBTraeger, "PnlRaender"};
  ui::TLabel LRoben{&PnlRaender, "LRoben"};
  ui::TEdit EdRoben{&PnlRaender, "EdRoben"};
  ui::TLabel LRunten{&PnlRaender, "LRunten"};
  ui::TEdit EdRunten{&PnlRaender, "EdRunten"};
  ui::TLabel LRlinks{&PnlRaender, "LRlinks"};
  ui::TEdit EdRlinks{&PnlRaender, "EdRlinks"};
  ui::TLabel LRrechts{&PnlRaender, "LRrechts"};
  ui::TEdit EdRrechts{&PnlRaender, "EdRrechts"};
  ui::TLabel LAnzahl{&GBTraeger, "LAnzahl"};
  ui::TPanel PnlAnzahl{&GBTraeger, "PnlAnzahl"};
  ui::TLabel LSpalten{&PnlAnzahl, "LSpalten"};
  ui::TEdit EdSpalten{&PnlAnzahl, "EdSpalten"};
  ui::TLabel LAnzjeSpalte{&PnlAnzahl, "LAnzjeSpalte"};
  ui::TEdit EdAnzjeSpalte{&PnlAnzahl, "EdAnzjeSpalte"};
  ui::TLabel LErgebnis{&GBTraeger, "LErgebnis"};
  ui::TPanel PnlErgebnis{&GBTraeger, "PnlErgebnis"};
  ui::TLabel LBreite{&PnlErgebnis, "LBreite"};
  ui::TEdit EdBreite{&PnlErgebnis, "EdBreite"};
  ui::TLabel LHoehe{&PnlErgebnis, "LHoehe"};
  ui::TEdit EdHoehe{&PnlErgebnis, "EdHoehe"};
  ui::TButton Berechnen{&GBTraeger, "Berechnen"};
  ui::TGroupBox GBAufkleber{this, "GBAufkleber"};
  ui::TButton BtnNeuAnlage{&GBAufkleber, "BtnNeuAnlage"};
  ui::TButton BtnAendern{&GBAufkleber, "BtnAendern"};
  ui::TButton BtnLoeschen{&GBAufkleber, "BtnLoeschen"};
  ui::TLabel LLfd{this, "LLfd"};
  ui::TStringGrid DBGrid1{this, "DBGrid1"};
  ui::TEdit DBEdNummer{this, "DBEdNummer"};
  ui::TPanel PnlUnten{this, "PnlUnten"};
  ui::TButton BtnHilfeEtiketten{&PnlUnten, "BtnHilfeEtiketten"};
  ui::TButton BtnEnde{&PnlUnten, "BtnEnde"};

  // The prize-money window's summary labels, set by "Zurück" like the menus' (columns, count,
  // "width x height"); the judging windows wire it when they exist.
  std::function<void(const std::string&, const std::string&, const std::string&)> OnSummary;

  void FormShow();
  void BerechnenClick();
  void RBEndlosClick();
  void RBA4Click();
  void DBGrid1CellClick(int row);
  void BtnNeuAnlageClick();
  void BtnAendernClick();
  void BtnLoeschenClick();
  void BtnEndeClick();
  void EdCountExit(ui::TEdit& field);
  void EdTopBottomExit(ui::TEdit& field);
  void EdSideExit(ui::TEdit& field);

 private:
  void Reload();
  void ShowFormat(const TStoredLabelFormat& row);
  // The format the edits hold; nothing (after saying why) when a count is below 1 or a text is
  // no number.
  std::optional<TLabelFormat> FormatOfEdits();
  // Shows the width and height of `format` in their edits; the unrounded sizes.
  TLabelSize ShowSize(const TLabelFormat& format);
  // The row "Neu anlegen" and "Ändern" store: the format of the edits with its sizes computed
  // and shown; nothing (after saying why) where FormatOfEdits refuses.
  std::optional<TStoredLabelFormat> RowOfEdits();
  void Note(const std::string& text);

  TLabelFormatStore store_;
  std::vector<TStoredLabelFormat> rows_;
};

inline TFAdrAufklFormat* FAdrAufklFormat = nullptr;

}  // namespace kw
