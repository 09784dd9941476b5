// KeyHold: a key acts only in the window where it went down. While a key is held, the window
// system repeats its press; those repeats, like its release, belong to the window the first press
// came to. A window, message box or dialog that opened in between (most often through that very
// press: a button that asks a question) never hears them, and neither does the first window once
// another one has had the keyboard: the hold is spent until the key comes up. A key pressed anew
// acts wherever it is pressed.
//
// A repeat never presses a button, in any window: not a focused button by Space or Return, not a
// dialog's default or escape button, not a button's Alt shortcut; a held key acts on a button
// once. The program's windows hand their repeats to the form as such (RepeatKey), which presses
// none of its buttons either; repeats still type in fields and move in lists and grids.
//
// One filter on the whole application covers every kind of window: the program's own windows and
// its message box, the platform's message boxes and its file, font and printer dialogs, the
// report preview.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>

class QKeyEvent;

namespace qtfe {

// Alt held without Ctrl: the window's shortcut of a letter, never a typed character. Ctrl and Alt
// together are AltGr where the platform reports it so (a German keyboard's @ and €), which types.
bool IsAltCombination(const QKeyEvent* event);

// Whether a key's press is the window system's auto-repeat of a key held down: marked so by Qt, or
// known to the application's KeyHold by the release of the same moment that came before it.
bool IsAutoRepeat(const QKeyEvent* event);

class KeyHold : public QObject {
 public:
  // Watches the application's key events while it lives.
  KeyHold();
  ~KeyHold() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct THeld {
    QPointer<QWidget> window;  // the window the key went down in
    std::uint64_t takeovers;   // the application's count of windows that took the keyboard then
    const QEvent* press;       // the press itself, which Qt hands on from widget to parent
    ulong pressed_at;          // its moment
    bool spent;                // another window had the keyboard since: the key does nothing more
    ulong released_at;         // the moment of its last release (0: none, or not known)
  };
  // Whether the key event, coming to `widget`, is to be dropped.
  bool Swallow(QKeyEvent* event, QWidget* widget);

  std::map<std::int64_t, THeld> held_;
};

}  // namespace qtfe
