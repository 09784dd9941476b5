/*
 * Lets the user correct one judge's 30 prize slots in an editable grid, with the judge's breeds
 * and the open donated prizes listed beside it. A search picks the judge through FPreintSuch, then
 * correction_ loads the slots and the window switches from searching to editing. From then on the
 * grid itself holds the working state: copying a prize in, or saving, first reads it with Grid(),
 * and copying writes the result back with SetGrid(). correction_.Loaded() gates copying, saving,
 * deleting and the question on closing, and Idle() leads back to the search state.
 */
#include "app/judges/prize_correction_window.h"

#include <exception>

#include "app/judges/judge_messages.h"
#include "platform/rtl/exceptions.h"
#include "app/judges/judge_register.h"
#include "app/judges/prize_dialogs.h"
#include "platform/rtl/float_format.h"

namespace kw {
namespace {

// Sizes the grid to the list of columns and puts the captions in row 0. It also sets the fixed
// columns to 0, so a grid that needs a fixed column must set it after this call.
void Headings(ui::TStringGrid& grid, const std::vector<std::pair<const char*, int>>& columns) {
  grid.SetColCount(static_cast<int>(columns.size()));
  grid.SetFixedRows(1);
  grid.SetFixedCols(0);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    grid.SetCells(static_cast<int>(c), 0, columns[c].first);
    grid.SetColWidths(static_cast<int>(c), columns[c].second);
  }
}

// Shrinks the grid to the heading row and one blank line. The blank line has to be emptied by
// hand, as it may still hold the first entry of the previous list.
void ClearRows(ui::TStringGrid& grid) {
  grid.SetRowCount(2);
  for (int c = 0; c < grid.ColCount(); ++c) grid.SetCells(c, 1, "");
}

}  // namespace

// The executor is kept by reference and also handed to correction_, so it must outlive the window.
TFPRPreisVerteilung::TFPRPreisVerteilung(TSqlExecutor& executor)
    : ui::TForm("FPRPreisVerteilung"), executor_(executor), correction_(executor) {
  SetCaption("zur Bewertung zugeteilte Rassen");
  SetPosition(ui::poScreenCenter);
  SetWidth(1000);
  SetHeight(760);
  PnlKopf.SetAlign(ui::alTop);
  PnlKopf.SetLayoutKind(ui::lkRow);
  EdName.SetWidth(200);
  BtnSuchen.SetCaption("suchen");
  LPRName.SetCaption("PR-Name");
  LPRAdresse.SetWidth(420);
  PnlTiere.SetAlign(ui::alTop);
  PnlTiere.SetLayoutKind(ui::lkRow);
  LAnzTiereText.SetCaption("Anzahl Tiere:");
  LHinweis.SetCaption("zur Auswahl eines Datensatzes bitte diesen anklicken");
  LHinweis.SetColor(ui::clYellow);
  SGrdPreise.SetAlign(ui::alLeft);
  SGrdPreise.SetWidth(540);
  // One heading row plus the 30 slots; Grid() and SetGrid() rely on rows 1 to 30 being there.
  SGrdPreise.SetRowCount(31);
  Headings(SGrdPreise, {{" ->", 25}, {"Bez.", 60}, {"Anz.", 30}, {"Nr.", 50}, {"bis", 50}, {"Verwendung", 250}, {"ID", 50}});
  // The grey " ->" column is the handle that drags a line to another slot.
  SGrdPreise.SetFixedCols(1);
  SGrdPreise.Options().Editing = true;
  SGrdPreise.Options().RowMoving = true;
  SGrdPreise.Options().ColMoving = true;
  PnlListen.SetAlign(ui::alClient);
  DBGridABW.SetAlign(ui::alTop);
  DBGridABW.SetHeight(300);
  Headings(DBGridABW, {{"Abt", 30}, {"Verwendung", 180}, {"Anz.", 40}, {"verg", 40}, {"Bez.", 50}, {"Wert", 60}, {"Nr.", 50}});
  DBGridPRB.SetAlign(ui::alClient);
  Headings(DBGridPRB, {{"Rasse / Farbe", 260}, {"Anzahl", 60}, {"Gesamt", 60}});
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnSpeichern.SetCaption("&Speichern");
  BtnLoeschen.SetCaption("Preise des PR löschen");
  BtnEnde.SetCaption("Ende");
  OnShow = [this](ui::TObject&) { FormShow(); };
  OnCloseQuery = [this](ui::TObject&, bool& can_close) { FormCloseQuery(can_close); };
  BtnSuchen.OnClick = [this](ui::TObject&) { BtnSuchenClick(); };
  DBGridABW.OnClick = [this](ui::TObject&) { DBGridABWCellClick(); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first window built becomes the global one. A second instance leaves the pointer alone, and
  // the destructor clears it only if it points to the window being destroyed.
  if (!FPRPreisVerteilung) FPRPreisVerteilung = this;
}

TFPRPreisVerteilung::~TFPRPreisVerteilung() {
  if (FPRPreisVerteilung == this) FPRPreisVerteilung = nullptr;
}

// Row r goes to index r - 1, so row 30 fills grid[29]. Column 0 is the drag handle and carries no
// data, so reading starts at column 1. A line dragged elsewhere therefore counts for the slot
// where it now stands.
TSlotGrid TFPRPreisVerteilung::Grid() const {
  TSlotGrid grid;
  for (int r = 1; r <= 30; ++r) {
    const auto cell = [&](int c) { return SGrdPreise.Cells(c, r); };
    grid[r - 1] = {cell(1), cell(2), cell(3), cell(4), cell(5), cell(6)};
  }
  return grid;
}

// The counterpart of Grid(): the order of the cells must match the order read there, shifted by
// the empty handle column. All 30 rows are written, so nothing of the earlier content stays.
void TFPRPreisVerteilung::SetGrid(const TSlotGrid& grid) {
  for (int r = 1; r <= 30; ++r) {
    const TSlotCells& row = grid[r - 1];
    const std::string cells[] = {"", row.designation, row.count, row.number_from, row.number_to, row.text, row.prize};
    for (int c = 0; c < 7; ++c) SGrdPreise.SetCells(c, r, cells[c]);
  }
}

// A default TSlotGrid blanks every slot row. This touches only the display and the name field; the
// loaded judge in correction_ stays as it is.
void TFPRPreisVerteilung::GitterLeeren() {
  EdName.Clear();
  EdName.SetFocus();
  SGrdPreise.SetRow(1);
  SetGrid(TSlotGrid{});
}

void TFPRPreisVerteilung::ClearLists() {
  open_.clear();
  ClearRows(DBGridABW);
  ClearRows(DBGridPRB);
}

// Returns to the search state. Unloading comes with it, so that a later close no longer asks to
// save, and search becomes the default button again while saving is disabled.
void TFPRPreisVerteilung::Idle() {
  correction_.Unload();
  FPRID = 0;
  ClearLists();
  for (ui::TLabel* l : {&LPRID, &LPRAdresse, &LAnzTiere}) l->SetCaption("");
  BtnSuchen.SetEnabled(true);
  BtnSuchen.SetDefault(true);
  BtnEnde.SetEnabled(true);
  BtnSpeichern.SetEnabled(false);
  GitterLeeren();
}

// A missing prize value or a failed check is only reported; the window still opens in its search
// state.
void TFPRPreisVerteilung::FormShow() {
  try {
    if (PrizeValuesMissing(executor_))
      ShowLines({"zum einordnen der Preise muss der Wert für das E und das Z erfasst werden",
                 "Dazu unter Allgemeine Daten verwalten - Preise / Preisgelder aufrufen"});
  } catch (const rtl::Exception& e) {
    ShowLines({ErrorText(e)});
  }
  Idle();
}

// Reads the open prizes anew and shows open_[i] in row i + 1, the mapping the click handler
// reverses. At least one data row is kept: 5 prizes give 6 rows, none give 2 with the second
// blank.
void TFPRPreisVerteilung::FillOpenPrizes() {
  open_ = correction_.OpenPrizes();
  DBGridABW.SetRowCount(1 + std::max<int>(1, static_cast<int>(open_.size())));
  for (int c = 0; c < DBGridABW.ColCount(); ++c) DBGridABW.SetCells(c, 1, "");
  for (std::size_t i = 0; i < open_.size(); ++i) {
    const TDonatedPrize& p = open_[i];
    const std::string cells[] = {p.department, p.text, std::to_string(p.count), std::to_string(p.given), p.designation,
                                 rtl::FormatFloat("0.00", p.value), std::to_string(p.number_from)};
    for (int c = 0; c < 7; ++c) DBGridABW.SetCells(c, static_cast<int>(i) + 1, cells[c]);
  }
}

// The name is handed over before ShowModal because the dialog fills its list from that field when
// it is shown. A result of 0 means no judge was chosen, and the window stays as it was.
void TFPRPreisVerteilung::BtnSuchenClick() {
  if (!FPreintSuch) return;
  FPreintSuch->EdName.SetText(EdName.Text());
  FPreintSuch->ShowModal();
  const int judge = FPreintSuch->FPRID;
  if (judge == 0) return;
  try {
    FPRID = judge;
    if (const auto j = TJudgeRegister(executor_).Find(judge)) {
      LPRID.SetCaption(std::to_string(j->id));
      LPRAdresse.SetCaption(j->surname + " " + j->first_name + ", " + j->street + ", " + j->postcode + " " + j->town + " ");
    }
    const std::vector<TJudgeBreed> breeds = JudgeBreeds(executor_, judge);
    int animals = 0;
    DBGridPRB.SetRowCount(1 + std::max<int>(1, static_cast<int>(breeds.size())));
    for (std::size_t i = 0; i < breeds.size(); ++i) {
      const int r = static_cast<int>(i) + 1;
      DBGridPRB.SetCells(0, r, breeds[i].text);
      DBGridPRB.SetCells(1, r, std::to_string(breeds[i].animals));
      DBGridPRB.SetCells(2, r, std::to_string(breeds[i].total));
      animals += breeds[i].animals;
    }
    LAnzTiere.SetCaption(std::to_string(animals));
    TSlotGrid grid;
    // Without recorded prizes there is nothing to correct: the grids are emptied, FPRID goes back
    // to 0 and the return skips the button changes below, so the search stays available.
    if (!correction_.Load(judge, grid)) {
      ShowLines({"für diesen PR sind keine Preise erfasst"});
      GitterLeeren();
      ClearRows(DBGridPRB);
      FPRID = 0;
      return;
    }
    SetGrid(grid);
    FillOpenPrizes();
  } catch (const rtl::Exception& e) {
    ShowLines({ErrorText(e)});
    Idle();
    return;
  }
  // Reached only with a judge loaded. Search and end are locked so that the edited rows are not
  // replaced or left by those buttons; saving, or the question on closing, leads out.
  BtnEnde.SetEnabled(false);
  BtnSuchen.SetEnabled(false);
  BtnSpeichern.SetEnabled(true);
  BtnSpeichern.SetDefault(true);
}

// The row check also catches the blank line shown for an empty list, since open_ then has size 0.
// A prize with a count of 1 is copied without asking; for larger ones the dialog gives the number,
// and 0 cancels.
void TFPRPreisVerteilung::DBGridABWCellClick() {
  const int row = DBGridABW.Row();
  if (!correction_.Loaded() || row < 1 || row > static_cast<int>(open_.size())) return;
  const TDonatedPrize prize = open_[row - 1];
  int count = 1;
  if (prize.count > 1) count = AskPrizeCount();
  if (count <= 0) return;
  // Taken from the screen just before copying, so edits not yet saved go into Copy and come back
  // with SetGrid. If Copy throws, SetGrid is skipped and the rows on screen stay unchanged.
  TSlotGrid grid = Grid();
  try {
    const TCopyResult result = correction_.Copy(grid, prize.id, count);
    if (!result.message.empty()) ShowLines({result.message});
    SetGrid(grid);
    FillOpenPrizes();
  } catch (const rtl::Exception& e) {
    ShowLines({ErrorText(e)});
  }
}

// Folds both kinds of failure, a message returned by Save and an exception, into one shown text
// and false. An empty message is the sign of success.
bool TFPRPreisVerteilung::Speichern() {
  TSlotGrid grid = Grid();
  std::string message;
  try {
    message = correction_.Save(grid);
  } catch (const rtl::Exception& e) {
    message = "die Preise wurden nicht gespeichert; es wurde nichts geändert:\n" + ErrorText(e);
  }
  if (!message.empty()) {
    ShowLines({message});
    return false;
  }
  return true;
}

// The window is reset only after a successful save; otherwise the rows stay on screen to be
// corrected and saved again.
void TFPRPreisVerteilung::BtnSpeichernClick() {
  if (!correction_.Loaded()) return;
  if (Speichern()) Idle();
}

// The rows are blanked only after RemoveAll has succeeded; a refusal or an error leaves them on
// screen.
void TFPRPreisVerteilung::BtnLoeschenClick() {
  if (!correction_.Loaded()) return;
  if (!AskLines({"wirklich alle Preise dieses PR löschen?"})) return;
  try {
    correction_.RemoveAll();
  } catch (const rtl::Exception& e) {
    ShowLines({"die Preise wurden nicht gelöscht:", ErrorText(e)});
    return;
  }
  GitterLeeren();
}

// Answering yes closes only if the save succeeds; a failed one sets can_close to false and keeps
// the judge loaded. Answering no drops the edits through Idle() and lets the window close.
void TFPRPreisVerteilung::FormCloseQuery(bool& can_close) {
  if (!correction_.Loaded()) return;
  if (AskLines({"die Preise dieses PR sind noch nicht gespeichert.", "Sollen sie gespeichert werden?"})) {
    can_close = Speichern();
    if (!can_close) return;
  }
  Idle();
}

}  // namespace kw
