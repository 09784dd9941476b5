#include "platform/qt/layout_fit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTextBlock>

#include "platform/qt/form_window.h"
#include "platform/ui/form.h"
#include "platform/ui/string_grid.h"

namespace qtfe {

namespace {

// What a caption shows: "&" marks the accelerator, "&&" is one "&".
QString Shown(QString text) {
  text.replace("&&", "\x01");
  text.remove('&');
  text.replace("\x01", "&");
  return text;
}

class TFitCheck {
 public:
  void Need(const ui::TControl& control, const QString& text, int need, int have) {
    if (need <= have) return;
    faults_.push_back(control.Name() + ": \"" + text.toStdString() + "\" braucht " + std::to_string(need) +
                      " px, hat " + std::to_string(have) + " px");
  }
  void Label(const ui::TControl& c, const QLabel& w) {
    const QString text = w.text();
    if (text.isEmpty() || !w.pixmap().isNull()) return;
    if (w.wordWrap()) {
      Need(c, text, w.heightForWidth(w.contentsRect().width()), w.contentsRect().height());
    } else {
      const QSize size = w.fontMetrics().size(0, text);  // the widest of its lines, all of them
      Need(c, text, size.width(), w.contentsRect().width());
      Need(c, text, size.height(), w.contentsRect().height());
    }
  }
  void Button(const ui::TControl& c, const QPushButton& w) {
    const QString text = Shown(w.text());
    if (text.isEmpty()) return;
    // The text inside the button's frame, with a little room on either side (the style's own
    // width of a button also holds a minimum that no text needs).
    const int frame = 2 * w.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &w);
    Need(c, text, w.fontMetrics().horizontalAdvance(text) + frame + 4, w.width());
  }
  void Choice(const ui::TControl& c, const QAbstractButton& w) {
    if (w.text().isEmpty()) return;
    Need(c, Shown(w.text()), w.sizeHint().width(), w.width());
  }
  void Box(const ui::TControl& c, const QGroupBox& w) {
    if (w.title().isEmpty()) return;
    const QString text = Shown(w.title());
    Need(c, text, w.fontMetrics().horizontalAdvance(text) + 16, w.width());
  }
  // A note that cannot be scrolled shows all its lines.
  void Note(const ui::TControl& c, const QPlainTextEdit& w) {
    if (!w.isReadOnly() || w.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) return;
    const int lines = w.document()->lineCount();
    if (lines == 0 || w.toPlainText().isEmpty()) return;
    const int need = lines * w.fontMetrics().lineSpacing() + 2 * static_cast<int>(w.document()->documentMargin()) +
                     2 * w.frameWidth();
    Need(c, QString::number(lines) + " Zeilen", need, w.height());
  }
  // Headings: the fixed first row of a string grid, the header of a data grid.
  void Grid(const ui::TControl& c, const QTableWidget& w) {
    const int margin = 2 * w.style()->pixelMetric(QStyle::PM_HeaderMargin) ;
    const auto* grid = dynamic_cast<const ui::TStringGrid*>(&c);
    for (int col = 0; col < w.columnCount(); ++col) {
      if (w.isColumnHidden(col)) continue;
      QString text;
      QFont font = w.font();
      if (grid) {
        if (grid->FixedRows() == 0 || !w.item(0, col)) continue;
        text = w.item(0, col)->text();
      } else {
        const QTableWidgetItem* header = w.horizontalHeaderItem(col);
        if (!header) continue;
        text = header->text();
        font = w.horizontalHeader()->font();
      }
      if (text.trimmed().isEmpty()) continue;
      Need(c, text, QFontMetrics(font).horizontalAdvance(text) + margin, w.columnWidth(col));
    }
  }
  std::vector<std::string> faults_;
};

std::vector<const ui::TControl*> Controls(const ui::TWinControl& container) {
  std::vector<const ui::TControl*> out;
  for (const ui::TControl* c : container.Controls()) {
    out.push_back(c);
    if (const auto* w = dynamic_cast<const ui::TWinControl*>(c)) {
      const auto inner = Controls(*w);
      out.insert(out.end(), inner.begin(), inner.end());
    }
  }
  return out;
}

TSnapshotCheck& Check() {
  static TSnapshotCheck check;
  return check;
}

}  // namespace

std::vector<std::string> TextsThatDoNotFit(const ui::TForm& form) {
  auto* window = dynamic_cast<FormWindow*>(form.Peer());
  if (!window) return {"kein Fenster"};
  TFitCheck check;
  for (const ui::TControl* c : Controls(form)) {
    const ControlPeer* peer = window->PeerOf(c);
    if (!peer || !peer->Widget()->isVisible()) continue;
    QWidget* w = peer->Widget();
    if (auto* x = qobject_cast<QLabel*>(w)) {
      check.Label(*c, *x);
    } else if (auto* x = qobject_cast<QPushButton*>(w)) {
      check.Button(*c, *x);
    } else if (auto* x = qobject_cast<QCheckBox*>(w)) {
      check.Choice(*c, *x);
    } else if (auto* x = qobject_cast<QRadioButton*>(w)) {
      check.Choice(*c, *x);
    } else if (auto* x = qobject_cast<QGroupBox*>(w)) {
      check.Box(*c, *x);
    } else if (auto* x = qobject_cast<QPlainTextEdit*>(w)) {
      check.Note(*c, *x);
    } else if (auto* x = qobject_cast<QTableWidget*>(w)) {
      check.Grid(*c, *x);
    }
  }
  return check.faults_;
}

void SetSnapshotCheck(TSnapshotCheck check) { Check() = std::move(check); }

void RunSnapshotCheck(const ui::TForm& form) {
  if (Check()) Check()(form);
}

}  // namespace qtfe
