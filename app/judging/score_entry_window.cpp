/*
 * Runs the window in which a judge's list is typed: a range of cages is shown in the three-block
 * grid and its results are entered line by line. Leaving "bis" or pressing "Anzeigen" loads the
 * rows into rows_ and the grid, where FZeile and FSpalte mark the line being typed. OK checks the
 * line, stores it, copies it into the grid and moves on, so a failed write leaves grid and
 * position alone. The cage to write comes from rows_ but the next line from the grid, so both must
 * hold the same list.
 */
#include "app/judging/score_entry_window.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/core/field_routines.h"
#include "app/judging/judging_window_support.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/flag_scope.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// The order is shared with the cell arrays in ListeLaden and ZeileInsGitter and with
// ZeileAnzeigen, which reads cage and letter from the first two columns. Moving a column means
// changing all of them.
const char* const kHeadings[kScoreBlockColumns] = {"Käfig", "a", "Punk", "Note", "Preis", "Pr-Nr", "f.Kl"};
// "Punk" and "Note" as wide as their headings need on screen.
const int kWidths[kScoreBlockColumns] = {50, 15, 36, 36, 70, 50, 30};

// No prize number is held as 0 but shown as an empty cell.
std::string PrizeNumberCell(int number) { return number == 0 ? std::string() : std::to_string(number); }

}  // namespace

TFHilfe_Bewerf::TFHilfe_Bewerf()
    : THilfeDialog(
          "FHilfe_Bewerf", "Hilfe zur Erfassung der Bewertungen", 620, 520,
          {"Erfasst wird je Bewertungsliste eines Preisrichters: als Bereich werden die 1. und die letzte "
           "Käfig-Nummer der Liste (bzw. einer Spalte der Liste) eingegeben.",
           "",
           "Punkte: eingegeben wird nur die Einerstelle der Punktzahl, der Wert 90 wird automatisch dazu addiert.",
           "Preise: die Ziffern 5 bis 9 stehen für E, SE, RZ, Z und SZ.",
           "Beispiel: \"95 Punkte sg E\" wird eingegeben als 5, 5, Enter.",
           "Andere Preise (BAND, VPR, KRUG ...) müssen ausgeschrieben werden und vorher in der Preistabelle "
           "angelegt sein.",
           "",
           "Ohne Punkte: \"u\" ungenügend, \"l\" leer, \"o\" ohne Bewertungsnote, \"n\" nicht anerkannt, "
           "\"m\" unnatürliche Merkmale - jeweils mit 0 Punkten.",
           "",
           "Korrekturen: den gleichen Bereich noch einmal aufrufen und die Käfige neu erfassen.",
           "",
           "Tiere in falscher Klasse bekommen Punkte und Note, aber keinen Preis. Soll im Katalog \"f.Kl\" "
           "stehen, muss es als Preis erfasst werden, dessen Kurzbezeichnung in der Preistabelle angelegt ist."}) {
  PanelHinweis.SetAlign(ui::alBottom);
  PanelHinweis.SetLayoutKind(ui::lkColumn);
  // Disabled edits serve as plain lines of text here; nothing can be typed into them.
  for (ui::TEdit* line : {&EdHinweis1, &EdHinweis2, &EdHinweis3}) line->SetEnabled(false);
  EdHinweis1.SetText("In der Programmbeschreibung wird diese Hilfe");
  EdHinweis2.SetText("ausführlicher erklärt. Sie kann über den ersten");
  EdHinweis3.SetText("Bildschirm ausgedruckt werden.");
}

// Builds the controls and connects the handlers. No data is read here: the prizes and the count
// come with FormShow, so a failing database cannot stop the window from being created.
TFBewErf::TFBewErf(TSqlExecutor& executor) : ui::TForm("FBewErf"), store_(executor) {
  SetCaption("Bewertungen erfassen ");
  SetWidth(1016);
  SetHeight(720);
  PanelBereich.SetAlign(ui::alTop);
  PanelBereich.SetLayoutKind(ui::lkGrid);
  LBitte.SetCaption("Bitte geben Sie die 1. und die letzte Nummer der Bewertungsliste ein");
  LVon.SetCaption("von Käfig-Nr:");
  LBis.SetCaption("bis Käfig-Nr:");
  EdVonKaefig.SetHint("1. Nummer dieser Bewertungsliste");
  EdBisKaefig.SetHint("letzte Nummer dieser Bewertungsliste");
  // The "&" makes Alt+A press the button without leaving the field, which is why BtnSuchenClick
  // checks both numbers itself.
  BtnSuchen.SetCaption("&Anzeigen");
  LPRName.SetFontBold(true);
  LPRName.SetFontColor(ui::clGreen);
  LErfasst.SetCaption("bisher erfasst:");
  EdErfasst.SetReadOnly(true);
  EdErfasst.SetTabStop(false);
  LHinweisHilfe.SetCaption("bitte vor Beginn der Erfassung Hilfe und Info lesen");
  LHinweisHilfe.SetColor(ui::clYellow);
  BtnHilfeBewerf.SetCaption("Hilfe und Info");
  Place(LBitte, 0, 0, 0, 4);
  Place(LVon, 1, 0);
  Place(EdVonKaefig, 1, 1, 60);
  Place(LBis, 1, 2);
  Place(EdBisKaefig, 1, 3, 60);
  Place(BtnSuchen, 1, 4);
  Place(LPRName, 1, 5);
  Place(LErfasst, 2, 0);
  Place(EdErfasst, 2, 1, 60);
  Place(LHinweisHilfe, 2, 2, 0, 2);
  Place(BtnHilfeBewerf, 2, 4);

  PanelZeile.SetAlign(ui::alTop);
  PanelZeile.SetLayoutKind(ui::lkGrid);
  LKaefig.SetCaption(" Käfig-Nr:");
  LPunkte.SetCaption("Punkte");
  LNote.SetCaption("Note");
  LPreis.SetCaption("Preis");
  LPreisNr.SetCaption("Preis-Nr");
  LFKl.SetCaption("f.Kl.");
  // The cage is shown for reading only and skipped by Tab: it follows from the place in the list,
  // and typing over it would not change which row is written.
  for (ui::TEdit* cage : {&EdKaefig, &EdKaefigAlpha}) {
    cage->SetColor(ui::clYellow);
    cage->SetReadOnly(true);
    cage->SetTabStop(false);
  }
  EdPunkte.SetMaxLength(1);
  EdPunkte.SetHint("0 bis 7 ");
  EdNote.SetReadOnly(true);
  EdNote.SetMaxLength(2);
  EdNote.SetTabStop(false);
  EdPreis.SetMaxLength(5);
  EdPreis.SetDataColumn(std::string(kAliasShow) + ":AUSPOS.PREIS");
  EdPreis.SetHint("5=E, 6=SE, 7=RZ, 8=Z, 9=SZ");
  EdPreisNr.SetMaxLength(4);
  EdFKl.SetMaxLength(1);
  BtnHilfePunkte.SetCaption("?");
  BtnHilfeFKl.SetCaption("?");
  BtnOK.SetCaption("&OK");
  // Return presses OK from the entry fields, so "95 Punkte sg E" takes just 5, 5, Return.
  BtnOK.SetDefault(true);
  BtnFertig.SetCaption("Erfassung abbrechen");
  Place(LPunkte, 0, 3);
  Place(LNote, 0, 5);
  Place(LPreis, 0, 6);
  Place(LPreisNr, 0, 7);
  Place(LFKl, 0, 8);
  Place(LKaefig, 1, 0);
  Place(EdKaefig, 1, 1, 60);
  Place(EdKaefigAlpha, 1, 2, 20);
  Place(EdPunkte, 1, 3, 30);
  Place(BtnHilfePunkte, 1, 4, 20);
  Place(EdNote, 1, 5, 30);
  Place(EdPreis, 1, 6, 70);
  Place(EdPreisNr, 1, 7, 50);
  Place(EdFKl, 1, 8, 30);
  Place(BtnHilfeFKl, 1, 9, 20);
  Place(BtnOK, 1, 10);
  Place(BtnFertig, 1, 11);
  // The numbers follow the list from 0 to 8, in the order of typing: the range first, then the
  // edit line. A new field belongs at its place in this list, not at the end.
  int order = 0;
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&EdVonKaefig, &EdBisKaefig, &BtnSuchen, &EdPunkte,
                                                              &EdPreis, &EdPreisNr, &EdFKl, &BtnOK, &BtnFertig})
    c->SetTabOrder(order++);

  SGrdBewErf.SetAlign(ui::alClient);
  SGrdBewErf.SetColCount(3 * kScoreBlockColumns);
  // Row 0 holds the headings, so the rows 1 to 20 given by GridPlace address the grid directly.
  SGrdBewErf.SetRowCount(kScoreBlockRows + 1);
  SGrdBewErf.SetFixedRows(1);
  SGrdBewErf.SetFixedCols(0);
  SGrdBewErf.SetTabStop(false);
  // Twenty rows and the headings in view at once beside the edit line's panels.
  SGrdBewErf.SetDefaultRowHeight(22);

  // The twenty short names in two columns of ten (1 to 10, then 11 to 20), so that the window
  // keeps to a screen 768 pixels high; narrow beside the three blocks of the grid, the short
  // names fit and the note wraps.
  PanelPreise.SetAlign(ui::alRight);
  PanelPreise.SetLayoutKind(ui::lkGrid);
  PanelPreise.SetSpacing(4);
  LAngelegt.SetCaption("angelegte Preise");
  LAngelegt.SetLayoutCell(0, 0, 2);
  for (int i = 0; i < 20; ++i) {
    EdPreise[i] = std::make_unique<ui::TEdit>(&PanelPreise, "Edit" + std::to_string(i + 1));
    EdPreise[i]->SetColor(ui::clYellow);
    EdPreise[i]->SetReadOnly(true);
    EdPreise[i]->SetTabStop(false);
    // Row 0 is the caption and row 11 the note. Prize 1 (i = 0) goes to row 1 of the left column,
    // prize 10 to row 10, and prize 11 (i = 10) to row 1 of the right column.
    EdPreise[i]->SetLayoutCell(1 + i % 10, i / 10);
    // The index is captured by value: a reference to the loop variable would be dangling by the
    // time of the click.
    EdPreise[i]->OnClick = [this, i](ui::TObject&) { EditClick(i); };
  }
  LMausklick = std::make_unique<ui::TLabel>(&PanelPreise, "LMausklick");
  LMausklick->SetCaption("Auswahl durch Mausklick möglich");
  LMausklick->SetWordWrap(true);
  LMausklick->SetLayoutCell(11, 0, 2);
  // A block of the grid is 50 + 15 + 36 + 36 + 70 + 50 + 30 = 287 wide, three of them 861. With
  // these 116 that makes 977 of the window's 1016, which leaves little room for wider columns.
  PanelPreise.SetWidth(116);

  PanelKnoepfe.SetAlign(ui::alBottom);
  PanelKnoepfe.SetLayoutKind(ui::lkRow);
  BtnEnde.SetCaption("&Ende");

  OnShow = [this](ui::TObject&) { FormShow(); };
  EdVonKaefig.OnExit = [this](ui::TObject&) { EdVonKaefigExit(); };
  EdBisKaefig.OnExit = [this](ui::TObject&) { EdBisKaefigExit(); };
  EdPunkte.OnKeyPress = [this](ui::TObject&, char32_t& key) { EdPunkteKeyPress(key); };
  EdNote.OnEnter = [this](ui::TObject&) { EdNoteEnter(); };
  // The same handler serves key release and text change, so it has to bear being called twice for
  // one digit.
  EdPreis.OnKeyUp = [this](ui::TObject&, std::uint16_t&, ui::TShiftState) { EdPreisKeyUp(); };
  EdPreis.OnChange = [this](ui::TObject&) { EdPreisKeyUp(); };
  EdFKl.OnExit = [this](ui::TObject&) { EdFKlExit(); };
  BtnSuchen.OnClick = [this](ui::TObject&) { BtnSuchenClick(); };
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  BtnFertig.OnClick = [this](ui::TObject&) { BtnFertigClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  BtnHilfeBewerf.OnClick = [this](ui::TObject&) { BtnHilfeBewerfClick(); };
  BtnHilfePunkte.OnClick = [this](ui::TObject&) { BtnHilfePunkteClick(); };
  BtnHilfeFKl.OnClick = [this](ui::TObject&) { BtnHilfeFKlClick(); };
  // The first window created takes the global pointer; a further one leaves it alone, and the
  // destructor clears it only for the window it points to.
  if (!FBewErf) FBewErf = this;
}

TFBewErf::~TFBewErf() {
  if (FBewErf == this) FBewErf = nullptr;
}

// True while the focus is on its way to "Ende". The exit handlers ask it first, so that a wrong
// entry in a field does not keep the user from closing the window.
bool TFBewErf::Ending() const { return FocusingControl() == &BtnEnde; }

void TFBewErf::ShowJudgedCount() {
  // Counted afresh each time: rows judged, reset or deleted elsewhere count as they are stored.
  try {
    // If counting fails, the error is shown and the field keeps its previous number. The exception
    // stops here, so a result that is already stored is not reported as failed by
    // BewertungSchreiben.
    EdErfasst.SetText(std::to_string(store_.JudgedCount()));
  } catch (const std::exception& error) {
    ShowJudgingError(error);
  }
}

void TFBewErf::FormShow() {
  for (int block = 0; block < 3; ++block)
    for (int c = 0; c < kScoreBlockColumns; ++c) {
      SGrdBewErf.SetCells(block * kScoreBlockColumns + c, 0, kHeadings[c]);
      SGrdBewErf.SetColWidths(block * kScoreBlockColumns + c, kWidths[c]);
    }
  MaskeLeeren();
  try {
    // A failure is shown and the window stays usable.
    PreiseLaden();
  } catch (const std::exception& error) {
    ShowJudgingError(error);
  }
  EdVonKaefig.SetFocus();
  ShowJudgedCount();
}

void TFBewErf::EdVonKaefigExit() {
  // A refused number ends the handler before the focus is moved on to "bis".
  if (Ending() || !FFn->GanzzahlPruefen(EdVonKaefig)) return;
  // Undoes the caption "Liste ist komplett erfasst" that the end of the previous list left on the
  // button.
  BtnFertig.SetCaption("Erfassung abbrechen");
  // The focus goes to "bis" whatever was clicked: a click on "Anzeigen" out of "von" lands there
  // too and shows no list yet.
  EdBisKaefig.SetFocus();
}

void TFBewErf::EdBisKaefigExit() {
  // A range refused from "Anzeigen" (Alt+A in "bis") puts the focus back to "von": leaving "bis"
  // for it shows nothing a second time.
  if (Ending() || showing_ || !FFn->GanzzahlPruefen(EdBisKaefig)) return;
  ListeAnzeigen();
}

void TFBewErf::BtnSuchenClick() {
  // Pressed from a field (Alt+A), the field is not left: both numbers are checked here.
  if (!FFn->GanzzahlPruefen(EdVonKaefig) || !FFn->GanzzahlPruefen(EdBisKaefig)) return;
  ListeAnzeigen();
}

// Loads and shows the range, or refuses it as a whole. The checks come before ListeLaden, so a
// refusal leaves rows_ and the grid as they were.
void TFBewErf::ListeAnzeigen() {
  // Set for the whole call and reset on each return, also the early ones. The SetFocus calls below
  // can leave "bis", whose exit handler would otherwise start the list again.
  const rtl::FlagScope showing(showing_);
  const int from = rtl::StrToIntDef(EdVonKaefig.Text(), 0);
  const int to = rtl::StrToIntDef(EdBisKaefig.Text(), 0);
  std::vector<TCageRow> rows;
  // The range counts both ends: 1 to 60 gives 59 and is read, 1 to 61 gives 60 and is refused
  // below without a query.
  if (to - from < kScoreListRows) {
    try {
      rows = store_.LoadList(from, to);
    } catch (const std::exception& error) {
      ShowJudgingError(error);
      EdVonKaefig.SetFocus();
      return;
    }
  }
  // Cage letters can put more rows into a range than the grid shows: such a list is refused too.
  if (to - from >= kScoreListRows || static_cast<int>(rows.size()) > kScoreListRows) {
    ShowJudgingNote({"Es können maximal 60 Postitionen (Käfig-Nummern) in einem Durchgang erfasst werden.",
                     "Damit Korrekturen (Zeile ausgelassen oder doppelt erfasst) übersichtlich bleiben, sollte jede "
                     "Spalte der PR-Liste einzeln aufgerufen werden"});
    EdVonKaefig.SetFocus();
    return;
  }
  // A cage that two animals hold: the lines typed for it could not tell which animal the judge
  // meant, so the list waits until the catalogue gives each animal a cage of its own.
  if (const std::vector<std::string> shared = SharedCages(rows); !shared.empty()) {
    std::vector<std::string> lines;
    for (const std::string& cage : shared) lines.push_back(SharedCageText(cage));
    lines.push_back("Gleiche Käfig-Nummern müssen mit zusätzlichen Buchstaben wie a, b, c usw. eindeutig gemacht "
                    "werden (Katalogisieren: Meldung nachträglich katalogisieren)");
    ShowJudgingNote(lines, {ui::clWindow, ui::clRed});
    EdVonKaefig.SetFocus();
    return;
  }
  ListeLaden(rows);
  // ListeLaden has used both as its writing position and left them on the last row, so entry is
  // set back to the first.
  FZeile = 1;
  FSpalte = 0;
  ZeileAnzeigen();
  EdPunkte.SetFocus();
}

void TFBewErf::ListeLaden(const std::vector<TCageRow>& rows) {
  FZeile = 0;
  FSpalte = 0;
  // Keeps the rows as stored. The grid shows the letter trimmed, while the write needs it
  // unchanged to find the row.
  rows_ = rows;
  LPRName.SetCaption(rows.empty() ? std::string() : rows.front().judge);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Blocks fill from top to bottom: the 21st row (i = 20) starts at row 1, column 7, and its
    // flag goes to column 13.
    const TGridPlace place = GridPlace(static_cast<int>(i));
    FZeile = place.row;
    FSpalte = place.column;
    const TCageRow& r = rows[i];
    const std::string cells[kScoreBlockColumns] = {std::to_string(r.cage), rtl::TrimRight(r.letter),
                                                   std::to_string(r.points), r.note, r.prize,
                                                   PrizeNumberCell(r.prize_number), r.flag};
    for (int c = 0; c < kScoreBlockColumns; ++c) SGrdBewErf.SetCells(FSpalte + c, FZeile, cells[c]);
  }
}

// Takes cage and letter from the grid and empties the rest: a cage judged before is typed afresh,
// not edited. Its old result stays visible in the grid until OK replaces it.
void TFBewErf::ZeileAnzeigen() {
  EdKaefig.SetText(SGrdBewErf.Cells(FSpalte, FZeile));
  EdKaefigAlpha.SetText(SGrdBewErf.Cells(FSpalte + 1, FZeile));
  EdPunkte.Clear();
  EdNote.Clear();
  EdPreis.Clear();
  EdFKl.Clear();
  // "0" stands for no prize number, so OK can follow without a visit to this field.
  EdPreisNr.SetText("0");
  EdPunkte.SetFocus();
  BtnOK.SetEnabled(true);
}

// Handles one key as a complete entry: "5" puts "sg" into the grade and "5" into the points and
// moves on to the prize; "l" gives "l." and "0".
void TFBewErf::EdPunkteKeyPress(char32_t& key) {
  if (key < 32) return;  // editing keys
  // Characters from 128 on are refused before the cast, which could otherwise turn one into a
  // different key.
  const TScoreKey meaning = key < 128 ? ScoreKey(static_cast<char>(key)) : TScoreKey{};
  // Swallows the key, so the field holds just what is set below. Otherwise "l" would be typed into
  // it beside the "0".
  key = 0;
  if (!meaning.valid) {
    EdPunkte.Clear();
    ui::ShowMessage("Punkte verkehrt");
    EdPunkte.SetFocus();
    return;
  }
  EdNote.SetText(meaning.note);
  EdPunkte.SetText(meaning.points_field);
  // "e" empties the whole line. The blank grade then leads to 0 points, and saving puts the cage
  // back to not judged.
  if (meaning.clears) {
    EdPreis.SetText(" ");
    EdPreisNr.Clear();
    EdFKl.SetText(" ");
  }
  EdPreis.SetFocus();
}

void TFBewErf::EdNoteEnter() {
  ShowJudgingNote({"die Note wird aus der Punktzahl gebildet, bitte geben Sie jetzt die Punktzahl ein"});
  EdPunkte.SetFocus();
}

void TFBewErf::EdPreisKeyUp() {
  // Reacts to typing alone: when ZeileAnzeigen or EditClick sets the prize from another field, the
  // focus must not jump.
  if (Ending() || ActiveControl() != &EdPreis) return;
  if (const auto prize = PrizeForDigit(EdPreis.Text())) {
    // This may raise the change event again; that call ends at once, since "E" is no prize digit.
    EdPreis.SetText(*prize);
    EdPreisNr.SetFocus();
  }
}

void TFBewErf::EditClick(int index) {
  EdPreis.SetText(EdPreise[index]->Text());
  // Goes on to the prize number, as after a typed prize digit.
  EdPreisNr.SetFocus();
}

// Only gives the message. The letter stays in the field and the focus goes where it was going; on
// saving, StoredFlag turns a refused letter into the blank flag.
void TFBewErf::EdFKlExit() {
  // "Erfassung abbrechen" and "Ende" go through whatever the line holds: nothing to check.
  if (FlagAllowed(EdFKl.Text()) || Ending() || FocusingControl() == &BtnFertig) return;
  ShowJudgingNote({"Im Feld f.Kl. sind nur folgende Eingaben erlaubt:", "\"k\"  für fK (falsche Klasse)",
                   "\"r\"  für f.R. (falscher Ring)", "\"g\"  für gek. (gekennzeichnet)", "oder keine Eingabe"},
                  {ui::clYellow, ui::clWindowText});
}

// Saves the line in a fixed order: checks, database, grid, next line. A failed check after the
// flag's puts the focus on the field at fault and returns with nothing written.
void TFBewErf::BtnOKClick() {
  // Return or Alt+O in f.Kl. saves without leaving it: its check runs here, as on leaving.
  if (ActiveControl() == &EdFKl) EdFKlExit();
  // Points are the one entry a line cannot do without. This also catches OK pressed before a list
  // is shown. "e" passes, as it leaves "0" in the field.
  if (EdPunkte.Text().empty()) {
    EdPunkte.SetFocus();
    return;
  }
  // The number is empty after "e" or when the user deletes it; both count as 0 instead of failing
  // the check below.
  if (EdPreisNr.Text().empty()) EdPreisNr.SetText("0");
  if (!rtl::TryStrToInt(EdPreisNr.Text(), FPreisNr)) {
    ui::ShowMessage("Preis-Nummer muss eine Zahl sein");
    EdPreisNr.SetFocus();
    EdPreisNr.SelectAll();
    return;
  }
  FPreisOK = PreisPruefen();
  // An unknown prize is a question, not an error: "no" returns to the prize, "yes" stores it as
  // typed.
  if (!FPreisOK &&
      !ShowJudgingNote({"Dieser Preis ist nicht hinterlegt - soll er trotzdem übernommen werden?"}, {}, true)) {
    EdPreis.SetFocus();
    return;
  }
  // Worked out ahead of the write because BewertungSchreiben and ZeileInsGitter both use it: "5"
  // with "sg" becomes 95, "0" with "l." stays 0.
  FPunkte = ScorePoints(EdPunkte.Text(), EdNote.Text());
  if (!BewertungSchreiben()) return;
  ZeileInsGitter();
  Advance();
  // An empty cage cell marks the end of the list. After the third of three cages row 4 is empty,
  // so the focus goes to the button that puts the list away.
  if (!SGrdBewErf.Cells(FSpalte, FZeile).empty()) {
    ZeileAnzeigen();
  } else {
    EdKaefig.Clear();
    EdKaefigAlpha.Clear();
    BtnFertig.SetCaption("Liste ist komplett erfasst");
    BtnFertig.SetFocus();
  }
}

// Goes down the block and then to the top of the next: from row 20, column 0 to row 1, column 7.
// It must keep to the order of GridPlace, by which the list was laid out.
void TFBewErf::Advance() {
  if (++FZeile == kScoreBlockRows + 1) {
    FZeile = 1;
    FSpalte += kScoreBlockColumns;
  }
}

bool TFBewErf::BewertungSchreiben() {
  const int index = ListIndex();
  // Outside the loaded rows there is no cage to write, for example after MaskeLeeren has emptied
  // rows_. The line is then neither stored nor copied to the grid.
  if (index < 0 || index >= static_cast<int>(rows_.size())) return false;
  TScore score;
  score.cage = rows_[index].cage;
  // Taken from rows_, not from the edit field: the field shows "" for a cage without a letter,
  // where the row holds " ".
  score.letter = rows_[index].letter;
  score.points = FPunkte;
  score.note = EdNote.Text();
  score.prize = EdPreis.Text().empty() ? " " : EdPreis.Text();
  score.prize_number = FPreisNr;
  score.flag = StoredFlag(EdFKl.Text());
  try {
    // The returned change of the count is not used, since ShowJudgedCount below reads the count
    // anew.
    store_.Save(score);
  } catch (const std::exception& error) {
    // Nothing of this cage is stored: the line stays on it for another try.
    ShowJudgingNote({"Die Bewertung für Käfig-Nr. " + CageName(score.cage, score.letter) + " wurde nicht gespeichert:",
                     error.what()},
                    {ui::clWindow, ui::clRed});
    EdPunkte.SetFocus();
    return false;
  }
  ShowJudgedCount();
  return true;
}

// Runs after the write, so the grid does not show a result that failed to be stored. The flag
// appears in its short form here, "fK", whereas ListeLaden shows the stored "f.Kl." when the range
// is called up again.
void TFBewErf::ZeileInsGitter() {
  const std::string cells[kScoreBlockColumns] = {EdKaefig.Text(),
                                                 EdKaefigAlpha.Text(),
                                                 std::to_string(FPunkte),
                                                 EdNote.Text(),
                                                 EdPreis.Text(),
                                                 PrizeNumberCell(FPreisNr),
                                                 ShownFlag(EdFKl.Text())};
  for (int c = 0; c < kScoreBlockColumns; ++c) SGrdBewErf.SetCells(FSpalte + c, FZeile, cells[c]);
}

// Empties the window but not the database: the lines saved so far stay stored.
void TFBewErf::MaskeLeeren() {
  EdVonKaefig.SetText("0");
  EdBisKaefig.SetText("0");
  LPRName.SetCaption("");
  for (ui::TEdit* e : {&EdKaefig, &EdKaefigAlpha, &EdPunkte, &EdNote, &EdPreis, &EdPreisNr, &EdFKl}) e->Clear();
  // Stopping at the first empty cage of the left block is enough, because the blocks fill in
  // order: 7 cages end it at row 8, and with 45 the left block is full, so all 20 rows are
  // cleared. The inner loop covers all three blocks.
  for (int row = 1; row <= kScoreBlockRows && !SGrdBewErf.Cells(0, row).empty(); ++row)
    for (int c = 0; c < SGrdBewErf.ColCount(); ++c) SGrdBewErf.SetCells(c, row, "");
  // Without this, OK could still write to a cage of the list that was put away.
  rows_.clear();
}

void TFBewErf::PreiseLaden() {
  // Assigned once the load has succeeded, so a failed read leaves the earlier table and the
  // displayed names in step.
  prizes_ = store_.LoadPrizeTable();
  for (int i = 0; i < 20; ++i) EdPreise[i]->SetText(prizes_.names[i]);
}

// Serves for breaking off and for a completed list alike. Lines confirmed with OK are already
// stored; what is lost is the line still being typed.
void TFBewErf::BtnFertigClick() {
  MaskeLeeren();
  EdVonKaefig.SetFocus();
  ShowJudgedCount();
}

// Names the cages still without a grade before closing, if the user wants to see them.
void TFBewErf::BtnEndeClick() {
  MaskeLeeren();
  try {
    const std::vector<TCageRow> open = store_.OpenCages();
    if (open.empty()) {
      ShowJudgingNote({"Für alle Käfig-Nummern sind die Bewertungen erfasst"});
    } else if (ShowJudgingNote({"Für " + std::to_string(open.size()) + " Nummern sind noch keine Bewertungen erfasst",
                                "Sollen die Nummern angezeigt werden?"},
                               {ui::clWindow, ui::clRed}, true)) {
      std::vector<std::string> lines;
      for (const TCageRow& r : open) lines.push_back(std::to_string(r.cage) + " " + r.letter + " " + r.judge);
      ShowJudgingNote(lines);
    }
  } catch (const std::exception& error) {
    ShowJudgingError(error);
  }
  // Outside the try block, so the window also closes when the open cages could not be read.
  Close();
}

void TFBewErf::BtnHilfeBewerfClick() { help_.ShowModal(); }

void TFBewErf::BtnHilfePunkteClick() {
  ShowJudgingNote({"eingegeben wird die Einerstelle der Punktzahl - also 4 für 94 (der Wert 90 wir automatisch dazu "
                   "addiert)",
                   "weitere Eingaben wenn keine Punkte vergeben werden:", "\"l\"  für leer", "\"u\"  für ungenügend",
                   "\"o\"  für ohne Bewertungsnote", "\"m\"  für unnatürliche Merkmale", "\"n\"  für nicht anerkannt"},
                  {ui::clYellow, ui::clWindowText});
  // Returns to the points, so that typing goes on where the help was needed.
  EdPunkte.SetFocus();
}

void TFBewErf::BtnHilfeFKlClick() {
  ShowJudgingNote({"Folgende Eingaben sind erlaubt:", "\"k\"  für fK (falsche Klasse)", "\"r\"  für f.R. (falscher Ring)",
                   "\"g\"  für gek. (gekennzeichnet)"},
                  {ui::clYellow, ui::clWindowText});
}

}  // namespace kw
