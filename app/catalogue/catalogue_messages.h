// The catalogue's use of the program's message box TFNR: lines in a given style, or a question
// answered with "Ja"/"Nein".
#pragma once

#include <string>
#include <vector>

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

// The lock question of the numbering: true for "Ja".
bool AskCatalogueLock();

}  // namespace kw
