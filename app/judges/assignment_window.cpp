/*
 * Lets the user pick a judge, edit his cage ranges in a grid and save or delete them, and rebuilds
 * the catalogue when the window closes. A search sets the judge's number and name and loads his
 * ranges; every way out of that state, by another search, "Speichern", "Ende" or the close box,
 * goes through the same checked save. An empty name caption means that no judge is loaded, and a
 * copy of the loaded cells tells whether something was typed since. "Ende" decides by a flag
 * whether the rebuild runs, and the close handler reads it.
 */
#include "app/judges/assignment_window.h"

#include <exception>

#include "app/judges/judge_messages.h"
#include "platform/rtl/exceptions.h"
#include "app/judges/judge_register.h"
#include "app/judges/judge_replacement.h"
#include "app/judges/judge_search.h"
#include "platform/rtl/convert.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// Nine ranges are in view; more scroll.
constexpr int kGridRows = 100;

constexpr int kRowHeight = 26;

}  // namespace

TFPreint::TFPreint(TSqlExecutor& executor) : ui::TForm("FPreint"), executor_(executor), store_(executor) {
  SetCaption("Einteilen der Preisrichter");
  SetPosition(ui::poScreenCenter);
  SetWidth(520);
  SetHeight(640);
  MHinweis.SetAlign(ui::alTop);
  MHinweis.SetHeight(110);
  MHinweis.SetReadOnly(true);
  MHinweis.SetColor(ui::clYellow);
  MHinweis.SetTabStop(false);
  for (const char* line : {"Die vom VDRP zugelassenen Preisrichter sind bereits erfasst und können ausgewählt werden.",
                           "Gesucht wird mit dem Nachnamen oder einem zusammenhängenden Teil davon;",
                           "Groß- und Kleinschreibung ist zu beachten.",
                           "Jede Eingabe \"von Käfig-Nr: bis Käfig-Nr:\" ergibt einen Bewertungsauftrag,",
                           "der mehrere Rassen und Farben umfassen kann."})
    MHinweis.Lines().Add(line);
  PnlPR.SetAlign(ui::alTop);
  PnlPR.SetLayoutKind(ui::lkRow);
  BtnPRSuchen.SetCaption("Einen &Preisrichter suchen");
  BtnPRSuchen.SetWidth(200);
  Label1.SetCaption("bearbeitet wird:");
  LName.SetWidth(180);
  LName.SetFontBold(true);
  LKaefig.SetAlign(ui::alTop);
  LKaefig.SetCaption("Käfig-Nr");
  SGrdPreint.SetAlign(ui::alTop);
  // The heading and nine ranges in view, whole rows only.
  SGrdPreint.SetDefaultRowHeight(kRowHeight);
  SGrdPreint.SetHeight(10 * kRowHeight + 2);
  SGrdPreint.SetColCount(2);
  // Row 0 is the heading, so the grid takes 99 ranges.
  SGrdPreint.SetRowCount(kGridRows);
  SGrdPreint.SetFixedCols(0);
  SGrdPreint.SetFixedRows(1);
  SGrdPreint.Options().Editing = true;
  // A range is typed as "von", Tab, "bis": Tab goes from cell to cell and leaves the grid after its last.
  SGrdPreint.Options().Tabs = true;
  LNummern.SetAlign(ui::alTop);
  MPRNamen.SetAlign(ui::alTop);
  MPRNamen.SetHeight(80);
  MPRNamen.SetReadOnly(true);
  MPRNamen.SetColor(ui::clYellow);
  MPRNamen.SetTabStop(false);
  for (const char* line : {"die Namen der Preisrichter", "werden in den Katalog", "übernommen.", "Bitte warten!"})
    MPRNamen.Lines().Add(line);
  LPRName.SetAlign(ui::alTop);
  LbisKaefig.SetAlign(ui::alTop);
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnSpeichern.SetCaption("&Speichern");
  BtnLoeschen.SetCaption("Löschen");
  BtnEnde.SetCaption("Ende");
  BtnErsatz.SetCaption("ersetzen durch");
  BtnErsatz.SetVisible(false);

  OnShow = [this](ui::TObject&) { FormShow(); };
  OnCloseQuery = [this](ui::TObject&, bool& can_close) { FormCloseQuery(can_close); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { FormClose(); };
  BtnPRSuchen.OnClick = [this](ui::TObject&) { BtnPRSuchenClick(); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  BtnErsatz.OnClick = [this](ui::TObject&) { BtnErsatzClick(); };
  SGrdPreint.OnExit = [this](ui::TObject&) { SGrdPreintExit(); };
  // The first window made takes the global pointer. A later one leaves it alone, which is why the
  // destructor clears it only when it points to this very object.
  if (!FPreint) FPreint = this;
}

TFPreint::~TFPreint() {
  if (FPreint == this) FPreint = nullptr;
}

std::vector<std::pair<std::string, std::string>> TFPreint::Cells() const {
  std::vector<std::pair<std::string, std::string>> cells;
  for (int r = 1; r < SGrdPreint.RowCount(); ++r) cells.push_back({SGrdPreint.Cells(0, r), SGrdPreint.Cells(1, r)});
  return cells;
}

// Range i goes into row i + 1, below the heading. All further rows are emptied, so nothing of the
// previous judge stays: two ranges fill rows 1 and 2 and clear 3 to 99.
void TFPreint::SetRanges(const std::vector<TCageRange>& ranges) {
  for (int r = 1; r < SGrdPreint.RowCount(); ++r) {
    const bool used = r - 1 < static_cast<int>(ranges.size());
    SGrdPreint.SetCells(0, r, used ? std::to_string(ranges[r - 1].first) : "");
    SGrdPreint.SetCells(1, r, used ? std::to_string(ranges[r - 1].last) : "");
  }
  // The next judge's typing starts at the first range, not where the last judge's ended.
  SGrdPreint.SelectCell(0, 1);
}

void TFPreint::FormShow() {
  SGrdPreint.SetCells(0, 0, "von Käfig-Nr.");
  SGrdPreint.SetCells(1, 0, "bis Käfig-Nr.");
  SGrdPreint.SetColWidths(0, 90);
  SGrdPreint.SetColWidths(1, 90);
  SGrdPreint.SelectCell(0, 1);
  // An earlier closing with "nein" may have left this false, and "Ende" may have left the buttons
  // disabled; both are set back for the new showing.
  FUebernehmen = true;
  for (ui::TButton* b : {&BtnSpeichern, &BtnLoeschen, &BtnEnde}) b->SetEnabled(true);
  BtnSpeichern.SetDefault(false);
  MPRNamen.SetVisible(false);
  for (ui::TLabel* l : {&LName, &LPRName, &LbisKaefig, &LNummern}) l->SetCaption("");
  BtnPRSuchen.SetFocus();
  try {
    store_.PrepareTables();
  } catch (const rtl::Exception& e) {
    ShowLines({"die Tabellen der Preisrichter-Einteilung konnten nicht angelegt werden:", ErrorText(e)});
  }
}

void TFPreint::BtnPRSuchenClick() { PreisrichterWaehlen(); }

void TFPreint::PreisrichterWaehlen() {
  // Asked before the search, while the old judge and his cells are still there. "Yes" with a
  // refused save stops here and keeps the grid for correction. "No" writes nothing, and the typed
  // cells stay until another judge is actually chosen.
  if (!LName.Caption().empty() && Changed()) {
    if (AskLines({"die Einteilung von " + LName.Caption() + " wurde geändert.", "Soll sie zuerst gespeichert werden?"})) {
      if (!EinteilungSpeichern()) return;
    }
  }
  const int chosen = SearchJudge();
  // A cancelled search keeps the judge that is loaded.
  if (chosen == 0) return;
  const std::optional<TJudge> judge = TJudgeRegister(executor_).Find(chosen);
  if (!judge) return;
  // The number and the name must both be set before loading, since the store finds rows by number
  // and older rows by name.
  FPRID = chosen;
  LName.SetCaption(judge->ShowName());
  EinteilungLaden();
  BtnSpeichern.SetDefault(true);
  BtnSpeichern.SetFocus();
}

void TFPreint::EinteilungLaden() {
  const std::vector<TCageRange> ranges = store_.Ranges(FPRID, LName.Caption());
  SetRanges(ranges);
  // Read back from the grid and not built from the ranges, so that Changed() compares like with
  // like. The comparison is by text: "01" typed over "1" counts as a change.
  loaded_ = Cells();
  LNummern.SetCaption(ranges.empty() ? "" : std::to_string(CountCages(ranges)));
}

// Shows a running total of the cells as typed, without checking them. Like the save, it stops at
// the first row without a first cage. Ranges 1-10 and 21-25 give 10 + 5 = 15; a reversed 50-10
// adds 10 - 50 + 1 = -39. With an empty first cell or "nein" the label keeps its last value.
void TFPreint::SGrdPreintExit() {
  const std::string first = SGrdPreint.Cells(0, 1);
  if (first.empty() || IsNo(first)) return;
  int sum = 0;
  for (const auto& [von, bis] : Cells()) {
    if (von.empty()) break;
    int v = 0, b = 0;
    // A cell that is no number counts nothing here; the save names its row.
    if (rtl::TryStrToInt(von, v) && rtl::TryStrToInt(bis, b)) sum += b - v + 1;
  }
  LNummern.SetCaption(std::to_string(sum));
}

void TFPreint::BtnSpeichernClick() {
  if (LName.Caption().empty()) {
    ShowLines({"Speichern ist ohne Preisrichter nicht möglich"});
    return;
  }
  // The total has to be taken before the save, because a successful save empties the grid.
  // MaskeLeeren leaves the label alone, so the number of the judge just saved stays in view.
  SGrdPreintExit();
  EinteilungSpeichern();
  BtnPRSuchen.SetFocus();
}

bool TFPreint::EinteilungSpeichern() {
  const TRangeCheck check = CheckRangeCells(Cells(), [this](int cage) { return store_.CageExists(cage); });
  // True means that the caller may go on, not that something was written; the grid keeps its
  // "nein".
  if (check.skip) return true;
  if (!check.ok) {
    if (check.emphasised) ShowWarning(check.message);
    else ShowLines({check.message});
    return false;
  }
  if (LName.Caption().empty()) {
    // With no judge and no ranges there is nothing to lose, so an empty window can be closed.
    if (check.ranges.empty()) return true;
    ShowLines({"Speichern ist ohne Preisrichter nicht möglich"});
    return false;
  }
  try {
    // An empty list is passed on as well: a loaded judge whose grid was cleared by hand loses his
    // stored ranges, just as with "Löschen".
    store_.ReplaceRanges(FPRID, LName.Caption(), check.ranges);
  } catch (const rtl::Exception& e) {
    ShowLines({"die Einteilung wurde nicht gespeichert:", ErrorText(e)});
    return false;
  }
  MaskeLeeren();
  return true;
}

// Only the caption marks the judge as gone; FPRID keeps its old number, so test the caption before
// using it. Renewing loaded_ keeps Changed() false for the emptied grid.
void TFPreint::MaskeLeeren() {
  LName.SetCaption("");
  SetRanges({});
  loaded_ = Cells();
}

void TFPreint::BtnLoeschenClick() {
  // Without a loaded judge only the grid is cleared. When the removal fails, the judge and his
  // cells stay as they are.
  if (!LName.Caption().empty()) {
    try {
      store_.RemoveRanges(FPRID, LName.Caption());
    } catch (const rtl::Exception& e) {
      ShowLines({"die Einteilung wurde nicht gelöscht:", ErrorText(e)});
      return;
    }
  }
  MaskeLeeren();
  LNummern.SetCaption("");
}

void TFPreint::BtnEndeClick() {
  LNummern.SetCaption("");
  const bool no = IsNo(SGrdPreint.Cells(0, 1));
  if (!EinteilungSpeichern()) return;
  // The rebuild processes window messages while it runs, and disabled buttons keep a click from
  // starting a second action meanwhile. FormCloseQuery enables them again if closing is refused,
  // FormShow at the next showing.
  for (ui::TButton* b : {&BtnSpeichern, &BtnLoeschen, &BtnEnde}) b->SetEnabled(false);
  FUebernehmen = !no;
  // "nein" leaves without a save and without the rebuild, whatever the rows below it hold: the
  // grid is emptied with it, so that the save on closing has nothing to write or refuse, and the
  // loaded judge's ranges stay as stored.
  if (no) MaskeLeeren();
  Close();
}

void TFPreint::FormCloseQuery(bool& can_close) {
  // After "Ende" this is the second save in a row. The first one left neither judge nor ranges, so
  // it passes without writing; with the close box it is the only one.
  can_close = EinteilungSpeichern();
  if (!can_close) {
    for (ui::TButton* b : {&BtnSpeichern, &BtnLoeschen, &BtnEnde}) b->SetEnabled(true);
  }
}

void TFPreint::FormClose() {
  // The messages of the rebuild must not find the window still closing.
  const ui::TModalResult closing = ModalResult();
  SetModalResult(ui::mrNone);
  MPRNamen.SetVisible(true);
  // Lets the waiting notice be painted before the rebuild occupies the program.
  ui::Application().ProcessMessages();
  if (FUebernehmen) KatalogUebernehmen();
  MPRNamen.SetVisible(false);
  SetModalResult(closing);
}

void TFPreint::KatalogUebernehmen() {
  std::vector<TNameNotice> notices;
  try {
    notices = store_.Rebuild([this](const TAssignmentRow& row) {
      LPRName.SetCaption(row.name);
      LbisKaefig.SetCaption(std::to_string(row.last));
      ui::Application().ProcessMessages();
    });
  } catch (const rtl::Exception& e) {
    ShowLines({"die Namen der Preisrichter wurden nicht in den Katalog übernommen;", "es wurde nichts geändert:",
            ErrorText(e)});
    return;
  }
  if (notices.empty()) return;
  std::vector<std::string> lines;
  // Three lines for each notice, gathered in one message: two notices make six lines and need one
  // click.
  for (const TNameNotice& n : notices) {
    lines.push_back("Namensgleichheit bei Aussteller und Preisrichter");
    lines.push_back("PR- / Aussteller-Name: " + n.name);
    lines.push_back("bei Käfig-Nr.:  " + std::to_string(n.cage));
  }
  ShowLines(lines);
}

void TFPreint::BtnErsatzClick() {
  // The ranges come from the grid, not from PREINT, so unsaved corrections go to the new judge
  // too. "nein" in the first cell counts as no ranges and ends in the request to load a judge
  // first.
  const TRangeCheck check = CheckRangeCells(Cells(), [this](int cage) { return store_.CageExists(cage); });
  if (!check.ok) {
    ShowLines({check.message});
    return;
  }
  const std::vector<TCageRange> ranges = check.skip ? std::vector<TCageRange>{} : check.ranges;
  if (FPRID == 0 || LName.Caption().empty() || ranges.empty()) {
    ShowLines({"zum Ersetzen zuerst den Preisrichter mit seiner Einteilung suchen"});
    return;
  }
  const int chosen = SearchJudge();
  if (chosen == 0) return;
  SGrdPreintExit();
  TReplacementResult result;
  try {
    result = TJudgeReplacement(executor_).Replace(FPRID, LName.Caption(), ranges, chosen);
  } catch (const rtl::Exception& e) {
    ShowLines({"der Preisrichter wurde nicht ersetzt; es wurde nichts geändert:", ErrorText(e)});
    return;
  }
  if (!result.ok) {
    if (!result.message.empty()) ShowLines({result.message});
    return;
  }
  FPRID = chosen;
  MaskeLeeren();
  ShowLines({result.message});
  // The tables already agree with the new assignment: "Ende" skips the rebuild.
  SGrdPreint.SetCells(0, 1, "nein");
  // Read again so that the "nein" counts as loaded and not as a change. Loading another judge
  // overwrites that cell, and "Ende" then rebuilds as usual.
  loaded_ = Cells();
}

}  // namespace kw
