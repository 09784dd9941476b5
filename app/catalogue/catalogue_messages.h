// The catalogue's use of the program's message box TFNR: lines in a given style, or a question
// answered with "Ja"/"Nein"; the progress and status lines of its windows.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/ui_types.h"

namespace kw {

struct TNote {
  std::vector<std::string> lines;
  int font_size = 0;               // 0: the box's own
  ui::TColor memo = ui::clWindow;  // the memo's colour
  bool wide = false;               // memo 600, box 644
  bool question = false;           // "Ja"/"Nein" instead of OK
};

// Shows the note; true when a question was answered with "Ja".
bool ShowNote(const TNote& note);

// A writing step that failed and was rolled back: `what` (one line), then the engine's text.
void ShowStepFailed(const std::string& what, const std::exception& error);

// Progress shown in a display, repainted as it changes; `offset` is added to a numeric text.
std::function<void(const std::string&)> ShowProgressIn(ui::TControl& display, int offset = 0);

// The lock question of the numbering: true for "Ja".
bool AskCatalogueLock();

// A line that tells how a run goes: it has its place in the window from the start, empty until it
// tells something, so that nothing in the window moves when it fills or empties. While it shows a
// text it has the given ground; an empty text empties it.
void PlaceStatusLine(ui::TLabel& line);
void ShowStatus(ui::TLabel& line, const std::string& text, ui::TColor ground = ui::clBtnFace);

}  // namespace kw
