// The check that an edit bound to columns (its DataColumn, one or more separated by blanks) takes
// no more characters than each column holds, over all edits of a window; the columns' widths are
// read from the database files.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kwtest {

// One line per edit whose MaxLength is 0 or above its column's width, or whose column is unknown.
inline std::vector<std::string> EditsLongerThanTheirColumns(const ui::TWinControl& container, kw::TSqlExecutor& executor) {
  std::vector<std::string> faults;
  for (const ui::TControl* c : container.Controls()) {
    if (const auto* inner = dynamic_cast<const ui::TWinControl*>(c)) {
      const auto more = EditsLongerThanTheirColumns(*inner, executor);
      faults.insert(faults.end(), more.begin(), more.end());
    }
    const auto* edit = dynamic_cast<const ui::TCustomEdit*>(c);
    if (!edit) continue;
    std::istringstream bindings(edit->DataColumn());
    for (std::string bound; bindings >> bound;) {
      const std::size_t colon = bound.find(':'), dot = bound.find('.');
      int size = -1;
      if (colon != std::string::npos && dot != std::string::npos && dot > colon) {
        const auto columns = executor.Columns(bound.substr(0, colon), bound.substr(colon + 1, dot - colon - 1));
        for (const kw::TColumnInfo& column : columns.value_or(std::vector<kw::TColumnInfo>{}))
          if (column.name == bound.substr(dot + 1)) size = column.size;
      }
      if (size < 0) {
        faults.push_back(edit->Name() + ": Spalte " + bound + " unbekannt");
      } else if (size > 0 && (edit->MaxLength() == 0 || edit->MaxLength() > size)) {
        faults.push_back(edit->Name() + ": nimmt " + std::to_string(edit->MaxLength()) + " Zeichen, " + bound +
                         " hält " + std::to_string(size));
      }
    }
  }
  return faults;
}

}  // namespace kwtest
