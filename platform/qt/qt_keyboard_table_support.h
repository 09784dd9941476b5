// What the windows' keyboard tables share: each row shows the window anew under one Qt front end,
// does what a user does there with real key events and clicks, and then checks where the focus
// is, how many boxes came up and what the tables hold.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/front_end.h"
#include "platform/qt/qt_focus_test_support.h"
#include "platform/qt/qt_user.h"
#include "platform/ui/application.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"

namespace kwtest {

// Gives `window` the keyboard, as a desktop does when the user clicks it, and waits (at most ten
// seconds) until it has it.
inline void GiveKeyboard(QWidget* window) {
  if (!window) return;
  window->activateWindow();
  for (QDeadlineTimer deadline(10000); QApplication::activeWindow() != window && !deadline.hasExpired();)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

// Once a box above `window` has closed, waits (at most three seconds) until the window, on top
// again, has the keyboard and its focus back, as a window system gives them back a little later;
// where no window has the keyboard (a box closed at once under the offscreen platform, when it
// came up in a mouse click), the window is given it, as a desktop does. Returns at once when a
// window above it has the say.
inline void AwaitKeyboardBack(const ui::TForm& window) {
  auto* widget = dynamic_cast<QWidget*>(window.Peer());
  if (!window.Showing() || !widget || !widget->isVisible()) return;
  for (QDeadlineTimer deadline(3000); !deadline.hasExpired();) {
    if (QApplication::activeModalWidget() != widget) return;
    QWidget* active = QApplication::activeWindow();
    if (active == widget && QApplication::focusWidget()) return;
    if (!active) {
      GiveKeyboard(widget);
      continue;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
}

// While it lives, every box that comes up above `window` (a platform message box or a window of
// the program's own, other than the windows `worked_in` that the row's steps work in) is noted
// and closed at once, unanswered, so that a row counts its messages without waiting for them.
class TBoxCounter {
 public:
  explicit TBoxCounter(const ui::TForm& window, std::vector<const ui::TForm*> worked_in = {}) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &window, worked_in] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts_.push_back(box->text().toStdString());
        box->done(QMessageBox::Abort);  // hidden at once: not seen again
        return;
      }
      const auto& stack = ui::Application().ModalStack();
      // A box told to close is on the stack until its loop ends; one shown again is new.
      if (stack.empty() || stack.back() == &window || stack.back()->ModalResult() != ui::mrNone) return;
      for (const ui::TForm* own : worked_in)
        if (stack.back() == own) return;
      ui::TForm* form = stack.back();
      texts_.push_back(std::string(form->ClassName()) + ": " + form->Caption());
      form->SetModalResult(ui::mrAbort);
    });
    timer_.start(5);
  }
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  QTimer timer_;
  std::vector<std::string> texts_;
};

// One row: `prepare` sets the data before the window is shown, `act` works in the shown window;
// then the focus stands on `focus` ("(zu)" when the window closed), `messages` boxes came up and
// the window's `stored` reading gives `holds`; where `says` is given, one of the messages holds it.
struct TKeyboardRow {
  std::string name;
  std::function<void()> prepare;
  std::function<void()> act;
  std::string focus;
  int messages = 0;
  std::string holds;
  std::string says = "";
};

// Runs the rows, each in a showing of its own; `leave` closes the window after a row that left it
// open; `worked_in` are the windows opened from it that rows work in (a search). Each row's
// outcome is compared as one line, so a failure names the row.
// While it lives, every message shown (the platform's message boxes and the program's own box
// `box`, whose text `text` reads) is noted and answered with Return as soon as it has the keyboard,
// as a user answers it: unlike TBoxCounter, the row goes on with what the answer does.
class TBoxAnswers : public QObject {
 public:
  TBoxAnswers(ui::TForm& box, std::function<std::string()> text) : box_(box), text_(std::move(text)) {
    qApp->installEventFilter(this);
  }
  ~TBoxAnswers() override { qApp->removeEventFilter(this); }
  TBoxAnswers(const TBoxAnswers&) = delete;
  TBoxAnswers& operator=(const TBoxAnswers&) = delete;

  const std::vector<std::string>& Texts() const { return texts_; }
  void Clear() { texts_.clear(); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow()) return false;
    if (auto* message = qobject_cast<QMessageBox*>(widget)) {
      texts_.push_back(message->text().toStdString());
    } else if (widget == dynamic_cast<QWidget*>(box_.Peer())) {
      texts_.push_back(text_());
    } else {
      return false;
    }
    Answer(widget);
    return false;
  }

 private:
  // The program's box is answered once it is the topmost modal window and has the keyboard, the
  // platform's once it has the keyboard.
  void Answer(QWidget* window) {
    if (window == dynamic_cast<QWidget*>(box_.Peer())) {
      qtfe::WhenShown(box_, [] { qtfe::TypeAtKeyboard("\r"); });
      return;
    }
    QTimer::singleShot(10, [this, window] {
      if (!window->isVisible()) return;
      if (QApplication::activeWindow() != window) {
        window->activateWindow();
        Answer(window);
        return;
      }
      qtfe::TypeAtKeyboard("\r");
    });
  }

  ui::TForm& box_;
  std::function<std::string()> text_;
  std::vector<std::string> texts_;
};

// One Qt front end for a table's rows: the tested window is opened from a window of its own as
// often as the rows need (as a menu opens it, the opener having the keyboard first), and no window
// may be left for the watch to close.
class TKeyboardShowing {
 public:
  TKeyboardShowing() { opener_.Show(); }
  ~TKeyboardShowing() {
    EXPECT_EQ(watch_.Closed(), std::vector<std::string>{});
    opener_.Hide();
  }
  TKeyboardShowing(const TKeyboardShowing&) = delete;
  TKeyboardShowing& operator=(const TKeyboardShowing&) = delete;

  // Opens `window` modally and runs `steps` once it has the keyboard; returns when it is closed.
  void Open(ui::TForm& window, std::function<void()> steps) {
    GiveKeyboard(dynamic_cast<QWidget*>(opener_.Peer()));
    qtfe::WhenShown(window, std::move(steps));
    window.ShowModal();
  }

 private:
  qtfe::TQtFrontEnd front_end_;
  qtfe::TModalWatch watch_{10000};
  TOpeningWindow opener_;
};

inline void RunKeyboardTable(ui::TForm& window, const std::vector<TKeyboardRow>& rows,
                             const std::function<std::string()>& stored, const std::function<void()>& leave,
                             const std::vector<const ui::TForm*>& worked_in = {}) {
  TKeyboardShowing showing;
  for (const TKeyboardRow& row : rows) {
    if (row.prepare) row.prepare();
    std::string focus;
    std::vector<std::string> boxes;
    showing.Open(window, [&] {
      {
        TBoxCounter counter(window, worked_in);
        row.act();
        boxes = counter.Texts();
        AwaitKeyboardBack(window);
        const ui::TControl* c = qtfe::FocusedControl();
        focus = !window.Showing() ? "(zu)" : c ? c->Name() : "(keines)";
        // Whatever leaving asks is closed unanswered as well, and not counted.
        if (window.Showing()) leave();
      }
    });
    const auto line = [](const std::string& f, std::size_t n, const std::string& s) {
      return "focus " + f + ", " + std::to_string(n) + " messages, holds " + s;
    };
    EXPECT_EQ(line(focus, boxes.size(), stored()), line(row.focus, row.messages, row.holds))
        << row.name << "; messages: " << ::testing::PrintToString(boxes);
    if (!row.says.empty()) {
      EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                              [&](const std::string& text) { return text.find(row.says) != std::string::npos; }))
          << row.name << ": no message says \"" << row.says << "\"; messages: " << ::testing::PrintToString(boxes);
    }
  }
}

inline void Tab() { qtfe::TypeAtKeyboard("\t"); }
inline void ShiftTab() { qtfe::PressShiftTab(); }

// The auto-repeats of each Return a row presses (0: pressed and let go at once).
inline int& ReturnRepeats() {
  static int repeats = 0;
  return repeats;
}
// Return at the keyboard: pressed and let go, or, in a row made by HeldReturn, held down.
inline void Return() {
  if (ReturnRepeats() > 0)
    qtfe::HoldAtKeyboard("\r", ReturnRepeats(), [] {});
  else
    qtfe::TypeAtKeyboard("\r");
}
// The row once more with each Return it presses held down (its press, 20 auto-repeats as the
// window system sends them, its release): a held key acts on a button once, so the row comes to
// what it came to with one press: nothing saved, deleted or started twice, no further button
// pressed, no window opened by a repeat.
// Runs `steps` with each Return they press held down so.
inline void WithReturnHeld(const std::function<void()>& steps) {
  struct TRepeats {
    TRepeats() { ReturnRepeats() = 20; }
    ~TRepeats() { ReturnRepeats() = 0; }
  } held;
  steps();
}
inline TKeyboardRow HeldReturn(TKeyboardRow row) {
  row.name += ", Return gehalten";
  row.act = [act = row.act] { WithReturnHeld(act); };
  return row;
}
inline void Escape() { qtfe::TypeAtKeyboard("\x1b"); }

// The ways a field of a window with "&Speichern", "&Abbrechen" (or "&Abbruch") and "&Ende" is
// left or saved from.
enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kAltSave, kClickSave, kAltCancel, kAltEnd };
inline constexpr TWay kWays[] = {TWay::kTab,      TWay::kShiftTab,  TWay::kReturn,     TWay::kClickElsewhere,
                                 TWay::kAltSave,  TWay::kClickSave, TWay::kAltCancel,  TWay::kAltEnd};
// The ways of a window whose saves have no key of their own and which has no cancel.
inline constexpr TWay kWaysWithoutSaveKey[] = {TWay::kTab,            TWay::kShiftTab,  TWay::kReturn,
                                               TWay::kClickElsewhere, TWay::kClickSave, TWay::kAltEnd};
inline std::string WayName(TWay way) {
  const char* const names[] = {"Tab", "Shift+Tab", "Return", "Klick woanders", "Alt+S", "Klick Speichern",
                               "Alt+A", "Alt+E"};
  return names[static_cast<int>(way)];
}
// Does it at the keyboard or with the mouse: `elsewhere` is the control a click away goes to.
inline void Leave(TWay way, ui::TControl& elsewhere, ui::TControl& save) {
  switch (way) {
    case TWay::kTab: Tab(); break;
    case TWay::kShiftTab: ShiftTab(); break;
    case TWay::kReturn: Return(); break;
    case TWay::kClickElsewhere: qtfe::MouseClick(elsewhere); break;
    case TWay::kAltSave: qtfe::PressAlt('s'); break;
    case TWay::kClickSave: qtfe::MouseClick(save); break;
    case TWay::kAltCancel: qtfe::PressAlt('a'); break;
    case TWay::kAltEnd: qtfe::PressAlt('e'); break;
  }
}

// The ways a field of a print window (no save: "Vorschau", "Druck" and "&Ende", Escape closing)
// is left or printed from.
enum class TPrintWay { kTab, kShiftTab, kReturn, kClickElsewhere, kClickPreview, kClickPrint, kAltEnd, kEscape };
inline constexpr TPrintWay kPrintWays[] = {TPrintWay::kTab,          TPrintWay::kShiftTab,   TPrintWay::kReturn,
                                           TPrintWay::kClickElsewhere, TPrintWay::kClickPreview, TPrintWay::kClickPrint,
                                           TPrintWay::kAltEnd,       TPrintWay::kEscape};
inline std::string WayName(TPrintWay way) {
  const char* const names[] = {"Tab",           "Shift+Tab",   "Return", "Klick woanders",
                               "Klick Vorschau", "Klick Druck", "Alt+E",  "Escape"};
  return names[static_cast<int>(way)];
}
inline void Leave(TPrintWay way, ui::TControl& elsewhere, ui::TControl& preview, ui::TControl& print) {
  switch (way) {
    case TPrintWay::kTab: Tab(); break;
    case TPrintWay::kShiftTab: ShiftTab(); break;
    case TPrintWay::kReturn: Return(); break;
    case TPrintWay::kClickElsewhere: qtfe::MouseClick(elsewhere); break;
    case TPrintWay::kClickPreview: qtfe::MouseClick(preview); break;
    case TPrintWay::kClickPrint: qtfe::MouseClick(print); break;
    case TPrintWay::kAltEnd: qtfe::PressAlt('e'); break;
    case TPrintWay::kEscape: Escape(); break;
  }
}

// A typed field of a print window and where Tab, Shift+Tab and a click elsewhere take the
// keyboard from it.
struct TPrintField {
  ui::TEdit& edit;
  ui::TControl& previous;
  ui::TControl& next;
  ui::TControl& elsewhere;
  // The control that has the keyboard once the field is left by `way` (Tab, Shift+Tab or a click
  // elsewhere): the field itself where it refuses its value.
  std::string FocusAfter(TPrintWay way, bool refused) const {
    if (refused) return edit.Name();
    return (way == TPrintWay::kTab ? next : way == TPrintWay::kShiftTab ? previous : elsewhere).Name();
  }
};

// The control that has the keyboard, by name; "(keines)" when none has.
inline std::string FocusName() {
  const ui::TControl* focus = qtfe::FocusedControl();
  return focus ? focus->Name() : "(keines)";
}

// The control that has the keyboard once `window` has it back (after a message, say; at most a
// few seconds), by name; "(keines)" when none has.
inline std::string FocusName(const ui::TForm& window) {
  AwaitKeyboardBack(window);
  return FocusName();
}

// A table row's cells as one text, "|" between them.
inline std::string JoinCells(const std::vector<std::string>& cells) {
  std::string s;
  for (std::size_t i = 0; i < cells.size(); ++i) s += (i == 0 ? "" : "|") + cells[i];
  return s;
}

// A click on the window's close box: the form decides there and then whether it goes, and any
// box its check brings comes up before this returns.
inline void CloseBox(ui::TForm& window) {
  if (auto* shown = dynamic_cast<QWidget*>(window.Peer())) shown->close();
}

}  // namespace kwtest
