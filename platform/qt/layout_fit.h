// What a shown window must keep at the program's font: every caption, label and grid heading fits
// its control, and a read-only text (a note) shows all its lines. Measured on the live widgets of
// the window, as the user sees them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {
class TForm;
}

namespace qtfe {

// One line per text that does not fit ("<control>: <text> braucht N px, hat M px"); the window
// must have been shown under the front end (a snapshot does that).
std::vector<std::string> TextsThatDoNotFit(const ui::TForm& form);

// Called with every window a snapshot saved, after it was drawn: the smoke tests check it there.
using TSnapshotCheck = std::function<void(const ui::TForm& form)>;
void SetSnapshotCheck(TSnapshotCheck check);
void RunSnapshotCheck(const ui::TForm& form);

}  // namespace qtfe
