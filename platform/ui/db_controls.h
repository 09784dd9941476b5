// Data-aware controls: the grid bound to a dataset through a data source, and the edit
// bound to one field.
//
// The grid shows a window of the dataset's records (VisibleRowCount of them, as the
// dataset's buffer window provides them); its current row is the dataset's current
// record, so moving in the grid moves the dataset and the other way round.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/ui/std_controls.h"

namespace ui {

struct TColumn {
  std::string FieldName;
  std::string Title;  // empty: the field's display label
  int Width = 64;
  bool Visible = true;
  TColor Color = clWindow;  // the background of the column's cells
};

class TDBGrid : public TControl {
 public:
  TDBGrid(TWinControl* parent, std::string name);
  ~TDBGrid() override;
  const char* ClassName() const override { return "TDBGrid"; }
  bool Focusable() const override { return true; }

  db::TDataSource* DataSource() const;
  void SetDataSource(db::TDataSource* source);
  // Declared columns; without any, every field of the dataset is a column.
  std::vector<TColumn>& Columns() { return columns_; }
  void ColumnsChanged() { Changed(); }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);
  int VisibleRowCount() const { return visible_rows_; }
  void SetVisibleRowCount(int value);

  // What the grid shows now.
  int ColumnCount() const;
  TColumn ColumnAt(int index) const;
  db::TField* FieldAt(int column) const;
  // Rows filled in the window, and the text of a cell in it.
  int RowCount() const;
  std::string CellText(int column, int row) const;
  // The window row of the current record (-1 when the dataset is closed or empty).
  int CurrentRow() const;
  int SelectedIndex() const { return selected_index_; }
  void SetSelectedIndex(int value);
  db::TField* SelectedField() const { return FieldAt(selected_index_); }

  std::function<void(TColumn& Column)> OnCellClick;

  // The user clicks a cell of the window: the dataset moves there, then OnCellClick.
  void UserClickCell(int column, int row);
  // Up/Down move the dataset by one record, Page Up/Down by a window, Ctrl+Home/End to the
  // first or last record, Left/Right to the neighbouring column.
  void NavigationKey(std::uint16_t key, TShiftState shift) override;
  bool ListsItems() const override { return true; }

 private:
  class TGridDataLink;
  std::unique_ptr<TGridDataLink> link_;
  std::vector<TColumn> columns_;
  bool read_only_ = false;
  int visible_rows_ = 10;
  int selected_index_ = 0;
};

// An edit showing one field of the current record; typing puts the dataset into edit
// state, and leaving the edit writes the text into the field.
class TDBEdit : public TCustomEdit {
 public:
  TDBEdit(TWinControl* parent, std::string name);
  ~TDBEdit() override;
  const char* ClassName() const override { return "TDBEdit"; }

  db::TDataSource* DataSource() const;
  void SetDataSource(db::TDataSource* source);
  const std::string& DataField() const { return data_field_; }
  void SetDataField(std::string name);
  db::TField* Field() const;

  void InsertChar(char32_t ch) override;

 protected:
  // As a TEdit's: a read-only field takes no tab stop unless it was given one.
  bool TabStopByKind() const override { return !ReadOnly(); }

 public:
  // Leaving the edit writes its text into the field first.
  void DoExit() override;
  // Writes the edited text into the field (when it was changed here).
  void UpdateRecord();

 private:
  class TFieldDataLink;
  void Load();
  std::unique_ptr<TFieldDataLink> link_;
  std::string data_field_;
  bool modified_ = false;
};

}  // namespace ui
