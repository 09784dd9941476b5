// Placing a window's controls into their container's layout grid, as every window's constructor
// does for its designed layout.
#pragma once

#include "platform/ui/control.h"

namespace kw {

// Puts a control into its container's layout grid at row and column, spanning `span` columns,
// with a preferred width when one is given.
inline void Place(ui::TControl& control, int row, int column, int width = 0, int span = 1) {
  control.SetLayoutCell(row, column, span);
  if (width) control.SetWidth(width);
}

}  // namespace kw
