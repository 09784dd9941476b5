// The fields that move on when a key comes up in them (a full postcode, "k" in the IBAN, the
// full keys of maker mode), under Qt with real key events: the key that fills a field moves on,
// and a full field reached by Tab, Shift+Tab or an arrow key keeps the focus, as the release of
// the key that brought the focus there belongs to the field it was pressed in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/main_window.h"
#include "app/core/message_box.h"
#include "app/entries/animal_window.h"
#include "app/entries/entries_test_support.h"
#include "app/entries/header_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_user.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class KeyReleaseQtTest : public kwtest::TEntriesSuite {};

// One row: a click into `from`, the fields' texts set, the keys, and where the focus is then.
struct TKeyRow {
  const char* keys;
  ui::TEdit& from;
  std::vector<std::pair<ui::TEdit*, const char*>> texts;
  std::function<void()> press;
  ui::TControl& to;
};

// Runs the rows in `window`, shown once under Qt, after `first`, and closes it with clicks on
// `leave`. A row's texts are set once its field has the focus and emptied again after it, so
// that leaving them runs no check.
void RunRows(ui::TForm& window, const std::function<void()>& first, const std::vector<TKeyRow>& rows,
             std::vector<ui::TButton*> leave) {
  std::vector<std::string> seen, wanted;
  const auto closed = qtfe::ShowAndRun(window, [&] {
    first();
    for (const TKeyRow& row : rows) {
      EXPECT_TRUE(qtfe::MouseClick(row.from)) << row.keys;
      for (const auto& [edit, text] : row.texts) edit->SetText(text);
      row.press();
      const ui::TControl* focus = qtfe::FocusedControl();
      seen.push_back(std::string(row.keys) + " -> " + (focus ? focus->Name() : "(keines)"));
      wanted.push_back(std::string(row.keys) + " -> " + row.to.Name());
      for (const auto& [edit, text] : row.texts) edit->SetText("");
    }
    for (ui::TButton* b : leave) EXPECT_TRUE(qtfe::MouseClick(*b)) << b->Name();
  });
  EXPECT_EQ(seen, wanted);
  EXPECT_EQ(closed, std::vector<std::string>{});
}

void Tab() { qtfe::TypeAtKeyboard("\t"); }
void ShiftTab() { qtfe::PressShiftTab(); }

TEST_F(KeyReleaseQtTest, AFullFieldReachedByAKeyKeepsTheFocusAndTheKeyThatFillsItMovesOn) {
  TFNR box;
  TFAuskopf header(Executor());
  header.EdAbtNr.SetText("1");
  auto& h = header;
  const std::vector<TKeyRow> rows = {
      {"PLZ voll, Shift+Tab aus Ort", h.EdOrt, {{&h.EdPLZ, "96450"}}, ShiftTab, h.EdPLZ},
      {"PLZ voll, Tab aus Land", h.EdLand, {{&h.EdPLZ, "96450"}}, Tab, h.EdPLZ},
      {"PLZ voll, Pfeil links", h.EdPLZ, {{&h.EdPLZ, "96450"}}, [] { qtfe::PressArrow(qtfe::TArrow::kLeft); },
       h.EdPLZ},
      {"PLZ voll, Pfeil rechts", h.EdPLZ, {{&h.EdPLZ, "96450"}}, [] { qtfe::PressArrow(qtfe::TArrow::kRight); },
       h.EdPLZ},
      {"PLZ, fünfte Ziffer getippt", h.EdPLZ, {}, [] { qtfe::TypeAtKeyboard("96450"); }, h.EdOrt},
      {"IBAN k, Tab aus Bank", h.EdBankname, {{&h.EdIBAN, "k"}}, Tab, h.EdIBAN},
      {"IBAN k, Shift+Tab aus Kontoinhaber", h.EdKontoinhaber, {{&h.EdIBAN, "k"}}, ShiftTab, h.EdIBAN},
      {"IBAN, k getippt", h.EdIBAN, {}, [] { qtfe::TypeAtKeyboard("k"); }, h.EdBLZ},
  };
  RunRows(header, [] { qtfe::TypeAtKeyboard("1297\r"); }, rows, {&h.BtnAbbrechen, &h.BtnEnde});
}

// Maker mode's key fields: group, breed and colour keys of three characters.
TEST_F(KeyReleaseQtTest, AFullKeyOfMakerModeReachedByAKeyKeepsTheFocus) {
  TFNR box;
  TFVeradirad main{Folder().databases};
  main.FPosErfKey1 = "J";
  TFAuskopf header(Executor());
  TFAuspos animals(Executor(), header);
  header.FGebuehren = Fees();
  header.FAbtNr = {"1", "2", "3", "4", "5", "6", "0", "0", "0"};
  header.FAusnr = 1296;
  header.FName = "Huhn";
  header.FVorname = "Hanna";
  auto& a = animals;
  const std::vector<TKeyRow> rows = {
      {"Rasse voll, Tab aus Gruppe", a.EdSuchGruppe, {{&a.EdSuchRasse, "010"}}, Tab, a.EdSuchRasse},
      {"Gruppe voll, Shift+Tab aus Rasse", a.EdSuchRasse, {{&a.EdSuchGruppe, "030"}}, ShiftTab, a.EdSuchGruppe},
      {"Farbe voll, Tab aus Rasse", a.EdSuchRasse, {{&a.EdSuchFarbe, "001"}}, Tab, a.EdSuchFarbe},
      {"Rasse voll, Shift+Tab aus Farbe", a.EdSuchFarbe, {{&a.EdSuchRasse, "010"}}, ShiftTab, a.EdSuchRasse},
      {"Gruppe, dritte Ziffer getippt", a.EdSuchGruppe, {}, [] { qtfe::TypeAtKeyboard("030"); }, a.EdSuchRasse},
      {"Rasse, dritte Ziffer getippt", a.EdSuchRasse, {}, [] { qtfe::TypeAtKeyboard("010"); }, a.EdSuchFarbe},
  };
  RunRows(animals, [] {}, rows, {&a.BtnFertig});
}
#endif

}  // namespace
}  // namespace kw
