// TFStammdaten: "Verwalten der Stammdaten", the menu of the data that outlive a show. Each
// button opens its window modally: addresses, clubs, the breed standard and its tools, the
// help texts, the breed directory (preview or print of a group range, with or without the
// colours), the address book's labels with their formats, and the e-mail settings. The labels
// and their formats are windows of the exhibitor papers, which the program wires to the two
// hooks below.
#pragma once

#include <functional>
#include <string>

#include "platform/report/report_call.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFStammdaten : public ui::TForm {
 public:
  TFStammdaten();
  ~TFStammdaten() override;
  const char* ClassName() const override { return "TFStammdaten"; }

  ui::TPanel PnlLinks{this, "PnlLinks"};
  ui::TGroupBox GBAdressen{&PnlLinks, "GBAdressen"};
  ui::TButton BtnAdresse{&GBAdressen, "BtnAdresse"};
  ui::TGroupBox GBVereine{&PnlLinks, "GBVereine"};
  ui::TButton BtnVereine{&GBVereine, "BtnVereine"};
  ui::TButton BtnHilfeSpeichern{&GBVereine, "BtnHilfeSpeichern"};
  ui::TGroupBox GBRassen{&PnlLinks, "GBRassen"};
  ui::TGroupBox GBRasseEinzeln{&GBRassen, "GBRasseEinzeln"};
  ui::TButton BtnRasse{&GBRasseEinzeln, "BtnRasse"};
  ui::TGroupBox GBRasseAlle{&GBRassen, "GBRasseAlle"};
  ui::TButton Button2{&GBRasseAlle, "Button2"};
  ui::TGroupBox GBLatein{&GBRassen, "GBLatein"};
  ui::TButton Button1{&GBLatein, "Button1"};
  ui::TButton BtnCodieren{&GBRassen, "BtnCodieren"};
  ui::TButton BtnHilfeBewerf{&GBRassen, "BtnHilfeBewerf"};

  ui::TPanel PnlRechts{this, "PnlRechts"};
  ui::TGroupBox GBRasseverz{&PnlRechts, "GBRasseverz"};
  ui::TLabel LGruppe_von{&GBRasseverz, "LGruppe_von"};
  ui::TEdit EdGruppe_von{&GBRasseverz, "EdGruppe_von"};
  ui::TLabel LGruppe_bis{&GBRasseverz, "LGruppe_bis"};
  ui::TEdit EdGruppe_bis{&GBRasseverz, "EdGruppe_bis"};
  ui::TLabel LnurRasse{&GBRasseverz, "LnurRasse"};
  ui::TEdit EdnurRasse{&GBRasseverz, "EdnurRasse"};
  ui::TPanel PnlRasseverz{&GBRasseverz, "PnlRasseverz"};
  ui::TButton BtnVRasseverz{&PnlRasseverz, "BtnVRasseverz"};
  ui::TButton BtnDRasseverz{&PnlRasseverz, "BtnDRasseverz"};
  ui::TGroupBox GBAdrAufkl{&PnlRechts, "GBAdrAufkl"};
  ui::TPanel PnlAdrAufklFormat{&GBAdrAufkl, "PnlAdrAufklFormat"};
  ui::TLabel LBahnen{&PnlAdrAufklFormat, "LBahnen"};
  ui::TLabel LSpalten{&PnlAdrAufklFormat, "LSpalten"};
  ui::TLabel LAnzahlJeBahn{&PnlAdrAufklFormat, "LAnzahlJeBahn"};
  ui::TLabel LAnzjeSpalte{&PnlAdrAufklFormat, "LAnzjeSpalte"};
  ui::TLabel LFormat{&PnlAdrAufklFormat, "LFormat"};
  ui::TLabel LAdrAufklFormat{&PnlAdrAufklFormat, "LAdrAufklFormat"};
  ui::TPanel PnlAdrAufkl{&GBAdrAufkl, "PnlAdrAufkl"};
  ui::TButton BtnVAdrAufkl{&PnlAdrAufkl, "BtnVAdrAufkl"};
  ui::TButton BtnDAdrAufkl{&PnlAdrAufkl, "BtnDAdrAufkl"};
  ui::TButton BtnAdrAufklFormat{&GBAdrAufkl, "BtnAdrAufklFormat"};
  ui::TGroupBox GBEMail{&PnlRechts, "GBEMail"};
  ui::TButton BtnEMail{&GBEMail, "BtnEMail"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  void FormShow();
  void BtnAdresseClick();
  void BtnVereineClick();
  void BtnHilfeSpeichernClick();
  void BtnRasseClick();
  void Button2Click();
  void Button1Click();
  void BtnCodierenClick();
  void BtnHilfeBewerfClick();
  void BtnVRasseverzClick();
  void BtnDRasseverzClick();
  void BtnEMailClick();
  void EdnurRasseExit();
  void BtnVAdrAufklClick();
  void BtnDAdrAufklClick();
  void BtnAdrAufklFormatClick();

  // The address book's labels (preview or print) and the label-format window.
  std::function<void(rpt::TReportOutput)> OnAdrAufkl;
  std::function<void()> OnAdrAufklFormat;

 private:
  void Rasseverzeichnis(rpt::TReportOutput output);
};

inline TFStammdaten* FStammdaten = nullptr;

}  // namespace kw
