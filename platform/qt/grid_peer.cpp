#include "platform/qt/grid_peer.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <utility>

#include "platform/qt/form_window.h"
#include "platform/ui/string_grid.h"

namespace qtfe {

namespace {

// The line edit over the cell being edited. The grid's peer gives it its text and takes every
// change from it; its keys reach the form through the window's event filter, so Qt's own
// handling of Tab, Return, Esc and the lost focus (which would write the text into the cell
// only when the editor closes) is not used.
class CellEditorDelegate : public QStyledItemDelegate {
 public:
  CellEditorDelegate(QObject* parent, FormWindow* window) : QStyledItemDelegate(parent), window_(window) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName("CellEditor");
    editor->setFrame(false);
    editor->installEventFilter(window_);
    return editor;
  }
  void setEditorData(QWidget*, const QModelIndex&) const override {}
  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

 protected:
  bool eventFilter(QObject*, QEvent*) override { return false; }

 private:
  FormWindow* window_;
};

// The caret and selection of a line edit, in characters from the start.
std::pair<int, int> Selection(const QLineEdit& edit) {
  if (!edit.hasSelectedText()) return {edit.cursorPosition(), 0};
  return {edit.selectionStart(), static_cast<int>(edit.selectedText().size())};
}

}  // namespace

StringGridPeer::StringGridPeer(ui::TStringGrid* grid, QTableWidget* widget, FormWindow* window)
    : ControlPeer(grid, widget, window), grid_(grid), w_(widget) {
  w_->horizontalHeader()->hide();
  w_->verticalHeader()->hide();
  w_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  w_->setItemDelegate(new CellEditorDelegate(w_, window));
  w_->installEventFilter(this);
  w_->viewport()->installEventFilter(this);
  QObject::connect(w_, &QTableWidget::cellClicked, this, [this](int row, int col) {
    if (Syncing() || !Control()) return;
    ui::TForm* form = grid_->ParentForm();
    RunUserEvent([&] {
      if (form->MoveFocus(grid_)) grid_->UserSelectCell(col, row);
    });
    Sync();
    Window()->SyncFocus();
  });
  QObject::connect(w_, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (Syncing() || !Control()) return;
    RunUserEvent([&] {
      if (grid_->Col() == col && grid_->Row() == row && grid_->Focused()) grid_->UserShowEditor();
    });
  });
}

void StringGridPeer::SyncWidget() {
  {
    QSignalBlocker block(w_);
    const int rows = grid_->RowCount();
    const int cols = grid_->ColCount();
    if (rows != w_->rowCount() || cols != w_->columnCount()) {
      w_->setRowCount(rows);
      w_->setColumnCount(cols);
      shown_cells_.clear();
    }
    // Every cell the program writes comes here: only the cells that differ from what the table
    // shows are written to it, so that a pass filling or emptying the whole grid cell by cell
    // does not rewrite every other cell at each step.
    shown_cells_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) ShowCell(r, c);
    for (int c = 0; c < grid_->ColCount(); ++c) w_->setColumnWidth(c, grid_->ColWidths(c));
    // The table holds each column under its own index and shows them in the grid's order.
    QHeaderView* header = w_->horizontalHeader();
    for (int place = 0; place < cols; ++place) {
      const int shown = header->visualIndex(grid_->ColumnAt(place));
      if (shown != place) header->moveSection(shown, place);
    }
    if (grid_->DefaultRowHeight() > 0) {
      w_->verticalHeader()->setMinimumSectionSize(1);
      w_->verticalHeader()->setDefaultSectionSize(grid_->DefaultRowHeight());
    }
    w_->setCurrentCell(grid_->Row(), grid_->Col());
    w_->setSelectionBehavior(grid_->Options().RowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    ApplyAlignedSize(w_, *grid_);
  }
  SyncEditor();
}

void StringGridPeer::ShowCell(int r, int c) {
  ShownCell& shown =
      shown_cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(grid_->ColCount()) + static_cast<std::size_t>(c)];
  const std::string& text = grid_->Cells(c, r);
  const bool fixed = r < grid_->FixedRows() || c < grid_->FixedCols();
  if (shown.valid && shown.fixed == fixed && shown.text == text) return;
  QTableWidgetItem* item = w_->item(r, c);
  if (!item) {
    item = new QTableWidgetItem;
    w_->setItem(r, c, item);
  }
  item->setText(Q(text));
  item->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (fixed) item->setBackground(ToQColor(ui::clBtnFace));
  shown = {true, fixed, text};
}

void StringGridPeer::SyncCell(int col, int row) {
  if (!Control() || Syncing()) return;
  const int rows = grid_->RowCount();
  const int cols = grid_->ColCount();
  // A table of another shape, or one not yet shown whole, is brought up to date whole.
  if (rows != w_->rowCount() || cols != w_->columnCount() ||
      shown_cells_.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {
    Sync();
    return;
  }
  {
    QSignalBlocker block(w_);
    ShowCell(row, col);
  }
  if (col == grid_->Col() && row == grid_->Row()) SyncEditor();
}

void StringGridPeer::Resized() {
  if (!Control()) return;
  const int row_height = std::max(1, w_->verticalHeader()->defaultSectionSize());
  const int scroll_bar = w_->horizontalScrollBar()->isVisible() ? w_->horizontalScrollBar()->height() : 0;
  const int whole_rows = (w_->height() - 2 * w_->frameWidth() - scroll_bar) / row_height;
  grid_->SetVisibleRowCount(std::max(0, whole_rows - grid_->FixedRows()));
  // The scroll bars may follow only after this event: a grid taller than its widget has one.
  const bool rows_scroll = grid_->RowCount() * row_height > w_->height() - 2 * w_->frameWidth();
  const int row_bar = rows_scroll ? w_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  int room = w_->width() - 2 * w_->frameWidth() - row_bar;
  int whole_cols = 0;
  for (int p = 0; p < grid_->ColCount() && room >= grid_->ColWidths(grid_->ColumnAt(p)); ++p, ++whole_cols)
    room -= grid_->ColWidths(grid_->ColumnAt(p));
  grid_->SetVisibleColCount(std::max(0, whole_cols - grid_->FixedCols()));
}

void StringGridPeer::PullSelection() {
  if (!Control() || !editor_) return;
  const auto [start, length] = Selection(*editor_);
  grid_->SetEditSel(start, length);
}

void StringGridPeer::SyncEditor() {
  if (!Control() || syncing_editor_) return;
  syncing_editor_ = true;
  const ui::TForm* form = grid_->ParentForm();
  const bool wanted = grid_->EditorMode() && form && form->Showing() && form->ActiveControl() == grid_ &&
                      w_->isVisible() && grid_->Row() >= grid_->FixedRows() && grid_->Col() >= grid_->FixedCols();
  const QModelIndex cell = w_->model()->index(grid_->Row(), grid_->Col());
  if (editor_ && (!wanted || editor_cell_ != cell)) CloseEditor();
  if (wanted && !editor_) OpenEditor(cell);
  if (editor_) {
    const QString text = Q(grid_->Cells(grid_->Col(), grid_->Row()));
    const int start = grid_->EditSelStart();
    const int length = grid_->EditSelLength();
    if (text != shown_text_ || start != shown_start_ || length != shown_length_) {
      QSignalBlocker block(editor_.data());
      if (editor_->text() != text) editor_->setText(text);
      if (length > 0)
        editor_->setSelection(start, length);
      else
        editor_->setCursorPosition(start);
      shown_text_ = text;
      shown_start_ = start;
      shown_length_ = length;
    }
  }
  syncing_editor_ = false;
}

void StringGridPeer::OpenEditor(const QModelIndex& cell) {
  w_->QAbstractItemView::openPersistentEditor(cell);
  editor_ = qobject_cast<QLineEdit*>(w_->indexWidget(cell));
  if (!editor_) return;
  editor_cell_ = cell;
  shown_start_ = shown_length_ = -1;
  QObject::connect(editor_.data(), &QLineEdit::textEdited, this, [this](const QString& text) {
    if (Syncing() || !Control() || !editor_) return;
    const auto [start, length] = Selection(*editor_);
    RunUserEvent([&] { grid_->UserEditText(text.toStdString(), start, length); });
  });
  // The grid's focus is the editor's while it is open.
  const bool focused = w_->hasFocus();
  w_->setFocusProxy(editor_);
  if (focused) editor_->setFocus(Qt::OtherFocusReason);
}

void StringGridPeer::CloseEditor() {
  QPointer<QLineEdit> editor = editor_;
  editor_ = nullptr;
  w_->setFocusProxy(nullptr);
  if (editor && editor->hasFocus()) {
    // The focus goes where the form has it, and never on to a neighbour by Qt's own choice.
    if (grid_->Focused())
      w_->setFocus(Qt::OtherFocusReason);
    else
      Window()->TakeFocusFrom(w_);
  }
  w_->QAbstractItemView::closePersistentEditor(editor_cell_);
  editor_cell_ = QPersistentModelIndex();
  shown_text_.clear();
}

bool StringGridPeer::eventFilter(QObject* watched, QEvent* event) {
  if (!Control()) return false;
  if (watched == w_ && event->type() == QEvent::FocusIn) {
    SyncEditor();
    return false;
  }
  if (watched == w_->viewport()) return DragEvent(event);
  return false;
}

bool StringGridPeer::DragEvent(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint pos = mouse->position().toPoint();
  if (type == QEvent::MouseButtonPress) {
    if (mouse->button() != Qt::LeftButton) return false;
    const int row = w_->rowAt(pos.y());
    const int col = w_->columnAt(pos.x());
    if (row < 0 || col < 0) return false;
    const ui::TGridOptions& options = grid_->Options();
    if (options.RowMoving && col < grid_->FixedCols() && row >= grid_->FixedRows()) {
      dragging_column_ = false;
      drag_from_ = row;
    } else if (options.ColMoving && row < grid_->FixedRows() && col >= grid_->FixedCols()) {
      // A column is dragged from its place in the shown order to another place.
      dragging_column_ = true;
      drag_from_ = w_->horizontalHeader()->visualIndex(col);
    } else {
      return false;
    }
    if (!drop_line_) drop_line_ = new QRubberBand(QRubberBand::Line, w_->viewport());
    return true;
  }
  if (drag_from_ < 0) return false;
  // Where the dragged row or column lands: the one under the pointer, never among the fixed ones.
  const int count = dragging_column_ ? grid_->ColCount() : grid_->RowCount();
  const int first = dragging_column_ ? grid_->FixedCols() : grid_->FixedRows();
  const int along = dragging_column_ ? pos.x() : pos.y();
  QHeaderView* header = w_->horizontalHeader();
  int target = dragging_column_ ? header->visualIndex(w_->columnAt(along)) : w_->rowAt(along);
  if (target < 0) target = along < 0 ? first : count - 1;
  target = std::clamp(target, first, count - 1);
  if (type == QEvent::MouseMove) {
    // The line marks the edge of the target that the dragged one will stand beside.
    const int shown = dragging_column_ ? header->logicalIndex(target) : target;
    const int start = dragging_column_ ? w_->columnViewportPosition(shown) : w_->rowViewportPosition(shown);
    const int size = dragging_column_ ? w_->columnWidth(shown) : w_->rowHeight(shown);
    const int edge = target > drag_from_ ? start + size - 1 : start;
    drop_line_->setGeometry(dragging_column_ ? QRect(edge - 1, 0, 3, w_->viewport()->height())
                                             : QRect(0, edge - 1, w_->viewport()->width(), 3));
    drop_line_->show();
    return true;
  }
  const int from = std::exchange(drag_from_, -1);
  drop_line_->hide();
  if (target != from) {
    RunUserEvent([&] {
      if (dragging_column_)
        grid_->MoveColumn(from, target);
      else
        grid_->MoveRow(from, target);
    });
  }
  return true;
}

}  // namespace qtfe
