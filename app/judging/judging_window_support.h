// What the judging windows share: the program's message box TFNR with a memo colour and font
// colour for one showing (as a note or a yes/no question), and the platform's error box.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "app/core/layout_cell.h"
#include "platform/ui/control.h"
#include "platform/ui/ui_types.h"

namespace kw {

struct TNoteLook {
  ui::TColor memo = ui::clWindow;
  ui::TColor font = ui::clWindowText;
};

// Shows the lines in TFNR; with `question` it asks with "Ja" and "Nein" and answers whether "Ja"
// was clicked.
bool ShowJudgingNote(const std::vector<std::string>& lines, TNoteLook look = {}, bool question = false);
void ShowJudgingError(const std::exception& error);

}  // namespace kw
