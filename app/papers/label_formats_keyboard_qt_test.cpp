// The label formats under Qt with real key events: after the sizes were computed, a margin or a
// count gets an empty, a refused or a valid value and is left, stored as a new format, stored
// over the chosen one, applied with "Zurück" or closed in each way a user has; then where the
// focus is, how many messages came, what the table holds and what the papers menu shows.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/papers/label_format_store.h"
#include "app/papers/papers_test_support.h"
#include "platform/rtl/convert.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kwtest {
namespace {

#ifdef KW_HAVE_QT
class LabelFormatsKeyboardQtTest : public TPapersSuite {};

// A format's margins top, bottom, left, right, then its columns and labels per column.
using TMeasures = std::array<double, 6>;

// The stored row of a format as the table reads it back: its sizes as the window shows them.
std::string StoredLine(int number, const TMeasures& m, bool continuous = false) {
  kw::TLabelFormat format{.columns = static_cast<int>(m[4]), .rows = static_cast<int>(m[5]),
                          .top = m[0], .bottom = m[1], .left = m[2], .right = m[3], .continuous = continuous};
  const kw::TLabelSize size = *kw::LabelSize(format);
  const auto shown = [](double mm) { return rtl::FloatToStr(rtl::StrToFloat(kw::LabelMeasure(mm))); };
  return JoinCells({std::to_string(number), std::to_string(format.columns), std::to_string(format.rows),
                    rtl::FloatToStr(m[0]), rtl::FloatToStr(m[1]), rtl::FloatToStr(m[2]), rtl::FloatToStr(m[3]),
                    shown(size.width), shown(size.height), continuous ? "J" : "N"});
}

// What "Zurück" shows on the papers menu: columns, count and "width x height".
std::string Summary(const TMeasures& m) {
  kw::TLabelFormat format{.columns = static_cast<int>(m[4]), .rows = static_cast<int>(m[5]),
                          .top = m[0], .bottom = m[1], .left = m[2], .right = m[3]};
  return std::to_string(format.columns) + " " + std::to_string(format.rows) + " " +
         kw::LabelSummary(*kw::LabelSize(format));
}

TEST_F(LabelFormatsKeyboardQtTest, AFormatIsStoredAndAppliedOnlyAsItsCheckedFieldsShowIt) {
  auto& w = adr_aufkl_format;
  const TMeasures first = {0, 0, 10, 5, 3, 7};
  const TMeasures second = {5, 5, 0, 0, 2, 8};
  const std::string designed = "3 7 65,0 x 42,4";
  const auto prepare = [&] {
    Run("delete from ADRAUFKLFORMAT");
    kw::TLabelFormatStore store(Executor());
    for (const TMeasures& m : {first, second}) {
      kw::TStoredLabelFormat f;
      f.format = {.columns = static_cast<int>(m[4]), .rows = static_cast<int>(m[5]), .top = m[0], .bottom = m[1],
                  .left = m[2], .right = m[3]};
      const kw::TLabelSize size = *kw::LabelSize(f.format);
      f.breite = rtl::StrToFloat(kw::LabelMeasure(size.width));
      f.hoehe = rtl::StrToFloat(kw::LabelMeasure(size.height));
      store.Add(f);
    }
    menu.LSpalten.SetCaption("3");
    menu.LAnzjeSpalte.SetCaption("7");
    menu.LAdrAufklFormat.SetCaption("65,0 x 42,4");
  };
  const auto stored = [&] {
    std::string s;
    for (const kw::TSqlRow& r : Rows("select AKL_NUMMER, AKL_SPALTEN, AKL_ANZJESPALTE, AKL_ROBEN, AKL_RUNTEN, "
                                     "AKL_RLINKS, AKL_RRECHTS, AKL_BREITE, AKL_HOEHE, AKL_ENDLOS "
                                     "from ADRAUFKLFORMAT order by AKL_NUMMER"))
      s += "[" + JoinCells(r) + "]";
    return s + " " + menu.LSpalten.Caption() + " " + menu.LAnzjeSpalte.Caption() + " " +
           menu.LAdrAufklFormat.Caption();
  };
  const std::string before = "[" + StoredLine(1, first) + "][" + StoredLine(2, second) + "] " + designed;

  enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kEscape, kClickNew, kClickChange, kClickBack, kCloseBox };
  const char* const way_names[] = {"Tab",          "Shift+Tab",          "Return",         "Klick woanders", "Escape",
                                   "Klick Neu anlegen", "Klick Ändern", "Klick Zurück", "Schließen"};
  // A value typed into a field: refused where the field is left (one message, the focus kept),
  // or taken as `value`.
  struct TValue {
    std::string typed;
    bool refused;
    double value = 0;
  };
  struct TField {
    ui::TEdit& edit;
    int measure;  // its place in TMeasures
    ui::TControl& previous;
    ui::TControl& next;
    ui::TControl& elsewhere;
    std::vector<TValue> values;
  };
  const std::vector<TValue> top_bottom = {{"", false, 0}, {"x", true}, {"-5", true}, {"12,5", false, 12.5}};
  const std::vector<TValue> sides = {{"", false, 0}, {"x", true}, {"7,5", false, 7.5}};
  const std::vector<TValue> counts = {{"", true}, {"x", true}, {"0", true}, {"4", false, 4}};
  const std::vector<TField> fields = {
      {w.EdRoben, 0, w.RBEndlos, w.EdRunten, w.EdSpalten, top_bottom},
      {w.EdRunten, 1, w.EdRoben, w.EdRlinks, w.EdSpalten, top_bottom},
      {w.EdRlinks, 2, w.EdRunten, w.EdRrechts, w.EdSpalten, sides},
      {w.EdRrechts, 3, w.EdRlinks, w.EdSpalten, w.EdRoben, sides},
      {w.EdSpalten, 4, w.EdRrechts, w.EdAnzjeSpalte, w.EdRoben, counts},
      {w.EdAnzjeSpalte, 5, w.EdSpalten, w.Berechnen, w.EdRoben, counts},
  };
  std::vector<TKeyboardRow> rows;
  for (const TField& field : fields) {
    for (const TValue& value : field.values) {
      for (int way = 0; way <= static_cast<int>(TWay::kCloseBox); ++way) {
        const TWay how = static_cast<TWay>(way);
        // "Ändern" and "Zurück" work on the second format, chosen in the grid; the other ways on
        // the first, which the window shows when it opens.
        const bool chosen = how == TWay::kClickChange || how == TWay::kClickBack;
        TKeyboardRow row;
        row.name = field.edit.Name() + " \"" + value.typed + "\", " + way_names[way];
        row.prepare = prepare;
        row.act = [&w, &field, value, how, chosen] {
          if (chosen) qtfe::MouseClickCell(w.DBGrid1, 0, 2);
          qtfe::MouseClick(w.Berechnen);
          qtfe::MouseClick(field.edit);
          field.edit.SetText("");
          qtfe::TypeAtKeyboard(value.typed);
          switch (how) {
            case TWay::kTab: Tab(); break;
            case TWay::kShiftTab: ShiftTab(); break;
            case TWay::kReturn: Return(); break;
            case TWay::kClickElsewhere: qtfe::MouseClick(field.elsewhere); break;
            case TWay::kEscape: Escape(); break;
            case TWay::kClickNew: qtfe::MouseClick(w.BtnNeuAnlage); break;
            case TWay::kClickChange: qtfe::MouseClick(w.BtnAendern); break;
            case TWay::kClickBack: qtfe::MouseClick(w.BtnEnde); break;
            case TWay::kCloseBox: CloseBox(w); break;
          }
        };
        TMeasures changed = chosen ? second : first;
        changed[static_cast<std::size_t>(field.measure)] = value.value;
        row.holds = before;
        row.messages = value.refused ? 1 : 0;
        row.focus = field.edit.Name();
        switch (how) {
          case TWay::kTab: row.focus = value.refused ? field.edit.Name() : field.next.Name(); break;
          case TWay::kShiftTab: row.focus = value.refused ? field.edit.Name() : field.previous.Name(); break;
          case TWay::kClickElsewhere: row.focus = value.refused ? field.edit.Name() : field.elsewhere.Name(); break;
          // The window has no default button and no cancel: the field keeps its value unchecked.
          case TWay::kReturn:
          case TWay::kEscape: row.messages = 0; break;
          // A refused value keeps the click from the button; a taken one is stored with its sizes
          // computed anew, and the button, disabled by its click, hands the focus back.
          case TWay::kClickNew:
            if (value.refused) break;
            row.holds = "[" + StoredLine(1, first) + "][" + StoredLine(2, second) + "][" + StoredLine(3, changed) +
                        "] " + designed;
            break;
          case TWay::kClickChange:
            if (value.refused) break;
            row.holds = "[" + StoredLine(1, first) + "][" + StoredLine(2, changed) + "] " + designed;
            break;
          case TWay::kClickBack:
            if (value.refused) break;
            row.focus = "(zu)";
            row.holds = "[" + StoredLine(1, first) + "][" + StoredLine(2, second) + "] " + Summary(changed);
            break;
          // The title bar's close applies nothing and checks nothing.
          case TWay::kCloseBox:
            row.focus = "(zu)";
            row.messages = 0;
            break;
        }
        rows.push_back(row);
      }
    }
  }
  // On continuous paper a top margin is unusual: leaving it says so once and keeps it, and a
  // click on "Neu anlegen" from it stores it.
  const TMeasures continuous = {5, 0, 0, 0, 1, 7};
  const auto top_on_continuous = [&w](bool store) {
    return [&w, store] {
      qtfe::MouseClick(w.RBEndlos);
      qtfe::MouseClick(w.Berechnen);
      qtfe::MouseClick(w.EdRoben);
      w.EdRoben.SetText("");
      qtfe::TypeAtKeyboard("5");
      if (store)
        qtfe::MouseClick(w.BtnNeuAnlage);
      else
        Tab();
    };
  };
  rows.push_back({"Endlos, EdRoben \"5\", Tab", prepare, top_on_continuous(false), w.EdRunten.Name(), 1, before});
  rows.push_back({"Endlos, EdRoben \"5\", Klick Neu anlegen", prepare, top_on_continuous(true), w.EdRoben.Name(), 1,
                  "[" + StoredLine(1, first) + "][" + StoredLine(2, second) + "][" + StoredLine(3, continuous, true) +
                      "] " + designed});
  // "Neu anlegen" or "Ändern", reached by Tab from "Etikettenmaße berechnen" and pressed with Return,
  // stores the format and disables itself and its neighbour: the focus goes back to the last field
  // before them (the sizes are read-only, no tab stops), never on to "Löschen" or to the computation,
  // and the next Return, which the window has no default button for, deletes nothing.
  const TMeasures second_changed = {12.5, 5, 0, 0, 2, 8};
  const auto changed_by_keys = [&w](int tabs, int returns = 2) {
    return [&w, tabs, returns] {
      qtfe::MouseClickCell(w.DBGrid1, 0, 2);
      qtfe::MouseClick(w.EdRoben);
      w.EdRoben.SetText("");
      qtfe::TypeAtKeyboard("12,5");
      qtfe::MouseClick(w.Berechnen);
      for (int k = 0; k < tabs; ++k) Tab();
      for (int k = 0; k < returns; ++k) Return();
    };
  };
  rows.push_back({"Zeile 2, EdRoben \"12,5\", berechnen, Tab zu Neu anlegen, Return, Return", prepare,
                  changed_by_keys(1), w.EdAnzjeSpalte.Name(), 0,
                  "[" + StoredLine(1, first) + "][" + StoredLine(2, second) + "][" + StoredLine(3, second_changed) +
                      "] " + designed});
  rows.push_back({"Zeile 2, EdRoben \"12,5\", berechnen, Tab zu Ändern, Return, Return", prepare, changed_by_keys(2),
                  w.EdAnzjeSpalte.Name(), 0, "[" + StoredLine(1, first) + "][" + StoredLine(2, second_changed) + "] " + designed});
  // Held on each button that stores or deletes, Return acts once.
  rows.push_back(HeldReturn({"Zeile 2, EdRoben \"12,5\", berechnen, Tab zu Neu anlegen, Return", prepare,
                             changed_by_keys(1, 1), w.EdAnzjeSpalte.Name(), 0,
                             "[" + StoredLine(1, first) + "][" + StoredLine(2, second) + "][" +
                                 StoredLine(3, second_changed) + "] " + designed}));
  rows.push_back(HeldReturn({"Zeile 2, EdRoben \"12,5\", berechnen, Tab zu Ändern, Return", prepare,
                             changed_by_keys(2, 1), w.EdAnzjeSpalte.Name(), 0,
                             "[" + StoredLine(1, first) + "][" + StoredLine(2, second_changed) + "] " + designed}));
  rows.push_back(HeldReturn({"Zeile 2, Return auf Löschen", prepare,
                             [&w] {
                               qtfe::MouseClickCell(w.DBGrid1, 0, 2);
                               qtfe::FocusControl(w.BtnLoeschen);
                               Return();
                             },
                             w.DBGrid1.Name(), 0, "[" + StoredLine(1, first) + "] " + designed}));
  RunKeyboardTable(w, rows, stored, [&w] { CloseBox(w); });
}
#endif

}  // namespace
}  // namespace kwtest
