// The recording of sales made outside the desk under Qt with real key events: in each of its three
// parts a field gets an empty, a refused or a valid value and is left or saved from in each way a
// user has; then where the focus is, how many messages came and what the animals hold. A cage
// that two animals share is refused in each part as one that does not exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/papers/sale_recording.h"
#include "app/papers/sales_test_support.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class SaleRecordingKeyboardQtTest : public kwtest::TSalesSuite {};

TEST_F(SaleRecordingKeyboardQtTest, EveryPartSavesOnlyWhatItsFieldsShowAndAccept) {
  TFNR box;
  TFFn fn;
  TFTvkErf window(Executor());
  auto& w = window;
  const auto prepare = [this] {
    Run("delete from AUSPOS");
    SaleAnimal(12, " ", 25);
    SaleAnimal(13, " ", 0);
    // Cage 77 given to two animals before cages were checked: neither is written.
    SaleAnimal(77, " ", 30, "N", 1);
    SaleAnimal(77, " ", 30, "N", 2);
  };
  const auto stored = [this] {
    std::string s;
    for (const TSqlRow& r : Rows("select KEY3_KAEFIGNR, VERKAUFT, VK_PREIS from AUSPOS order by KEY3_KAEFIGNR"))
      s += "[" + kwtest::JoinCells(r) + "]";
    return s;
  };
  const std::string shared = "[77|N|30][77|N|30]";
  const std::string before = "[12|N|25][13|N|0]" + shared;
  using kwtest::TWay;
  // A value typed into a field: `refused` when leaving the field refuses it (one message, the
  // focus kept); a save from it brings `messages` and leaves `holds`. Return presses the part's
  // default button: in a part that looks the cage up first that is the search, which brings
  // `search_messages` and puts the focus on `after_search` (empty: the field keeps it).
  struct TValue {
    std::string text;
    bool refused;
    int messages;
    std::string holds;
    int search_messages = 0;
    std::string after_search = "";
  };
  struct TField {
    ui::TEdit& edit;
    std::string after_tab, after_shift_tab;
    std::vector<TValue> values;
  };
  // Each part: its cage, its search (none where the save looks the cage up itself), the value
  // typed into its other field after the search, its save, a field outside it, and its fields.
  struct TPart {
    ui::TEdit& cage;
    ui::TButton* search;
    ui::TEdit* other;
    std::string other_value;
    ui::TButton& save;
    ui::TEdit& elsewhere;
    std::vector<TField> fields;
  };
  const std::string sold = "[12|J|25][13|N|0]" + shared;
  const std::string priced = "[12|N|30][13|N|0]" + shared;
  const std::vector<TPart> parts = {
      {w.EdKaefignr, nullptr, nullptr, "", w.BtnOK, w.EdKaefigNr_Aend,
       {{w.EdKaefignr,
         w.EdKaefigalpha.Name(),
         w.BtnEnde.Name(),
         {{"", false, 1, before}, {"x", true, 0, before}, {"99", false, 1, before}, {"13", false, 1, before},
          {"77", false, 1, before}, {"12", false, 0, sold}}}}},
      {w.EdKaefigNr_Aend, &w.BtnSuchen_Aend, &w.Edverkauft_JN, "j", w.BtnOK_Aend, w.EdKaefignr,
       {{w.EdKaefigNr_Aend,
         w.EdKaefigalpha_Aend.Name(),
         w.BtnOK.Name(),
         {{"", false, 1, before, 1},
          {"x", true, 0, before, 1},
          {"99", false, 1, before, 1},
          {"13", false, 1, before, 1},
          {"77", false, 1, before, 1},
          {"12", false, 0, sold}}},
        {w.Edverkauft_JN,
         w.BtnSuchen_Aend.Name(),
         w.EdKaefigalpha_Aend.Name(),
         {{"", false, 1, before}, {"x", false, 1, before}, {"j", false, 0, sold}}}}},
      {w.EdNachKaefigNr, &w.BtnNachVkPreisSuchen, &w.EdNachVkPreis, "30", w.BtnNachVKPreisOK, w.EdKaefignr,
       {{w.EdNachKaefigNr,
         w.EdNachKaefigalpha.Name(),
         w.BtnOK_Aend.Name(),
         {{"", false, 1, before, 1},
          {"x", true, 0, before, 1},
          {"99", false, 1, before, 1},
          {"77", false, 1, before, 1},
          // A price given to an animal not for sale puts it on sale.
          {"13", false, 0, "[12|N|25][13|N|30]" + shared, 0, w.EdNachVkPreis.Name()},
          {"12", false, 0, priced, 0, w.EdNachVkPreis.Name()}}},
        {w.EdNachVkPreis,
         w.BtnNachVkPreisSuchen.Name(),
         w.EdNachKaefigalpha.Name(),
         {{"", false, 0, "[12|N|0][13|N|0]" + shared}, {"x", true, 0, before}, {"-5", false, 1, before},
          {"30", false, 0, priced}}}}},
  };
  // Cage 12 is typed and, where the part looks it up first, looked up with Return and its other
  // field given a valid value; then the field is changed.
  const auto typed = [](const TPart& part, ui::TEdit& edit, const std::string& text) {
    qtfe::MouseClick(part.cage);
    qtfe::TypeAtKeyboard("12");
    if (part.search) {
      qtfe::TypeAtKeyboard("\r");
      qtfe::MouseClick(*part.other);
      part.other->SetText("");
      qtfe::TypeAtKeyboard(part.other_value);
    }
    qtfe::MouseClick(edit);
    edit.SetText("");
    qtfe::TypeAtKeyboard(text);
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TPart& part : parts) {
    for (const TField& field : part.fields) {
      for (const TValue& value : field.values) {
        for (const TWay how : kwtest::kWaysWithoutSaveKey) {
          kwtest::TKeyboardRow row;
          row.name = std::string(field.edit.Name()) + " \"" + value.text + "\", " + kwtest::WayName(how);
          row.prepare = prepare;
          row.act = [typed, &part, &edit = field.edit, value, how] {
            typed(part, edit, value.text);
            kwtest::Leave(how, part.elsewhere, part.save);
          };
          const bool stays = value.refused;
          row.holds = before;
          switch (how) {
            // A refusal where the field is left is one message, the focus kept.
            case TWay::kTab:
              row.focus = stays ? field.edit.Name() : field.after_tab;
              row.messages = stays ? 1 : 0;
              break;
            case TWay::kShiftTab:
              row.focus = stays ? field.edit.Name() : field.after_shift_tab;
              row.messages = stays ? 1 : 0;
              break;
            case TWay::kClickElsewhere:
              row.focus = stays ? field.edit.Name() : part.elsewhere.Name();
              row.messages = stays ? 1 : 0;
              break;
            case TWay::kReturn:
              if (part.search) {
                row.focus = value.after_search.empty() ? field.edit.Name() : value.after_search;
                row.messages = value.search_messages;
                break;
              }
              // Without a search Return saves; the field's check is not run, the save's is.
              row.focus = field.edit.Name();
              row.messages = value.refused ? 1 : value.messages;
              row.holds = value.holds;
              break;
            case TWay::kClickSave:
              // A saved part starts anew at its cage; a refused save leaves the focus where it was.
              row.focus = value.messages > 0 || stays ? field.edit.Name() : part.cage.Name();
              row.messages = stays ? 1 : value.messages;
              row.holds = value.holds;
              break;
            case TWay::kAltEnd: row.focus = "(zu)"; break;
            default: break;  // not ways of this window
          }
          rows.push_back(row);
          // Each part's save, reached by the keyboard and Return held on it, saves once.
          if (how == TWay::kClickSave && &field == &part.fields.back() && &value == &field.values.back()) {
            row.name = std::string(field.edit.Name()) + " \"" + value.text + "\", Return auf " + part.save.Name();
            row.act = [typed, &part, &edit = field.edit, value] {
              typed(part, edit, value.text);
              qtfe::FocusControl(part.save);
              kwtest::Return();
            };
            rows.push_back(kwtest::HeldReturn(row));
          }
        }
      }
    }
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw
