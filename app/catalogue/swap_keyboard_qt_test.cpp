// "Käfig-Nummern tauschen" under Qt with real key events: a pair is loaded, one of its numbers is
// changed or left, and the swap is asked for in each way a user has; the swap takes the numbers
// the fields show, checked as a loading checks them, or nothing, and never puts an animal on a
// cage that another holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catalogue/catalogue_qt_test_support.h"
#include "app/catalogue/post_numbering_menu.h"
#include "app/core/message_box.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class SwapKeyboardQtTest : public kwtest::TCatalogueQtSuite {};

TEST_F(SwapKeyboardQtTest, TheSwapTakesTheNumbersTheFieldsShow) {
  TFNR box;
  TFTauschen window(Engine());
  auto& w = window;
  // Cages 11, 12, 13a (form 101), 21, 22 (102) and 31 (103) hold one class; 23 (102) and 41
  // (104) another; 12a (104) a third.
  const auto prepare = [&] {
    Run("update AUSPOS set KEY3_KAEFIGNR = 10 + KEY1_POSNR + 10 * (KEY1_AUSNR - 101), KEY3_KAEFIGALPHA = ' ' "
        "where KEY1_AUSNR > 100");
    Run("update AUSPOS set KEY3_KAEFIGALPHA = 'a' where KEY1_AUSNR = 101 and KEY1_POSNR = 3");
    Run("update AUSPOS set KEY3_KAEFIGNR = 12, KEY3_KAEFIGALPHA = 'a' where KEY1_AUSNR = 104 and KEY1_POSNR = 2");
  };
  const auto stored = [&] {
    std::string s;
    for (const TSqlRow& r : Rows("select KEY1_AUSNR, KEY1_POSNR, KEY3_KAEFIGNR from AUSPOS where KEY1_AUSNR in "
                                 "(101, 102) and KEY1_POSNR < 4 order by KEY1_AUSNR, KEY1_POSNR"))
      s += (s.empty() ? "" : " ") + r[0] + "-" + r[1] + ":" + r[2];
    return s;
  };
  const std::string unchanged = "101-1:11 101-2:12 101-3:13 102-1:21 102-2:22 102-3:23";
  enum class TWay { kAltOk, kClickOk, kReturnInField, kReturnOnOk, kAltCancel, kAltEnd };
  const struct {
    const char* name;
    int field;             // 1 or 2: the field changed after loading 11 and 12; 0: none
    const char* number;
    TWay way;
    const char* focus;
    int messages;
    std::string holds;
  } cases[] = {
      {"nichts geändert, Alt+O", 0, "", TWay::kAltOk, "EdKaefignr1", 0,
       "101-1:12 101-2:11 101-3:13 102-1:21 102-2:22 102-3:23"},
      {"zweite auf 13, Alt+O", 2, "13", TWay::kAltOk, "EdKaefignr1", 0,
       "101-1:13 101-2:12 101-3:11 102-1:21 102-2:22 102-3:23"},
      {"zweite auf 13, Klick OK", 2, "13", TWay::kClickOk, "EdKaefignr1", 0,
       "101-1:13 101-2:12 101-3:11 102-1:21 102-2:22 102-3:23"},
      {"zweite auf 13, Return auf OK", 2, "13", TWay::kReturnOnOk, "EdKaefignr1", 0,
       "101-1:13 101-2:12 101-3:11 102-1:21 102-2:22 102-3:23"},
      {"erste auf 21, Alt+O", 1, "21", TWay::kAltOk, "EdKaefignr1", 0,
       "101-1:11 101-2:21 101-3:13 102-1:12 102-2:22 102-3:23"},
      {"erste auf 21, Klick OK", 1, "21", TWay::kClickOk, "EdKaefignr1", 0,
       "101-1:11 101-2:21 101-3:13 102-1:12 102-2:22 102-3:23"},
      // The changed pair loaded anew by Return in its field: nothing swapped yet.
      {"zweite auf 13, Return", 2, "13", TWay::kReturnInField, "BtnOK", 0, unchanged},
      {"zweite auf 23 (andere Klasse), Alt+O", 2, "23", TWay::kAltOk, "EdKaefignr1", 1, unchanged},
      {"zweite auf 99 (nicht vergeben), Alt+O", 2, "99", TWay::kAltOk, "EdKaefignr2", 1, unchanged},
      {"zweite auf 99 (nicht vergeben), Klick OK", 2, "99", TWay::kClickOk, "EdKaefignr2", 1, unchanged},
      {"erste auf 99 (nicht vergeben), Alt+O", 1, "99", TWay::kAltOk, "EdKaefignr1", 1, unchanged},
      {"zweite auf x, Alt+O", 2, "x", TWay::kAltOk, "EdKaefignr2", 1, unchanged},
      // 13a keeps its letter and would stand in 12a, which another animal holds.
      {"erste auf 13 (würde 12a), Alt+O", 1, "13", TWay::kAltOk, "EdKaefignr1", 1, unchanged},
      {"erste auf 13 (würde 12a), Klick OK", 1, "13", TWay::kClickOk, "EdKaefignr1", 1, unchanged},
      {"zweite auf 13, Alt+A", 2, "13", TWay::kAltCancel, "EdKaefignr1", 0, unchanged},
      {"zweite auf 13, Alt+E", 2, "13", TWay::kAltEnd, "(zu)", 0, unchanged},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const auto& c : cases) {
    rows.push_back({c.name, prepare,
                    [&w, c] {
                      // 11, Return, 12, Return: the pair is loaded and "OK" has the focus.
                      qtfe::TypeAtKeyboard("11\r12\r");
                      if (c.field != 0) {
                        ui::TEdit& edit = c.field == 1 ? w.EdKaefignr1 : w.EdKaefignr2;
                        qtfe::MouseClick(edit);
                        edit.SetText("");
                        qtfe::TypeAtKeyboard(c.number);
                      }
                      switch (c.way) {
                        case TWay::kAltOk: qtfe::PressAlt('o'); break;
                        case TWay::kClickOk: qtfe::MouseClick(w.BtnOK); break;
                        case TWay::kReturnInField: kwtest::Return(); break;
                        case TWay::kReturnOnOk:
                          qtfe::FocusControl(w.BtnOK);
                          kwtest::Return();
                          break;
                        case TWay::kAltCancel: qtfe::PressAlt('a'); break;
                        case TWay::kAltEnd: qtfe::PressAlt('e'); break;
                      }
                    },
                    c.focus, c.messages, c.holds});
    // Held, the Return that loads the pair does not go on to "OK", and the one on "OK" swaps once
    // (a second swap would put the numbers back).
    if (c.way == TWay::kReturnInField || c.way == TWay::kReturnOnOk) rows.push_back(kwtest::HeldReturn(rows.back()));
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw
