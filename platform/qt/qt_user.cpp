#include "platform/qt/qt_user.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <QMouseEvent>
#include <QTimer>

#include "platform/qt/control_peers.h"
#include "platform/ui/control.h"

namespace qtfe {

namespace {

QWidget* WidgetOf(const ui::TControl& control) {
  auto* peer = dynamic_cast<ControlPeer*>(control.Peer());
  return peer ? peer->Widget() : nullptr;
}

}  // namespace

void Soon(std::function<void()> steps) { QTimer::singleShot(0, std::move(steps)); }

bool MouseClick(ui::TControl& control) {
  QWidget* widget = WidgetOf(control);
  if (!widget) return false;
  // A check box or radio button takes clicks on its mark and caption only, which sit at its left.
  QPointF local = QRectF(widget->rect()).center();
  if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) local.setX(std::min(6.0, local.x()));
  const QPointF global = widget->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
  return true;
}

bool WidgetChecked(const ui::TControl& control) {
  auto* button = qobject_cast<QAbstractButton*>(WidgetOf(control));
  return button && button->isChecked();
}

std::string WidgetText(const ui::TControl& control) {
  QWidget* widget = WidgetOf(control);
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
  return {};
}

}  // namespace qtfe
