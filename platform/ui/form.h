// TForm: a window. Every window of the program is one instance for the whole run,
// created at start-up and shown again and again; it keeps its controls' values between
// showings.
//
// Modal showing follows the platform: ShowModal returns once ModalResult is set (by a
// button's ModalResult, by code, or by Close, which on a modal window sets mrCancel) and
// the window agreed to close (OnCloseQuery, then OnClose with caHide; caNone keeps it open
// and clears ModalResult). The title bar's close box takes the same road as Close. A close
// check may show another modal window; the events that run meanwhile find the close already
// under way and do not start it again, so the check runs once per close.
//
// Focus: ActiveControl is the focused control. Moving the focus fires the old control's
// OnExit and then the new one's OnEnter; while OnExit runs, ActiveControl (and
// FocusingControl) already name the control that is taking the focus. When OnExit moves
// the focus elsewhere (back to itself, typically), the first move ends there and the new
// control's OnEnter does not run. When OnExit hides or disables the control taking the focus,
// that control is not entered and the focus stays where it was; a control that hides or
// disables itself in its own OnExit lets the move go on. Otherwise a focused control that is
// hidden or disabled is left for no control (its OnExit sees no FocusingControl and may put the
// focus somewhere itself); where the focus is nowhere after that, it goes back to the control that
// had it before (a button disabled by its own click: the field the user came from), where that is
// a field (an edit, a combo box, a memo, a list, a grid) that can take it; else to the nearest field
// before it in tab order, else to the window's first field, else nowhere. Never to a button: the
// Return typed next would press one the user did not choose (the neighbour that deletes). A window
// that another covers meanwhile (a question asked from the click) notes that control and enters it
// when it gets the keyboard back, so that the keys typed next land in a control; where no field
// took it, the focus stays nowhere then too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace ui {

class TButton;

class TForm : public TWinControl {
 public:
  explicit TForm(std::string name);
  ~TForm() override;

  const char* ClassName() const override { return "TForm"; }

  TPosition Position() const { return position_; }
  void SetPosition(TPosition value);
  bool KeyPreview = false;

  TModalResult ModalResult() const { return modal_result_; }
  void SetModalResult(TModalResult value);
  TControl* ActiveControl() const { return active_control_; }
  // Focuses `control` (with OnExit/OnEnter when the window is active).
  void SetActiveControl(TControl* control);
  // During OnExit: the control that is taking the focus; otherwise ActiveControl.
  TControl* FocusingControl() const { return focusing_control_ ? focusing_control_ : active_control_; }

  bool Showing() const { return Visible(); }
  bool Modal() const { return modal_; }
  // The window that has the keyboard: shown and not covered by a modal window.
  bool Active() const { return active_; }

  TModalResult ShowModal();
  void Show();
  void Hide();
  void Close();
  bool CloseQuery();

  TNotifyEvent OnCreate, OnShow, OnHide, OnActivate, OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // ---- used by the application, the hosts and the driver ----
  // Raises OnCreate (the application calls it once, at start-up).
  void DoCreate();
  // Moves the focus as a user would; true when `target` has it afterwards.
  bool MoveFocus(TControl* target);
  // Tab / Shift+Tab.
  void SelectNext(bool forward);
  // The visible, enabled default / cancel button, or nullptr.
  TButton* DefaultButton() const;
  TButton* CancelButton() const;
  // A key pressed while this window is active: OnKeyDown (the window's first with
  // KeyPreview), then Enter / Esc / Tab as the platform handles them, then its release.
  void PressKey(std::uint16_t key, TShiftState shift = {});
  // A held key's auto-repeat while this window is active: as PressKey, but it presses no button
  // (the focused one by Return or Space, the default one by Return, the cancel one by Esc, one of
  // an Alt shortcut) and ticks no box: a held key acts on a button once. It still types into the
  // focused control, moves in a list or grid and goes on by Tab.
  void RepeatKey(std::uint16_t key, TShiftState shift = {});
  // A key released while this window is active: OnKeyUp, the window's first with KeyPreview,
  // then the focused control's. A release belongs to the press: only a key pressed in this
  // window while it had the keyboard is released here, and a control hears the release only
  // when the key was pressed in it and it still has the focus. The release of a key whose
  // press moved the focus (Tab into a full field, Return, a key that filled the field before)
  // reaches no handler of the control that received the focus.
  void ReleaseKey(std::uint16_t key, TShiftState shift = {});
  // A character typed at the keyboard into the focused control (OnKeyPress may change or
  // swallow it); its key counts as pressed in that control (KeyOfChar) until it is released.
  void TypeChar(char32_t ch);
  // A user's click on a button-like control: focus first, then the click.
  void UserClick(TControl& control);
  // For a field's OnKeyPress: the character typed moves the focus to `next` and is typed there
  // (its OnKeyPress and checks apply), as though the user had typed it in `next`; the field
  // itself gets nothing. When the focus does not get to `next`, the character is dropped.
  void PassTypedOn(TControl& next, char32_t& key);
  // Starts a modal showing (OnShow, focus, OnActivate); the host then waits for ModalResult.
  void BeginModal();
  // When ModalResult is set: asks the window to close; true when it did. A call made while
  // the window's own close check or OnClose runs does nothing.
  bool TryCloseModal();
  void Activate();
  void Deactivate();
  // `control` was hidden or disabled: when it holds the focus, the focus goes where the notes on
  // focus above say. A window not shown forgets its focus.
  void DefocusControl(TControl* control);

 protected:
  void SetWindowText(std::string_view value) override;

 private:
  void MakeVisible();
  void FocusFirst();
  // Where the focus goes when the focused control in `gone` is hidden or disabled: back to the
  // control that had it before, where that is a field that can still take it; else to the nearest
  // field before it in tab order, else the window's first field; never to a button: nullptr when
  // no field can take it.
  TControl* FocusReplacing(const TControl& gone) const;
  // A character into the focused control (OnKeyPress may change or swallow it): TypeChar's,
  // and those of the keys PressKey handles itself (Space, BackSpace, Return in a memo, Esc).
  void InsertTyped(char32_t ch);
  void NoteKeyDown(std::uint16_t key, TControl* control);
  // PressKey's and RepeatKey's work; `repeat` presses no button.
  void KeyDown(std::uint16_t key, TShiftState shift, bool repeat);

  TPosition position_ = poScreenCenter;
  TModalResult modal_result_ = mrNone;
  TControl* active_control_ = nullptr;
  TControl* focusing_control_ = nullptr;
  // The control that last received OnEnter and has not had its OnExit yet.
  TControl* entered_control_ = nullptr;
  // The control that had the focus before the focused one, in this showing.
  TControl* previous_control_ = nullptr;
  // The control whose OnExit is running: a focus move made from it does not leave it again.
  TControl* exiting_control_ = nullptr;
  bool modal_ = false;
  bool active_ = false;
  bool closing_ = false;
  // The focused control was hidden or disabled and no field could take the focus: none has it,
  // also when the window gets the keyboard back.
  bool focus_given_up_ = false;
  int focus_moves_ = 0;
  // A key held down: the control it was pressed in (nullptr: none had the focus), and the
  // application's count of windows and boxes that took the keyboard at the time.
  struct TKeyDown {
    std::uint16_t key;
    TControl* control;
    std::uint64_t takeover;
  };
  std::vector<TKeyDown> keys_down_;
};

}  // namespace ui
