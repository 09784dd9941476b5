// TControl and TWinControl: the plain objects behind every window element.
//
// A control is a member of its window class and names its parent in its constructor; it
// lives exactly as long as that member. Properties are plain values; a change tells the
// control's peer (the Qt widget, when a front end shows the window) through Changed(), and
// the peer reports user input back through the User... calls of the concrete controls.
//
// Layout is declared, not drawn: a container places its aligned children (top, bottom,
// client ...) around the rest, which it lays out as a column, a row or a grid
// (SetLayoutCell). Width and Height are the preferred size in pixels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_types.h"

namespace ui {

class TControl;
class TWinControl;
class TForm;

// The front end's side of a control.
class TControlPeer {
 public:
  virtual ~TControlPeer() = default;
  // Some property of the control changed: bring the widget up to date.
  virtual void Sync() = 0;
  // Only the text of one cell of a grid changed: a peer that can bring that cell alone up to
  // date does so (a grid filled cell by cell would otherwise be compared whole at every cell).
  virtual void SyncCell(int /*col*/, int /*row*/) { Sync(); }
  // The control is being destroyed; the peer must forget it.
  virtual void Detach() = 0;
};

class TControl : public TObject {
 public:
  TControl(TWinControl* parent, std::string name);
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  virtual const char* ClassName() const = 0;
  const std::string& Name() const { return name_; }
  TWinControl* Parent() const { return parent_; }
  // The window that holds the control (the control itself for a form).
  TForm* ParentForm() const;

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool value);
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool value);
  // Whether `control` is this control or lies inside it.
  bool ContainsControl(const TControl* control) const;
  // Visible / enabled together with every parent up to the window.
  bool VisibleInTree() const;
  bool EnabledInTree() const;

  // The window text: Caption of labels, buttons, boxes and forms, Text of edits.
  const std::string& Caption() const { return text_; }
  void SetCaption(std::string_view value) { SetWindowText(value); }
  const std::string& Text() const { return text_; }
  void SetText(std::string_view value) { SetWindowText(value); }

  TColor Color() const { return color_; }
  void SetColor(TColor value);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& value);
  void SetFontSize(int size);
  void SetFontColor(TColor color);
  void SetFontBold(bool bold);
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string value);

  int Width() const { return width_; }
  void SetWidth(int value);
  int Height() const { return height_; }
  void SetHeight(int value);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign value);
  int LayoutRow() const { return layout_row_; }
  int LayoutColumn() const { return layout_column_; }
  int LayoutColumnSpan() const { return layout_column_span_; }
  void SetLayoutCell(int row, int column, int column_span = 1);

  // Focus.
  virtual bool Focusable() const { return false; }
  // Whether Tab stops at the control: as it was set, else as its kind goes (TabStopByKind).
  bool TabStop() const { return tab_stop_set_ ? tab_stop_ : TabStopByKind(); }
  void SetTabStop(bool value);
  int TabOrder() const { return tab_order_; }
  // Sets the place in the parent's tab order; a grid whose children are given none goes by
  // where they stand.
  void SetTabOrder(int value);
  // A button: Tab reaches it after the fields of the grid it stands in.
  virtual bool TabsAfterFields() const { return false; }
  // Visible, enabled and on a shown window.
  bool CanFocus() const;
  bool Focused() const;
  // Raises EInvalidOperation when the control cannot take the focus.
  void SetFocus();

  TNotifyEvent OnClick, OnDblClick, OnEnter, OnExit;
  // The mouse pointer came over the control (from outside it, or from one of its children).
  TNotifyEvent OnMouseEnter;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyDown, OnKeyUp;

  // Keyboard input the control handles itself: a typed character (after OnKeyPress), and
  // Tab for controls that move within themselves (a grid's cells).
  virtual void InsertChar(char32_t /*ch*/) {}
  virtual bool WantsTab() const { return false; }
  // Moves within the control; false when it has reached its end and the focus moves on.
  virtual bool TabKey(bool /*forward*/) { return false; }
  // Arrow, page and Home/End keys for controls that move through rows or items.
  virtual void NavigationKey(std::uint16_t /*key*/, TShiftState /*shift*/) {}
  // A list or grid: the user chooses among its items or rows.
  virtual bool ListsItems() const { return false; }
  // Return on the control does what its double click does (PressKey's one place for it), in
  // place of the window's default button: a list or grid chosen from by a double click.
  bool ReturnRunsDblClick() const { return ListsItems() && OnDblClick != nullptr; }
  // The focus has just come to the control (by Tab, by the program or by its window's
  // showing), before its OnEnter.
  virtual void FocusArrived() {}

  // Event raisers used by the form, the driver and the front end.
  virtual void Click();
  void DoEnter();
  virtual void DoExit();
  void DoDblClick();
  void DoMouseEnter();
  void DoKeyPress(char32_t& key);
  void DoKeyDown(std::uint16_t& key, TShiftState shift);
  void DoKeyUp(std::uint16_t& key, TShiftState shift);

  TControlPeer* Peer() const { return peer_; }
  void SetPeer(TControlPeer* peer) { peer_ = peer; }

 protected:
  // Whether Tab stops at a control of this kind that was given no TabStop of its own.
  virtual bool TabStopByKind() const { return true; }
  virtual void SetWindowText(std::string_view value);
  // Tells the peer that something changed.
  void Changed();
  // A control that is hidden or disabled gives up the focus of its window.
  void DefocusInForm();

  std::string text_;

 private:
  friend class TWinControl;
  std::string name_;
  TWinControl* parent_;
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clBtnFace;
  TFont font_;
  std::string hint_;
  int width_ = 0;
  int height_ = 0;
  TAlign align_ = alNone;
  int layout_row_ = -1;
  int layout_column_ = -1;
  int layout_column_span_ = 1;
  bool tab_stop_ = true;
  bool tab_stop_set_ = false;
  int tab_order_ = 0;
  bool tab_order_set_ = false;
  TControlPeer* peer_ = nullptr;
};

// A control that holds others (form, panel, group box).
class TWinControl : public TControl {
 public:
  using TControl::TControl;
  ~TWinControl() override;

  const std::vector<TControl*>& Controls() const { return controls_; }
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TLayoutKind LayoutKind() const { return layout_kind_; }
  void SetLayoutKind(TLayoutKind kind);
  int Spacing() const { return spacing_; }
  void SetSpacing(int value);
  // Children in tab order: TabOrder, then declaration order. In a grid whose children were
  // given no TabOrder, the fields go as they stand, row by row and left to right, and the
  // buttons after them, so that typing a block of fields straight through never lands on one.
  std::vector<TControl*> TabOrderedControls() const;
  // Appends every focusable descendant in tab order (depth first).
  void CollectTabStops(std::vector<TControl*>& out, bool tab_stop_only) const;
  // A descendant by name, or nullptr.
  TControl* FindChildControl(std::string_view name) const;

 private:
  friend class TControl;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  std::vector<TControl*> controls_;
  TLayoutKind layout_kind_ = lkColumn;
  int spacing_ = 6;
};

}  // namespace ui
