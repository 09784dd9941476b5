// The windows of the program whose close check shows another window: closing runs the check
// once, the window it shows appears once, and the close it belongs to ends once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/aliases.h"
#include "app/program/program_test_support.h"

namespace kw {
namespace {

class CloseChecksTest : public kwtest::TProgramSuite {
 protected:
  void SetUp() override {
    TProgramSuite::SetUp();
    // Notes on the way (the e-mail window without a server, ...) are read and closed.
    driver.OnWindow("TFNR", [&](ui::TForm&) { driver.CloseBox(windows.nr); });
  }
};

struct TCloseCheck {
  std::string window;         // the window closed
  std::string shown;          // the window its close check shows
  std::function<void()> arrange;  // puts the window into a state whose close check shows it
  ui::TControl* close_by;     // what the user clicks to close (nullptr: the close box)
  // When the check refuses: puts right what it refused; the window stays open until then.
  std::function<void()> put_right;
};

TEST_F(CloseChecksTest, EveryCloseCheckThatShowsAWindowRunsOnce) {
  folder.Execute(kw::kAliasShow, "insert into AUSKOPF (AUSNR, NAME, VORNAME, EMAIL) values (1, 'Huhn', 'Hanna', "
                       "'hanna@example.org')");
  TFAuskopf& header = windows.entries.auskopf;
  const std::vector<TCloseCheck> checks = {
      {"TFAuspos", "TFEMailErzeugen",
       [&] {
         header.FAusnr = 1;
         header.FName = "Huhn";
         header.FVorname = "Hanna";
         header.FMeldungVorhanden = false;
         header.FSummeLautBogen = 0;
         header.FSummeErrechnet = 0;
         windows.entries.auspos.FEMail = "hanna@example.org";
       },
       &windows.entries.auspos.BtnFertig, nullptr},
      {"TFPreint", "TFNR", [&] { windows.judges.preint.SGrdPreint.SetCells(0, 1, "abc"); }, nullptr,
       [&] { windows.judges.preint.SGrdPreint.SetCells(0, 1, ""); }},
  };
  for (const TCloseCheck& check : checks) {
    SCOPED_TRACE(check.window);
    int shown = 0;
    driver.OnWindow(check.shown, [&](ui::TForm& inner) {
      ++shown;
      driver.CloseBox(inner);
    });
    ui::TForm* form = nullptr;
    for (ui::TForm* f : windows.Forms())
      if (check.window == f->ClassName()) form = f;
    ASSERT_NE(form, nullptr);
    check.arrange();
    driver.ExpectWindow(check.window, [&](ui::TForm&) {
      if (check.close_by) {
        driver.Click(*check.close_by);
      } else {
        driver.CloseBox(*form);
      }
      EXPECT_EQ(shown, 1);
      EXPECT_EQ(form->Showing(), static_cast<bool>(check.put_right));
      if (check.put_right) {
        // The next close ends without a further window.
        check.put_right();
        driver.CloseBox(*form);
        EXPECT_EQ(shown, 1);
      }
    });
    form->ShowModal();
    EXPECT_FALSE(form->Showing());
    EXPECT_TRUE(ui::Application().ModalStack().empty());
  }
}

}  // namespace
}  // namespace kw
