// The sales menu's cage range under Qt with real key events: "von" or "bis" gets an empty, a
// refused or a valid number and is left or printed from in each way a user has; then where the
// focus is, how many messages came and which slips were previewed or printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/papers/sale_slips.h"
#include "app/papers/sales_menu.h"
#include "app/papers/sales_test_support.h"

#ifdef KW_HAVE_QT
#include "app/papers/range_keyboard_table.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class SalesMenuKeyboardQtTest : public kwtest::TSalesSuite {};

TEST_F(SalesMenuKeyboardQtTest, TheSlipsAreThoseOfTheRangeTheFieldsShow) {
  TFTvkBelege slips;
  TFTvkBelege neutral_slips{true};
  TFTierverkauf window(Executor());
  auto& w = window;
  kwtest::TRangeTable table({.window = w,
                             .von = w.EdKaefignr_von,
                             .bis = w.EdKaefignr_bis,
                             .von_text = "12",
                             .bis_text = "40",
                             .preview = w.BtnTvkBelegeVorschau,
                             .print = w.BtnTvkBelegeDruck,
                             .report = "QRTvkBelege",
                             // Three buttons read "&Vorschau".
                             .shared_preview_letter = 'v',
                             .prepare =
                                 [this] {
                                   Run("delete from AUSPOS");
                                   Run("update KONDA1 set PROV_TVK = 10");
                                   SaleAnimal(5, " ", 0);
                                   SaleAnimal(12, " ", 25);
                                   SaleAnimal(12, "a", 30, "J");
                                   SaleAnimal(40, " ", 1234, "J");
                                   SaleAnimal(70, " ", 10);
                                 },
                             // The cage of each slip; "_" on a blank slip.
                             .page_name =
                                 [](const rpt::TPage& page) {
                                   std::string text;
                                   for (const std::string& t : page.Texts()) text += t + "|";
                                   const std::size_t at = text.find("Katalog-Nr:|");
                                   if (at == std::string::npos) return std::string("?");
                                   const std::string cage = text.substr(at + 12, text.find('|', at + 12) - at - 12);
                                   return cage.empty() ? std::string("_") : cage;
                                 }});
  // A slip has the cage of its animal, the letter included; the range is not changed by a run.
  std::vector<kwtest::TKeyboardRow> rows = table.Rows({
      {w.EdKaefignr_von, w.EdKaefignr_bis, "EdKaefignr_bis", "BtnTVKDirekt",
       {{"", ""}, {"x", ""}, {"-5", ""}, {"12a", ""}, {"0", " 12 12a 40 70"}, {"13", " 40"}, {"41", "-"}}},
      {w.EdKaefignr_bis, w.EdKaefignr_von, "BtnTvkBelegeVorschau", "EdKaefignr_von",
       {{"", ""}, {"x", ""}, {"1000000", ""}, {"0", " 12 12a"}, {"70", " 12 12a 40 70"}}},
  });
  // The blank slips take the same range: "von" 0 asks every cage, whatever "bis" says.
  rows.push_back({"EdKaefignr_von \"0\", bis \"12\", Klick neutrale Vorschau", table.Prepare(),
                  [&w, &table] {
                    table.TypeInto(w.EdKaefignr_bis, "12", [&w] {
                      w.EdKaefignr_von.SetText("0");
                      qtfe::MouseClick(w.BtnTVKBelegeNeutralV);
                    });
                  },
                  "BtnTVKBelegeNeutralV", 0, "Vorschau QRTVKBelegeNeutral: _ _ _ _ _; Felder 0-12"});
  table.Run(rows);
}
#endif

}  // namespace
}  // namespace kw
