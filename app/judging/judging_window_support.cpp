#include "app/judging/judging_window_support.h"

#include "app/core/message_box.h"
#include "platform/ui/application.h"

namespace kw {

bool ShowJudgingNote(const std::vector<std::string>& lines, TNoteLook look, bool question) {
  if (!FNR) {
    // Only without the program's windows (never in the program itself).
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    ui::ShowMessage(text);
    return false;
  }
  for (const std::string& line : lines) FNR->MNR.Lines().Add(line);
  FNR->MNR.SetColor(look.memo);
  FNR->MNR.SetFontColor(look.font);
  return ShowNR({}, ui::clBtnFace, question);
}

void ShowJudgingError(const std::exception& error) { ui::Application().HandleException(error); }

void PlaceAt(ui::TControl& control, int row, int column, int width, int span) {
  control.SetLayoutCell(row, column, span);
  if (width) control.SetWidth(width);
}

}  // namespace kw
