// The departments window driven headless: the save check, pick mode, the number fields' check
// and a write that fails at the fifth line.
#include "app/setup/department_window.h"

#include <gtest/gtest.h>

#include "app/setup/setup_test_support.h"

namespace kw {
namespace {

class DepartmentWindowTest : public kwtest::TSetupSuite {
 protected:
  std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    for (const auto& row : Rows("select TEXT from ABTEILUNG order by ZEILE")) names.push_back(rtl::TrimRight(row.at(0)));
    return names;
  }
  TFAbteilung window{Executor()};
};

TEST_F(DepartmentWindowTest, SaveCheckRefusesDoubleNumbersAndNamesWithoutNumber) {
  const auto before = StoredNames();
  In(window, [&] {
    EXPECT_FALSE(window.MAuswahl.Visible());
    EXPECT_EQ(window.EdAbtText[4]->Text(), "Jugendgruppe");
    driver.Type(*window.EdAbtNr[4], "3");
    ExpectNote({"die Abteilung 3 wurde doppelt vergeben - bitte berichtigen"});
    driver.Click(window.BtnSpeichern);
    driver.Type(*window.EdAbtNr[4], "5");
    driver.Type(*window.EdAbtText[6], "Gäste");
    ExpectNote({"Bitte zum Text in Zeile 7 auch eine Nummer vergeben"});
    driver.Click(window.BtnSpeichern);
    driver.Type(*window.EdAbtText[6], "");
    // A letter is refused when the field is left, and the focus goes back.
    driver.Type(*window.EdAbtNr[7], "x");
    ExpectNote({"nur Eingabe 0 bis 9 erlaubt"});
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(window.ActiveControl(), window.EdAbtNr[7].get());
    // An empty number is refused by the save check, not by a conversion.
    driver.Type(*window.EdAbtNr[7], "");
    ExpectNote({"nur Eingabe 0 bis 9 erlaubt"});
    driver.Leave(*window.EdAbtNr[7]);
    ExpectNote({"nur Eingabe 0 bis 9 erlaubt"});
    driver.Click(window.BtnSpeichern);
    window.EdAbtNr[7]->SetText("0");
    driver.Click(window.BtnEnde);
  });
  EXPECT_EQ(StoredNames(), before);
}

TEST_F(DepartmentWindowTest, AFailedWriteLeavesAllNineLinesAndIsShown) {
  const auto before = StoredNames();
  In(window, [&] {
    for (auto& name : window.EdAbtText)
      if (!name->Text().empty()) name->SetText(name->Text() + "!");
    Executor().FailAt(5);
    driver.ExpectMessage("injected engine failure");
    driver.Click(window.BtnSpeichern);
    Executor().FailAt(0);
    EXPECT_EQ(StoredNames(), before);
    EXPECT_EQ(window.EdAbtText[0]->Text(), "Senioren!");
    // The next save writes all nine.
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(StoredNames().front(), "Senioren!");
    for (std::size_t i = 0; i < 9; ++i) window.EdAbtText[i]->SetText(before[i]);
    driver.Click(window.BtnSpeichern);
    driver.Click(window.BtnEnde);
  });
  EXPECT_EQ(StoredNames(), before);
}

TEST_F(DepartmentWindowTest, PickModeChoosesByDoubleClick) {
  window.FAuswahl = 1;
  In(window, [&] {
    EXPECT_TRUE(window.MAuswahl.Visible());
    driver.DblClick(*window.EdAbtNr[4]);
  });
  EXPECT_EQ(window.FAbtNr, 5);
  // A line not in use ("0") closes the window with nothing chosen.
  In(window, [&] {
    EXPECT_EQ(window.FAbtNr, 0);
    driver.DblClick(*window.EdAbtNr[7]);
  });
  EXPECT_EQ(window.FAbtNr, 0);
  EXPECT_EQ(window.ModalResult(), ui::mrOk);
  // A letter chooses nothing: a plain message, and the window stays open.
  In(window, [&] {
    window.EdAbtNr[8]->SetText("x");
    driver.ExpectMessage("nur Eingabe 0 bis 9 erlaubt");
    driver.DblClick(*window.EdAbtNr[8]);
    EXPECT_TRUE(window.Showing());
    EXPECT_EQ(window.FAbtNr, 0);
    window.EdAbtNr[8]->SetText("0");
    driver.Click(window.BtnEnde);
  });
}

}  // namespace
}  // namespace kw
