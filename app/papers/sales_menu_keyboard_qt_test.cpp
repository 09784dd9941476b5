// The sales menu's cage range under Qt with real key events: "von" or "bis" gets an empty, a
// refused or a valid number and is left or printed from in each way a user has; then where the
// focus is, how many messages came and which slips were previewed or printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/papers/sale_slips.h"
#include "app/papers/sales_menu.h"
#include "app/papers/sales_test_support.h"
#include "platform/report/headless_report_host.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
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
  // What the row previewed or printed: the report's calls and the cage of each slip.
  std::string printed;
  const auto prepare = [this, &printed] {
    printed.clear();
    Run("delete from AUSPOS");
    Run("update KONDA1 set PROV_TVK = 10");
    SaleAnimal(5, " ", 0);
    SaleAnimal(12, " ", 25);
    SaleAnimal(12, "a", 30, "J");
    SaleAnimal(40, " ", 1234, "J");
    SaleAnimal(70, " ", 10);
  };
  const auto stored = [&printed] { return printed.empty() ? std::string("nichts") : printed; };
  // The range as a user leaves it, then `text` typed into `edit`; `then` done with the report
  // host watching.
  const auto type_into = [&w, &printed](ui::TEdit& edit, const std::string& text, const std::function<void()>& then) {
    w.EdKaefignr_von.SetText("12");
    w.EdKaefignr_bis.SetText("40");
    qtfe::MouseClick(edit);
    edit.SetText("");
    qtfe::TypeAtKeyboard(text);
    rpt::THeadlessReportHost host;
    then();
    for (const std::string& call : host.Calls()) printed += (printed.empty() ? "" : ", ") + call;
    if (host.Calls().empty()) return;
    printed += ":";
    for (const std::string& page : TSalesSuite::PageTexts(host)) {
      const std::size_t at = page.find("Katalog-Nr:|");
      const std::string cage = at == std::string::npos ? "?" : page.substr(at + 12, page.find('|', at + 12) - at - 12);
      printed += " " + (cage.empty() ? "_" : cage);
    }
  };

  enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kClickPreview, kClickPrint, kAltPreview, kAltEnd, kEscape };
  const char* const way_names[] = {"Tab",          "Shift+Tab",    "Return", "Klick anderes Feld", "Klick Vorschau",
                                   "Klick Druck", "Alt+V", "Alt+E", "Escape"};
  // A value and the cages of its slips with the other field as left ("-": none, one message);
  // empty: refused with one message.
  struct TValue {
    std::string text;
    std::string cages;
  };
  struct TField {
    ui::TEdit& edit;
    ui::TEdit& other;
    std::string next, previous;
    std::vector<TValue> values;
  };
  const std::vector<TField> fields = {
      {w.EdKaefignr_von, w.EdKaefignr_bis, "EdKaefignr_bis", "BtnTVKDirekt",
       {{"", ""}, {"x", ""}, {"-5", ""}, {"12a", ""}, {"0", " 12 12a 40"}, {"13", " 40"}, {"41", "-"}}},
      {w.EdKaefignr_bis, w.EdKaefignr_von, "BtnTvkBelegeVorschau", "EdKaefignr_von",
       {{"", ""}, {"x", ""}, {"1000000", ""}, {"0", " 12 12a"}, {"70", " 12 12a 40 70"}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    for (const TValue& value : field.values) {
      for (int way = 0; way < 9; ++way) {
        const TWay how = static_cast<TWay>(way);
        kwtest::TKeyboardRow row;
        row.name = std::string(field.edit.Name()) + " \"" + value.text + "\", " + way_names[way];
        row.prepare = prepare;
        row.act = [&w, &type_into, &edit = field.edit, &other = field.other, value, how] {
          type_into(edit, value.text, [&w, &other, how] {
            switch (how) {
              case TWay::kTab: kwtest::Tab(); break;
              case TWay::kShiftTab: kwtest::ShiftTab(); break;
              case TWay::kReturn: kwtest::Return(); break;
              case TWay::kClickElsewhere: qtfe::MouseClick(other); break;
              case TWay::kClickPreview: qtfe::MouseClick(w.BtnTvkBelegeVorschau); break;
              case TWay::kClickPrint: qtfe::MouseClick(w.BtnTvkBelegeDruck); break;
              case TWay::kAltPreview: qtfe::PressAlt('v'); break;
              case TWay::kAltEnd: qtfe::PressAlt('e'); break;
              case TWay::kEscape: kwtest::Escape(); break;
            }
          });
        };
        const bool refused = value.cages.empty();
        const std::string self = field.edit.Name();
        row.holds = "nichts";
        switch (how) {
          case TWay::kTab:
          case TWay::kShiftTab:
          case TWay::kClickElsewhere:
            row.focus = refused                   ? self
                        : how == TWay::kTab       ? field.next
                        : how == TWay::kShiftTab ? field.previous
                                                  : field.other.Name();
            row.messages = refused ? 1 : 0;
            break;
          // No default or cancel button: Return and Escape do nothing.
          case TWay::kReturn:
          case TWay::kEscape: row.focus = self; break;
          case TWay::kAltEnd: row.focus = "(zu)"; break;
          case TWay::kAltPreview:
            // Three buttons read "&Vorschau": the letter moves the focus to the first, leaving
            // the field, and presses nothing.
            row.focus = refused ? self : "BtnTvkBelegeVorschau";
            row.messages = refused ? 1 : 0;
            break;
          case TWay::kClickPreview:
          case TWay::kClickPrint: {
            const std::string button = how == TWay::kClickPrint ? "BtnTvkBelegeDruck" : "BtnTvkBelegeVorschau";
            row.focus = refused ? self : button;
            row.messages = refused || value.cages == "-" ? 1 : 0;
            if (!refused && value.cages != "-")
              row.holds = (how == TWay::kClickPrint ? "Druckereinrichtung QRTvkBelege, Druck QRTvkBelege:"
                                                    : "Vorschau QRTvkBelege:") +
                          value.cages;
            break;
          }
        }
        rows.push_back(row);
      }
    }
  }
  // The blank slips take the same range.
  rows.push_back({"EdKaefignr_von \"0\", bis \"12\", Klick neutrale Vorschau", prepare,
                  [&w, &type_into] {
                    type_into(w.EdKaefignr_bis, "12", [&w] {
                      w.EdKaefignr_von.SetText("0");
                      qtfe::MouseClick(w.BtnTVKBelegeNeutralV);
                    });
                  },
                  "BtnTVKBelegeNeutralV", 0, "Vorschau QRTVKBelegeNeutral: _ _ _"});
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw
