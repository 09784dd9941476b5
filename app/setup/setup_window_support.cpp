/*
 * Puts the set-up windows' messages on screen. Notices and yes/no questions share one path through
 * the program's own box and differ only in the question flag, while a failed write goes to the
 * application's exception handler.
 */
#include "app/setup/setup_window_support.h"

#include "app/core/message_box.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

bool ShowBox(const std::vector<std::string>& lines, bool question) {
  return ShowLinesInNR(lines, question, TWithoutNR::kPlainMessage);
}

}  // namespace

void Tell(const std::vector<std::string>& lines) { ShowBox(lines, false); }

bool Ask(const std::vector<std::string>& lines) { return ShowBox(lines, true); }

void ShowWriteError(const std::exception& error) { ui::Application().HandleException(error); }

void YellowNote(ui::TMemo& memo, std::initializer_list<const char*> lines) {
  memo.SetReadOnly(true);
  memo.SetTabStop(false);
  memo.SetColor(ui::clYellow);
  for (const char* line : lines) memo.Lines().Add(line);
}

}  // namespace kw
