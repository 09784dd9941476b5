#include "app/catalogue/catalogue_messages.h"

#include "app/core/message_box.h"

namespace kw {

bool ShowNote(const TNote& note) {
  if (!FNR) return false;
  for (const std::string& line : note.lines) FNR->MNR.Lines().Add(line);
  if (note.font_size > 0) FNR->MNR.SetFontSize(note.font_size);
  FNR->MNR.SetColor(note.memo);
  if (note.wide) {
    FNR->MNR.SetWidth(600);
    FNR->SetWidth(644);
  }
  if (note.question) {
    FNR->BtnJa.SetVisible(true);
    FNR->BtnNein.SetVisible(true);
    FNR->BtnOK.SetVisible(false);
  }
  FNR->ShowModal();
  return note.question && FNR->FAntwort == "Ja";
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

}  // namespace kw
