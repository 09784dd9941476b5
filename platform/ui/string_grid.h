// TStringGrid: a grid of texts with fixed (heading) rows and columns, an editor for the
// current cell, Tab from cell to cell, and movable rows and columns.
//
// A column keeps its index when the user moves it: Cells, Col, ColWidths and the events name a
// column by that index wherever it is shown, so whatever reads the grid reads each value by its
// column's meaning. Only the order in which the columns are shown changes (ColumnAt). A moved row
// takes its cells with it: rows are lines of data whose order the user sets.
//
// The cell editor writes every key into the cell the moment it is typed: a button, a shortcut,
// Return or the closing window that reads the grid reads what the user sees.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace ui {

struct TGridOptions {
  bool Editing = false;
  bool AlwaysShowEditor = false;
  bool Tabs = false;
  bool RowSelect = false;
  bool ColMoving = false;
  bool RowMoving = false;
};

class TStringGrid : public TControl {
 public:
  TStringGrid(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TStringGrid"; }
  bool Focusable() const override { return true; }

  int ColCount() const { return col_count_; }
  void SetColCount(int value);
  int RowCount() const { return row_count_; }
  void SetRowCount(int value);
  int FixedCols() const { return fixed_cols_; }
  void SetFixedCols(int value);
  int FixedRows() const { return fixed_rows_; }
  void SetFixedRows(int value);
  // Out-of-range cells read as "" and raise "Gitterindex außerhalb des gültigen Bereichs" when written.
  const std::string& Cells(int col, int row) const;
  void SetCells(int col, int row, std::string value);
  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  int DefaultColWidth() const { return default_col_width_; }
  void SetDefaultColWidth(int value);
  // Each row's height in pixels; 0 leaves it to the front end.
  int DefaultRowHeight() const { return default_row_height_; }
  void SetDefaultRowHeight(int value);
  // The scrolling rows the window shows whole at once, as the front end reports it; without a
  // front end every row counts as shown.
  int VisibleRowCount() const { return visible_rows_ >= 0 ? visible_rows_ : row_count_ - fixed_rows_; }
  void SetVisibleRowCount(int value) { visible_rows_ = value; }
  // The same for the columns: those shown whole from the first on.
  int VisibleColCount() const { return visible_cols_ >= 0 ? visible_cols_ : col_count_ - fixed_cols_; }
  void SetVisibleColCount(int value) { visible_cols_ = value; }
  TGridOptions& Options() { return options_; }
  const TGridOptions& Options() const { return options_; }
  void SetOptions(const TGridOptions& value);

  // The current cell.
  int Col() const { return col_; }
  int Row() const { return row_; }
  void SetCol(int value) { SelectCell(value, row_); }
  void SetRow(int value) { SelectCell(col_, value); }
  // Moves to a cell when OnSelectCell allows it; true when it moved.
  bool SelectCell(int col, int row);

  // Move a column or row (the user drags a fixed cell); OnColumnMoved / OnRowMoved follow. A
  // column's `from` and `to` are places in the shown order, a row's its index.
  void MoveColumn(int from, int to);
  void MoveRow(int from, int to);
  // The column shown at `position` (0 the leftmost), and the place a column is shown at.
  int ColumnAt(int position) const;
  int ColumnPosition(int col) const;

  TSelectCellEvent OnSelectCell;
  std::function<void(TObject& Sender, int ACol, int ARow, const std::string& Value)> OnSetEditText;
  std::function<void(TObject& Sender, bool IsColumn, int FromIndex, int ToIndex)> OnColumnMoved, OnRowMoved;

  // The cell editor of the current cell: open while the cell is being edited (from the first
  // key typed into it, or a double click on it, until Return or another cell), and all
  // the time with AlwaysShowEditor. It opens with the cell's text selected.
  bool EditorMode() const { return options_.Editing && (options_.AlwaysShowEditor || editor_open_); }
  // The editor's caret and selection in the current cell's text, in characters.
  int EditSelStart() const { return sel_start_; }
  int EditSelLength() const { return sel_length_; }
  // The caret and selection as the user's widget shows them.
  void SetEditSel(int start, int length);
  // The user opens the editor of the current cell (a double click on it).
  void UserShowEditor();

  // Typing edits the current cell (when editing is allowed): the character replaces the
  // editor's selection, so the first one after entering a cell replaces its whole text.
  void InsertChar(char32_t ch) override;
  // Return in a cell being edited ends the edit (the next key replaces the text again); it is
  // the grid's, not the default button's.
  bool ReturnKey();
  void DoExit() override;
  bool WantsTab() const override { return options_.Tabs; }
  bool TabKey(bool forward) override;
  // Arrow keys move to the neighbouring cell (when OnSelectCell allows it); in a cell being
  // edited Left and Right move the caret until it stands at the text's edge, Home and End move
  // it to the edges.
  void NavigationKey(std::uint16_t key, TShiftState shift) override;
  bool ListsItems() const override { return true; }
  // The user clicks a cell.
  void UserSelectCell(int col, int row);
  // The cell editor's text and caret as the user's widget now shows them (a key the editor
  // took itself, such as Delete or a paste).
  void UserEditText(std::string value, int sel_start, int sel_length);

 private:
  void Resize();
  std::string& CellRef(int col, int row);
  void SelectCellText();
  void SetCaret(int position);

  int col_count_ = 5;
  int row_count_ = 5;
  int fixed_cols_ = 1;
  int fixed_rows_ = 1;
  int visible_rows_ = -1;
  int visible_cols_ = -1;
  int default_col_width_ = 64;
  int default_row_height_ = 0;
  std::vector<int> col_widths_;
  std::vector<int> col_order_;  // the column shown at each place, left to right
  std::vector<std::vector<std::string>> cells_;  // [row][col]
  TGridOptions options_;
  int col_ = 1;
  int row_ = 1;
  bool editor_open_ = false;
  int sel_start_ = 0;
  int sel_length_ = 0;
};

}  // namespace ui
