// The export window under Qt with real key events: the championship field and, in the maker
// mode, the WHERE and ORDER BY lines of both files get an empty, a refused or a valid value and
// are left or exported from in each way a user has, with no files yet or with files from before;
// then where the focus is, how many messages came and what each file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/papers/export_csv.h"
#include "app/papers/export_window.h"
#include "app/papers/sales_test_support.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/paths.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class ExportWindowKeyboardQtTest : public kwtest::TSalesSuite {
 protected:
  static std::string FilePath(const char* name) { return rtl::MapPath(std::string(kExportFolder) + "\\" + name); }
  // "-" without a file, "alt" for the file of before, else its lines after the head, "/" between.
  static std::string FileLines(const char* name) {
    if (!std::filesystem::exists(FilePath(name))) return "-";
    std::ifstream in(FilePath(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = rtl::Cp1252ToUtf8(s.str());
    if (bytes == "alt") return "alt";
    std::string lines;
    std::size_t start = bytes.find("\r\n");
    while (start != std::string::npos && start + 2 < bytes.size()) {
      const std::size_t end = bytes.find("\r\n", start + 2);
      lines += (lines.empty() ? "" : "/") + bytes.substr(start + 2, end - start - 2);
      start = end;
    }
    return "[" + lines + "]";
  }
};

TEST_F(ExportWindowKeyboardQtTest, EachFileHoldsWhatTheFieldsAskForOrIsLeftAsItWas) {
  TFExportieren window(Executor());
  auto& w = window;
  const auto prepare_with = [this](bool maker, bool existing) {
    return [this, maker, existing] {
      for (const char* table : {"AUSKOPF", "AUSPOS", "AUSMSTR"}) Run(std::string("delete from ") + table);
      Run(std::string("update KONDA1 set POSERFKEY1 = '") + (maker ? "J" : "N") + "'");
      Exhibitor({12, "Weiß", "Jürgen"});
      Exhibitor({3, "Dupont", "Zoë"});
      Exhibitor({7, "Semi", "Colon"});
      Run("update AUSKOPF set PLZ = '35390' where AUSNR = 12");
      Run("update AUSKOPF set PLZ = '10115' where AUSNR = 3");
      Run("update AUSKOPF set PLZ = '99999' where AUSNR = 7");
      Run("insert into AUSMSTR (AUSNR, POSNR, ART, AMRASSETEXT, AMFARBETEXT) values (12, 1, 'VM', 'Wyandotten', 'weiß')");
      Run("insert into AUSMSTR (AUSNR, POSNR, ART, AMRASSETEXT, AMFARBETEXT) values (12, 2, 'VM', 'Amrock', 'gesperbert')");
      for (const int cage : {20, 10, 30}) SaleAnimal(cage, " ", 0);
      std::filesystem::remove_all(rtl::MapPath(kExportFolder));
      if (existing) {
        std::filesystem::create_directories(rtl::MapPath(kExportFolder));
        for (const char* name : {kExhibitorFile, kAnimalFile}) std::ofstream(FilePath(name), std::ios::binary) << "alt";
      }
    };
  };
  const auto stored = [] { return "Aussteller " + FileLines(kExhibitorFile) + "; Tiere " + FileLines(kAnimalFile); };
  // The entry-form numbers and the cage numbers ticked; the fields as a user leaves them for a
  // plain export.
  const auto type_into = [&w](ui::TEdit& edit, const std::string& text) {
    for (ui::TControl* c : w.GBAusstellerdaten.Controls())
      if (auto* box = dynamic_cast<ui::TCheckBox*>(c)) box->SetChecked(false);
    for (ui::TControl* c : w.GBTierdaten.Controls())
      if (auto* box = dynamic_cast<ui::TCheckBox*>(c)) box->SetChecked(false);
    w.CBAukAusNr.SetChecked(true);
    w.CBKaefigNr.SetChecked(true);
    w.EdAusMstr.SetText("");
    for (ui::TEdit* e : {&w.EdWhereAUK, &w.EdOrderByAUK, &w.EdWhereAUP, &w.EdOrderbyAUP}) e->SetText("");
    qtfe::MouseClick(edit);
    edit.SetText("");
    qtfe::TypeAtKeyboard(text);
  };
  const std::string exhibitors = "[3;/12;/7;]";
  const std::string animals = "[10;/20;/30;]";

  enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kClickExport, kClickOtherExport, kEscape, kClickEnd };
  const char* const way_names[] = {"Tab",   "Shift+Tab", "Return", "Klick woanders", "Klick Exportieren",
                                   "Klick anderes Exportieren", "Escape", "Klick Ende"};
  // A value: what its file holds after "Exportieren" (empty: refused with one message, the
  // focus on `refused_focus`).
  struct TValue {
    std::string text;
    std::string holds;
    std::string refused_focus = "";
  };
  struct TField {
    ui::TEdit& edit;
    bool maker, animals;
    std::string next, previous;
    std::vector<TValue> values;
  };
  const std::vector<TField> fields = {
      {w.EdAusMstr, false, false, "BtnAuskopf", "CBVerein",
       {{"", exhibitors}, {"VM", "[12;Wyandotten weiß;/12;Amrock gesperbert;]"}, {"XY", "[]"}}},
      {w.EdWhereAUK, true, false, "EdOrderByAUK", "EdAusMstr",
       {{"where Zeile4 AUSKOPF", "", "EdWhereAUK"},
        {"", exhibitors},
        {"where PLZ > '2'", "[12;/7;]"},
        {"where PLZ > '2'; delete from AUSKOPF", "", "BtnAuskopf"}}},
      {w.EdOrderByAUK, true, false, "BtnAuskopf", "EdWhereAUK",
       {{"", exhibitors}, {"order by AUSNR desc", "[12;/7;/3;]"}, {"order by 1", "", "BtnAuskopf"}}},
      {w.EdWhereAUP, true, true, "EdOrderbyAUP", "CBSAupName",
       {{"where Zeile4 AUSPOS", "", "EdWhereAUP"},
        {"", animals},
        {"where KEY3_KAEFIGNR > 15", "[20;/30;]"},
        {"where 1=1 union select * from ADRESSE", "", "BtnPositionen"}}},
      {w.EdOrderbyAUP, true, true, "BtnPositionen", "EdWhereAUP",
       {{"", animals}, {"order by KEY3_KAEFIGNR desc", "[30;/20;/10;]"}, {"order by", "", "BtnPositionen"}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    for (const TValue& value : field.values) {
      for (int way = 0; way < 8; ++way) {
        const TWay how = static_cast<TWay>(way);
        const bool acts = how == TWay::kClickExport || how == TWay::kClickOtherExport || how == TWay::kEscape ||
                          how == TWay::kClickEnd;
        for (const bool existing : acts ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
          kwtest::TKeyboardRow row;
          row.name = std::string(field.edit.Name()) + " \"" + value.text + "\", " + way_names[way] +
                     (existing ? ", mit Vorigem" : "");
          row.prepare = prepare_with(field.maker, existing);
          ui::TButton& own = field.animals ? w.BtnPositionen : w.BtnAuskopf;
          ui::TButton& other = field.animals ? w.BtnAuskopf : w.BtnPositionen;
          // Elsewhere: the note above the groups.
          ui::TControl& elsewhere = w.MHinweis;
          // The controls clicked, by way; the keys of the others.
          ui::TControl* const clicked[] = {nullptr, nullptr, nullptr, &elsewhere, &own, &other, nullptr, &w.BtnEnde};
          row.act = [&type_into, &edit = field.edit, click = clicked[way], value, how] {
            type_into(edit, value.text);
            if (click) qtfe::MouseClick(*click);
            else if (how == TWay::kTab) kwtest::Tab();
            else if (how == TWay::kShiftTab) kwtest::ShiftTab();
            else if (how == TWay::kReturn) kwtest::Return();
            else kwtest::Escape();
          };
          std::string exhibitor_file = existing ? "alt" : "-", animal_file = exhibitor_file;
          std::string& own_file = field.animals ? animal_file : exhibitor_file;
          std::string& other_file = field.animals ? exhibitor_file : animal_file;
          switch (how) {
            case TWay::kTab: row.focus = field.next; break;
            case TWay::kShiftTab: row.focus = field.previous; break;
            case TWay::kClickElsewhere: row.focus = elsewhere.Name(); break;
            // No default button: Return does nothing.
            case TWay::kReturn: row.focus = field.edit.Name(); break;
            case TWay::kEscape:
            case TWay::kClickEnd: row.focus = "(zu)"; break;
            case TWay::kClickExport:
              if (value.holds.empty()) {
                row.focus = value.refused_focus;
                row.messages = 1;
              } else {
                row.focus = own.Name();
                own_file = value.holds;
              }
              break;
            case TWay::kClickOtherExport:
              // The other file with its own lines as the user left them.
              row.focus = other.Name();
              other_file = field.animals ? exhibitors : animals;
              break;
          }
          row.holds = "Aussteller " + exhibitor_file + "; Tiere " + animal_file;
          rows.push_back(row);
        }
      }
    }
  }
  // Return on "Exportieren", reached with Tab.
  rows.push_back({"EdAusMstr \"VM\", Tab, Return", prepare_with(false, false),
                  [&w, &type_into] {
                    type_into(w.EdAusMstr, "VM");
                    qtfe::TypeAtKeyboard("\t\r");
                  },
                  "BtnAuskopf", 0, "Aussteller [12;Wyandotten weiß;/12;Amrock gesperbert;]; Tiere -"});
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::MouseClick(w.BtnEnde); });
}
#endif

}  // namespace
}  // namespace kw
