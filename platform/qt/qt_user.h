// What a user does to the real Qt widgets of the program's windows, for tests that drive the
// Qt front end with real widget events (no Qt types here, so the program's tests can use it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace ui {
class TControl;
class TForm;
class TStringGrid;
}

namespace qtfe {

// Runs `steps` once the event loop runs next (inside the modal window shown after this call).
void Soon(std::function<void()> steps);
// Runs `steps` once `form` is shown under Qt on top of the modal windows (a window opened from
// another one's OnShow comes first) and has the keyboard.
void WhenShown(const ui::TForm& form, std::function<void()> steps);
// A left mouse click (press and release) in the middle of the control's widget; false when the
// control has no widget (its window was never shown under Qt).
bool MouseClick(ui::TControl& control);
// A left mouse click in the middle of a grid's cell (`row` 0 is its first row, headings
// included; `col` the column's index, wherever it is shown); false when the grid has no widget
// or the cell is not in view.
bool MouseClickCell(ui::TControl& grid, int col, int row);
// The left button pressed on one cell of a grid, the mouse moved to another cell with the button
// held, and let go there (a row dragged by its fixed cell); false as for a click.
bool MouseDragCell(ui::TControl& grid, int from_col, int from_row, int to_col, int to_row);
// Whether the control's widget (a check box or a radio button) shows a tick.
bool WidgetChecked(const ui::TControl& control);
// The text that the control's widget shows (a label, an edit or a button), as the user sees it.
std::string WidgetText(const ui::TControl& control);
// The top edge of the control's widget in its window, in pixels, with the window's layout brought
// up to date; -1 when it has no widget.
int WidgetTop(const ui::TControl& control);
// Keys typed at the keyboard (UTF-8; "\r" is Return, "\t" Tab, " " Space, "\x1b" Esc): each key
// is pressed and released on the widget that has Qt's focus at that moment, wherever that is,
// through Qt's own key handling (shortcuts included). Nothing is selected first: the keys go
// where the caret is, as a user's do.
void TypeAtKeyboard(const std::string& keys);
// A key (one character as in TypeAtKeyboard) held down: its press goes to the widget that has
// the focus, then the window system's `repeats` auto-repeats (each a release and a press of one
// moment, marked as repeats or, every other one, not, as Qt hands them on) and its release follow from the event loop, each to the widget that has the keyboard when it
// comes (a window that the press opened, once it is on top), and `after_release` runs once the
// key is up. Returns when it has run, also when the press opened a modal window (`after_release`
// closes it).
void HoldAtKeyboard(const std::string& key, int repeats, std::function<void()> after_release);
// Alt and a letter pressed together at the keyboard, as a button's "&" shortcut is pressed: Qt's
// shortcuts take it first, else it goes to the widget that has the focus.
void PressAlt(char letter);
// Shift and Tab pressed together at the keyboard.
void PressShiftTab();
// An arrow key pressed and released at the keyboard.
enum class TArrow { kLeft, kRight, kUp, kDown };
void PressArrow(TArrow arrow);
// Alt and a letter, or an arrow key, held down as HoldAtKeyboard holds a key.
void HoldAltAtKeyboard(char letter, int repeats, std::function<void()> after_release);
void HoldArrowAtKeyboard(TArrow arrow, int repeats, std::function<void()> after_release);
// A character typed with AltGr (a German keyboard's @ or €), the key reported with Ctrl and Alt
// held, as some platforms report AltGr.
void TypeWithAltGr(const std::string& character);
// The text selected in the control's edit widget, and where its caret stands.
std::string SelectedWidgetText(const ui::TControl& control);
int WidgetCaret(const ui::TControl& control);
// The program puts the focus on `control` (SetFocus), and Qt's focus follows, as after an event.
void FocusControl(ui::TControl& control);
// The control whose widget has Qt's focus; nullptr when no control's widget has it.
const ui::TControl* FocusedControl();
// Runs `steps` once one of the platform's message boxes is on top with the keyboard.
void WhenMessageShown(std::function<void()> steps);
// The text of the platform's message box open on top; empty when there is none.
std::string ShownMessageText();

// Shows `form` modally under Qt (a front end of its own), runs `steps` once it has the keyboard,
// and answers the windows that a TModalWatch of `watch_ms` had to close.
std::vector<std::string> ShowAndRun(ui::TForm& form, std::function<void()> steps, int watch_ms = 10000);

// While it lives, a window that a test's steps did not expect stays open no longer than about two
// `interval_ms`: the topmost modal window (a program's window, a message box or one of the
// platform's file, font or print dialogs), left without a key or click of the test's for a whole
// interval, is noted ("<class>: <caption>") and closed, so that a fault fails the test instead of
// hanging it.
class TModalWatch {
 public:
  explicit TModalWatch(int interval_ms = 1000);
  ~TModalWatch();
  TModalWatch(const TModalWatch&) = delete;
  TModalWatch& operator=(const TModalWatch&) = delete;
  const std::vector<std::string>& Closed() const { return closed_; }

 private:
  std::unique_ptr<QTimer> timer_;
  std::vector<std::string> closed_;
  // What was on top at the last look, and the driver's count of keys and clicks then.
  const void* last_top_ = nullptr;
  std::uint64_t last_inputs_ = 0;
};

}  // namespace qtfe
