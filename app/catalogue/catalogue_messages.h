// The catalogue's use of the program's message box TFNR: lines in a given style, or a question
// answered with "Ja"/"Nein".
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/control.h"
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

}  // namespace kw
