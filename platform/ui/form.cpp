#include "platform/ui/form.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"
#include "platform/rtl/flag_scope.h"

namespace ui {

namespace {

// The innermost control's handling of Enter and Tab, when it wants them itself: a memo that
// takes returns, and a rich edit, where Return starts a new paragraph.
bool WantsReturn(const TControl* c) {
  if (dynamic_cast<const TRichEdit*>(c)) return true;
  auto* memo = dynamic_cast<const TMemo*>(c);
  return memo && memo->WantReturns();
}

// The window's focusable controls in tab order, whether they can take the focus now or not.
void CollectFocusable(const TWinControl& container, std::vector<TControl*>& out) {
  for (TControl* c : container.TabOrderedControls()) {
    if (c->Focusable()) out.push_back(c);
    if (auto* w = dynamic_cast<TWinControl*>(c)) CollectFocusable(*w, out);
  }
}

// A field holds what the user types or picks (an edit, a combo box, a memo, a list, a grid): a key
// there works on its value, and Return at most clicks the window's default button. A button, a check
// box or a radio button acts on Return or Space at once.
bool IsField(const TControl* c) {
  return dynamic_cast<const TCustomEdit*>(c) || dynamic_cast<const TListBox*>(c) ||
         dynamic_cast<const TStringGrid*>(c) || dynamic_cast<const TDBGrid*>(c);
}

}  // namespace

TForm::TForm(std::string name) : TWinControl(nullptr, std::move(name)) {
  TControl::SetVisible(false);
  SetFontSize(8);
}

TForm::~TForm() {
  // Children are gone by now; nothing may point at them.
  active_control_ = nullptr;
  focusing_control_ = nullptr;
  entered_control_ = nullptr;
  previous_control_ = nullptr;
  Application().ForgetForm(*this);
}

void TForm::SetPosition(TPosition value) {
  position_ = value;
  Changed();
}

void TForm::SetWindowText(std::string_view value) { TControl::SetWindowText(value); }

void TForm::SetModalResult(TModalResult value) {
  modal_result_ = value;
  Changed();
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(*this);
}

void TForm::SetActiveControl(TControl* control) {
  if (control && (!control->Focusable() || !control->VisibleInTree() || !control->EnabledInTree()))
    throw rtl::EInvalidOperation("Ein deaktiviertes oder unsichtbares Fenster kann nicht den Fokus erhalten");
  if (!active_) {
    active_control_ = control;
    Changed();
    return;
  }
  MoveFocus(control);
}

bool TForm::MoveFocus(TControl* target) {
  if (target) focus_given_up_ = false;
  if (!active_) {
    if (active_control_ && active_control_ != target) previous_control_ = active_control_;
    active_control_ = target;
    Changed();
    return true;
  }
  const int move = ++focus_moves_;
  active_control_ = target;
  Changed();
  TControl* old = entered_control_;
  // Focus set back to the control being left (from its own OnExit): no further events, but
  // the field refused is selected, so the value typed next replaces it.
  if (old == target) {
    focusing_control_ = nullptr;
    if (target) target->FocusArrived();
    return true;
  }
  focusing_control_ = target;
  if (old && old != exiting_control_) {
    TControl* const outer = exiting_control_;
    exiting_control_ = old;
    try {
      old->DoExit();
    } catch (...) {
      exiting_control_ = outer;
      if (focus_moves_ == move) focusing_control_ = nullptr;
      throw;
    }
    exiting_control_ = outer;
    // OnExit moved the focus itself: that move stands, this one ends here.
    if (focus_moves_ != move) return active_control_ == target;
    // OnExit hid or disabled the control the focus was going to: it is not entered. The focus
    // stays in the control being left, as when its OnExit keeps it there, else no control has it.
    if (active_control_ != target) {
      focusing_control_ = nullptr;
      if (old->VisibleInTree() && old->EnabledInTree()) {
        active_control_ = old;
        Changed();
        old->FocusArrived();
      } else {
        entered_control_ = nullptr;
      }
      return false;
    }
  }
  focusing_control_ = nullptr;
  if (old) previous_control_ = old;
  entered_control_ = target;
  if (target) {
    target->FocusArrived();
    target->DoEnter();
  }
  return active_control_ == target;
}

void TForm::SelectNext(bool forward) {
  std::vector<TControl*> stops;
  CollectTabStops(stops, true);
  if (stops.empty()) return;
  auto it = std::find(stops.begin(), stops.end(), active_control_);
  TControl* next;
  if (it == stops.end()) {
    next = forward ? stops.front() : stops.back();
  } else {
    size_t i = static_cast<size_t>(it - stops.begin());
    size_t n = stops.size();
    next = stops[forward ? (i + 1) % n : (i + n - 1) % n];
  }
  MoveFocus(next);
}

namespace {

TButton* FindButton(const TWinControl& container, bool want_default) {
  for (TControl* c : container.Controls()) {
    if (!c->Visible() || !c->Enabled()) continue;
    if (auto* b = dynamic_cast<TButton*>(c)) {
      if (want_default ? b->Default() : b->Cancel()) return b;
    } else if (auto* w = dynamic_cast<TWinControl*>(c)) {
      if (TButton* found = FindButton(*w, want_default)) return found;
    }
  }
  return nullptr;
}

}  // namespace

static TButton* FindAccelerator(const TWinControl& container, char32_t letter) {
  for (TControl* c : container.Controls()) {
    if (!c->Visible() || !c->Enabled()) continue;
    if (auto* b = dynamic_cast<TButton*>(c)) {
      char32_t a = b->Accelerator();
      if (a >= U'a' && a <= U'z') a -= 32;
      if (a == letter) return b;
    } else if (auto* w = dynamic_cast<TWinControl*>(c)) {
      if (TButton* found = FindAccelerator(*w, letter)) return found;
    }
  }
  return nullptr;
}

TButton* TForm::DefaultButton() const { return FindButton(*this, true); }
TButton* TForm::CancelButton() const { return FindButton(*this, false); }

void TForm::NoteKeyDown(std::uint16_t key, TControl* control) {
  std::erase_if(keys_down_, [key](const TKeyDown& down) { return down.key == key; });
  keys_down_.push_back({key, control, Application().KeyboardTakeovers()});
}

void TForm::PressKey(std::uint16_t key, TShiftState shift) { KeyDown(key, shift, false); }

void TForm::RepeatKey(std::uint16_t key, TShiftState shift) { KeyDown(key, shift, true); }

void TForm::KeyDown(std::uint16_t key, TShiftState shift, bool repeat) {
  TControl* target = active_control_;
  NoteKeyDown(key, target);
  std::uint16_t k = key;
  if (KeyPreview) DoKeyDown(k, shift);
  if (k != 0 && target) target->DoKeyDown(k, shift);
  if (k == 0) return;
  if (k == VK_RETURN && !shift.Ctrl && !shift.Alt) {
    if (auto* b = dynamic_cast<TButton*>(target)) {
      if (!repeat) b->Click();
    } else if (WantsReturn(target)) {
      InsertTyped(U'\r');
    } else if (auto* grid = dynamic_cast<TStringGrid*>(target); grid && grid->ReturnKey()) {
      // A cell being edited ends its edit.
    } else if (target && target->ReturnRunsDblClick()) {
      // The keyboard's double click: the highlighted item or row is taken as a double click takes
      // it, and the default button stays unpressed. A list that wants Return for itself takes it
      // in its OnKeyDown. A held Return takes it once, as it presses a button once.
      if (!repeat) target->DoDblClick();
    } else if (TButton* d = DefaultButton()) {
      // The default button is clicked where it stands: the focus does not move.
      if (!repeat) d->Click();
    } else {
      InsertTyped(U'\r');
    }
  } else if (k == VK_ESCAPE) {
    if (TButton* c = CancelButton()) {
      if (!repeat) c->Click();
    } else {
      InsertTyped(U'\x1b');
    }
  } else if (k == VK_TAB && !shift.Ctrl) {
    if (!(target && target->WantsTab() && target->TabKey(!shift.Shift))) SelectNext(!shift.Shift);
  } else if (k == VK_SPACE) {
    if (target && (dynamic_cast<TButton*>(target) || dynamic_cast<TCheckBox*>(target) ||
                   dynamic_cast<TRadioButton*>(target))) {
      if (!repeat) target->Click();
    } else {
      InsertTyped(U' ');
    }
  } else if (k == VK_BACK) {
    InsertTyped(U'\b');
  } else if (k >= VK_PRIOR && k <= VK_DOWN) {
    if (target) target->NavigationKey(k, shift);
  } else if (shift.Alt && k >= 'A' && k <= 'Z') {
    // Alt+letter clicks the button whose caption marks that letter, where it stands: the
    // focus does not move.
    if (TButton* b = FindAccelerator(*this, static_cast<char32_t>(k)); b && !repeat) b->Click();
  }
  ReleaseKey(key, shift);
}

void TForm::ReleaseKey(std::uint16_t key, TShiftState shift) {
  auto it = std::find_if(keys_down_.begin(), keys_down_.end(), [key](const TKeyDown& down) { return down.key == key; });
  if (it == keys_down_.end()) return;
  const TKeyDown down = *it;
  keys_down_.erase(it);
  // A window or box shown since the press had the keyboard: the key was released there.
  if (down.takeover != Application().KeyboardTakeovers()) return;
  std::uint16_t up = key;
  if (KeyPreview) DoKeyUp(up, shift);
  if (up != 0 && down.control && down.control == active_control_) down.control->DoKeyUp(up, shift);
}

void TForm::TypeChar(char32_t ch) {
  NoteKeyDown(KeyOfChar(ch), active_control_);
  InsertTyped(ch);
}

void TForm::InsertTyped(char32_t ch) {
  TControl* target = active_control_;
  char32_t k = ch;
  if (KeyPreview) DoKeyPress(k);
  if (k != 0 && target) target->DoKeyPress(k);
  if (k == 0 || !target || target != active_control_) return;
  target->InsertChar(k);
}

void TForm::PassTypedOn(TControl& next, char32_t& key) {
  const char32_t ch = key;
  key = 0;
  if (!(next.Focusable() && next.VisibleInTree() && next.EnabledInTree())) return;
  next.SetFocus();
  if (active_control_ == &next) InsertTyped(ch);
}

void TForm::UserClick(TControl& control) {
  // A control that is disabled or hidden (itself or a container) takes no click and no focus.
  if (!control.VisibleInTree() || !control.EnabledInTree()) return;
  // The mouse press takes the focus first, so the old control's OnExit runs before the
  // click; when OnExit keeps the focus elsewhere, the button never sees its click.
  if (control.Focusable()) {
    if (!MoveFocus(&control)) return;
  }
  control.Click();
}

void TForm::MakeVisible() {
  Application().NoteKeyboardTakeover();
  TControl::SetVisible(true);
  if (OnShow) OnShow(*this);
}

void TForm::FocusFirst() {
  TControl* target = active_control_;
  if (target && !(target->Focusable() && target->VisibleInTree() && target->EnabledInTree())) target = nullptr;
  if (!target) {
    std::vector<TControl*> stops;
    CollectTabStops(stops, true);
    if (!stops.empty()) target = stops.front();
  }
  active_ = true;
  focus_given_up_ = false;
  focusing_control_ = nullptr;
  active_control_ = target;
  entered_control_ = target;
  Changed();
  if (target) {
    target->FocusArrived();
    target->DoEnter();
  }
}

void TForm::Activate() {
  if (active_) return;
  // A control that took the focus while the window was not active (its focused control was
  // disabled or hidden meanwhile) is entered now. Where the focus handed back found no field, it
  // stays nowhere: the first control would be a button the user never chose.
  if (!active_control_ && focus_given_up_) {
    active_ = true;
  } else if (!active_control_ || !entered_control_ ||
             !(active_control_->VisibleInTree() && active_control_->EnabledInTree())) {
    FocusFirst();
  } else {
    active_ = true;
  }
  if (OnActivate) OnActivate(*this);
}

void TForm::DefocusControl(TControl* control) {
  if (!control->ContainsControl(active_control_) && !control->ContainsControl(entered_control_)) return;
  // While the control being left runs its OnExit: when it hides or disables itself, the focus
  // goes on where it was going; when it hides or disables the control the focus was going to,
  // the move ends there (MoveFocus sees it).
  if (exiting_control_ && entered_control_ == exiting_control_) {
    if (control->ContainsControl(active_control_)) {
      active_control_ = nullptr;
      focusing_control_ = nullptr;
      Changed();
    }
    return;
  }
  // A window not shown forgets its focus: shown anew, it starts at its first control (or where its
  // OnShow puts the focus).
  TControl* next = nullptr;
  if (Showing()) next = control->ContainsControl(active_control_) ? FocusReplacing(*control) : active_control_;
  focus_given_up_ = Showing() && !next;
  if (active_) {
    // The control is left for no control: its OnExit sees no FocusingControl and may put the focus
    // where it wants. Where the focus is nowhere after it, the control chosen takes it.
    if (control->ContainsControl(entered_control_)) {
      MoveFocus(nullptr);
      if (active_control_ || !next || !(next->VisibleInTree() && next->EnabledInTree())) return;
    }
    MoveFocus(next);
    return;
  }
  // Not active (a window above it has the keyboard): the focus is only noted, as MoveFocus does
  // then; the control gets it, with its OnEnter, when the window is activated again. The control
  // gone was left without its OnExit.
  active_control_ = next;
  if (control->ContainsControl(entered_control_)) entered_control_ = nullptr;
  Changed();
}

TControl* TForm::FocusReplacing(const TControl& gone) const {
  std::vector<TControl*> order;
  CollectFocusable(*this, order);
  // Only a field: the focus handed back to a button (the one beside it, which may delete or store)
  // would have the next Return act there without the user having chosen it.
  const auto can_take = [&gone](const TControl* c) {
    return IsField(c) && !gone.ContainsControl(c) && c->VisibleInTree() && c->EnabledInTree();
  };
  if (std::find(order.begin(), order.end(), previous_control_) != order.end() && can_take(previous_control_))
    return previous_control_;
  const TControl* from = gone.ContainsControl(active_control_) ? active_control_ : &gone;
  const auto at = std::find(order.begin(), order.end(), from);
  if (at != order.end()) {
    for (auto before = std::make_reverse_iterator(at); before != order.rend(); ++before)
      if ((*before)->TabStop() && can_take(*before)) return *before;
  }
  for (TControl* c : order)
    if (c->TabStop() && can_take(c)) return c;
  return nullptr;
}

void TForm::Deactivate() {
  if (!active_) return;
  active_ = false;
  if (OnDeactivate) OnDeactivate(*this);
}

void TForm::BeginModal() {
  if (Showing()) throw rtl::EInvalidOperation("Sichtbares Fenster kann nicht modal gemacht werden");
  TApplication& app = Application();
  if (!app.ModalStack().empty()) app.ModalStack().back()->Deactivate();
  modal_ = true;
  modal_result_ = mrNone;
  app.PushModal(*this);
  MakeVisible();
  if (modal_result_ == mrNone) {
    active_ = false;
    previous_control_ = nullptr;
    FocusFirst();
    if (OnActivate) OnActivate(*this);
  }
}

TModalResult TForm::ShowModal() {
  try {
    BeginModal();
    Application().Host().RunModal(*this);
  } catch (...) {
    // An error while showing (OnShow, OnActivate) or a failed run (the driver's verdict)
    // still leaves the window closed and off the stack, so the windows below stay usable.
    if (modal_) {
      if (Showing()) TControl::SetVisible(false);
      active_ = false;
      modal_ = false;
      TApplication& app = Application();
      app.PopModal(*this);
      if (!app.ModalStack().empty()) app.ModalStack().back()->Activate();
    }
    throw;
  }
  return modal_result_;
}

bool TForm::CloseQuery() {
  bool can_close = true;
  if (OnCloseQuery) OnCloseQuery(*this, can_close);
  return can_close;
}

bool TForm::TryCloseModal() {
  if (!modal_ || modal_result_ == mrNone || closing_) return false;
  TCloseAction action = caNone;
  {
    const rtl::FlagScope closing(closing_);
    if (CloseQuery()) {
      action = caHide;
      if (OnClose) OnClose(*this, action);
    }
  }
  if (action == caNone) {
    modal_result_ = mrNone;
    return false;
  }
  active_ = false;
  TControl::SetVisible(false);
  if (OnHide) OnHide(*this);
  modal_ = false;
  TApplication& app = Application();
  app.PopModal(*this);
  if (!app.ModalStack().empty()) app.ModalStack().back()->Activate();
  return true;
}

void TForm::Show() {
  if (Showing()) return;
  MakeVisible();
  active_ = false;
  previous_control_ = nullptr;
  FocusFirst();
  if (OnActivate) OnActivate(*this);
  Application().Host().FormShownChanged(*this);
}

void TForm::Hide() {
  if (!Showing()) return;
  if (modal_) {
    modal_result_ = mrCancel;
    return;
  }
  active_ = false;
  TControl::SetVisible(false);
  if (OnHide) OnHide(*this);
  Application().Host().FormShownChanged(*this);
}

void TForm::Close() {
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  if (!Showing()) return;
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(*this, action);
  if (action == caNone) return;
  if (Application().MainForm() == this) Application().Terminate();
  Hide();
}

}  // namespace ui
