// What the set-up windows share: telling the user through the program's message box, the
// platform's error box for a failed write, and a yellow note memo.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/std_controls.h"

namespace kw {

// Shows the lines in TFNR and waits for OK.
void Tell(const std::vector<std::string>& lines);
// Asks with "Ja" and "Nein" in TFNR; true only for "Ja".
bool Ask(const std::vector<std::string>& lines);
// Shows a failed write (the engine's error) in the platform's error box.
void ShowWriteError(const std::exception& error);
// A read-only yellow memo with these lines, skipped by Tab.
void YellowNote(ui::TMemo& memo, std::initializer_list<const char*> lines);

}  // namespace kw
