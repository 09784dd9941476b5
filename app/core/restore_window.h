// TFDatenherstellen: "ausgelagerte Ausstellungsdaten wiederherstellen". It lists the show folders
// of "Ausgelagert"; a double click (or Return) opens one, and "Daten wieder herstellen" puts its
// show file and text blocks back into the working folder.
//
// Before anything is closed or copied the chosen folder must lie directly inside "Ausgelagert"
// and hold a "Daten.vlt" whose header says it is a database; otherwise the working show stays as
// it was. The show file is replaced through the engine's copy routine (whole or not at all).
#pragma once

#include <string>

#include "app/core/show_databases.h"
#include "platform/ui/file_list_boxes.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFDatenherstellen : public ui::TForm {
 public:
  explicit TFDatenherstellen(TShowDatabases& databases);
  ~TFDatenherstellen() override;
  const char* ClassName() const override { return "TFDatenherstellen"; }

  ui::TLabel Label1{this, "Label1"};
  ui::TLabel Label2{this, "Label2"};
  // The show folders of the archive (its sub-folders), by name.
  ui::TListBox DLB1{this, "DLB1"};
  ui::TLabel LDirectory{this, "LDirectory"};
  ui::TFileListBox FLB1{this, "FLB1"};
  ui::TMemo Memo1{this, "Memo1"};
  ui::TPanel Panel1{this, "Panel1"};
  ui::TButton BtnOKDirectory{&Panel1, "BtnOKDirectory"};
  ui::TButton BtnEnde{&Panel1, "BtnEnde"};
  ui::TButton BtnOK{&Panel1, "BtnOK"};

  // The chosen folder (native); empty until one is chosen.
  std::string FDirectory;

  void FormShow();
  void DLB1Change();
  void BtnOKDirectoryClick();
  void BtnOKClick();
  void BtnEndeClick();
  void DatenWiederherstellen();

 private:
  void Result(ui::TColor color, std::initializer_list<std::string> lines);

  TShowDatabases& databases_;
};

inline TFDatenherstellen* FDatenherstellen = nullptr;

}  // namespace kw
