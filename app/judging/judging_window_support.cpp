/*
 * Passes the judging windows' notes to the program's shared message box and their errors to the
 * platform's exception handler.
 */
#include "app/judging/judging_window_support.h"

#include "app/core/message_box.h"
#include "platform/ui/application.h"

namespace kw {

bool ShowJudgingNote(const std::vector<std::string>& lines, TNoteLook look, bool question) {
  // FNR may be null; then just the colours are skipped.
  if (FNR) {
    FNR->MNR.SetColor(look.memo);
    FNR->MNR.SetFontColor(look.font);
  }
  return ShowLinesInNR(lines, question, TWithoutNR::kPlainMessage);
}

void ShowJudgingError(const std::exception& error) { ui::Application().HandleException(error); }

}  // namespace kw
