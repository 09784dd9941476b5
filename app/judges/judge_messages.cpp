/*
 * Fills the shared message box FNR and shows it modally; the warning and the question set up its
 * look first and then go through ShowLines.
 */
#include "app/judges/judge_messages.h"

#include "app/core/message_box.h"
#include "platform/rtl/exceptions.h"

namespace kw {

void ShowLines(const std::vector<std::string>& lines) {
  if (!FNR) return;
  // A line may hold several, separated by "\n".
  for (const std::string& text : lines) {
    // "a\nb" adds "a" in the loop and "b" after it; an empty text adds one blank line.
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      FNR->MNR.Lines().Add(text.substr(start, end - start));
    FNR->MNR.Lines().Add(text.substr(start));
  }
  FNR->ShowModal();
}

void ShowWarning(const std::string& line) {
  if (!FNR) return;
  FNR->MNR.SetFontSize(12);
  FNR->MNR.SetFontColor(ui::clRed);
  ShowLines({line});
}

bool AskLines(const std::vector<std::string>& lines) {
  if (!FNR) return false;
  FNR->BtnOK.SetVisible(false);
  FNR->BtnJa.SetVisible(true);
  FNR->BtnNein.SetVisible(true);
  // Cleared so that a "Ja" from an earlier question cannot count for this one.
  FNR->FAntwort.clear();
  ShowLines(lines);
  return FNR->FAntwort == "Ja";
}

std::string ErrorText(const std::exception& e) {
  if (const auto* error = dynamic_cast<const rtl::Exception*>(&e)) return error->Message();
  return e.what();
}

}  // namespace kw
