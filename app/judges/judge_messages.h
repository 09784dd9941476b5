// The judges' windows tell the user through the program's message box (TFNR): several lines in
// one box, a warning in large red letters, and the text of an error that stopped a write.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace kw {

void ShowLines(const std::vector<std::string>& lines);
// Size 12, red: the warnings that must not be overlooked.
void ShowWarning(const std::string& line);
// Asks with "Ja" and "Nein"; true for "Ja".
bool AskLines(const std::vector<std::string>& lines);
// The message of an engine or platform error.
std::string ErrorText(const std::exception& e);

}  // namespace kw
