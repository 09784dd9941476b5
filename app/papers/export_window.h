// TFExportieren: "Exportieren von Daten in CSV-Dateien ", the exhibitors or the animals into
// ";"-separated files with the columns ticked; in the maker mode with a WHERE and an ORDER BY
// line for each file.
#pragma once

#include "app/core/show_settings.h"
#include "app/core/sql_executor.h"
#include "app/papers/export_csv.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

// The form with its controls as public members, so that tests and callers can tick, click and read
// them directly. Members are built in the order they are declared, so each group box must stay
// above the controls that name it as their parent.
class TFExportieren : public ui::TForm {
 public:
  explicit TFExportieren(TSqlExecutor& executor);
  ~TFExportieren() override;
  const char* ClassName() const override { return "TFExportieren"; }

  ui::TMemo MHinweis{this, "MHinweis"};
  ui::TGroupBox GBAusstellerdaten{this, "GBAusstellerdaten"};
  ui::TCheckBox CBAukAusNr{&GBAusstellerdaten, "CBAukAusNr"};
  ui::TCheckBox CBName{&GBAusstellerdaten, "CBName"};
  ui::TCheckBox CBStrasse{&GBAusstellerdaten, "CBStrasse"};
  ui::TCheckBox CBPLZ{&GBAusstellerdaten, "CBPLZ"};
  ui::TCheckBox CBOrt{&GBAusstellerdaten, "CBOrt"};
  // Gives two columns, the code and the country's name.
  ui::TCheckBox CBLand{&GBAusstellerdaten, "CBLand"};
  ui::TCheckBox CBTelefon{&GBAusstellerdaten, "CBTelefon"};
  ui::TCheckBox CBEMail{&GBAusstellerdaten, "CBEMail"};
  // One box for the three columns bank name, IBAN and BIC; the IBAN is masked unless CBIBANKT is
  // ticked too.
  ui::TCheckBox CBIBAN{&GBAusstellerdaten, "CBIBAN"};
  ui::TCheckBox CBIBANKT{&GBAusstellerdaten, "CBIBANKT"};
  ui::TCheckBox CBRegVetNr{&GBAusstellerdaten, "CBRegVetNr"};
  ui::TCheckBox CBVerein{&GBAusstellerdaten, "CBVerein"};
  ui::TLabel LAusMstr{&GBAusstellerdaten, "LAusMstr"};
  // Left empty, the export is not limited to a championship and has no column for it.
  ui::TEdit EdAusMstr{&GBAusstellerdaten, "EdAusMstr"};
  ui::TEdit EdWhereAUK{&GBAusstellerdaten, "EdWhereAUK"};
  ui::TEdit EdOrderByAUK{&GBAusstellerdaten, "EdOrderByAUK"};
  ui::TButton BtnAuskopf{&GBAusstellerdaten, "BtnAuskopf"};

  ui::TGroupBox GBTierdaten{this, "GBTierdaten"};
  ui::TLabel LAuswahl{&GBTierdaten, "LAuswahl"};
  ui::TCheckBox CBAbt{&GBTierdaten, "CBAbt"};
  ui::TCheckBox CBAusnr{&GBTierdaten, "CBAusnr"};
  ui::TCheckBox CBKaefigNr{&GBTierdaten, "CBKaefigNr"};
  ui::TCheckBox CBAupName{&GBTierdaten, "CBAupName"};
  ui::TCheckBox CBAdresse{&GBTierdaten, "CBAdresse"};
  ui::TCheckBox CBGeschlecht{&GBTierdaten, "CBGeschlecht"};
  ui::TCheckBox CBRasseFarbe{&GBTierdaten, "CBRasseFarbe"};
  ui::TCheckBox CBVkPreis{&GBTierdaten, "CBVkPreis"};
  ui::TCheckBox CBPunkte{&GBTierdaten, "CBPunkte"};
  ui::TCheckBox CBNote{&GBTierdaten, "CBNote"};
  ui::TLabel LSortierung{&GBTierdaten, "LSortierung"};
  // The sort boxes do not depend on the field boxes: the file can be sorted by cage without having
  // a cage column.
  ui::TCheckBox CBSAbt{&GBTierdaten, "CBSAbt"};
  ui::TCheckBox CBSAusnr{&GBTierdaten, "CBSAusnr"};
  ui::TCheckBox CBSKaefigNr{&GBTierdaten, "CBSKaefigNr"};
  ui::TCheckBox CBSAupName{&GBTierdaten, "CBSAupName"};
  ui::TEdit EdWhereAUP{&GBTierdaten, "EdWhereAUP"};
  ui::TEdit EdOrderbyAUP{&GBTierdaten, "EdOrderbyAUP"};
  ui::TButton BtnPositionen{&GBTierdaten, "BtnPositionen"};

  // Shared by both exports, first for the running line and then for the result.
  ui::TLabel LAnzeige{this, "LAnzeige"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  void FormShow();
  void BtnAuskopfClick();
  void BtnPositionenClick();

 private:
  // Asks one field for both exports, which holds because FormShow sets all four fields alike;
  // hiding this one alone would switch the mode off for the animal file as well.
  bool MakerMode() const { return EdWhereAUK.Visible(); }
  void Progress(const std::string& line);
  void Done(const char* file);

  TCsvExport export_;
  TShowSettings settings_;
  // Lines written since the last click, heading included; Progress takes its screen updates from
  // it.
  int lines_ = 0;
};

// Not an owner: set by the constructor, null again once that form is destroyed. Being inline, it
// is one and the same variable in every source file that includes this header.
inline TFExportieren* FExportieren = nullptr;

}  // namespace kw
