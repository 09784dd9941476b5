/*
 * Holds the tree of controls: a parent lists its children as plain pointers, and a child enters
 * the list in its constructor and leaves it in its destructor. A change to something shown is
 * stored first and then passed on by Changed(), which calls Sync() on the peer if one is attached.
 * Focus belongs to the form at the root of the tree, so the focus methods look it up through
 * ParentForm(). The tab sequence is worked out anew on each call, from the tab orders or from the
 * cells of a grid.
 */
#include "platform/ui/control.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/rtl/exceptions.h"
#include "platform/ui/form.h"

namespace ui {

// Colours without the clSystemColor bit pass through unchanged; system colours not listed become a
// medium grey.
TColor ColorToRGB(TColor color) {
  if ((color & clSystemColor) == 0) return color;
  switch (color) {
    case clBtnFace: return 0xF0F0F0;
    case clWindow: return 0xFFFFFF;
    case clWindowText:
    case clBtnText: return 0x000000;
    default: return 0x808080;
  }
}

TControl::TControl(TWinControl* parent, std::string name) : name_(std::move(name)), parent_(parent) {
  if (parent_) {
    // Read before the control is inserted, so the first child gets 0 and the third gets 2. Written
    // straight to the field, because SetTabOrder would mark the order as chosen and switch off the
    // grid order in TabOrderedControls.
    tab_order_ = parent_->ControlCount();
    parent_->InsertControl(this);
  }
}

TControl::~TControl() {
  if (peer_) peer_->Detach();
  if (parent_) parent_->RemoveControl(this);
}

// Null when the topmost control is not a form, as for a control without a parent.
TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  Changed();
  // The flag is already down when the form is asked to give up the focus, so CanFocus() is false
  // by then for this control and everything inside it.
  if (!value) DefocusInForm();
}

void TControl::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  Changed();
  if (!value) DefocusInForm();
}

// A control contains itself; null is contained in nothing.
bool TControl::ContainsControl(const TControl* control) const {
  for (const TControl* c = control; c; c = c->parent_)
    if (c == this) return true;
  return false;
}

// A form is not asked to take the focus from itself.
void TControl::DefocusInForm() {
  TForm* form = ParentForm();
  if (form && form != this) form->DefocusControl(this);
}

bool TControl::VisibleInTree() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

// An enabled edit inside a disabled panel counts as disabled.
bool TControl::EnabledInTree() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->enabled_) return false;
  return true;
}

void TControl::SetWindowText(std::string_view value) {
  if (text_ == value) return;
  text_ = std::string(value);
  Changed();
}

void TControl::SetColor(TColor value) {
  if (color_ == value) return;
  color_ = value;
  Changed();
}

void TControl::SetFont(const TFont& value) {
  if (font_ == value) return;
  font_ = value;
  Changed();
}

// Goes through SetFont with a changed copy, so that an equal size causes no Sync().
void TControl::SetFontSize(int size) {
  TFont f = font_;
  f.Size = size;
  SetFont(f);
}

void TControl::SetFontColor(TColor color) {
  TFont f = font_;
  f.Color = color;
  SetFont(f);
}

void TControl::SetFontBold(bool bold) {
  TFont f = font_;
  f.Bold = bold;
  SetFont(f);
}

void TControl::SetHint(std::string value) {
  hint_ = std::move(value);
  Changed();
}

void TControl::SetWidth(int value) {
  if (width_ == value) return;
  width_ = value;
  Changed();
}

void TControl::SetHeight(int value) {
  if (height_ == value) return;
  height_ = value;
  Changed();
}

void TControl::SetAlign(TAlign value) {
  align_ = value;
  Changed();
}

// A negative row means the row after the previous child's, as TabOrderedControls reads it. A span
// below 1 becomes 1.
void TControl::SetLayoutCell(int row, int column, int column_span) {
  layout_row_ = row;
  layout_column_ = column;
  layout_column_span_ = std::max(1, column_span);
  Changed();
}

void TControl::SetTabStop(bool value) {
  tab_stop_ = value;
  tab_stop_set_ = true;
}
// One child with an order set here makes the whole container follow tab orders instead of grid
// cells.
void TControl::SetTabOrder(int value) {
  tab_order_ = value;
  tab_order_set_ = true;
}

bool TControl::CanFocus() const {
  TForm* form = ParentForm();
  return Focusable() && form && form->Showing() && VisibleInTree() && EnabledInTree();
}

bool TControl::Focused() const {
  TForm* form = ParentForm();
  return form && form->ActiveControl() == this && form->Active();
}

// Unlike CanFocus(), this does not ask whether the form is showing, so the active control can be
// chosen beforehand.
void TControl::SetFocus() {
  TForm* form = ParentForm();
  if (!form || !Focusable() || !VisibleInTree() || !EnabledInTree())
    throw rtl::EInvalidOperation("Ein deaktiviertes oder unsichtbares Fenster kann nicht den Fokus erhalten");
  form->SetActiveControl(this);
}

void TControl::Click() {
  if (OnClick) OnClick(*this);
}

void TControl::DoEnter() {
  if (OnEnter) OnEnter(*this);
}

void TControl::DoExit() {
  if (OnExit) OnExit(*this);
}

void TControl::DoDblClick() {
  if (OnDblClick) OnDblClick(*this);
}

void TControl::DoMouseEnter() {
  if (OnMouseEnter) OnMouseEnter(*this);
}

// The key is passed by reference, so what the handler writes into it reaches the caller.
void TControl::DoKeyPress(char32_t& key) {
  if (OnKeyPress) OnKeyPress(*this, key);
}

void TControl::DoKeyDown(std::uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(*this, key, shift);
}

void TControl::DoKeyUp(std::uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(*this, key, shift);
}

void TControl::Changed() {
  if (peer_) peer_->Sync();
}

TWinControl::~TWinControl() {
  // Children are members of the same window class and are destroyed before their
  // containers; any left over (a container destroyed first) must not point back here.
  for (TControl* c : controls_) c->parent_ = nullptr;
}

void TWinControl::SetLayoutKind(TLayoutKind kind) {
  layout_kind_ = kind;
  Changed();
}

void TWinControl::SetSpacing(int value) {
  spacing_ = value;
  Changed();
}

void TWinControl::InsertControl(TControl* control) { controls_.push_back(control); }

void TWinControl::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

std::vector<TControl*> TWinControl::TabOrderedControls() const {
  std::vector<TControl*> ordered = controls_;
  // Stable, so children with equal tab orders keep the order they were inserted in.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  if (layout_kind_ != lkGrid ||
      std::any_of(controls_.begin(), controls_.end(), [](const TControl* c) { return c->tab_order_set_; }))
    return ordered;
  // The grid's cells as the layout places them: a child without a row takes the one after
  // the child before it.
  struct TCell {
    bool button;
    int row;
    int column;
  };
  std::map<const TControl*, TCell> cells;
  int next_row = 0;
  for (const TControl* c : controls_) {
    // Aligned children have no cell and do not advance the row count.
    if (c->Align() != alNone) continue;
    // Children with rows 2, -1, 0, -1 land in rows 2, 3, 0 and 1.
    const int row = c->LayoutRow() >= 0 ? c->LayoutRow() : next_row;
    cells[c] = {c->TabsAfterFields(), row, std::max(0, c->LayoutColumn())};
    next_row = row + 1;
  }
  // Only the places held by grid children are refilled; aligned ones stay put. With A, T, B, where
  // T is aligned and B's cell comes before A's, slots 0 and 2 are refilled and the result is B, T,
  // A.
  std::vector<size_t> slots;
  std::vector<TControl*> placed;
  for (size_t i = 0; i < ordered.size(); ++i) {
    if (cells.count(ordered[i]) == 0) continue;
    slots.push_back(i);
    placed.push_back(ordered[i]);
  }
  std::stable_sort(placed.begin(), placed.end(), [&](const TControl* a, const TControl* b) {
    const TCell& x = cells.at(a);
    const TCell& y = cells.at(b);
    // False sorts before true, so a control that tabs after the fields follows them even from a
    // higher row: a button in row 0 comes after a field in row 5.
    return std::tie(x.button, x.row, x.column) < std::tie(y.button, y.row, y.column);
  });
  for (size_t i = 0; i < slots.size(); ++i) ordered[slots[i]] = placed[i];
  return ordered;
}

// Depth first, a container before its children. A hidden or disabled child drops out with
// everything inside it, but a container that is no tab stop itself is still searched.
void TWinControl::CollectTabStops(std::vector<TControl*>& out, bool tab_stop_only) const {
  for (TControl* c : TabOrderedControls()) {
    if (!c->Visible() || !c->Enabled()) continue;
    if (c->Focusable() && (!tab_stop_only || c->TabStop())) out.push_back(c);
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->CollectTabStops(out, tab_stop_only);
  }
}

// Searches each child's whole subtree before its next sibling and returns the first match, so with
// duplicate names the earlier branch wins. The container itself is not compared.
TControl* TWinControl::FindChildControl(std::string_view name) const {
  for (TControl* c : controls_) {
    if (c->Name() == name) return c;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TControl* found = w->FindChildControl(name)) return found;
  }
  return nullptr;
}

}  // namespace ui
