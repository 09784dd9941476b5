/*
 * Runs the championship steps from one form: building the groups, filling the entries, previewing
 * two lists and writing a text file. The work on the data is done by groups_, while the form
 * passes callbacks that show progress in the read-only edits. The lists are reached through the
 * global report pointers, which are used without a null test, so both reports must exist before
 * their buttons are clicked. Each handler catches exceptions from its work and shows them with
 * ShowJudgingError, so none of those leaves the click.
 */
#include "app/judging/championship_window.h"

#include <exception>

#include "app/judging/judging_window_support.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {

TFMeisterschaft::TFMeisterschaft(TSqlExecutor& executor) : ui::TForm("FMeisterschaft"), groups_(executor) {
  SetCaption("Gruppen ermitteln, Tabelle AUSMSTR ergänzen, Auswertedatei (txt)  erstellen");
  SetWidth(700);
  SetHeight(560);
  PanelRegeln.SetAlign(ui::alTop);
  PanelRegeln.SetLayoutKind(ui::lkColumn);
  for (const char* rule : {"VDT: mindestens 15 Tiere, mindestens 3 Aussteller",
                           "VZV: mindestens 10 Jungtiere, mindestens 2 Aussteller",
                           "VHGW: mindestens 8 Jungtiere, mindestens 2 Aussteller",
                           "VZV und VDT:die Punkte werden über die 5 besten Jungtiere gesammelt",
                           "VHGW: die Punkte werden über die 4 besten Jungtiere gesammelt",
                           "beiderlei Geschlecht wird geprüft", "aktuell: VZV",
                           "dieses Programm wird gottseidank nicht mehr gefordert ! ! !"}) {
    // The number is taken before the label is added, so the eight rules become LRegel1 to LRegel8.
    // LRegeln is declared after PanelRegeln and is therefore destroyed first, while the labels'
    // panel still exists.
    LRegeln.push_back(std::make_unique<ui::TLabel>(&PanelRegeln, "LRegel" + std::to_string(LRegeln.size() + 1)));
    LRegeln.back()->SetCaption(rule);
  }
  MAnpassungen.SetAlign(ui::alTop);
  MAnpassungen.SetReadOnly(true);
  for (const char* line : {"Anpassungen: SQLAUP_L:  die where-Klausel", "Anpassungen: SQLAusmstr_L:  die where-Klausel",
                           "Im Quellcode ändern bei // VHGW oder // VZV oder //VDT"})
    MAnpassungen.Lines().Add(line);
  PanelKnoepfe.SetAlign(ui::alClient);
  PanelKnoepfe.SetLayoutKind(ui::lkColumn);
  BtnMstrgrpermitteln.SetCaption("Gruppen ermitteln für Meisterschaft");
  BtnAusmstrVersorgen.SetCaption("Tabelle v bis b füllen und Punkte sammeln");
  BtnMeisterliste.SetCaption("Meisterliste aufrufen");
  BtnMeisterGruppen.SetCaption("Meister-Gruppen Liste");
  Button1.SetCaption("als Textdatei ausgeben");
  BtnEnde.SetCaption("&Ende");
  // These three edits serve only as progress displays, so they take no typing and the Tab key
  // passes over them.
  for (ui::TEdit* e : {&EdAnzeige_Aufbau, &EdAnzeige_Schl, &EdAnzeige_Text}) {
    e->SetReadOnly(true);
    e->SetTabStop(false);
  }
  // The preset name has neither folder nor extension; Button1Click adds both if the dialog returns
  // it unchanged.
  SDMeister.FileName = "Meister";
  SDMeister.DefaultExt = "txt";
  SDMeister.InitialDir = "C:\\ZRW\\Schriftverkehr";
  BtnMstrgrpermitteln.OnClick = [this](ui::TObject&) { BtnMstrgrpermittelnClick(); };
  BtnAusmstrVersorgen.OnClick = [this](ui::TObject&) { BtnAusmstrVersorgenClick(); };
  BtnMeisterliste.OnClick = [this](ui::TObject&) { BtnMeisterlisteClick(); };
  BtnMeisterGruppen.OnClick = [this](ui::TObject&) { BtnMeisterGruppenClick(); };
  Button1.OnClick = [this](ui::TObject&) { Button1Click(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first window created keeps the global pointer; a second one leaves it alone.
  if (!FMeisterschaft) FMeisterschaft = this;
}

TFMeisterschaft::~TFMeisterschaft() {
  // Only the window that holds the pointer clears it, so destroying another instance does not cut
  // off the registered one.
  if (FMeisterschaft == this) FMeisterschaft = nullptr;
}

void TFMeisterschaft::BtnMstrgrpermittelnClick() {
  EdAnzeige_Aufbau.SetText("Meistertabelle wird aufgebaut");
  try {
    // BuildGroups works inside this click, so both callbacks call ProcessMessages to let the new
    // text appear before the work goes on. The first reports a running text, the second the stage.
    groups_.BuildGroups(
        [this](const std::string& text) {
          EdAnzeige_Text.SetText(text);
          ui::Application().ProcessMessages();
        },
        [this](TGroupStage stage) {
          // The last text covers any stage other than the two named ones, so a new TGroupStage
          // value would need its own branch here.
          EdAnzeige_Aufbau.SetText(stage == TGroupStage::kOneColour        ? "Meistergruppen eine Farbe werden gebildet"
                                   : stage == TGroupStage::kSeveralColours ? "Meistergruppen mehrere Farben werden gebildet"
                                                                           : "Meistergruppen den Ausstellern zuordnen");
          ui::Application().ProcessMessages();
        });
  } catch (const std::exception& error) {
    // The return skips the "fertig" below, so a failed run leaves the field empty and does not
    // look finished.
    EdAnzeige_Aufbau.SetText("");
    return ShowJudgingError(error);
  }
  EdAnzeige_Aufbau.SetText("fertig");
}

void TFMeisterschaft::BtnAusmstrVersorgenClick() {
  try {
    // The callback receives exhibitor and position numbers and shows them in two separate edits,
    // using the build field for the exhibitor.
    groups_.FillEntries([this](int ausnr, int posnr) {
      EdAnzeige_Aufbau.SetText(std::to_string(ausnr));
      EdAnzeige_Schl.SetText(std::to_string(posnr));
      ui::Application().ProcessMessages();
    });
  } catch (const std::exception& error) {
    EdAnzeige_Aufbau.SetText("");
    return ShowJudgingError(error);
  }
  // Replaces the last exhibitor number, and the line after it clears the last position, so that no
  // stale progress remains.
  EdAnzeige_Aufbau.SetText("Tabelle v bis b füllen und Punkte sammeln ist fertig");
  EdAnzeige_Schl.SetText("");
}

void TFMeisterschaft::BtnMeisterlisteClick() {
  try {
    // The second argument is the on_empty callback, which gives the user a message in place of an
    // empty preview.
    FQR_Meisterschaft->Ausgeben(rpt::TReportOutput::kPreview, [] { ui::ShowMessage("keine Daten vorhanden"); });
  } catch (const std::exception& error) {
    ShowJudgingError(error);
  }
}

void TFMeisterschaft::BtnMeisterGruppenClick() {
  try {
    FQR_MeisterGruppen->Ausgeben(rpt::TReportOutput::kPreview, [] { ui::ShowMessage("keine Daten vorhanden"); });
  } catch (const std::exception& error) {
    ShowJudgingError(error);
  }
}

void TFMeisterschaft::Button1Click() {
  // A cancelled dialog ends here, before any path is built or file written.
  if (!SDMeister.Execute()) return;
  std::string path = SDMeister.FileName;
  // A name without a separator gets the preset folder, and a missing ".txt" is added afterwards.
  // "Meister" becomes "C:\ZRW\Schriftverkehr\Meister" and then
  // "C:\ZRW\Schriftverkehr\Meister.txt". A path that already has a slash or backslash keeps its
  // own folder.
  if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos)
    path = SDMeister.InitialDir + "\\" + path;
  // The length is tested first because size() is unsigned: for a shorter path size() - 4 would
  // wrap to a huge position and substr would throw.
  if (path.size() < 4 || path.substr(path.size() - 4) != ".txt") path += "." + SDMeister.DefaultExt;
  try {
    groups_.WriteTextFile(rtl::MapPath(path));
  } catch (const std::exception& error) {
    return ShowJudgingError(error);
  }
  ui::ShowMessage("Textdatei Meister ist erstellt");
}

}  // namespace kw
