// What the breed windows share: how they tell the user something (the program's message box
// TFNR, optionally with larger or coloured text; engine errors in the platform's error box), and
// the completion of a breed name typed as a lone "Z" to "Zwerg-".
#pragma once

#include <exception>
#include <initializer_list>
#include <string>

#include "platform/ui/std_controls.h"
#include "platform/ui/ui_types.h"

namespace kw {

struct TNoteStyle {
  int font_size = 10;
  ui::TColor font_color = ui::clWindowText;
};

// Shows the lines in TFNR and waits for OK.
void ShowNote(std::initializer_list<std::string> lines, TNoteStyle style = {});
// Shows an engine's (or any) error in the platform's error box.
void ShowError(const std::exception& error);

// OnKeyPress of a breed name field: when the key would leave the name as just "Z", the name
// becomes "Zwerg-" (caret at its end) and the key is swallowed.
void CompleteDwarfName(ui::TCustomEdit& field, char32_t& key);

// Puts a control into its container's layout grid, optionally with a preferred width.
void Place(ui::TControl& control, int row, int column, int width = 0, int span = 1);

}  // namespace kw
