/*
 * Decides from the environment alone whether a window could be shown, and if not builds the line
 * of text that says so; no display is opened or tried.
 */
#include "app/core/display_check.h"

#include <cstdlib>

namespace kw {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty text counts as not set.
  return value != nullptr && *value != '\0';
}

}  // namespace

std::optional<std::string> MissingDisplayText(const std::string& program, const std::string& hint) {
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return std::nullopt;
  std::string text = program +
                     ": keine Anzeige vorhanden (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt, und QT_QPA_PLATFORM "
                     "wählt keine Plattform); das Fenster kann nicht gezeigt werden, das Programm wird beendet.";
  if (!hint.empty()) text += " " + hint;
  return text;
}

}  // namespace kw
