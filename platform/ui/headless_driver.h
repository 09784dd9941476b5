// THeadlessDriver: the host that tests install to drive windows without a screen.
//
// A test says beforehand what happens when a window or a message box appears
// (OnWindow / ExpectWindow, OnMessage / ExpectMessage); the window's handler then types,
// leaves fields, clicks and presses keys exactly as a user would, through the driver's
// actions. A window or message that nobody expected, a window that its handler leaves
// open, or an action on something a user could not reach fails the test: the driver
// raises EHeadlessFailure (which the program's handlers of rtl::Exception do not catch)
// and records the text in Failures().
//
// Time stands still until the test advances it (AdvanceTime), which fires the timers due.
// Beeps and every message shown are recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace ui {

class TStringGrid;
class TDBGrid;
class TListBox;
class TComboBox;
class TRadioGroup;

class EHeadlessFailure : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class THeadlessDriver : public TUiHost {
 public:
  using TWindowHandler = std::function<void(TForm&)>;
  using TDialogHandler = std::function<bool(TCommonDialog&)>;

  struct TShownMessage {
    TMessageRequest request;
    TModalResult answer = mrNone;
  };

  // Installs itself as the application's host; the destructor puts the previous one back.
  THeadlessDriver();
  ~THeadlessDriver() override;
  THeadlessDriver(const THeadlessDriver&) = delete;
  THeadlessDriver& operator=(const THeadlessDriver&) = delete;

  // `window` matches a form's class name ("TFNR"), its name or its caption.
  void OnWindow(std::string window, TWindowHandler handler);
  // For the next showing only; several queue up in order and come before OnWindow.
  void ExpectWindow(std::string window, TWindowHandler handler);
  // `text_part` matches a part of the message's text or its whole caption.
  void OnMessage(std::string text_part, TModalResult answer);
  void ExpectMessage(std::string text_part, TModalResult answer = mrOk);
  // Standard dialogs, matched by their class name ("TOpenDialog") or name.
  void OnDialog(std::string dialog, TDialogHandler handler);

  const std::vector<TShownMessage>& Messages() const { return messages_; }
  // The texts of the messages shown, in order.
  std::vector<std::string> MessageTexts() const;
  int Beeps() const { return beeps_; }
  const std::vector<std::string>& Failures() const { return failures_; }
  // Hands over the failures recorded so far (for tests that provoke one on purpose).
  std::vector<std::string> TakeFailures() { return std::exchange(failures_, {}); }
  // Expectations registered with Expect... that never came.
  std::vector<std::string> PendingExpectations() const;
  void ClearRecords();

  // ---- what a user does ----
  // Focuses the control (its window's focus rules apply) and types, as at a keyboard: the
  // characters replace what the field selected when the focus came, or go in at its caret
  // when it had the focus already.
  void Type(TControl& control, std::string_view text);
  // As Type, and each character's key is released after it (OnKeyUp with KeyOfChar), so
  // what a window does on key up happens between the characters, as at a keyboard: a
  // handler that moves the focus sends the following characters to the new control.
  void TypeKeys(TControl& control, std::string_view text);
  // Leaves the focused control with Tab.
  void Leave(TControl& control);
  void Click(TControl& control);
  void DblClick(TControl& control);
  // The mouse pointer comes to rest over the control.
  void Hover(TControl& control);
  void PressKey(TForm& form, std::uint16_t key, TShiftState shift = {});
  void Enter(TForm& form) { PressKey(form, VK_RETURN); }
  void Esc(TForm& form) { PressKey(form, VK_ESCAPE); }
  void Tab(TForm& form, bool backwards = false) { PressKey(form, VK_TAB, TShiftState{backwards, false, false}); }
  // The title bar's close box (also Alt+F4).
  void CloseBox(TForm& form);
  void SelectCell(TStringGrid& grid, int col, int row);
  // A cell of the rows a data grid shows (row 0 = its first visible row).
  void ClickCell(TDBGrid& grid, int column, int row);
  void ChooseItem(TListBox& list, int index);
  void ChooseItem(TComboBox& combo, int index);
  void ChooseItem(TComboBox& combo, std::string_view item);
  void ChooseItem(TRadioGroup& group, int index);
  // Runs whenever the program lets the messages run (a long loop's progress can be watched).
  std::function<void()> OnProcessMessages;
  // Lets `milliseconds` pass, firing every timer that falls due, in time order.
  void AdvanceTime(std::uint64_t milliseconds);
  std::uint64_t Now() const { return now_; }

  // ---- TUiHost ----
  void RunModal(TForm& form) override;
  void FormShownChanged(TForm&) override {}
  TModalResult ShowMessageBox(const TMessageRequest& request) override;
  void Beep(unsigned) override { ++beeps_; }
  void TimerChanged(TTimer& timer) override;
  void TimerDestroyed(TTimer& timer) override;
  void ProcessMessages() override {
    if (OnProcessMessages) OnProcessMessages();
  }
  bool ExecuteDialog(TCommonDialog& dialog) override;
  void AfterEvent() override;

 private:
  struct TMessageRule {
    std::string text_part;
    TModalResult answer;
  };
  [[noreturn]] void Fail(const std::string& text);
  void CheckReachable(const TControl& control, const char* action);
  void TypeInto(TControl& control, std::string_view text, bool release_keys);
  template <typename F>
  void Act(F&& action);
  static bool Matches(const TForm& form, const std::string& window);
  static std::string Describe(const TForm& form);

  TUiHost* previous_ = nullptr;
  std::map<std::string, TWindowHandler> window_rules_;
  std::deque<std::pair<std::string, TWindowHandler>> window_expectations_;
  std::vector<TMessageRule> message_rules_;
  std::deque<TMessageRule> message_expectations_;
  std::map<std::string, TDialogHandler> dialog_rules_;
  std::vector<TShownMessage> messages_;
  std::vector<std::string> failures_;
  int beeps_ = 0;
  std::uint64_t now_ = 0;
  struct TTimerSlot {
    std::uint64_t due;
    std::uint64_t order;
  };
  std::map<TTimer*, TTimerSlot> timers_;
  std::uint64_t timer_order_ = 0;
};

}  // namespace ui
