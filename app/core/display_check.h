// Whether a program can show a window at all. Without a display a window program would run where
// nobody can see or end it, holding the data folder's instance marker: it ends at once instead.
#pragma once

#include <optional>
#include <string>

namespace kw {

// Nothing when there is a display (DISPLAY or WAYLAND_DISPLAY) or a Qt platform was chosen
// explicitly (QT_QPA_PLATFORM, e.g. "offscreen"); otherwise the one line that says so, beginning
// with `program` and followed by `hint` when it is not empty.
std::optional<std::string> MissingDisplayText(const std::string& program, const std::string& hint = "");

}  // namespace kw
