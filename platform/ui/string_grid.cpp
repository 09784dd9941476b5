/*
 * Keeps a table of UTF-8 texts with one current cell and turns keys, clicks and drags into moves,
 * edits and reordering. Changes of size or fixed counts end in Resize, which brings the cells,
 * widths, shown order and current cell back into agreement. A typed character passes through
 * InsertChar, which builds the new text, to UserEditText, which stores it and raises
 * OnSetEditText. Keyboard and mouse moves go through SelectCell, where a handler can refuse them.
 * The editor flag, caret and selection belong to the current cell, so code that changes that cell
 * has to set them again.
 */
#include "platform/ui/string_grid.h"

#include <algorithm>

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf8_string.h"

namespace ui {

namespace {
// Cells returns a reference, so the empty text for an out-of-range cell must outlive the call.
const std::string kEmpty;
}

TStringGrid::TStringGrid(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  SetColor(clWindow);
  Resize();
}

// Callers keep both counts at 1 or more; otherwise the clamps below would get an upper bound under
// 0. The current cell is pulled into range without asking OnSelectCell.
void TStringGrid::Resize() {
  cells_.resize(static_cast<size_t>(row_count_));
  for (auto& row : cells_) row.resize(static_cast<size_t>(col_count_));
  // Only added columns get the default width; the remaining ones keep theirs.
  col_widths_.resize(static_cast<size_t>(col_count_), default_col_width_);
  // A column taken away leaves the shown order; a new one is shown after the others.
  std::erase_if(col_order_, [this](int c) { return c >= col_count_; });
  for (int c = static_cast<int>(col_order_.size()); c < col_count_; ++c) col_order_.push_back(c);
  col_ = std::clamp(col_, std::min(fixed_cols_, col_count_ - 1), col_count_ - 1);
  row_ = std::clamp(row_, std::min(fixed_rows_, row_count_ - 1), row_count_ - 1);
  Changed();
}

void TStringGrid::SetColCount(int value) {
  col_count_ = std::max(1, value);
  // At least one column stays unfixed: going from 5 columns to 1 turns one fixed column into none,
  // and growing again does not bring it back.
  fixed_cols_ = std::min(fixed_cols_, col_count_ - 1);
  Resize();
}

void TStringGrid::SetRowCount(int value) {
  row_count_ = std::max(1, value);
  fixed_rows_ = std::min(fixed_rows_, row_count_ - 1);
  Resize();
}

void TStringGrid::SetFixedCols(int value) {
  if (value < 0 || value >= col_count_) throw rtl::EInvalidOperation("Anzahl der festen Spalten muss kleiner als die Spaltenanzahl sein");
  fixed_cols_ = value;
  Resize();
}

void TStringGrid::SetFixedRows(int value) {
  if (value < 0 || value >= row_count_) throw rtl::EInvalidOperation("Anzahl der festen Zeilen muss kleiner als die Zeilenanzahl sein");
  fixed_rows_ = value;
  Resize();
}

const std::string& TStringGrid::Cells(int col, int row) const {
  if (col < 0 || row < 0 || col >= col_count_ || row >= row_count_) return kEmpty;
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

std::string& TStringGrid::CellRef(int col, int row) {
  if (col < 0 || row < 0 || col >= col_count_ || row >= row_count_)
    throw rtl::EInvalidOperation("Gitterindex außerhalb des gültigen Bereichs");
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

// Raises no OnSetEditText, which reports the user's edits only.
void TStringGrid::SetCells(int col, int row, std::string value) {
  CellRef(col, row) = std::move(value);
  // A text the program puts into the current cell is replaced by the next key, as on entering it.
  if (col == col_ && row == row_) SelectCellText();
  if (TControlPeer* peer = Peer()) peer->SyncCell(col, row);
}

int TStringGrid::ColWidths(int col) const {
  if (col < 0 || col >= col_count_) return default_col_width_;
  return col_widths_[static_cast<size_t>(col)];
}

void TStringGrid::SetColWidths(int col, int width) {
  if (col < 0 || col >= col_count_) throw rtl::EInvalidOperation("Gitterindex außerhalb des gültigen Bereichs");
  col_widths_[static_cast<size_t>(col)] = width;
  Changed();
}

void TStringGrid::SetDefaultColWidth(int value) {
  default_col_width_ = value;
  // Widths set for single columns are overwritten too.
  std::fill(col_widths_.begin(), col_widths_.end(), value);
  Changed();
}

void TStringGrid::SetDefaultRowHeight(int value) {
  default_row_height_ = value;
  Changed();
}

void TStringGrid::SetOptions(const TGridOptions& value) {
  options_ = value;
  Changed();
}

// The current cell counts as selected without asking the handler or closing its editor. For
// another cell the handler runs while Col and Row still name the old one.
bool TStringGrid::SelectCell(int col, int row) {
  if (col < fixed_cols_ || row < fixed_rows_ || col >= col_count_ || row >= row_count_) return false;
  if (col == col_ && row == row_) return true;
  bool can_select = true;
  if (OnSelectCell) OnSelectCell(*this, col, row, can_select);
  if (!can_select) return false;
  col_ = col;
  row_ = row;
  editor_open_ = false;
  SelectCellText();
  Changed();
  return true;
}

void TStringGrid::SelectCellText() {
  sel_start_ = 0;
  sel_length_ = static_cast<int>(rtl::Utf8Length(Cells(col_, row_)));
}

// Does no range check: callers pass a position from 0 to the text's length.
void TStringGrid::SetCaret(int position) {
  sel_start_ = position;
  sel_length_ = 0;
  Changed();
}

void TStringGrid::SetEditSel(int start, int length) {
  const int text_length = static_cast<int>(rtl::Utf8Length(Cells(col_, row_)));
  // The start is limited first because the room for the length depends on it: start 2, length 5 in
  // "abc" gives 2 and 1.
  sel_start_ = std::clamp(start, 0, text_length);
  sel_length_ = std::clamp(length, 0, text_length - sel_start_);
}

void TStringGrid::UserShowEditor() {
  if (!options_.Editing || EditorMode()) return;
  editor_open_ = true;
  SelectCellText();
  Changed();
}

// With AlwaysShowEditor the editor stays open, so Return just selects the text again.
bool TStringGrid::ReturnKey() {
  if (!EditorMode()) return false;
  editor_open_ = false;
  SelectCellText();
  Changed();
  return true;
}

void TStringGrid::DoExit() {
  editor_open_ = false;
  SelectCellText();
  Changed();
  TControl::DoExit();
}

void TStringGrid::MoveColumn(int from, int to) {
  if (from < 0 || to < 0 || from >= col_count_ || to >= col_count_)
    throw rtl::EInvalidOperation("Gitterindex außerhalb des gültigen Bereichs");
  const int moved = col_order_[static_cast<size_t>(from)];
  col_order_.erase(col_order_.begin() + from);
  // `to` counts places after the removal: moving 1 to 3 in 0,1,2,3 leaves 0,2,3 and then gives
  // 0,2,3,1. Cells and widths stay put, as they go by column index.
  col_order_.insert(col_order_.begin() + to, moved);
  editor_open_ = false;
  SelectCellText();
  Changed();
  if (OnColumnMoved) OnColumnMoved(*this, true, from, to);
}

int TStringGrid::ColumnAt(int position) const {
  if (position < 0 || position >= col_count_) return -1;
  return col_order_[static_cast<size_t>(position)];
}

int TStringGrid::ColumnPosition(int col) const {
  const auto found = std::find(col_order_.begin(), col_order_.end(), col);
  return found == col_order_.end() ? -1 : static_cast<int>(found - col_order_.begin());
}

void TStringGrid::MoveRow(int from, int to) {
  if (from < 0 || to < 0 || from >= row_count_ || to >= row_count_)
    throw rtl::EInvalidOperation("Gitterindex außerhalb des gültigen Bereichs");
  auto moved = std::move(cells_[static_cast<size_t>(from)]);
  cells_.erase(cells_.begin() + from);
  cells_.insert(cells_.begin() + to, std::move(moved));
  editor_open_ = false;
  // row_ keeps its number, so another row's text may now be current and its length must be
  // measured again.
  SelectCellText();
  Changed();
  if (OnRowMoved) OnRowMoved(*this, false, from, to);
}

void TStringGrid::InsertChar(char32_t ch) {
  if (!options_.Editing || (ch < 0x20 && ch != U'\b')) return;
  if (!EditorMode()) {
    editor_open_ = true;
    // With the whole text selected, the first character replaces it and a first backspace empties
    // the cell.
    SelectCellText();
  }
  const std::string& cell = CellRef(col_, row_);
  // The cell may have changed since the selection was set, so it is limited to the present text
  // before cutting.
  SetEditSel(sel_start_, sel_length_);
  std::string before = rtl::Utf8Copy(cell, 1, sel_start_);
  // Positions count from 1, and the byte size is a count no text exceeds in characters. With "bc"
  // selected in "abcd", `before` is "a" and `after` is "d"; typing x gives "axd" with the caret at
  // 2.
  const std::string after = rtl::Utf8Copy(cell, sel_start_ + sel_length_ + 1, static_cast<int64_t>(cell.size()));
  if (ch == U'\b') {
    if (sel_length_ == 0 && sel_start_ > 0) before = rtl::Utf8Copy(cell, 1, sel_start_ - 1);
  } else {
    rtl::AppendUtf8(before, ch);
  }
  const int caret = static_cast<int>(rtl::Utf8Length(before));
  UserEditText(before + after, caret, 0);
}

void TStringGrid::UserEditText(std::string value, int sel_start, int sel_length) {
  if (!options_.Editing) return;
  // Stored before SetEditSel, which measures the cell's new text. The handler runs last and gets
  // `value`, a separate copy, so it may rewrite the cell.
  CellRef(col_, row_) = value;
  editor_open_ = true;
  SetEditSel(sel_start, sel_length);
  Changed();
  if (OnSetEditText) OnSetEditText(*this, col_, row_, value);
}

bool TStringGrid::TabKey(bool forward) {
  // Tab goes along the columns as they are shown.
  int p = ColumnPosition(col_), r = row_;
  if (forward) {
    if (++p >= col_count_) {
      p = fixed_cols_;
      if (++r >= row_count_) return false;
    }
  } else {
    if (--p < fixed_cols_) {
      p = col_count_ - 1;
      if (--r < fixed_rows_) return false;
    }
  }
  // A refusal by OnSelectCell still uses up the key; false is returned only past the last or first
  // cell.
  SelectCell(ColumnAt(p), r);
  return true;
}

void TStringGrid::NavigationKey(std::uint16_t key, TShiftState shift) {
  if (EditorMode() && !shift.Ctrl) {
    const int length = static_cast<int>(rtl::Utf8Length(Cells(col_, row_)));
    // A partial selection first collapses to its end on the arrow's side; a fully selected text
    // counts as standing at both edges, so an arrow leaves a freshly opened cell at once.
    const bool whole = sel_length_ == 0 || sel_length_ == length;
    const bool left_edge = sel_start_ == 0 && whole;
    const bool right_edge = sel_start_ + sel_length_ == length && whole;
    switch (key) {
      case VK_LEFT:
        if (!left_edge) return SetCaret(sel_length_ > 0 ? sel_start_ : sel_start_ - 1);
        break;
      case VK_RIGHT:
        if (!right_edge) return SetCaret(sel_length_ > 0 ? sel_start_ + sel_length_ : sel_start_ + 1);
        break;
      case VK_HOME: return SetCaret(0);
      case VK_END: return SetCaret(length);
      default: break;
    }
  }
  switch (key) {
    // Beyond the outer columns ColumnAt gives -1, which SelectCell turns down.
    case VK_LEFT: SelectCell(ColumnAt(ColumnPosition(col_) - 1), row_); break;
    case VK_RIGHT: SelectCell(ColumnAt(ColumnPosition(col_) + 1), row_); break;
    case VK_UP: SelectCell(col_, row_ - 1); break;
    case VK_DOWN: SelectCell(col_, row_ + 1); break;
    default: break;
  }
}

void TStringGrid::UserSelectCell(int col, int row) {
  // Clicking the current cell raises Click as well; a refused cell does not.
  if (SelectCell(col, row)) Click();
}

}  // namespace ui
