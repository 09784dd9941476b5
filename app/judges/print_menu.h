// TFPRDruckProgramme: "Preisrichter - Druckprogramme aufrufen", the judges' print programs: the
// judging lists, the notification letters with their text blocks, the animals and prizes per
// judge and the judge directory; in the maker mode also the mailing list of the judges. Before
// each run the window fills a TJudgePrintSettings from its controls, which is all the reports read.
#pragma once

#include <string>
#include <functional>
#include <optional>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/judges/mailing_list.h"
#include "app/judges/print_rules.h"
#include "platform/report/report_call.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFPRDruckProgramme : public ui::TForm {
 public:
  explicit TFPRDruckProgramme(TSqlExecutor& executor);
  ~TFPRDruckProgramme() override;
  const char* ClassName() const override { return "TFPRDruckProgramme"; }

  ui::TGroupBox GBUnterlagen{this, "GBUnterlagen"};
  ui::TLabel LPRName{&GBUnterlagen, "LPRName"};
  ui::TEdit EdPRName_von{&GBUnterlagen, "EdPRName_von"};
  ui::TLabel LPRNameBis{&GBUnterlagen, "LPRNameBis"};
  ui::TEdit EdPRName_bis{&GBUnterlagen, "EdPRName_bis"};
  ui::TGroupBox GBListe{&GBUnterlagen, "GBListe"};
  ui::TRadioButton RBA4{&GBListe, "RBA4"};
  ui::TRadioButton RB12Zoll{&GBListe, "RB12Zoll"};
  ui::TButton BtnPrListeV{&GBListe, "BtnPrListeV"};
  ui::TButton BtnPrListeD{&GBListe, "BtnPrListeD"};
  ui::TGroupBox GBBenachrichtigung{&GBUnterlagen, "GBBenachrichtigung"};
  ui::TLabel LAnrede{&GBBenachrichtigung, "LAnrede"};
  ui::TRadioButton RBFoermlich{&GBBenachrichtigung, "RBFoermlich"};
  ui::TRadioButton RBHallo{&GBBenachrichtigung, "RBHallo"};
  ui::TRadioButton RBohneAnrede{&GBBenachrichtigung, "RBohneAnrede"};
  ui::TLabel LBetreff{&GBBenachrichtigung, "LBetreff"};
  ui::TEdit EdBetreff{&GBBenachrichtigung, "EdBetreff"};
  ui::TButton BtnTBVpfl{&GBBenachrichtigung, "BtnTBVpfl"};
  ui::TButton BtnPRRasseFarbeV{&GBBenachrichtigung, "BtnPRRasseFarbeV"};
  ui::TButton BtnPRRasseFarbeD{&GBBenachrichtigung, "BtnPRRasseFarbeD"};
  ui::TButton BtnEMailSenden{&GBBenachrichtigung, "BtnEMailSenden"};
  ui::TButton BtnNaechster{&GBBenachrichtigung, "BtnNaechster"};
  ui::TGroupBox GBPreise{&GBUnterlagen, "GBPreise"};
  ui::TButton BtnPRPreiseV{&GBPreise, "BtnPRPreiseV"};
  ui::TButton BtnPrpreiseD{&GBPreise, "BtnPrpreiseD"};
  ui::TGroupBox GBPVListe{&GBUnterlagen, "GBPVListe"};
  ui::TButton BtnPVListeV{&GBPVListe, "BtnPVListeV"};
  ui::TButton BtnPVListeD{&GBPVListe, "BtnPVListeD"};
  ui::TButton BtnPVListeKolmseeV{&GBPVListe, "BtnPVListeKolmseeV"};

  ui::TGroupBox GBListen{this, "GBListen"};
  ui::TGroupBox GBAnzTiere{&GBListen, "GBAnzTiere"};
  ui::TLabel LAnzTiere1{&GBAnzTiere, "LAnzTiere1"};
  ui::TLabel LAnzTiere2{&GBAnzTiere, "LAnzTiere2"};
  ui::TCheckBox CBohneRassen{&GBAnzTiere, "CBohneRassen"};
  ui::TButton BtnPRAnzTiereV{&GBAnzTiere, "BtnPRAnzTiereV"};
  ui::TButton BtnPRAnzTiereD{&GBAnzTiere, "BtnPRAnzTiereD"};
  ui::TGroupBox GBVerzeichnis{&GBListen, "GBVerzeichnis"};
  ui::TLabel LSortiert{&GBVerzeichnis, "LSortiert"};
  ui::TRadioButton RBPRName{&GBVerzeichnis, "RBPRName"};
  ui::TRadioButton RBTierzahl{&GBVerzeichnis, "RBTierzahl"};
  ui::TCheckBox CBKaefigvonbis{&GBVerzeichnis, "CBKaefigvonbis"};
  ui::TCheckBox CBTelEMail{&GBVerzeichnis, "CBTelEMail"};
  ui::TButton BtnPRVerzV{&GBVerzeichnis, "BtnPRVerzV"};
  ui::TButton BtnPRVerzD{&GBVerzeichnis, "BtnPRVerzD"};
  ui::TGroupBox GBSS1{&GBListen, "GBSS1"};
  ui::TLabel LSS1{&GBSS1, "LSS1"};
  ui::TButton BtnGemeldeteSSV{&GBSS1, "BtnGemeldeteSSV"};
  ui::TButton BtnGemeldeteSSD{&GBSS1, "BtnGemeldeteSSD"};
  ui::TGroupBox GBSS2{&GBListen, "GBSS2"};
  ui::TLabel LSS2{&GBSS2, "LSS2"};
  ui::TRadioButton RBRassen{&GBSS2, "RBRassen"};
  ui::TRadioButton RBSVNr{&GBSS2, "RBSVNr"};
  ui::TCheckBox CBmitAdresse{&GBSS2, "CBmitAdresse"};
  ui::TCheckBox CBmitSVNr{&GBSS2, "CBmitSVNr"};
  ui::TButton BtnSSGemeldetV{&GBSS2, "BtnSSGemeldetV"};
  ui::TButton BtnSSGemeldetD{&GBSS2, "BtnSSGemeldetD"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  void FormShow();
  void EdPRName_bisExit();
  void EdBetreffExit();
  void BtnPrListeVClick();
  void BtnPRRasseFarbeVClick();
  void BtnPRPreiseVClick();
  void BtnPVListeVClick();
  void BtnPVListeKolmseeVClick();
  void BtnGemeldeteSSVClick();
  void BtnSSGemeldetVClick();
  void BtnPRAnzTiereVClick();
  void BtnPRVerzVClick();
  void BtnEMailSendenClick();
  void BtnNaechsterClick();

  // The settings of the next run as the controls give them (an empty "von" name widened and
  // written back into the controls).
  TJudgePrintSettings Settings();

  // "V" preview or "D" print for the next run.
  std::string FAusgabe;

 private:
  // Runs `report` with the output FAusgabe asks for and empties FAusgabe afterwards.
  void Run(const std::function<void(const TJudgePrintSettings&, rpt::TReportOutput)>& report);

  TSqlExecutor& executor_;
  // The committed judges of the mailing list ("als EMail") and the next one "Nächster" takes;
  // closed (nullopt) before "als EMail" and after the last one.
  std::optional<std::vector<TMailJudge>> mail_judges_;
  std::size_t mail_next_ = 0;
};

inline TFPRDruckProgramme* FPRDruckProgramme = nullptr;

}  // namespace kw
