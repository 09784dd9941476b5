#include "app/setup/setup_window_support.h"

#include "app/core/message_box.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

bool ShowBox(const std::vector<std::string>& lines, bool question) {
  if (!FNR) {
    // Only without the program's windows (never in the program itself).
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    ui::ShowMessage(text);
    return false;
  }
  for (const std::string& line : lines) FNR->MNR.Lines().Add(line);
  if (question) {
    FNR->BtnJa.SetVisible(true);
    FNR->BtnNein.SetVisible(true);
    FNR->BtnOK.SetVisible(false);
  }
  FNR->ShowModal();
  return question && FNR->FAntwort == "Ja";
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
