/*
 * Lets the user hand donated prizes to judges. Ticking a kind loads its open prizes, makes the
 * first one current and lists the judges eligible for it; a click on a judge gives him the prize,
 * shows his slots and moves on to the first prize still open. Grid row r stands for element r - 1
 * of open_, eligible_ or slots_, so a vector and its grid have to be refilled together. FPreisID
 * names the current prize, and FormShow resets this state when the window is shown.
 */
#include "app/judges/prize_distribution_window.h"

#include <exception>

#include "app/judges/judge_messages.h"
#include "platform/rtl/exceptions.h"
#include "app/judges/prize_dialogs.h"
#include "platform/rtl/float_format.h"

namespace kw {
namespace {

// Row 0 is the fixed heading and row 1 the first data row. The number of columns set here is also
// what Fill blanks.
void Headings(ui::TStringGrid& grid, const std::vector<std::pair<const char*, int>>& columns) {
  grid.SetColCount(static_cast<int>(columns.size()));
  grid.SetRowCount(2);
  grid.SetFixedRows(1);
  grid.SetFixedCols(0);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    grid.SetCells(static_cast<int>(c), 0, columns[c].first);
    grid.SetColWidths(static_cast<int>(c), columns[c].second);
  }
}

// Keeps at least one data row under the heading: three entries give four grid rows, none gives
// two. Row 1 is blanked first because an empty list writes nothing into it and the old text would
// stay. Callers pass one cell per column.
void Fill(ui::TStringGrid& grid, const std::vector<std::vector<std::string>>& rows) {
  grid.SetRowCount(1 + std::max<int>(1, static_cast<int>(rows.size())));
  for (int c = 0; c < grid.ColCount(); ++c) grid.SetCells(c, 1, "");
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      grid.SetCells(static_cast<int>(c), static_cast<int>(r) + 1, rows[r][c]);
}

constexpr TPrizeKind kKinds[] = {TPrizeKind::kBreedAndColour, TPrizeKind::kBreed, TPrizeKind::kGroup,
                                 TPrizeKind::kWithout};

}  // namespace

TFPRPreisverStiftung::TFPRPreisverStiftung(TSqlExecutor& executor)
    : ui::TForm("FPRPreisverStiftung"), executor_(executor), distribution_(executor) {
  SetCaption("von Ausstellern, Vereinen (auch Sondervereinen) und Gönnern gestiftete Preise verteilen");
  SetPosition(ui::poScreenCenter);
  SetWidth(1000);
  SetHeight(740);
  PnlArten.SetAlign(ui::alTop);
  PnlArten.SetLayoutKind(ui::lkRow);
  CBFarbe.SetCaption("Rasse und Farbe");
  CBRasse.SetCaption("nur Rasse");
  CBGruppe.SetCaption("nur Gruppe:");
  EdnurGruppe.SetMaxLength(3);
  EdnurGruppe.SetWidth(50);
  CBOhne.SetCaption("ohne Zuordnung");
  DBGridABW.SetAlign(ui::alTop);
  DBGridABW.SetHeight(260);
  Headings(DBGridABW, {{"Abt", 30}, {"Verwendung", 260}, {"Bez.", 50}, {"Anz.", 40}, {"verg.", 40}, {"Wert", 60},
                       {"Nr. von", 60}, {"bis", 60}});
  PnlUnten.SetAlign(ui::alClient);
  PnlUnten.SetLayoutKind(ui::lkRow);
  Headings(DBGridPRBTEMP, {{"Abt", 30}, {"Rasse", 220}, {"Tiere", 50}, {"Preisrichter", 160}, {"PRID", 50}});
  DBGridPRBTEMP.SetWidth(530);
  PnlPR.SetWidth(440);
  Headings(DBPRGrid, {{"Bez", 50}, {"Anz.", 40}, {"Nr.", 50}, {"bis", 50}, {"Verwendung", 180}, {"AbwId", 50}});
  DBPRGrid.SetHeight(380);
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  LGesamt.SetCaption("Gesamt");
  LHinweis.SetCaption("zur Neuauswahl diese Funktion beenden und neu aufrufen Ende / Neuauswahl  anklicken");
  LHinweis.SetColor(ui::clYellow);
  BtnLoeschen.SetCaption("diesen löschen");
  BtnEnde.SetCaption("Ende / Neuauswahl");
  OnShow = [this](ui::TObject&) { FormShow(); };
  // The kind is captured by value, so one loop serves the four boxes.
  for (TPrizeKind kind : kKinds) Box(kind).OnClick = [this, kind](ui::TObject&) { KindClick(kind); };
  DBGridABW.OnClick = [this](ui::TObject&) { DBGridABWCellClick(); };
  DBGridPRBTEMP.OnClick = [this](ui::TObject&) { DBGridPRBTEMPCellClick(); };
  DBPRGrid.OnClick = [this](ui::TObject&) { DBPRGridCellClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first window alive takes the global pointer; a second one leaves it alone, and the
  // destructor clears it only for its owner.
  if (!FPRPreisverStiftung) FPRPreisverStiftung = this;
}

TFPRPreisverStiftung::~TFPRPreisverStiftung() {
  if (FPRPreisverStiftung == this) FPRPreisverStiftung = nullptr;
}

// The fourth kind leaves the switch by break, so the function has a return on each path.
ui::TCheckBox& TFPRPreisverStiftung::Box(TPrizeKind kind) {
  switch (kind) {
    case TPrizeKind::kBreedAndColour: return CBFarbe;
    case TPrizeKind::kBreed: return CBRasse;
    case TPrizeKind::kGroup: return CBGruppe;
    case TPrizeKind::kWithout: break;
  }
  return CBOhne;
}

void TFPRPreisverStiftung::FormShow() {
  LPRName.SetCaption("");
  LAnzahlGesamt.SetCaption("");
  kind_.reset();
  FPreisID = 0;
  for (TPrizeKind kind : kKinds) {
    ui::TCheckBox& box = Box(kind);
    // The handler is taken out while the box is set, so that a click event raised by SetChecked
    // cannot reach KindClick and start a listing during the reset.
    const auto handler = std::exchange(box.OnClick, nullptr);
    box.SetChecked(false);
    box.SetEnabled(true);
    box.OnClick = handler;
  }
  BtnLoeschen.SetEnabled(false);
  open_.clear();
  Fill(DBGridABW, {});
  ClearJudges();
  slots_.clear();
  Fill(DBPRGrid, {});
}

void TFPRPreisverStiftung::ClearJudges() {
  eligible_ = {};
  Fill(DBGridPRBTEMP, {});
}

void TFPRPreisverStiftung::ListPrizes() {
  std::vector<std::vector<std::string>> rows;
  for (const TDonatedPrize& p : open_)
    rows.push_back({p.department, p.text, p.designation, std::to_string(p.count), std::to_string(p.given),
                    rtl::FormatFloat("0.00", p.value), std::to_string(p.number_from), std::to_string(p.number_to)});
  Fill(DBGridABW, rows);
}

// Looks the current prize up in open_ by FPreisID; with no kind chosen or the prize no longer
// open, the judges are cleared instead. tell_none is set when the user picked the kind or the
// prize himself, and unset for the refresh after a give.
void TFPRPreisverStiftung::ListJudges(bool first_listing, bool tell_none) {
  const auto prize = std::find_if(open_.begin(), open_.end(), [&](const TDonatedPrize& p) { return p.id == FPreisID; });
  if (!kind_ || prize == open_.end()) {
    ClearJudges();
    return;
  }
  eligible_ = distribution_.Eligible(*kind_, *prize, first_listing);
  if (eligible_.judges.empty() && tell_none) {
    ShowLines({TPrizeDistribution::NoJudgeMessage(*kind_)});
  }
  std::vector<std::vector<std::string>> rows;
  for (const TEligibleJudge& j : eligible_.judges)
    rows.push_back({j.department, j.text, std::to_string(j.animals), j.judge_name, std::to_string(j.judge)});
  Fill(DBGridPRBTEMP, rows);
  LAnzahlGesamt.SetCaption(std::to_string(eligible_.total));
}

void TFPRPreisverStiftung::ListSlots(int judge) {
  slots_ = distribution_.Store().Slots(judge);
  std::vector<std::vector<std::string>> rows;
  for (const TPrizeSlot& s : slots_)
    rows.push_back({s.designation, std::to_string(s.count), std::to_string(s.number_from), std::to_string(s.number_to),
                    s.text, std::to_string(s.prize)});
  Fill(DBPRGrid, rows);
}

// Locks the other kinds before loading, so that one kind holds for the whole opening. They are
// freed again only when this kind has nothing to give.
void TFPRPreisverStiftung::KindClick(TPrizeKind kind) {
  ui::TCheckBox& box = Box(kind);
  const bool ticked = box.Checked();
  for (TPrizeKind other : kKinds) {
    if (other == kind) continue;
    ui::TCheckBox& o = Box(other);
    const auto handler = std::exchange(o.OnClick, nullptr);
    o.SetChecked(false);
    o.SetEnabled(false);
    o.OnClick = handler;
  }
  kind_ = kind;
  try {
    // The group field counts for "nur Gruppe:" alone; left blank, it opens the prizes of every
    // group.
    open_ = distribution_.OpenPrizes(kind, kind == TPrizeKind::kGroup ? EdnurGruppe.Text() : std::string());
    ListPrizes();
    if (open_.empty()) {
      if (ticked) ShowLines({"bei dieser Auswahl sind keine Preise zu vergeben"});
      ClearJudges();
      // An empty kind is unticked so that it can be tried again, for instance with another group.
      // "ohne Zuordnung" keeps its tick.
      if (kind != TPrizeKind::kWithout) {
        const auto handler = std::exchange(box.OnClick, nullptr);
        box.SetChecked(false);
        box.OnClick = handler;
      }
      // Decides what the user may try next: after an empty "nur Gruppe:" the two breed kinds come
      // back, and after an empty "ohne Zuordnung" the same two do, but not the group. "ohne
      // Zuordnung" itself is not freed here.
      for (TPrizeKind other : kKinds)
        if (other != kind && other != TPrizeKind::kWithout && !(kind == TPrizeKind::kWithout && other == TPrizeKind::kGroup))
          Box(other).SetEnabled(true);
      return;
    }
    FPreisID = open_.front().id;
    ListJudges(true, true);
  } catch (const rtl::Exception& e) {
    ShowLines({ErrorText(e)});
  }
}

void TFPRPreisverStiftung::DBGridABWCellClick() {
  const int row = DBGridABW.Row();
  // Rejects the heading and the blank row that Fill leaves under it when the list is empty.
  if (row < 1 || row > static_cast<int>(open_.size())) return;
  FPreisID = open_[row - 1].id;
  slots_.clear();
  Fill(DBPRGrid, {});
  try {
    ListJudges(true, true);
  } catch (const rtl::Exception& e) {
    ShowLines({ErrorText(e)});
  }
}

// Gives one piece without asking when the prize consists of one, otherwise the number the user
// enters; zero or less cancels. Give and the relisting share one try block, and the grids are
// reloaded from the tables, not adjusted by hand.
void TFPRPreisverStiftung::DBGridPRBTEMPCellClick() {
  const int row = DBGridPRBTEMP.Row();
  if (row < 1 || row > static_cast<int>(eligible_.judges.size()) || FPreisID == 0) return;
  const int judge = eligible_.judges[row - 1].judge;
  const auto prize = std::find_if(open_.begin(), open_.end(), [&](const TDonatedPrize& p) { return p.id == FPreisID; });
  if (prize == open_.end()) return;
  FAnzahl = 1;
  if (prize->count > 1) FAnzahl = AskPrizeCount();
  if (FAnzahl <= 0) return;
  try {
    const TGiveResult result = distribution_.Give(FPreisID, judge, FAnzahl);
    for (const std::string& message : result.messages) ShowLines({message});
    // Leaves the lists as they are when the judge has no slots. A full section does not stop here:
    // the lists are reloaded and the prize is still among the open ones.
    if (result.no_slots) return;
    LPRName.SetCaption(std::to_string(judge) + " " + RegisterName(executor_, judge));
    ListSlots(judge);
    ClearJudges();
    // Reads the open prizes again, since the give may have used up the current one. The first of
    // the new list becomes current, so the next click on a judge gives that one.
    open_ = distribution_.OpenPrizes(*kind_, *kind_ == TPrizeKind::kGroup ? EdnurGruppe.Text() : std::string());
    ListPrizes();
    if (open_.empty()) {
      FPreisID = 0;
      return;
    }
    FPreisID = open_.front().id;
    ListJudges(false, false);
  } catch (const rtl::Exception& e) {
    ShowLines({"der Preis wurde nicht vergeben; es wurde nichts geändert:", ErrorText(e)});
  }
}

void TFPRPreisverStiftung::DBPRGridCellClick() {
  const int row = DBPRGrid.Row();
  if (row >= 1 && row <= static_cast<int>(slots_.size())) BtnLoeschen.SetEnabled(true);
}

// The button is disabled at once and comes back with a click on a slot row, so one click on a row
// allows one deletion.
void TFPRPreisverStiftung::BtnLoeschenClick() {
  BtnLoeschen.SetEnabled(false);
  const int row = DBPRGrid.Row();
  if (row < 1 || row > static_cast<int>(slots_.size())) return;
  const TPrizeSlot slot = slots_[row - 1];
  try {
    distribution_.RemoveSlot(slot.id);
  } catch (const rtl::Exception& e) {
    ShowLines({"die Zeile wurde nicht gelöscht:", ErrorText(e)});
    return;
  }
  // Shows the slot as blank. open_ is not reloaded, which is why the message sends the user out of
  // the window and back in.
  ListSlots(slot.judge);
  ShowLines({"nach dem Löschen muss diese Programmfunktion beendet", "und neu aufgerufen werden, damit der bei diesem PR",
             "entfernte Preis wieder in der Auswahl erscheint"});
}

}  // namespace kw
