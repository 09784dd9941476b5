// A key typed into a field that moves on when full, when the field is full already (the caret
// put at its end by a click and the arrow keys), goes on to the next field with the focus, under
// Qt with real key events: the entry header's postcode and the full keys of maker mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/main_window.h"
#include "app/core/message_box.h"
#include "app/entries/animal_window.h"
#include "app/entries/championship_window.h"
#include "app/entries/entries_test_support.h"
#include "app/entries/header_window.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_user.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class FullFieldQtTest : public kwtest::TEntriesSuite {};

// One row: `field` holding `full`, the caret at its end, then `key` typed.
struct TFullRow {
  ui::TEdit& field;
  const char* full;
  const char* key;
  ui::TEdit& next;
};

// Runs the rows in `window`, shown once under Qt after `first`, and closes it with clicks on
// `leave`; each row reads "<field> -> <focused control> \"<its text>\"".
void RunRows(ui::TForm& window, const std::function<void()>& first, const std::vector<TFullRow>& rows,
             std::vector<ui::TButton*> leave) {
  std::vector<std::string> seen, wanted;
  const auto closed = qtfe::ShowAndRun(window, [&] {
    first();
    for (const TFullRow& row : rows) {
      EXPECT_TRUE(qtfe::MouseClick(row.field)) << row.field.Name();
      row.field.SetText(row.full);
      row.next.SetText("");
      for (int i = 0; i < 6; ++i) qtfe::PressArrow(qtfe::TArrow::kRight);
      qtfe::TypeAtKeyboard(row.key);
      const ui::TControl* focus = qtfe::FocusedControl();
      seen.push_back(row.field.Name() + " -> " + (focus ? focus->Name() : "(keines)") + " \"" + row.next.Text() + "\"");
      wanted.push_back(row.field.Name() + " -> " + row.next.Name() + " \"" + row.key + "\"");
      row.field.SetText("");
      row.next.SetText("");
    }
    for (ui::TButton* b : leave) EXPECT_TRUE(qtfe::MouseClick(*b)) << b->Name();
  });
  EXPECT_EQ(seen, wanted);
  EXPECT_EQ(closed, std::vector<std::string>{});
}

TEST_F(FullFieldQtTest, AKeyTypedIntoAFullFieldGoesOnToTheNext) {
  TFNR box;
  TFVeradirad main{Folder().databases};
  main.FPosErfKey1 = "J";
  TFAuskopf header(Executor());
  header.EdAbtNr.SetText("1");
  RunRows(header, [] { qtfe::TypeAtKeyboard("1297\r"); }, {{header.EdPLZ, "96450", "B", header.EdOrt}},
          {&header.BtnAbbrechen, &header.BtnEnde});

  TFAuspos animals(Executor(), header);
  header.FGebuehren = Fees();
  header.FAbtNr = {"1", "2", "3", "4", "5", "6", "0", "0", "0"};
  header.FAusnr = 1296;
  header.FName = "Huhn";
  header.FVorname = "Hanna";
  auto& a = animals;
  RunRows(animals, [] {},
          {{a.EdSuchGruppe, "030", "0", a.EdSuchRasse}, {a.EdSuchRasse, "010", "0", a.EdSuchFarbe}}, {&a.BtnFertig});

  TFAusmstr championships(Executor(), header);
  auto& c = championships;
  RunRows(championships, [] {},
          {{c.EdSuchGruppe, "030", "0", c.EdSuchRasse}, {c.EdSuchRasse, "010", "0", c.EdSuchFarbe}}, {&c.BtnFertig});
}
#endif

}  // namespace
}  // namespace kw
