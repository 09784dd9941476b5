// What the breed windows share: how they tell the user something (the program's message box
// TFNR, optionally with larger or coloured text; engine errors in the platform's error box), and
// the completion of a breed name typed as a lone "Z" to "Zwerg-", and the columns of the breed
// file that their fields are saved into.
#pragma once

#include <exception>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/core/aliases.h"
#include "app/core/layout_cell.h"
#include "app/masterdata/breed_store.h"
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

// Shows the breed pick list with `text` as its search text, over every group, and reads the chosen
// breed; nothing when the list was cancelled or the breed is no longer stored.
std::optional<TBreed> PickBreed(const TBreedReader& reader, const std::string& text);

// OnKeyPress of a breed name field: when the key would leave the name as just "Z", the name
// becomes "Zwerg-" (caret at its end) and the key is swallowed.
void CompleteDwarfName(ui::TCustomEdit& field, char32_t& key);

// The DataColumn of a field saved into the breed file's `columns` ("RASSE.RASSE_BEMERKUNG", ...).
std::string BreedFileColumns(std::initializer_list<const char*> columns);
// The keys a copied or edited breed is saved under, in its row and in its colours' rows.
inline const std::string kGroupKeyColumns = BreedFileColumns({"RASSE.RASSE_KEY1_GRUPPE", "FARBE.FARBE_KEY1_GRUPPE"});
inline const std::string kBreedKeyColumns = BreedFileColumns({"RASSE.RASSE_KEY1_RASSE", "FARBE.FARBE_KEY1_RASSE"});

}  // namespace kw
