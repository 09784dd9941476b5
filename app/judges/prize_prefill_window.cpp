/*
 * Lets the user enter the E and Z counts per 80 numbers and up to five common prizes, then has
 * TPrizePrefill write the slots. The constructor lays out the controls and wires the events, and
 * each showing resets the fields. A click copies the raw texts into a TPrefillInput; the checks
 * that decide whether anything is written happen in Run, which reports back through a result or an
 * exception. Lines() ties the numbered edits together so that layout, reset and reading can loop
 * over them.
 */
#include "app/judges/prize_prefill_window.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/core/field_routines.h"
#include "app/judges/judge_messages.h"
#include "platform/rtl/exceptions.h"
#include "app/judges/prize_prefill.h"
#include "platform/ui/application.h"

namespace kw {

TFPRPreisVorbelegung::TFPRPreisVorbelegung(TSqlExecutor& executor)
    : ui::TForm("FPRPreisVorbelegung"), executor_(executor) {
  SetCaption("Preise je PR vorbelegen");
  SetPosition(ui::poScreenCenter);
  SetWidth(620);
  SetHeight(560);
  MHinweis.SetAlign(ui::alTop);
  MHinweis.SetHeight(100);
  MHinweis.SetReadOnly(true);
  MHinweis.SetColor(ui::clYellow);
  MHinweis.SetTabStop(false);
  for (const char* line :
       {"Zuerst die Einteilung der Preisrichter vornehmen, denn die Anzahl der E und Z wird aus den Nummern",
        "errechnet, die jeder Preisrichter bewertet, und der Anzahl der E und Z, die für 80 Nummern angegeben ist.",
        "Es können höchstens 5 Sonderpreise erfasst werden, die jeder Preisrichter erhält.",
        "Korrekturen je Preisrichter mit \"Preise je PR nachtragen / korrigieren\"."})
    MHinweis.Lines().Add(line);
  PnlAnzahl.SetAlign(ui::alTop);
  PnlAnzahl.SetLayoutKind(ui::lkRow);
  LAnzahl.SetCaption("Anzahl für 80 Nummern");
  LE.SetCaption("E:");
  LZ.SetCaption("Z:");
  for (ui::TEdit* e : {&EdAnzahlEje80, &EdAnzahlZje80}) {
    e->SetMaxLength(2);
    e->SetCharCase(ui::ecUpperCase);
    e->SetWidth(40);
  }
  PnlPreise.SetAlign(ui::alTop);
  PnlPreise.SetLayoutKind(ui::lkGrid);
  LBezeichnung.SetCaption("Bezeichnung");
  LErklaerung.SetCaption("Erklärung");
  LPreisAnzahl.SetCaption("Preis-Anzahl");
  LBezeichnung.SetLayoutCell(0, 0);
  LErklaerung.SetLayoutCell(0, 1);
  LPreisAnzahl.SetLayoutCell(0, 2);
  // Grid row 0 holds the headings, so the entry lines begin at row 1.
  int row = 1;
  for (const TLine& line : Lines()) {
    line.designation->SetMaxLength(5);
    line.designation->SetWidth(70);
    line.explanation->SetMaxLength(30);
    line.designation->SetDataColumn(std::string(kAliasShow) + ":PRPREISE.PRP_BEZ");
    line.explanation->SetDataColumn(std::string(kAliasShow) + ":PRPREISE.PRP_TEXT");
    line.explanation->SetWidth(260);
    line.count->SetMaxLength(1);
    line.count->SetWidth(40);
    line.designation->SetLayoutCell(row, 0);
    line.explanation->SetLayoutCell(row, 1);
    line.count->SetLayoutCell(row, 2);
    // Captured by value because row moves on: the handler of the first line must keep index 0, not
    // the final value of row.
    const int index = row - 1;
    line.designation->OnExit = [this, index](ui::TObject&) { EdPrBezExit(index); };
    ++row;
  }
  LAnzeige.SetAlign(ui::alTop);
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnPRPreiseAL.SetCaption("diese Preise zuordnen");
  BtnEnde.SetCaption("&Ende");
  BtnEnde.SetCancel(true);
  OnShow = [this](ui::TObject&) { FormShow(); };
  EdAnzahlEje80.OnExit = [this](ui::TObject&) {
    // FFn may be null; the field is then left unchecked here, and a text such as "Z" is still
    // refused by Run.
    if (FFn) FFn->GanzzahlPruefen(EdAnzahlEje80);
  };
  EdAnzahlZje80.OnExit = [this](ui::TObject&) {
    if (FFn) FFn->GanzzahlPruefen(EdAnzahlZje80);
  };
  BtnPRPreiseAL.OnClick = [this](ui::TObject&) { BtnPRPreiseALClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first instance becomes the global one; a further instance leaves the pointer alone.
  if (!FPRPreisVorbelegung) FPRPreisVorbelegung = this;
}

TFPRPreisVorbelegung::~TFPRPreisVorbelegung() {
  // Only the registered instance clears the pointer, so destroying a second window does not
  // unregister the first.
  if (FPRPreisVorbelegung == this) FPRPreisVorbelegung = nullptr;
}

// Builds a new array on each call, but the pointers lead to the form's own edits, so changes made
// through a copy reach the screen. The order sets the line number the user sees in messages: index
// 2 is "Zeile 3".
std::array<TFPRPreisVorbelegung::TLine, 5> TFPRPreisVorbelegung::Lines() {
  return {TLine{&EdPrBez1, &EdPrErkl1, &EdPrAnz1}, TLine{&EdPrBez2, &EdPrErkl2, &EdPrAnz2},
          TLine{&EdPrBez3, &EdPrErkl3, &EdPrAnz3}, TLine{&EdPrBez4, &EdPrErkl4, &EdPrAnz4},
          TLine{&EdPrBez5, &EdPrErkl5, &EdPrAnz5}};
}

// Runs on every showing, so entries from an earlier use do not return. E and Z start at "0" and
// not empty because Run refuses an empty count.
void TFPRPreisVorbelegung::FormShow() {
  BtnPRPreiseAL.SetEnabled(true);
  EdAnzahlEje80.SetText("0");
  EdAnzahlZje80.SetText("0");
  for (const TLine& line : Lines())
    for (ui::TEdit* e : {line.designation, line.explanation, line.count}) e->Clear();
  LAnzeige.SetCaption("");
}

// Keeps count and designation in step: a count without a designation would be refused as
// implausible, so it is cleared. A new designation gets "1", while a count already typed, such as
// "3", stays.
void TFPRPreisVorbelegung::EdPrBezExit(int index) {
  const TLine line = Lines()[index];
  if (line.designation->Text().empty()) line.count->Clear();
  else if (line.count->Text().empty()) line.count->SetText("1");
}

void TFPRPreisVorbelegung::BtnPRPreiseALClick() {
  TPrefillInput input;
  input.e_per80 = EdAnzahlEje80.Text();
  input.z_per80 = EdAnzahlZje80.Text();
  // Lines() has five entries, so input.lines must not be longer than that.
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const TLine line = Lines()[i];
    input.lines[i] = {line.designation->Text(), line.explanation->Text(), line.count->Text()};
  }
  TPrefillResult result;
  try {
    result = TPrizePrefill(executor_).Run(input, [this](const std::string& name) {
      LAnzeige.SetCaption(name);
      // Run keeps the event loop waiting; without this call the label would not show each judge's
      // name while the work goes on.
      ui::Application().ProcessMessages();
    });
  } catch (const rtl::Exception& e) {
    // The promise that nothing was changed rests on Run rolling back its deletion and reset when
    // the engine fails.
    ShowLines({"die Vorbelegung ist fehlgeschlagen; es wurde nichts geändert:", ErrorText(e)});
    return;
  }
  // A refused input comes back as a result, not as an exception. The window stays open with its
  // entries so that they can be corrected, and the focus goes to the E count whichever field was
  // refused.
  if (!result.ok) {
    ShowLines({result.message});
    EdAnzahlEje80.SetFocus();
    return;
  }
  ShowLines({"die PR-Vorbelegung ist fertig"});
}

}  // namespace kw
