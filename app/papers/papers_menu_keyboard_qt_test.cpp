// The papers menu's range of entry-form numbers and its first-page number under Qt with real key
// events: a field gets an empty, a refused or a valid number and is left or a B-sheet printed
// from it in each way a user has; then where the focus is, how many messages came, which
// exhibitors' B-sheets were previewed or printed and what the range fields read afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/papers/papers_test_support.h"

#ifdef KW_HAVE_QT
#include "app/papers/range_keyboard_table.h"
#endif

namespace kwtest {
namespace {

#ifdef KW_HAVE_QT
class PapersMenuKeyboardQtTest : public TPapersSuite {};

TEST_F(PapersMenuKeyboardQtTest, TheBSheetsAreThoseOfTheRangeTheFieldsShow) {
  auto& w = menu;
  const std::vector<std::pair<int, std::string>> exhibitors = {{3, "Drei"}, {12, "Zwoelf"}, {40, "Vierzig"}};
  TRangeTable table({.window = w,
                     .von = w.EdAusNr_von,
                     .bis = w.EdAusNr_bis,
                     .von_text = "3",
                     .bis_text = "12",
                     .preview = w.BtnBBogenVorschau,
                     .print = w.BtnBBogenDruck,
                     .report = "QRBBogen",
                     // "&E n d e" is the cancel button.
                     .escape_closes = true,
                     .prepare =
                         [this, &w, &exhibitors] {
                           Run("delete from AUSKOPF");
                           for (const auto& [ausnr, name] : exhibitors) Add(TExhibitor{.ausnr = ausnr, .name = name});
                           w.EdBeginnmitSeite.SetText("0");
                         },
                     // The entry-form number of each sheet's exhibitor.
                     .page_name =
                         [&exhibitors](const rpt::TPage& page) {
                           for (const auto& [ausnr, name] : exhibitors)
                             if (Has(page, name + " Hans")) return std::to_string(ausnr);
                           return std::string("?");
                         }});
  // "bis" 0 asks the one exhibitor of "von", and is set back to 0 after a run.
  std::vector<TKeyboardRow> rows = table.Rows({
      {w.EdAusNr_von, w.EdAusNr_bis, "EdAusNr_bis", "BtnEnde",
       {{"", ""}, {"x", ""}, {"-1", ""}, {"5x", ""}, {"12", " 12", "12-0"}, {"0", " 3 12", "0-0"}, {"13", "-", "13-0"}}},
      {w.EdAusNr_bis, w.EdAusNr_von, "CBBankdaten", "EdAusNr_von",
       {{"", ""}, {"x", ""}, {"0", " 3", "3-0"}, {"40", " 3 12 40", "3-0"}}},
  });
  // The first page's number: left empty it reads 0; a text that is no number is refused once and
  // reads 0.
  for (const auto& [text, refused] : {std::pair{"", false}, std::pair{"x", true}, std::pair{"3", false}}) {
    rows.push_back({std::string("EdBeginnmitSeite \"") + text + "\", Tab", table.Prepare(),
                    [&w, &table, text = std::string(text)] {
                      table.TypeInto(w.EdBeginnmitSeite, text, [] { Tab(); });
                      EXPECT_EQ(w.EdBeginnmitSeite.Text(), text == "3" ? "3" : "0");
                    },
                    refused ? "EdBeginnmitSeite" : "RBmitRasse", refused ? 1 : 0, "nichts; Felder 3-12"});
  }
  table.Run(rows);
}

// The message of a range without an exhibitor is answered only by a key typed in it: Return held
// down on "Vorschau" asks once, and its repeats leave the message open.
TEST_F(PapersMenuKeyboardQtTest, AHeldReturnNeverAnswersTheMessageItsPressOpened) {
  Add(TExhibitor{.ausnr = 3});
  std::string open_after_release;
  {
    kwtest::TKeyboardShowing showing;
    showing.Open(menu, [&] {
      rpt::THeadlessReportHost host;
      menu.EdAusNr_von.SetText("13");
      qtfe::FocusControl(menu.BtnBBogenVorschau);
      qtfe::HoldAtKeyboard("\r", 5, [&] {
        open_after_release = qtfe::ShownMessageText();
        if (!open_after_release.empty()) kwtest::Return();
      });
      EXPECT_EQ(host.Calls(), std::vector<std::string>{});
      qtfe::PressAlt('e');
    });
  }
  EXPECT_EQ(open_after_release, "ausgewählte Melde-Nummer nicht vorhanden");
}
#endif

}  // namespace
}  // namespace kwtest
