/*
 * Builds the points window and turns its buttons into runs of the club championship, the three
 * points passes and the two printed lists. The actions that depend on typed numbers first put
 * those fields through FieldsAccepted, and a refused field ends the action before anything runs. A
 * points pass then takes its options from Settings in one go, reports each row while it works and
 * ends in a note or message. The lists are reached through global pointers, and this window
 * publishes itself the same way. Exceptions from a run or a list are caught here and shown to the
 * user.
 */
#include "app/judging/points_window.h"

#include <exception>

#include "app/core/field_routines.h"
#include "app/judging/judging_window_support.h"
#include "platform/report/units.h"
#include "platform/rtl/convert.h"
#include "platform/ui/application.h"

namespace kw {

// Sets captions, defaults and grid positions first and connects the handlers last, so none of
// these handlers is attached while the initial texts and ticks are being set.
TFVereinsmeister::TFVereinsmeister(TSqlExecutor& executor)
    : ui::TForm("FVereinsmeister"), evaluation_(executor), clubs_(executor) {
  SetCaption("Punkteauswertung für große Preise (je Aussteller) und Meisterschaft gesamte Vereine");
  SetWidth(820);
  SetHeight(660);
  GBVerein.SetCaption("Meisterschaft summiert je Verein");
  GBVerein.SetAlign(ui::alTop);
  GBVerein.SetLayoutKind(ui::lkGrid);
  LAnzahl.SetCaption("Anzahl Tiere, die je Verein in die Auswertung kommen");
  EdAnzahl.SetText("0");
  RBVereinJung.SetCaption("nur Jungtiere");
  RBVereinJung.SetChecked(true);
  RBVereinJungundAlt.SetCaption("Jung und Alttiere");
  LVerNr.SetCaption("Verein-Nummer von / bis");
  EdVerNr_von.SetText("0");
  EdVerNr_bis.SetText("9999");
  BtnGesamtpunkte.SetCaption("&Vereinsmeisterschaft Start");
  BtnVorschau.SetCaption("Vorsc&hau");
  Btndruck.SetCaption("Dr&uck");
  Place(LAnzahl, 0, 0, 0, 2);
  Place(EdAnzahl, 0, 2, 40);
  Place(RBVereinJung, 0, 3);
  Place(RBVereinJungundAlt, 0, 4);
  Place(LVerNr, 1, 0);
  Place(EdVerNr_von, 1, 1, 50);
  Place(EdVerNr_bis, 1, 2, 50);
  Place(BtnGesamtpunkte, 2, 0);
  Place(LZaehler, 2, 1);
  Place(BtnVorschau, 2, 3);
  Place(Btndruck, 2, 4);

  GBEinzel.SetCaption("Einzelmeisterschaft je Aussteller mit den besten Tieren");
  GBEinzel.SetAlign(ui::alClient);
  GBEinzel.SetLayoutKind(ui::lkGrid);
  RBSenioren.SetCaption("Senioren");
  RBSenioren.SetChecked(true);
  RBJugend.SetCaption("Jugendgruppe");
  LAnzahltiere.SetCaption("Anzahl der besten Tiere, die in die Auswahl kommen");
  EdAnzahltiere.SetMaxLength(2);
  EdAnzahltiere.SetText("0");
  CBmitVolieren.SetCaption("mit Punktzahl der Volieren");
  CBmitStaemmen.SetCaption("mit Punktzahl der Stämme");
  LZucht.SetCaption("aktivieren bei Zucht- und Leistungspreisen");
  RBEinzelJungundAlt.SetCaption("Jung und Alttiere");
  RBEinzelJung.SetCaption("Jungtiere");
  RBEinzelJung.SetChecked(true);
  L24erlaubt.SetCaption("aber so viele Alttiere erlaubt");
  Ed24erlaubt.SetMaxLength(1);
  Ed24erlaubt.SetText("0");
  GBSparten.SetCaption("Auswahl nach Geflügel-Sparten");
  GBSparten.SetLayoutKind(ui::lkRow);
  CBAlle.SetCaption("Alle Sparten");
  CBGG.SetCaption("Großgefl.");
  CBWG.SetCaption("Wassergefl.");
  CBH.SetCaption("Hühner");
  CBZ.SetCaption("Zwergh.");
  CBT.SetCaption("Tauben");
  LMstrArt.SetCaption("Auswahl Meisterschaft DM / LM / JM  - keine Eingabe = Alle Aussteller");
  EdMstrArt.SetMaxLength(2);
  // Typed letters become capitals, so "dm" reaches the check in EdMstrArtExit as "DM".
  EdMstrArt.SetCharCase(ui::ecUpperCase);
  BtnPunkteRasseundFarbe.SetCaption("nach Rasse und &Farbe");
  BtnPunktenurRasse.SetCaption("nur nach &Rasse");
  RBGesamtleistung.SetCaption("Gesamtleistung");
  RBGesamtleistung.SetChecked(true);
  RBDurchschnitt.SetCaption("Durchschnitt");
  BtnPunkte_Gesamtleistung.SetCaption("der ausgewählten Tiere");
  EdAnzeige.SetReadOnly(true);
  EdAnzeige.SetTabStop(false);
  LMindestpunkte.SetCaption("Mindestpunktzahl");
  EdMindestpunkte.SetMaxLength(3);
  EdMindestpunkte.SetText("0");
  RBAbsolut.SetCaption("absteigend absolut");
  RBAbsolut.SetChecked(true);
  RBGRF.SetCaption("absteigend nach Gruppe/Rasse/Farbe");
  BtnVPunktespiegel.SetCaption("V&orschau");
  BtnDPunktespiegel.SetCaption("Druc&k");
  // Each panel gets a grid of its own, which is why the Place coordinates of its radio buttons
  // start again at 0, 0.
  for (ui::TPanel* group : {&PnlAbteilung, &PnlAlter, &PnlLeistung}) group->SetLayoutKind(ui::lkGrid);
  GBSortierung.SetCaption("Sortierung:");
  GBSortierung.SetLayoutKind(ui::lkGrid);
  Place(RBSenioren, 0, 0);
  Place(RBJugend, 0, 1);
  Place(PnlAbteilung, 0, 0, 0, 2);
  Place(LAnzahltiere, 1, 0, 0, 2);
  Place(EdAnzahltiere, 1, 2, 40);
  Place(CBmitVolieren, 2, 0);
  Place(CBmitStaemmen, 2, 1);
  Place(LZucht, 2, 2, 0, 2);
  Place(RBEinzelJungundAlt, 0, 0);
  Place(RBEinzelJung, 0, 1);
  Place(PnlAlter, 3, 0, 0, 2);
  Place(L24erlaubt, 3, 2);
  Place(Ed24erlaubt, 3, 3, 30);
  Place(GBSparten, 4, 0, 0, 4);
  Place(LMstrArt, 5, 0, 0, 2);
  Place(EdMstrArt, 5, 2, 40);
  Place(BtnPunkteRasseundFarbe, 6, 0);
  Place(BtnPunktenurRasse, 6, 1);
  Place(RBGesamtleistung, 0, 0);
  Place(RBDurchschnitt, 0, 1);
  Place(PnlLeistung, 7, 0, 0, 2);
  Place(BtnPunkte_Gesamtleistung, 7, 2);
  Place(EdAnzeige, 8, 0, 300, 3);
  Place(LMindestpunkte, 9, 0);
  Place(EdMindestpunkte, 9, 1, 50);
  Place(RBAbsolut, 0, 0);
  Place(RBGRF, 0, 1);
  Place(GBSortierung, 10, 0, 0, 3);
  Place(BtnVPunktespiegel, 11, 0);
  Place(BtnDPunktespiegel, 11, 1);

  PanelKnoepfe.SetAlign(ui::alBottom);
  PanelKnoepfe.SetLayoutKind(ui::lkRow);
  BtnEnde.SetCaption("&Ende");

  OnShow = [this](ui::TObject&) { FormShow(); };
  // The lambda copies the pointer because the loop variable is gone when the event fires; the
  // control it points to lives as long as the window.
  for (ui::TEdit* field : {&EdAnzahl, &EdAnzahltiere, &EdVerNr_von, &EdVerNr_bis, &EdMindestpunkte})
    field->OnExit = [field](ui::TObject&) { FFn->GanzzahlPruefen(*field); };
  // This field goes through FieldsAccepted rather than straight to the number check, because
  // leaving it must also refresh FAlttiereErlaubt.
  Ed24erlaubt.OnExit = [this](ui::TObject&) { FieldsAccepted({&Ed24erlaubt}); };
  EdMstrArt.OnExit = [this](ui::TObject&) { EdMstrArtExit(); };
  BtnGesamtpunkte.OnClick = [this](ui::TObject&) { BtnGesamtpunkteClick(); };
  BtnPunkteRasseundFarbe.OnClick = [this](ui::TObject&) { PunktePass(TPointsPass::BreedAndColour); };
  BtnPunktenurRasse.OnClick = [this](ui::TObject&) { PunktePass(TPointsPass::Breed); };
  BtnPunkte_Gesamtleistung.OnClick = [this](ui::TObject&) { PunktePass(TPointsPass::Exhibitor); };
  BtnVorschau.OnClick = [this](ui::TObject&) { ClubList(rpt::TReportOutput::kPreview); };
  Btndruck.OnClick = [this](ui::TObject&) { ClubList(rpt::TReportOutput::kPrint); };
  BtnVPunktespiegel.OnClick = [this](ui::TObject&) { ProposalList(rpt::TReportOutput::kPreview); };
  BtnDPunktespiegel.OnClick = [this](ui::TObject&) { ProposalList(rpt::TReportOutput::kPrint); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // Only the first window registers itself; a second one created meanwhile leaves the pointer
  // alone.
  if (!FVereinsmeister) FVereinsmeister = this;
}

TFVereinsmeister::~TFVereinsmeister() {
  // The comparison keeps a window that never registered from clearing the pointer of the one that
  // did.
  if (FVereinsmeister == this) FVereinsmeister = nullptr;
}

void TFVereinsmeister::FormShow() { evaluation_.Clear(); }

// Checks the fields in the order given and stops at the first refusal, so later fields add no
// further messages. EdMstrArt is recognised by its address, since it holds letters and would fail
// a number check.
bool TFVereinsmeister::FieldsAccepted(std::initializer_list<ui::TEdit*> fields) {
  for (ui::TEdit* field : fields) {
    if (!(field == &EdMstrArt ? EdMstrArtExit() : FFn->GanzzahlPruefen(*field))) return false;
    // Stored only once the text has passed: "3" gives 3, while a refused entry returns above and
    // leaves the earlier number in place.
    if (field == &Ed24erlaubt) FAlttiereErlaubt = rtl::StrToIntDef(Ed24erlaubt.Text(), 0);
  }
  return true;
}

void TFVereinsmeister::BtnGesamtpunkteClick() {
  if (!FieldsAccepted({&EdAnzahl, &EdVerNr_von, &EdVerNr_bis})) return;
  int summed = 0;
  try {
    // The result is the number of animals summed over the clubs. With 30 per club, one club with
    // 40 eligible animals and another with one give 30 + 1 = 31.
    summed = clubs_.Run(rtl::StrToIntDef(EdVerNr_von.Text(), 0), rtl::StrToIntDef(EdVerNr_bis.Text(), 0),
                        rtl::StrToIntDef(EdAnzahl.Text(), 0), RBVereinJung.Checked());
  } catch (const std::exception& error) {
    ShowJudgingNote({"Die Vereinsmeisterschaft wurde nicht gespeichert:", error.what()}, {ui::clWindow, ui::clRed});
    // Returning here leaves the count of the previous run in LZaehler.
    return;
  }
  LZaehler.SetCaption(std::to_string(summed));
  ShowJudgingNote({"Punkteliste Meisterschaft der Vereine kann angewählt werden"});
}

// Collects the options of a pass and also rewrites the division boxes. Call it after
// FieldsAccepted, because old_allowed comes from FAlttiereErlaubt and not from the field's text.
TPointsSettings TFVereinsmeister::Settings() {
  TPointsSettings s;
  s.n = rtl::StrToIntDef(EdAnzahltiere.Text(), 0);
  s.young_only = RBEinzelJung.Checked();
  s.old_allowed = FAlttiereErlaubt;
  s.with_aviaries = CBmitVolieren.Checked();
  s.with_groups = CBmitStaemmen.Checked();
  s.youth_group = RBJugend.Checked();
  s.average = RBDurchschnitt.Checked();
  s.kind = EdMstrArt.Text();
  // The values are matched by position, so their order must follow the members of TDivisions.
  s.divisions = {CBAlle.Checked(), CBGG.Checked(), CBWG.Checked(), CBH.Checked(), CBZ.Checked(), CBT.Checked()};
  // The window shows the choice the pass makes.
  const TDivisions kept = DivisionCondition(s.divisions).ticked;
  // Ticks the pass does not honour are removed: with CBGG and CBZ both ticked, CBZ is cleared. The
  // settings still carry the ticks as they were read.
  CBAlle.SetChecked(kept.all);
  CBGG.SetChecked(kept.large);
  CBWG.SetChecked(kept.water);
  CBH.SetChecked(kept.chickens);
  CBZ.SetChecked(kept.bantams);
  CBT.SetChecked(kept.pigeons);
  return s;
}

void TFVereinsmeister::PunktePass(TPointsPass pass) {
  if (!FieldsAccepted({&EdAnzahltiere, &Ed24erlaubt, &EdMstrArt})) return;
  if (pass == TPointsPass::Exhibitor) {
    // For the exhibitor pass 0 means no real limit, so it becomes 99, the largest number the
    // two-character field can hold. The breed passes refuse 0 instead.
    if (EdAnzahltiere.Text() == "0") EdAnzahltiere.SetText("99");
  } else {
    if (EdAnzahltiere.Text() == "0") {
      ui::ShowMessage("Anzahl Tiere muss erfasst werden");
      EdAnzahltiere.SetFocus();
      return;
    }
    // The breed passes work with totals only. This must precede Settings, which reads the average
    // option from the other button of the pair; the age choice sits in another panel and stays as
    // it is.
    RBGesamtleistung.SetChecked(true);
  }
  // Taken before the run because messages are processed during it, so controls changed meanwhile
  // do not alter these settings.
  const TPointsSettings settings = Settings();
  int rows = 0;
  try {
    rows = evaluation_.Run(pass, settings, [this](const TPointsRow& row) {
      EdAnzeige.SetText(row.group + " " + row.breed + " " + row.colour + " " + std::to_string(row.ausnr));
      // Lets the window repaint EdAnzeige for each row; other waiting events are handled here too,
      // in the middle of the pass.
      ui::Application().ProcessMessages();
    });
  } catch (const std::exception& error) {
    ShowJudgingNote({"Die Punktetabelle wurde nicht aufgebaut, die bisherige bleibt erhalten:", error.what()},
                    {ui::clWindow, ui::clRed});
    return;
  }
  // No matching rows is an ordinary outcome with its own message, separate from the failure caught
  // above.
  if (rows == 0) {
    ui::ShowMessage("keine Daten vorhanden");
    return;
  }
  ShowJudgingNote({"Punktetabelle ist aufgebaut - Punkte-Liste Einzelmeister kann angewählt werden"});
}

// Serves both as the field's exit handler, where the result is ignored, and as its check in
// FieldsAccepted. On refusal the focus returns with the text selected, so the next typing replaces
// it.
bool TFVereinsmeister::EdMstrArtExit() {
  if (ChampionshipKindAllowed(EdMstrArt.Text())) return true;
  ShowJudgingNote({"Es sind nur die Eingaben DM, LM, JM oder keine Eingabe erlaubt"});
  EdMstrArt.SetFocus();
  EdMstrArt.SelectAll();
  return false;
}

// FQRVereinsmeister starts as null, so the list object must exist before this is called. An empty
// result arrives through the callback, not as an exception.
void TFVereinsmeister::ClubList(rpt::TReportOutput output) {
  try {
    FQRVereinsmeister->Ausgeben(output, [] { ui::ShowMessage("Keine Sätze gefunden"); });
  } catch (const std::exception& error) {
    ShowJudgingError(error);
  }
}

void TFVereinsmeister::ProposalList(rpt::TReportOutput output) {
  // A button's Alt key can start the list while the cursor is still in the field, so the minimum
  // is checked here as well: "x" gives one message and no pages.
  if (!FieldsAccepted({&EdMindestpunkte})) return;
  try {
    // RBGRF alone decides the order; otherwise the list is sorted by points. A minimum of 97
    // against a table whose only animal has 96 leads to the empty message.
    FGrossePreise->Ausgeben(rtl::StrToIntDef(EdMindestpunkte.Text(), 0), RBGRF.Checked(), output,
                            [] { ui::ShowMessage("keine Daten vorhanden"); });
  } catch (const std::exception& error) {
    ShowJudgingError(error);
  }
}

}  // namespace kw
