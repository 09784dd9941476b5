// The keyboard table of a print menu's range fields ("von" and "bis" of the papers or the
// sales menu): each field gets each of its values and is left, or a paper previewed or printed
// from it, in each way a user has; a row then holds which pages were previewed or printed (each
// named by the menu's `page_name`) and what the range fields read afterwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/qt_keyboard_table_support.h"
#include "platform/report/headless_report_host.h"
#include "platform/ui/std_controls.h"

namespace kwtest {

// A number typed into a range field: the names of the pages a run makes ("-": none, and the
// run's one message); empty: the field refuses it with one message. `after`: the range as the
// fields read it after a run ("von-bis"; empty: as typed).
struct TRangeValue {
  std::string text;
  std::string pages;
  std::string after = "";
};

struct TRangeField {
  ui::TEdit& edit;
  ui::TEdit& other;  // the other range field, which a click away goes to
  std::string next, previous;
  std::vector<TRangeValue> values;
};

struct TRangeMenu {
  ui::TForm& window;
  ui::TEdit& von;
  ui::TEdit& bis;
  std::string von_text, bis_text;  // the range as the user left it before a row
  ui::TButton& preview;
  ui::TButton& print;
  std::string report;  // the report the two buttons make
  // The menu's "Ende" is its cancel button as well: Escape closes it.
  bool escape_closes = false;
  // The letter of the preview button where several buttons carry it: the letter only moves the
  // focus to the first of them.
  char shared_preview_letter = 0;
  // The data of a row.
  std::function<void()> prepare;
  // The name of a page previewed or printed.
  std::function<std::string(const rpt::TPage&)> page_name;
};

class TRangeTable {
 public:
  explicit TRangeTable(TRangeMenu menu) : menu_(std::move(menu)) {}

  // The data of a row; nothing printed yet.
  std::function<void()> Prepare() {
    return [this] {
      printed_.clear();
      menu_.prepare();
    };
  }

  // The range as the user left it, then `text` typed into `edit`; `then` done with a report host
  // watching, whose calls and pages are noted.
  void TypeInto(ui::TEdit& edit, const std::string& text, const std::function<void()>& then) {
    menu_.von.SetText(menu_.von_text);
    menu_.bis.SetText(menu_.bis_text);
    qtfe::MouseClick(edit);
    edit.SetText("");
    qtfe::TypeAtKeyboard(text);
    rpt::THeadlessReportHost host;
    then();
    for (const std::string& call : host.Calls()) printed_ += (printed_.empty() ? "" : ", ") + call;
    if (host.Calls().empty()) return;
    printed_ += ":";
    for (const rpt::TPage& page : host.Pages()) printed_ += " " + menu_.page_name(page);
  }

  // The rows of each field with each value in each way.
  std::vector<TKeyboardRow> Rows(const std::vector<TRangeField>& fields) {
    enum class TWay {
      kTab, kShiftTab, kReturn, kClickElsewhere, kClickPreview, kClickPrint, kAltPreview, kAltEnd, kEscape,
      kReturnOnPreview, kReturnOnPrint
    };
    const char* const way_names[] = {"Tab",         "Shift+Tab", "Return", "Klick anderes Feld", "Klick Vorschau",
                                     "Klick Druck", "Alt+",      "Alt+E",  "Escape", "Return auf Vorschau",
                                     "Return auf Druck"};
    std::vector<TKeyboardRow> rows;
    // Return held on each of the two buttons once, for the first range that makes pages: each
    // previews or prints once.
    bool held_done = false;
    for (const TRangeField& field : fields) {
      for (const TRangeValue& value : field.values) {
        const bool held = !held_done && !value.pages.empty() && value.pages != "-";
        held_done = held_done || held;
        for (int way = 0; way < (held ? 11 : 9); ++way) {
          const TWay how = static_cast<TWay>(way);
          if (how == TWay::kAltPreview && menu_.shared_preview_letter == 0) continue;
          TKeyboardRow row;
          row.name = std::string(field.edit.Name()) + " \"" + value.text + "\", " + way_names[way] +
                     (how == TWay::kAltPreview ? std::string(1, menu_.shared_preview_letter) : "");
          row.prepare = Prepare();
          row.act = [this, &edit = field.edit, &other = field.other, value, how] {
            TypeInto(edit, value.text, [this, &other, how] {
              switch (how) {
                case TWay::kTab: Tab(); break;
                case TWay::kShiftTab: ShiftTab(); break;
                case TWay::kReturn: Return(); break;
                case TWay::kClickElsewhere: qtfe::MouseClick(other); break;
                case TWay::kClickPreview: qtfe::MouseClick(menu_.preview); break;
                case TWay::kClickPrint: qtfe::MouseClick(menu_.print); break;
                case TWay::kReturnOnPreview:
                case TWay::kReturnOnPrint:
                  qtfe::FocusControl(how == TWay::kReturnOnPrint ? menu_.print : menu_.preview);
                  Return();
                  break;
                case TWay::kAltPreview: qtfe::PressAlt(menu_.shared_preview_letter); break;
                case TWay::kAltEnd: qtfe::PressAlt('e'); break;
                case TWay::kEscape: Escape(); break;
              }
            });
          };
          const bool refused = value.pages.empty();
          const std::string self = field.edit.Name();
          std::string pages = "nichts";
          std::string after = &field.edit == &menu_.von ? value.text + "-" + menu_.bis_text
                                                        : menu_.von_text + "-" + value.text;
          switch (how) {
            case TWay::kTab:
            case TWay::kShiftTab:
            case TWay::kClickElsewhere:
            // The shared letter leaves the field for the first of its buttons and presses nothing.
            case TWay::kAltPreview:
              row.focus = refused                      ? self
                          : how == TWay::kTab          ? field.next
                          : how == TWay::kShiftTab     ? field.previous
                          : how == TWay::kAltPreview   ? menu_.preview.Name()
                                                       : field.other.Name();
              row.messages = refused ? 1 : 0;
              break;
            // No default button: Return does nothing.
            case TWay::kReturn: row.focus = self; break;
            case TWay::kAltEnd: row.focus = "(zu)"; break;
            case TWay::kEscape: row.focus = menu_.escape_closes ? "(zu)" : self; break;
            case TWay::kClickPreview:
            case TWay::kClickPrint:
            case TWay::kReturnOnPreview:
            case TWay::kReturnOnPrint: {
              const bool print = how == TWay::kClickPrint || how == TWay::kReturnOnPrint;
              row.focus = refused ? self : print ? menu_.print.Name() : menu_.preview.Name();
              row.messages = refused || value.pages == "-" ? 1 : 0;
              if (!refused && !value.after.empty()) after = value.after;
              if (!refused && value.pages != "-")
                pages = (print ? "Druckereinrichtung " + menu_.report + ", Druck " + menu_.report
                               : "Vorschau " + menu_.report) +
                        ":" + value.pages;
              break;
            }
          }
          row.holds = pages + "; Felder " + after;
          rows.push_back(how == TWay::kReturnOnPreview || how == TWay::kReturnOnPrint ? HeldReturn(row) : row);
        }
      }
    }
    return rows;
  }

  // Runs the rows; each holds what was printed and the range the fields read.
  void Run(const std::vector<TKeyboardRow>& rows) {
    RunKeyboardTable(
        menu_.window, rows,
        [this] {
          return (printed_.empty() ? std::string("nichts") : printed_) + "; Felder " + menu_.von.Text() + "-" +
                 menu_.bis.Text();
        },
        [] { qtfe::PressAlt('e'); });
  }

 private:
  TRangeMenu menu_;
  std::string printed_;
};

}  // namespace kwtest
