/*
 * Stands in for the user and the screen: it registers as the application's host, performs input on
 * forms in code and answers the windows, message boxes and dialogs the program opens. An input
 * method first checks that the control can be reached, then runs the event through Act, which also
 * lets a finished modal window close. When such an event opens a modal window, RunModal calls the
 * handler registered for it, and that handler drives the new window through the same methods, so
 * calls nest as the windows do. Expectations and rules must therefore be registered before the
 * input that needs them. Timers run on a simulated clock that AdvanceTime moves.
 */
#include "platform/ui/headless_driver.h"

#include <algorithm>

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"
#include "platform/ui/timer.h"

namespace ui {

// The host that was there before is kept and put back by the destructor, so drivers that overlap
// must be destroyed in reverse order of creation.
THeadlessDriver::THeadlessDriver() { previous_ = Application().SetHost(this); }

THeadlessDriver::~THeadlessDriver() { Application().SetHost(previous_); }

// One handler is kept per window name: a second call with the same name replaces the first. A rule
// is not used up, unlike an expectation.
void THeadlessDriver::OnWindow(std::string window, TWindowHandler handler) {
  window_rules_[std::move(window)] = std::move(handler);
}

void THeadlessDriver::ExpectWindow(std::string window, TWindowHandler handler) {
  window_expectations_.emplace_back(std::move(window), std::move(handler));
}

// Rules are tried in the order they were added and the first match wins, so a narrow text must be
// added before a broader one that also fits the message.
void THeadlessDriver::OnMessage(std::string text_part, TModalResult answer) {
  message_rules_.push_back({std::move(text_part), answer});
}

void THeadlessDriver::ExpectMessage(std::string text_part, TModalResult answer) {
  message_expectations_.push_back({std::move(text_part), answer});
}

void THeadlessDriver::OnDialog(std::string dialog, TDialogHandler handler) {
  dialog_rules_[std::move(dialog)] = std::move(handler);
}

std::vector<std::string> THeadlessDriver::MessageTexts() const {
  std::vector<std::string> out;
  for (const auto& m : messages_) out.push_back(m.request.text);
  return out;
}

// An expectation is erased when it is met, so what is left here never appeared. Windows are listed
// before messages, whatever order they were registered in.
std::vector<std::string> THeadlessDriver::PendingExpectations() const {
  std::vector<std::string> out;
  for (const auto& w : window_expectations_) out.push_back("window " + w.first);
  for (const auto& m : message_expectations_) out.push_back("message " + m.text_part);
  return out;
}

// Forgets only the messages and beeps so far; failures, rules and open expectations stay.
void THeadlessDriver::ClearRecords() {
  messages_.clear();
  beeps_ = 0;
}

// The text is recorded before the throw, so the failure remains known even when a caller catches
// the exception. Callers rely on the throw: the code after a failed check does not run.
void THeadlessDriver::Fail(const std::string& text) {
  failures_.push_back(text);
  throw EHeadlessFailure(text);
}

bool THeadlessDriver::Matches(const TForm& form, const std::string& window) {
  return window == form.ClassName() || window == form.Name() || window == form.Caption();
}

std::string THeadlessDriver::Describe(const TForm& form) {
  std::string text;
  std::vector<const TControl*> pending(form.Controls().begin(), form.Controls().end());
  // The list grows while it is walked, hence the index instead of an iterator. Children are
  // appended at the end, so the texts of outer controls come before nested ones, and a hidden
  // control's children are never reached. A form captioned Orders with labels Name and Date gives
  // 'Orders' (TForm): Name | Date.
  for (size_t i = 0; i < pending.size(); ++i) {
    const TControl* c = pending[i];
    if (!c->Visible()) continue;
    if (dynamic_cast<const TLabel*>(c) || dynamic_cast<const TMemo*>(c)) {
      if (!c->Text().empty()) text += (text.empty() ? "" : " | ") + c->Text();
    }
    if (auto* w = dynamic_cast<const TWinControl*>(c))
      pending.insert(pending.end(), w->Controls().begin(), w->Controls().end());
  }
  return "'" + form.Caption() + "' (" + form.ClassName() + ")" + (text.empty() ? "" : ": " + text);
}

template <typename F>
void THeadlessDriver::Act(F&& action) {
  try {
    action();
  } catch (const rtl::Exception& e) {
    // What no handler of the program caught reaches the platform's message box.
    Application().HandleException(e);
  }
  // Also runs after an exception handled above, since the action may have set a ModalResult before
  // it failed. An exception of another type passes through and skips it.
  AfterEvent();
}

// Callers dereference ParentForm without a test of their own, so this check has to come first: it
// fails for a control with no form.
void THeadlessDriver::CheckReachable(const TControl& control, const char* action) {
  TForm* form = control.ParentForm();
  if (!form || !form->Showing()) Fail(std::string(action) + " " + control.Name() + ": its window is not shown");
  const auto& stack = Application().ModalStack();
  if (!form->Active() || (!stack.empty() && stack.back() != form)) Fail(std::string(action) + " " + control.Name() + ": its window " + Describe(*form) + " is covered by another window");
  // The form itself is passed for key presses and the close box; the tests of visibility and
  // enabling in the tree are for controls inside it.
  if (&control != form && (!control.VisibleInTree() || !control.EnabledInTree()))
    Fail(std::string(action) + " " + control.Name() + ": the control is hidden or disabled");
}

void THeadlessDriver::Type(TControl& control, std::string_view text) { TypeInto(control, text, false); }

void THeadlessDriver::TypeKeys(TControl& control, std::string_view text) { TypeInto(control, text, true); }

void THeadlessDriver::TypeInto(TControl& control, std::string_view text, bool release_keys) {
  CheckReachable(control, "Type into");
  TForm& form = *control.ParentForm();
  if (!control.Focusable()) Fail("Type into " + control.Name() + ": the control takes no input");
  if (auto* edit = dynamic_cast<TCustomEdit*>(&control); edit && edit->ReadOnly())
    Fail("Type into " + control.Name() + ": the control is read-only");
  Act([&] { form.MoveFocus(&control); });
  // Another control's OnExit may have kept the focus, or the move may have closed the window; the
  // text would then go to the wrong place.
  if (form.ActiveControl() != &control || !form.Showing())
    Fail("Type into " + control.Name() + ": the focus stayed on " +
         (form.ActiveControl() ? form.ActiveControl()->Name() : std::string("nothing")));
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t ch = rtl::DecodeUtf8(text, pos);
    // Each character is an event of its own. The focus is not put back between characters, so when
    // a handler moves it on, the rest of the text goes to the control that has it then.
    Act([&] { form.TypeChar(ch); });
    // The character may have closed the window, in which case there is nothing left to release the
    // key in. Without release_keys the key still counts as pressed.
    if (release_keys && form.Showing()) Act([&] { form.ReleaseKey(KeyOfChar(ch)); });
  }
}

void THeadlessDriver::Leave(TControl& control) {
  CheckReachable(control, "Leave");
  TForm& form = *control.ParentForm();
  if (form.ActiveControl() != &control) Fail("Leave " + control.Name() + ": the control does not have the focus");
  // Tab runs the control's OnExit, which may keep the focus; that is not reported as a failure.
  Act([&] { form.PressKey(VK_TAB); });
}

void THeadlessDriver::Click(TControl& control) {
  CheckReachable(control, "Click");
  TForm& form = *control.ParentForm();
  Act([&] { form.UserClick(control); });
}

void THeadlessDriver::DblClick(TControl& control) {
  CheckReachable(control, "Double-click");
  TForm& form = *control.ParentForm();
  // Both steps form one event: an exception from the click skips the double-click, and AfterEvent
  // runs once, after both.
  Act([&] {
    form.UserClick(control);
    control.DoDblClick();
  });
}

void THeadlessDriver::Hover(TControl& control) {
  CheckReachable(control, "Hover over");
  Act([&] { control.DoMouseEnter(); });
}

void THeadlessDriver::PressKey(TForm& form, std::uint16_t key, TShiftState shift) {
  CheckReachable(form, "Press a key on");
  Act([&] { form.PressKey(key, shift); });
}

void THeadlessDriver::CloseBox(TForm& form) {
  CheckReachable(form, "Close");
  // Close sets mrCancel on a modal window; the AfterEvent in Act then carries the closing out,
  // with the form's close checks.
  Act([&] { form.Close(); });
}

void THeadlessDriver::SelectCell(TStringGrid& grid, int col, int row) {
  CheckReachable(grid, "Select a cell of");
  TForm& form = *grid.ParentForm();
  Act([&] {
    // When the old control's OnExit keeps the focus, MoveFocus returns false and the cell is not
    // selected, without a failure. ClickCell and the ChooseItem methods do the same.
    if (form.MoveFocus(&grid)) grid.UserSelectCell(col, row);
  });
}

void THeadlessDriver::ClickCell(TDBGrid& grid, int column, int row) {
  CheckReachable(grid, "Click a cell of");
  if (row < 0 || row >= grid.RowCount() || column < 0 || column >= grid.ColumnCount())
    Fail("Click a cell of " + grid.Name() + ": no cell " + std::to_string(column) + "," + std::to_string(row));
  TForm& form = *grid.ParentForm();
  Act([&] {
    if (form.MoveFocus(&grid)) grid.UserClickCell(column, row);
  });
}

void THeadlessDriver::ChooseItem(TListBox& list, int index) {
  CheckReachable(list, "Choose in");
  if (index < 0 || index >= list.Items().Count()) Fail("Choose in " + list.Name() + ": no item " + std::to_string(index));
  TForm& form = *list.ParentForm();
  Act([&] {
    if (form.MoveFocus(&list)) list.UserSelect(index);
  });
}

void THeadlessDriver::ChooseItem(TComboBox& combo, int index) {
  CheckReachable(combo, "Choose in");
  if (index < 0 || index >= combo.Items().Count()) Fail("Choose in " + combo.Name() + ": no item " + std::to_string(index));
  TForm& form = *combo.ParentForm();
  Act([&] {
    if (form.MoveFocus(&combo)) combo.UserSelect(index);
  });
}

void THeadlessDriver::ChooseItem(TComboBox& combo, std::string_view item) {
  int index = combo.Items().IndexOf(item);
  // A missing item is reported before reachability is checked, which happens in the overload that
  // takes an index.
  if (index < 0) Fail("Choose in " + combo.Name() + ": no item '" + std::string(item) + "'");
  ChooseItem(combo, index);
}

void THeadlessDriver::ChooseItem(TRadioGroup& group, int index) {
  CheckReachable(group, "Choose in");
  if (index < 0 || index >= group.Items().Count()) Fail("Choose in " + group.Name() + ": no item " + std::to_string(index));
  TForm& form = *group.ParentForm();
  Act([&] {
    if (form.MoveFocus(&group)) group.SetItemIndex(index);
  });
}

// Fires the due timers one by one in order of time, with the clock set to each one's due time.
// With intervals of 100 and 250 started at 0, advancing by 300 ticks at 100, 200, 250 and 300.
void THeadlessDriver::AdvanceTime(std::uint64_t milliseconds) {
  const std::uint64_t end = now_ + milliseconds;
  for (;;) {
    TTimer* next = nullptr;
    TTimerSlot slot{};
    for (auto& [timer, s] : timers_) {
      if (s.due > end) continue;
      // Timers due at the same moment fire in the order they were last registered.
      if (!next || s.due < slot.due || (s.due == slot.due && s.order < slot.order)) {
        next = timer;
        slot = s;
      }
    }
    if (!next) break;
    now_ = slot.due;
    // The next due time is set before Tick, because the handler may disable or destroy the timer;
    // setting it afterwards would put the removed entry back. The search starts afresh on each
    // round for the same reason.
    timers_[next].due = now_ + next->Interval();
    next->Tick();
  }
  now_ = end;
}

void THeadlessDriver::TimerChanged(TTimer& timer) {
  if (timer.Enabled() && timer.Interval() > 0) {
    // A change restarts the full interval from now and puts the timer behind others due at the
    // same time.
    timers_[&timer] = TTimerSlot{now_ + timer.Interval(), timer_order_++};
  } else {
    timers_.erase(&timer);
  }
}

void THeadlessDriver::TimerDestroyed(TTimer& timer) { timers_.erase(&timer); }

void THeadlessDriver::AfterEvent() { Application().CloseFinishedModal(); }

void THeadlessDriver::RunModal(TForm& form) {
  // OnShow may already have set ModalResult. The window then closes here, needs no handler and
  // uses up no expectation.
  AfterEvent();
  if (!form.Showing()) return;
  TWindowHandler handler;
  auto queued = std::find_if(window_expectations_.begin(), window_expectations_.end(),
                             [&](const auto& e) { return Matches(form, e.first); });
  if (queued != window_expectations_.end()) {
    // The handler is taken out and its entry erased before it runs, since it may register more
    // expectations or open the same window again, which then needs the next one.
    handler = std::move(queued->second);
    window_expectations_.erase(queued);
  } else {
    for (const auto& [window, h] : window_rules_) {
      if (Matches(form, window)) {
        handler = h;
        break;
      }
    }
  }
  if (!handler) Fail("Unexpected window " + Describe(form));
  handler(form);
  AfterEvent();
  if (form.Showing()) Fail("Window " + Describe(form) + " is still open after its handler");
}

TModalResult THeadlessDriver::ShowMessageBox(const TMessageRequest& request) {
  // The caption must be equal to the part, while the text need only contain it: "saved" matches
  // the text "Record saved".
  auto matches = [&](const std::string& part) {
    return request.caption == part || request.text.find(part) != std::string::npos;
  };
  TModalResult answer = mrNone;
  auto queued = std::find_if(message_expectations_.begin(), message_expectations_.end(),
                             [&](const TMessageRule& r) { return matches(r.text_part); });
  if (queued != message_expectations_.end()) {
    answer = queued->answer;
    message_expectations_.erase(queued);
  } else {
    for (const auto& r : message_rules_) {
      if (matches(r.text_part)) {
        answer = r.answer;
        break;
      }
    }
  }
  // Recorded before the checks below, so MessageTexts also shows a message that was unexpected or
  // got an impossible answer.
  messages_.push_back({request, answer});
  // A rule whose answer is mrNone ends here too, as if no rule had matched.
  if (answer == mrNone) Fail("Unexpected message '" + request.caption + "': " + request.text);
  if (std::find(request.buttons.begin(), request.buttons.end(), answer) == request.buttons.end())
    Fail("Message '" + request.text + "' has no button for the answer " + std::to_string(answer));
  return answer;
}

// Dialogs have rules only, matched by class or component name; the handler's result becomes the
// dialog's.
bool THeadlessDriver::ExecuteDialog(TCommonDialog& dialog) {
  for (const auto& [name, handler] : dialog_rules_) {
    if (name == dialog.ClassName() || name == dialog.Name()) return handler(dialog);
  }
  Fail(std::string("Unexpected dialog ") + dialog.ClassName() + " " + dialog.Name());
}

}  // namespace ui
