#include "platform/qt/control_peers.h"

#include <QCheckBox>
#include <QImage>
#include <QPixmap>
#include <QTextEdit>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/qt/form_window.h"
#include "platform/qt/grid_peer.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/image.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace qtfe {

QColor ToQColor(ui::TColor color) {
  const ui::TColor rgb = ui::ColorToRGB(color);
  return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>((rgb >> 16) & 0xFF));
}

QFont ToQFont(const ui::TFont& font) {
  // The classic bitmap faces are not on Linux; Liberation Sans has the same metrics as
  // the usual Windows sans-serif face.
  QString family = QString::fromStdString(font.Name);
  if (family == "MS Sans Serif" || family == "Arial" || family == "Tahoma") family = "Liberation Sans";
  if (family == "Courier New") family = "Liberation Mono";
  QFont f(family);
  f.setPointSize(font.Size > 0 ? font.Size : 8);
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  return f;
}

namespace {

// Windows text with "&" accelerators shows the same way in Qt; labels do not take them.
QString PlainText(const std::string& s) {
  QString t = Q(s);
  return t;
}

}  // namespace

ControlPeer::ControlPeer(ui::TControl* control, QWidget* widget, FormWindow* window)
    : control_(control), widget_(widget), window_(window) {
  control_->SetPeer(this);
}

ControlPeer::~ControlPeer() {
  if (control_ && control_->Peer() == this) control_->SetPeer(nullptr);
}

void ControlPeer::Sync() {
  if (!control_ || syncing_) return;
  syncing_ = true;
  if (!control_->Visible() || !control_->Enabled()) window_->TakeFocusFrom(widget_);
  widget_->setVisible(control_->Visible());
  widget_->setEnabled(control_->Enabled());
  widget_->setFont(ToQFont(control_->Font()));
  widget_->setToolTip(Q(control_->Hint()));
  SyncWidget();
  syncing_ = false;
}

namespace {

void SetColours(QWidget* w, ui::TColor back, ui::TColor text, QPalette::ColorRole back_role) {
  QPalette p = w->palette();
  // A disabled field (an edit, a list, a grid) keeps the platform's greyed colours, so that it
  // looks as it acts; a container keeps its colour.
  const bool field = back_role == QPalette::Base;
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    if (field && group == QPalette::Disabled) continue;
    p.setColor(group, back_role, ToQColor(back));
    p.setColor(group, QPalette::WindowText, ToQColor(text));
    p.setColor(group, QPalette::Text, ToQColor(text));
  }
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void ApplySize(QWidget* w, const ui::TControl& c, bool fixed_width, bool fixed_height) {
  if (c.Width() > 0) {
    if (fixed_width) w->setFixedWidth(c.Width());
  }
  if (c.Height() > 0) {
    if (fixed_height) w->setFixedHeight(c.Height());
  }
}

}  // namespace

void ApplyAlignedSize(QWidget* w, const ui::TControl& c) {
  const ui::TAlign a = c.Align();
  ApplySize(w, c, a == ui::alNone || a == ui::alLeft || a == ui::alRight,
            a == ui::alNone || a == ui::alTop || a == ui::alBottom);
}

namespace {

class LabelPeer : public ControlPeer {
 public:
  LabelPeer(ui::TLabel* c, QLabel* w, FormWindow* win) : ControlPeer(c, w, win), label_(c), w_(w) {}
  void SyncWidget() override {
    w_->setText(PlainText(label_->Caption()));
    w_->setWordWrap(label_->WordWrap());
    Qt::Alignment a = label_->Alignment() == ui::taCenter ? Qt::AlignHCenter
                      : label_->Alignment() == ui::taRightJustify ? Qt::AlignRight
                                                                  : Qt::AlignLeft;
    w_->setAlignment(a | Qt::AlignVCenter);
    QPalette p = w_->palette();
    p.setColor(QPalette::WindowText, ToQColor(label_->Font().Color));
    // A label given a colour of its own shows it as its ground; by default it takes its parent's.
    const bool own_ground = label_->Color() != ui::clBtnFace;
    if (own_ground) p.setColor(QPalette::Window, ToQColor(label_->Color()));
    w_->setAutoFillBackground(own_ground);
    w_->setPalette(p);
    // A label given a width keeps it, so that a value shown in it moves nothing in the window.
    ApplySize(w_, *label_, true, true);
  }

 private:
  ui::TLabel* label_;
  QLabel* w_;
};

class LineEditPeer : public ControlPeer {
 public:
  LineEditPeer(ui::TCustomEdit* c, QLineEdit* w, FormWindow* win) : ControlPeer(c, w, win), edit_(c), w_(w) {
    QObject::connect(w_, &QLineEdit::textEdited, [this](const QString& text) {
      if (Syncing() || !Control()) return;
      RunUserEvent([&] { edit_->UserSetText(text.toStdString()); });
    });
  }
  void SyncWidget() override {
    QSignalBlocker block(w_);
    if (w_->text() != Q(edit_->Text())) w_->setText(Q(edit_->Text()));
    w_->setMaxLength(edit_->MaxLength() > 0 ? edit_->MaxLength() : 32767);
    w_->setReadOnly(edit_->ReadOnly());
    const auto* plain = dynamic_cast<const ui::TEdit*>(edit_);
    w_->setEchoMode(plain && plain->PasswordChar() != 0 ? QLineEdit::Password : QLineEdit::Normal);
    if (edit_->SelLength() > 0) {
      w_->setSelection(edit_->SelStart(), edit_->SelLength());
    } else {
      w_->setCursorPosition(edit_->SelStart());
    }
    SetColours(w_, edit_->Color(), edit_->Font().Color, QPalette::Base);
    ApplySize(w_, *edit_, true, false);
  }
  void PullSelection() override {
    if (!Control()) return;
    // Read both before writing: each write brings the widget in step again.
    const bool selected = w_->hasSelectedText();
    const int start = selected ? w_->selectionStart() : w_->cursorPosition();
    const int length = selected ? static_cast<int>(w_->selectedText().size()) : 0;
    edit_->SetSelStart(start);
    edit_->SetSelLength(length);
  }

 private:
  ui::TCustomEdit* edit_;
  QLineEdit* w_;
};

class MemoPeer : public ControlPeer {
 public:
  MemoPeer(ui::TMemo* c, QPlainTextEdit* w, FormWindow* win) : ControlPeer(c, w, win), memo_(c), w_(w) {
    QObject::connect(w_, &QPlainTextEdit::textChanged, [this] {
      if (Syncing() || !Control()) return;
      QString text = w_->toPlainText();
      text.replace("\n", "\r\n");
      RunUserEvent([&] { memo_->UserSetText(text.toStdString()); });
    });
  }
  void SyncWidget() override {
    QSignalBlocker block(w_);
    QString text = Q(memo_->Text());
    text.replace("\r\n", "\n");
    if (w_->toPlainText() != text) {
      w_->setPlainText(text);
      // The memo counts a line break as two characters, the widget as one.
      auto to_widget = [&](int pos) {
        const QString model = Q(memo_->Text()).left(pos);
        return static_cast<int>(model.size() - model.count("\r\n"));
      };
      QTextCursor caret = w_->textCursor();
      const int length = static_cast<int>(w_->toPlainText().size());
      caret.setPosition(std::min(to_widget(memo_->SelStart()), length));
      caret.setPosition(std::min(to_widget(memo_->SelStart() + memo_->SelLength()), length), QTextCursor::KeepAnchor);
      w_->setTextCursor(caret);
    }
    w_->setReadOnly(memo_->ReadOnly());
    w_->setLineWrapMode(memo_->WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const ui::TScrollStyle s = memo_->ScrollBars();
    w_->setVerticalScrollBarPolicy(s == ui::ssVertical || s == ui::ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    w_->setHorizontalScrollBarPolicy(s == ui::ssHorizontal || s == ui::ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    SetColours(w_, memo_->Color(), memo_->Font().Color, QPalette::Base);
    ApplyAlignedSize(w_, *memo_);
  }
  void PullSelection() override {
    if (!Control()) return;
    QTextCursor c = w_->textCursor();
    // The memo counts a line break as two characters.
    auto to_model = [&](int pos) {
      QString before = w_->toPlainText().left(pos);
      return static_cast<int>(before.size() + before.count('\n'));
    };
    const int start = to_model(c.selectionStart());
    const int end = to_model(c.selectionEnd());
    memo_->SetSelStart(start);
    memo_->SetSelLength(end - start);
  }

 private:
  ui::TMemo* memo_;
  QPlainTextEdit* w_;
};

// A push button that has the focus shows a dotted frame inside its edge, as on the classic
// desktop: the style's own mark is a faint outline that looks like the default button's.
class FocusMarkedButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    QPen pen(palette().color(QPalette::ButtonText));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(rect().adjusted(4, 4, -5, -5));
  }
};

class ButtonPeer : public ControlPeer {
 public:
  ButtonPeer(ui::TButton* c, QPushButton* w, FormWindow* win) : ControlPeer(c, w, win), button_(c), w_(w) {
    w_->setAutoDefault(false);
    QObject::connect(w_, &QPushButton::clicked, [this] {
      if (!Control()) return;
      ui::TForm* form = button_->ParentForm();
      const bool by_mouse = TakeMousePress();
      if (form->ActiveControl() == button_) {
        RunUserEvent([&] { button_->Click(); });
      } else if (by_mouse && !FocusTakenSincePress()) {
        // The press did not move the focus (an inactive window): the click does.
        RunUserEvent([&] { form->UserClick(*button_); });
      } else if (!by_mouse) {
        // Its accelerator (Alt+letter): clicked where it stands, the focus stays.
        RunUserEvent([&] { button_->Click(); });
      }
      // Otherwise the press's focus was kept elsewhere by an OnExit: no click.
      Window()->SyncFocus();
    });
  }
  void SyncWidget() override {
    w_->setText(Q(button_->Caption()));
    w_->setDefault(button_->Default());
    w_->setFocusPolicy(button_->TabStop() ? Qt::StrongFocus : Qt::ClickFocus);
    ApplySize(w_, *button_, true, true);
  }

 private:
  ui::TButton* button_;
  QPushButton* w_;
};

class CheckBoxPeer : public ControlPeer {
 public:
  CheckBoxPeer(ui::TCheckBox* c, QCheckBox* w, FormWindow* win) : ControlPeer(c, w, win), box_(c), w_(w) {
    QObject::connect(w_, &QCheckBox::clicked, [this] {
      if (Syncing() || !Control()) return;
      ui::TForm* form = box_->ParentForm();
      RunUserEvent([&] { form->UserClick(*box_); });
      Sync();
    });
  }
  void SyncWidget() override {
    QSignalBlocker block(w_);
    w_->setText(Q(box_->Caption()));
    w_->setChecked(box_->Checked());
  }

 private:
  ui::TCheckBox* box_;
  QCheckBox* w_;
};

class RadioButtonPeer : public ControlPeer {
 public:
  RadioButtonPeer(ui::TRadioButton* c, QRadioButton* w, FormWindow* win) : ControlPeer(c, w, win), radio_(c), w_(w) {
    w_->setAutoExclusive(false);  // the control unchecks its siblings itself
    QObject::connect(w_, &QRadioButton::clicked, [this] {
      if (Syncing() || !Control()) return;
      ui::TForm* form = radio_->ParentForm();
      RunUserEvent([&] { form->UserClick(*radio_); });
      Sync();
    });
  }
  void SyncWidget() override {
    QSignalBlocker block(w_);
    w_->setText(Q(radio_->Caption()));
    w_->setChecked(radio_->Checked());
  }

 private:
  ui::TRadioButton* radio_;
  QRadioButton* w_;
};

class ContainerPeer : public ControlPeer {
 public:
  ContainerPeer(ui::TWinControl* c, QWidget* w, FormWindow* win) : ControlPeer(c, w, win), container_(c) {}
  void SyncWidget() override {
    if (auto* box = dynamic_cast<QGroupBox*>(Widget())) box->setTitle(Q(container_->Caption()));
    SetColours(Widget(), container_->Color(), container_->Font().Color, QPalette::Window);
    ApplySize(Widget(), *container_, container_->Align() == ui::alLeft || container_->Align() == ui::alRight,
              container_->Align() == ui::alTop || container_->Align() == ui::alBottom);
  }

 private:
  ui::TWinControl* container_;
};

class RadioGroupPeer : public ControlPeer {
 public:
  RadioGroupPeer(ui::TRadioGroup* c, QGroupBox* w, FormWindow* win) : ControlPeer(c, w, win), group_(c), w_(w) {
    new QGridLayout(w_);
  }
  void SyncWidget() override {
    w_->setTitle(Q(group_->Caption()));
    auto* grid = static_cast<QGridLayout*>(w_->layout());
    if (static_cast<int>(buttons_.size()) != group_->Items().Count()) {
      for (QRadioButton* b : buttons_) delete b;
      buttons_.clear();
      const int columns = group_->Columns();
      const int rows = (group_->Items().Count() + columns - 1) / columns;
      for (int i = 0; i < group_->Items().Count(); ++i) {
        auto* b = new QRadioButton(w_);
        b->setAutoExclusive(false);
        grid->addWidget(b, i % std::max(rows, 1), i / std::max(rows, 1));
        QObject::connect(b, &QRadioButton::clicked, [this, i] {
          if (Syncing() || !Control()) return;
          ui::TForm* form = group_->ParentForm();
          RunUserEvent([&] {
            if (form->MoveFocus(group_)) group_->SetItemIndex(i);
          });
          Sync();
        });
        buttons_.push_back(b);
      }
    }
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
      QSignalBlocker block(buttons_[static_cast<size_t>(i)]);
      buttons_[static_cast<size_t>(i)]->setText(Q(group_->Items()[i]));
      buttons_[static_cast<size_t>(i)]->setChecked(i == group_->ItemIndex());
    }
  }

 private:
  ui::TRadioGroup* group_;
  QGroupBox* w_;
  std::vector<QRadioButton*> buttons_;
};

class ComboPeer : public ControlPeer {
 public:
  ComboPeer(ui::TComboBox* c, QComboBox* w, FormWindow* win) : ControlPeer(c, w, win), combo_(c), w_(w) {
    QObject::connect(w_, &QComboBox::activated, [this](int index) {
      if (Syncing() || !Control()) return;
      RunUserEvent([&] { combo_->UserSelect(index); });
    });
    // Free text typed into the combo's own line edit.
    QObject::connect(w_, &QComboBox::editTextChanged, [this](const QString& text) {
      if (Syncing() || !Control() || combo_->Style() != ui::csDropDown) return;
      RunUserEvent([&] { combo_->UserSetText(text.toStdString()); });
    });
  }
  void SyncWidget() override {
    QSignalBlocker block(w_);
    w_->setEditable(combo_->Style() == ui::csDropDown);
    QStringList items;
    for (int i = 0; i < combo_->Items().Count(); ++i) items << Q(combo_->Items()[i]);
    QStringList current;
    for (int i = 0; i < w_->count(); ++i) current << w_->itemText(i);
    if (current != items) {
      w_->clear();
      w_->addItems(items);
    }
    w_->setCurrentIndex(combo_->ItemIndex());
    if (w_->isEditable()) w_->setEditText(Q(combo_->Text()));
    w_->setMaxVisibleItems(combo_->DropDownCount());
    ApplySize(w_, *combo_, true, false);
  }

 private:
  ui::TComboBox* combo_;
  QComboBox* w_;
};

class ListBoxPeer : public ControlPeer {
 public:
  ListBoxPeer(ui::TListBox* c, QListWidget* w, FormWindow* win) : ControlPeer(c, w, win), list_(c), w_(w) {
    QObject::connect(w_, &QListWidget::itemClicked, [this](QListWidgetItem* item) {
      if (Syncing() || !Control()) return;
      const int index = w_->row(item);
      RunUserEvent([&] { list_->UserSelect(index); });
    });
    QObject::connect(w_, &QListWidget::itemDoubleClicked, [this](QListWidgetItem*) {
      if (!Control()) return;
      RunUserEvent([&] { list_->DoDblClick(); });
    });
  }
  void SyncWidget() override {
    QSignalBlocker block(w_);
    QStringList items;
    for (int i = 0; i < list_->Items().Count(); ++i) items << Q(list_->Items()[i]);
    bool same = w_->count() == items.size();
    for (int i = 0; same && i < w_->count(); ++i) same = w_->item(i)->text() == items[i];
    if (!same) {
      w_->clear();
      w_->addItems(items);
    }
    w_->setCurrentRow(list_->ItemIndex());
    SetColours(w_, list_->Color(), list_->Font().Color, QPalette::Base);
    ApplyAlignedSize(w_, *list_);
  }

 private:
  ui::TListBox* list_;
  QListWidget* w_;
};

class DBGridPeer : public ControlPeer {
 public:
  DBGridPeer(ui::TDBGrid* c, QTableWidget* w, FormWindow* win) : ControlPeer(c, w, win), grid_(c), w_(w) {
    w_->verticalHeader()->hide();
    w_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w_->setSelectionBehavior(QAbstractItemView::SelectRows);
    QObject::connect(w_, &QTableWidget::cellClicked, [this](int row, int col) {
      if (Syncing() || !Control()) return;
      ui::TForm* form = grid_->ParentForm();
      RunUserEvent([&] {
        if (form->MoveFocus(grid_)) grid_->UserClickCell(col, row);
      });
    });
    QObject::connect(w_, &QTableWidget::cellDoubleClicked, [this](int, int) {
      if (!Control()) return;
      RunUserEvent([&] { grid_->DoDblClick(); });
    });
  }
  // The grid shows as many records as fit, as the dataset's window provides them.
  void Resized() override {
    if (!Control()) return;
    const int row_height = std::max(1, w_->verticalHeader()->defaultSectionSize());
    // The viewport follows only after this event: measure from the widget's own new size.
    const int header = w_->horizontalHeader()->isVisible() || !w_->isVisible() ? w_->horizontalHeader()->sizeHint().height() : 0;
    const int rows = std::max(1, (w_->height() - header - 2 * w_->frameWidth()) / row_height);
    if (rows != grid_->VisibleRowCount()) RunUserEvent([&] { grid_->SetVisibleRowCount(rows); });
  }
  void SyncWidget() override {
    QSignalBlocker block(w_);
    const int columns = grid_->ColumnCount();
    const int rows = grid_->RowCount();
    w_->setColumnCount(columns);
    w_->setRowCount(rows);
    QStringList titles;
    std::vector<ui::TColor> backs;
    for (int c = 0; c < columns; ++c) {
      ui::TColumn column = grid_->ColumnAt(c);
      backs.push_back(column.Color);
      titles << Q(column.Title);
      w_->setColumnWidth(c, column.Width);
      w_->setColumnHidden(c, !column.Visible);
    }
    w_->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        QTableWidgetItem* item = w_->item(r, c);
        if (!item) {
          item = new QTableWidgetItem;
          w_->setItem(r, c, item);
        }
        item->setText(Q(grid_->CellText(c, r)));
        if (backs[static_cast<size_t>(c)] == ui::clWindow)
          item->setData(Qt::BackgroundRole, QVariant());
        else
          item->setBackground(ToQColor(backs[static_cast<size_t>(c)]));
      }
    }
    if (grid_->CurrentRow() >= 0) w_->setCurrentCell(grid_->CurrentRow(), grid_->SelectedIndex());
    SetColours(w_, grid_->Color(), grid_->Font().Color, QPalette::Base);
    ApplyAlignedSize(w_, *grid_);
  }

 private:
  ui::TDBGrid* grid_;
  QTableWidget* w_;
};

class ImagePeer : public ControlPeer {
 public:
  ImagePeer(ui::TImage* c, QLabel* w, FormWindow* win) : ControlPeer(c, w, win), image_(c), w_(w) {}
  void SyncWidget() override {
    if (image_->Empty()) {
      w_->clear();
    } else {
      const auto& picture = image_->Picture();
      std::vector<std::uint8_t> rgb = picture->DecodeRgb();
      QImage img(rgb.data(), picture->Width(), picture->Height(), picture->Width() * 3, QImage::Format_RGB888);
      w_->setPixmap(QPixmap::fromImage(img.copy()));
    }
    w_->setScaledContents(image_->Stretch());
    w_->setAlignment(image_->Center() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    ApplyAlignedSize(w_, *image_);
  }

 private:
  ui::TImage* image_;
  QLabel* w_;
};

class RichEditPeer : public ControlPeer {
 public:
  RichEditPeer(ui::TRichEdit* c, QTextEdit* w, FormWindow* win) : ControlPeer(c, w, win), rich_(c), w_(w) {
    w_->setAcceptRichText(false);
    QObject::connect(w_, &QTextEdit::textChanged, [this] {
      if (Syncing() || !Control()) return;
      const std::string text = w_->toPlainText().toStdString();
      RunUserEvent([&] { rich_->UserSetText(text); });
    });
  }
  void SyncWidget() override {
    QSignalBlocker block(w_);
    w_->clear();
    QTextCursor cursor(w_->document());
    bool first = true;
    for (const rpt::TRichParagraph& para : rich_->Document().paragraphs) {
      QTextBlockFormat block_format;
      block_format.setAlignment(para.alignment == rpt::taCenter ? Qt::AlignHCenter
                                : para.alignment == rpt::taRightJustify ? Qt::AlignRight
                                                                        : Qt::AlignLeft);
      if (first) {
        cursor.setBlockFormat(block_format);
      } else {
        cursor.insertBlock(block_format);
      }
      first = false;
      for (const rpt::TRichRun& run : para.runs) {
        QTextCharFormat f;
        f.setFont(ToQFont(ui::TRichEdit::FromRichFont(run.font)));
        f.setForeground(ToQColor(ui::TRichEdit::FromRichFont(run.font).Color));
        cursor.insertText(Q(run.text), f);
      }
    }
    QTextCursor caret(w_->document());
    caret.setPosition(std::min(rich_->SelStart(), static_cast<int>(w_->document()->characterCount()) - 1));
    caret.setPosition(std::min(rich_->SelStart() + rich_->SelLength(), static_cast<int>(w_->document()->characterCount()) - 1),
                      QTextCursor::KeepAnchor);
    w_->setTextCursor(caret);
    w_->setReadOnly(rich_->ReadOnly());
    SetColours(w_, rich_->Color(), rich_->Font().Color, QPalette::Base);
    ApplyAlignedSize(w_, *rich_);
  }
  void PullSelection() override {
    if (!Control()) return;
    const QTextCursor c = w_->textCursor();
    const int start = c.selectionStart();
    const int end = c.selectionEnd();
    rich_->SetSelStart(start);
    rich_->SetSelLength(end - start);
  }

 private:
  ui::TRichEdit* rich_;
  QTextEdit* w_;
};

class GenericPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  void SyncWidget() override {
    ApplyAlignedSize(Widget(), *Control());
  }
};

}  // namespace

QWidget* CreateControlWidget(ui::TControl& control, FormWindow& window, QWidget* parent);

namespace {

template <typename W, typename P, typename C>
QWidget* Make(C* control, FormWindow& window, QWidget* parent) {
  auto* w = new W(parent);
  w->setObjectName(Q(control->Name()));
  auto peer = std::make_unique<P>(control, w, &window);
  P* raw = peer.get();
  window.AddPeer(std::move(peer));
  raw->Sync();
  return w;
}

}  // namespace

QWidget* CreateControlWidget(ui::TControl& control, FormWindow& window, QWidget* parent) {
  ui::TControl* c = &control;
  QWidget* w = nullptr;
  if (auto* x = dynamic_cast<ui::TLabel*>(c)) {
    w = Make<QLabel, LabelPeer>(x, window, parent);
  } else if (auto* x = dynamic_cast<ui::TMemo*>(c)) {
    w = Make<QPlainTextEdit, MemoPeer>(x, window, parent);
  } else if (auto* x = dynamic_cast<ui::TRichEdit*>(c)) {
    w = Make<QTextEdit, RichEditPeer>(x, window, parent);
  } else if (auto* x = dynamic_cast<ui::TDBGrid*>(c)) {
    w = Make<QTableWidget, DBGridPeer>(x, window, parent);
  } else if (auto* x = dynamic_cast<ui::TImage*>(c)) {
    w = Make<QLabel, ImagePeer>(x, window, parent);
  } else if (auto* x = dynamic_cast<ui::TComboBox*>(c)) {
    w = Make<QComboBox, ComboPeer>(x, window, parent);
  } else if (auto* x = dynamic_cast<ui::TCustomEdit*>(c)) {
    w = Make<QLineEdit, LineEditPeer>(x, window, parent);
  } else if (auto* x = dynamic_cast<ui::TButton*>(c)) {
    w = Make<FocusMarkedButton, ButtonPeer>(x, window, parent);
  } else if (auto* x = dynamic_cast<ui::TCheckBox*>(c)) {
    w = Make<QCheckBox, CheckBoxPeer>(x, window, parent);
  } else if (auto* x = dynamic_cast<ui::TRadioButton*>(c)) {
    w = Make<QRadioButton, RadioButtonPeer>(x, window, parent);
  } else if (auto* x = dynamic_cast<ui::TRadioGroup*>(c)) {
    w = Make<QGroupBox, RadioGroupPeer>(x, window, parent);
  } else if (auto* x = dynamic_cast<ui::TListBox*>(c)) {
    w = Make<QListWidget, ListBoxPeer>(x, window, parent);
  } else if (auto* x = dynamic_cast<ui::TStringGrid*>(c)) {
    w = Make<QTableWidget, StringGridPeer>(x, window, parent);
  } else if (auto* x = dynamic_cast<ui::TGroupBox*>(c)) {
    w = Make<QGroupBox, ContainerPeer>(static_cast<ui::TWinControl*>(x), window, parent);
    LayoutChildren(*x, window, w);
  } else if (auto* x = dynamic_cast<ui::TWinControl*>(c)) {
    w = Make<QFrame, ContainerPeer>(x, window, parent);
    LayoutChildren(*x, window, w);
  } else {
    w = Make<QWidget, GenericPeer>(c, window, parent);
  }
  return w;
}

void LayoutChildren(ui::TWinControl& container, FormWindow& window, QWidget* widget) {
  auto* outer = new QVBoxLayout(widget);
  const int spacing = container.Spacing();
  outer->setContentsMargins(spacing, spacing, spacing, spacing);
  outer->setSpacing(spacing);
  auto* middle = new QHBoxLayout;
  middle->setSpacing(spacing);
  auto* centre = new QVBoxLayout;
  centre->setSpacing(spacing);
  QBoxLayout* body_box = nullptr;
  QGridLayout* body_grid = nullptr;
  switch (container.LayoutKind()) {
    case ui::lkColumn: body_box = new QVBoxLayout; break;
    case ui::lkRow: body_box = new QHBoxLayout; break;
    case ui::lkGrid: body_grid = new QGridLayout; break;
  }
  QLayout* body = body_box ? static_cast<QLayout*>(body_box) : body_grid;
  body->setSpacing(spacing);
  std::vector<QWidget*> top, bottom, left, right, client;
  int next_row = 0;
  // A row of buttons sits in the middle of its panel.
  if (body_box && container.LayoutKind() == ui::lkRow) body_box->addStretch(1);
  for (ui::TControl* child : container.Controls()) {
    QWidget* w = CreateControlWidget(*child, window, widget);
    switch (child->Align()) {
      case ui::alTop: top.push_back(w); break;
      case ui::alBottom: bottom.push_back(w); break;
      case ui::alLeft: left.push_back(w); break;
      case ui::alRight: right.push_back(w); break;
      case ui::alClient: client.push_back(w); break;
      case ui::alNone:
        if (body_box) {
          body_box->addWidget(w);
        } else {
          const int row = child->LayoutRow() >= 0 ? child->LayoutRow() : next_row;
          const int col = child->LayoutColumn() >= 0 ? child->LayoutColumn() : 0;
          body_grid->addWidget(w, row, col, 1, child->LayoutColumnSpan());
          next_row = row + 1;
        }
        break;
    }
  }
  if (body_box && container.LayoutKind() == ui::lkRow) body_box->addStretch(1);
  for (QWidget* w : top) outer->addWidget(w);
  centre->addLayout(body);
  for (QWidget* w : client) centre->addWidget(w, 1);
  if (client.empty()) centre->addStretch(1);
  // The first control aligned to an edge sits at that edge, the next ones inside it.
  for (QWidget* w : left) middle->addWidget(w);
  middle->addLayout(centre, 1);
  for (auto it = right.rbegin(); it != right.rend(); ++it) middle->addWidget(*it);
  outer->addLayout(middle, 1);
  for (auto it = bottom.rbegin(); it != bottom.rend(); ++it) outer->addWidget(*it);
}

}  // namespace qtfe
