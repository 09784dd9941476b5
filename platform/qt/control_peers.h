// The Qt widgets behind the controls of platform/ui. A peer keeps one widget in step
// with its control (Sync) and hands the user's input back to the control.
#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <utility>

#include "platform/ui/control.h"

namespace qtfe {

class FormWindow;

// The control's text (UTF-8) as Qt's.
inline QString Q(const std::string& s) { return QString::fromStdString(s); }

class ControlPeer : public ui::TControlPeer {
 public:
  ControlPeer(ui::TControl* control, QWidget* widget, FormWindow* window);
  ~ControlPeer() override;
  ControlPeer(const ControlPeer&) = delete;
  ControlPeer& operator=(const ControlPeer&) = delete;

  ui::TControl* Control() const { return control_; }
  QWidget* Widget() const { return widget_; }
  void Sync() final;
  void Detach() override { control_ = nullptr; }
  // Copies the widget's selection into the control before a typed character.
  virtual void PullSelection() {}
  // The widget got a new size.
  virtual void Resized() {}
  // A mouse press on the widget (so a click that follows came from the mouse).
  void NoteMousePress() {
    mouse_pressed_ = true;
    focus_taken_ = false;
  }
  bool TakeMousePress() { return std::exchange(mouse_pressed_, false); }
  // The widget received the focus (at a mouse press, before the click).
  void NoteFocusIn() { focus_taken_ = true; }
  bool FocusTakenSincePress() const { return focus_taken_; }

 protected:
  // The widget-specific part of Sync (the common properties are done already).
  virtual void SyncWidget() {}
  FormWindow* Window() const { return window_; }
  // Guards the widget's own signals while Sync writes into it.
  bool Syncing() const { return syncing_; }

 private:
  ui::TControl* control_;
  QWidget* widget_;
  FormWindow* window_;
  bool syncing_ = false;
  bool mouse_pressed_ = false;
  bool focus_taken_ = false;
};

// Builds the widget for a control (containers get their children laid out) and registers
// its peer with the window.
QWidget* CreateControlWidget(ui::TControl& control, FormWindow& window, QWidget* parent);

// The layout of a container's children, declared in code, as Qt layouts.
void LayoutChildren(ui::TWinControl& container, FormWindow& window, QWidget* widget);

// The preferred size as the alignment leaves it: free controls keep both, controls at the
// left or right edge their width, at the top or bottom their height, filling ones none.
void ApplyAlignedSize(QWidget* w, const ui::TControl& c);

QColor ToQColor(ui::TColor color);
QFont ToQFont(const ui::TFont& font);

}  // namespace qtfe
