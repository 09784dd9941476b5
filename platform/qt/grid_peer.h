// The Qt widget of a string grid. Its cell editor is opened, filled and closed by the grid
// itself, never by Qt's own edit triggers: the keys typed into it go through the form like an
// edit's, so each one is in the cell the moment it is typed, and Return ends the edit. The fixed
// cells drag rows and columns to new places where the grid allows it.
#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <string>
#include <vector>

#include "platform/qt/control_peers.h"

class QLineEdit;
class QRubberBand;
class QTableWidget;

namespace ui {
class TStringGrid;
}

namespace qtfe {

class StringGridPeer : public QObject, public ControlPeer {
 public:
  StringGridPeer(ui::TStringGrid* grid, QTableWidget* widget, FormWindow* window);
  void PullSelection() override;
  void Resized() override;
  void SyncCell(int col, int row) override;

 protected:
  void SyncWidget() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Writes the grid's cell into the table where it differs from what the table shows.
  void ShowCell(int row, int col);
  // Opens the editor on the current cell while the grid has the focus and is being edited,
  // closes it otherwise, and shows the grid's text and caret in it.
  void SyncEditor();
  void OpenEditor(const QModelIndex& cell);
  void CloseEditor();
  // A press on a fixed cell starts dragging its row or column; the release drops it.
  bool DragEvent(QEvent* event);

  ui::TStringGrid* grid_;
  QTableWidget* w_;
  // What each cell of the table shows, row by row.
  struct ShownCell {
    bool valid = false;
    bool fixed = false;
    std::string text;
  };
  std::vector<ShownCell> shown_cells_;
  QPointer<QLineEdit> editor_;
  QPersistentModelIndex editor_cell_;
  // What the editor was last given: the user's own caret moves stand until the grid changes it.
  QString shown_text_;
  int shown_start_ = -1;
  int shown_length_ = -1;
  bool syncing_editor_ = false;
  // The row or column being dragged (-1: none) and the line where it would land.
  bool dragging_column_ = false;
  int drag_from_ = -1;
  QRubberBand* drop_line_ = nullptr;
};

}  // namespace qtfe
