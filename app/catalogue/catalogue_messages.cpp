/*
 * Shows the catalogue's notes, errors, progress and status lines, using the shared box FNR, a
 * message dialog or controls the caller passes in.
 */
#include "app/catalogue/catalogue_messages.h"

#include "app/core/message_box.h"
#include "platform/ui/application.h"

namespace kw {

// Without a box it returns false, the same as a question not answered with "Ja". The style is set
// before the lines are shown.
bool ShowNote(const TNote& note) {
  if (!FNR) return false;
  if (note.font_size > 0) FNR->MNR.SetFontSize(note.font_size);
  FNR->MNR.SetColor(note.memo);
  if (note.wide) {
    FNR->MNR.SetWidth(600);
    FNR->SetWidth(644);
  }
  return ShowLinesInNR(note.lines, note.question);
}

void ShowStepFailed(const std::string& what, const std::exception& error) {
  ui::MessageDlg(what + "\n" + error.what(), ui::mtError, ui::mbOK);
}

// The display is captured by reference and must outlive the returned function. With an offset the
// text has to begin with a number, or std::stoi throws: offset 100 and "7" show 107.
std::function<void(const std::string&)> ShowProgressIn(ui::TControl& display, int offset) {
  return [&display, offset](const std::string& text) {
    display.SetCaption(offset == 0 ? text : std::to_string(offset + std::stoi(text)));
    // Lets the window repaint while the run is still busy.
    ui::Application().ProcessMessages();
  };
}

bool AskCatalogueLock() {
  return ShowNote({{"Die Schau ist bereits katalogisiert!", "Um erneut katalogisieren zu können, muss das Kennzeichen",
                    " -bereits katalogisiert- von J (Ja) wieder auf N (Nein) gesetzt werden.",
                    "Soll dazu das Formular -Ausstellungsgebühren und Steuerungsdaten- angezeigt werden?"},
                   0,
                   ui::clWindow,
                   false,
                   true});
}

void PlaceStatusLine(ui::TLabel& line) {
  // A line of the window's font (13 pixels) with room to spare, whether it holds a text or not.
  constexpr int kStatusLineHeight = 16;
  line.SetHeight(kStatusLineHeight);
  ShowStatus(line, "");
}

void ShowStatus(ui::TLabel& line, const std::string& text, ui::TColor ground) {
  line.SetCaption(text);
  line.SetColor(text.empty() ? ui::clBtnFace : ground);
}

}  // namespace kw
