// The catalogue print window under Qt with real key events: each field of the catalogue run (the
// first and last cage number, the first page's number) empty, refused and valid, left in each way
// a user has or printed from; then where the focus is, how many messages came and what the
// catalogue run was given (its cage range and the first page's number).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/cage_numbering.h"
#include "app/catalogue/catalogue_layout.h"
#include "app/catalogue/catalogue_print_window.h"
#include "app/catalogue/catalogue_qt_test_support.h"
#include "app/catalogue/contents_list.h"
#include "platform/report/headless_report_host.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class CataloguePrintKeyboardQtTest : public kwtest::TCatalogueQtSuite {
 protected:
  void SetUp() override {
    kwtest::TCatalogueQtSuite::SetUp();
    TCageNumbering numbering(Engine());
    numbering.Write(numbering.Plan(TNumberingRange{}, 1));
  }
};

// The page number printed at the foot of the run's first page ("" for none).
std::string FirstFooter(const rpt::THeadlessReportHost& host) {
  if (host.Pages().empty()) return "";
  const rpt::TPage& page = host.Pages().front();
  for (const rpt::TBandPlacement& band : page.bands) {
    if (band.band != "QRBdFooter") continue;
    for (std::size_t i = band.first_item; i < band.first_item + band.item_count; ++i)
      if (const auto* text = std::get_if<rpt::TTextItem>(&page.items[i])) return text->text;
  }
  return "";
}

// A host of its own for a row: the last one goes first, giving back the host it found.
void NewHost(std::unique_ptr<rpt::THeadlessReportHost>& host) {
  host.reset();
  host = std::make_unique<rpt::THeadlessReportHost>();
}

TEST_F(CataloguePrintKeyboardQtTest, TheCatalogueRunGetsWhatTheFieldsShow) {
  TFKatalogDruckAufruf window(Engine());
  TFKatDinA4 layout(Engine());
  TFInhaltVerz contents(Engine());
  auto& w = window;
  std::unique_ptr<rpt::THeadlessReportHost> host;
  // What the run was asked and given: its calls, cage range and first page number; a run that
  // stopped before its first page printed nothing.
  const auto stored = [&] {
    if (host->Pages().empty()) return std::string("nichts gedruckt");
    std::string calls;
    for (const std::string& call : host->Calls()) calls += call + ", ";
    if (host->Calls().back().find("QRKatDinA4") == std::string::npos)
      return calls + "Seite \"" + FirstFooter(*host) + "\"";
    return calls + std::to_string(layout.SQLKatDruck.ParamByName("pakaefignr_von").AsInteger()) + "-" +
           std::to_string(layout.SQLKatDruck.ParamByName("pakaefignr_bis").AsInteger()) + ", Seite \"" +
           FirstFooter(*host) + "\"";
  };
  struct TField {
    ui::TEdit& edit;
    ui::TControl& previous;
    ui::TControl& next;
  };
  const std::vector<TField> fields = {
      {w.EdKatDruckKaefignr_von, w.BitBtn2, w.EdKatDruckKaefignr_bis},
      {w.EdKatDruckKaefignr_bis, w.EdKatDruckKaefignr_von, w.EdBeginnmitSeite},
      {w.EdBeginnmitSeite, w.EdKatDruckKaefignr_bis, w.CBmitBildern},
  };
  // The values of each field, the others keeping what the showing puts there (1, 999999, 0),
  // and what the run is given from them; "" where the value is refused.
  struct TValue {
    std::string typed;
    std::string run;
    std::string says = "";
  };
  const std::vector<std::vector<TValue>> values = {
      {{"", "", "'' ist kein gültiger Integerwert"},
       {"x", "", "'x' ist kein gültiger Integerwert"},
       {"3", "3-999999, Seite \"\""},
       {"20", "", "keine Druckdaten vorhanden"}},
      {{"", "", "'' ist kein gültiger Integerwert"},
       {"99999999999", "", "'99999999999' ist kein gültiger Integerwert"},
       {"5", "1-5, Seite \"\""},
       {"0", "", "keine Druckdaten vorhanden"}},
      {{"", "", "'' ist kein gültiger Integerwert"},
       {"x", "", "'x' ist kein gültiger Integerwert"},
       {"7", "1-999999, Seite \"7\""}},
  };
  // A click elsewhere goes to the choice "DIN A-4".
  using TWay = kwtest::TPrintWay;
  std::vector<kwtest::TKeyboardRow> rows;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const TField& field = fields[f];
    for (const TValue& value : values[f]) {
      for (const TWay how : kwtest::kPrintWays) {
        kwtest::TKeyboardRow row;
        row.name = field.edit.Name() + ", \"" + value.typed + "\", " + kwtest::WayName(how);
        row.prepare = [&host] { NewHost(host); };
        row.act = [&w, &field, value, how] {
          qtfe::MouseClick(field.edit);
          field.edit.SetText("");
          qtfe::TypeAtKeyboard(value.typed);
          kwtest::Leave(how, w.RBDINA4, w.BtnKatDinA4Vorschau, w.BtnKatDinA4Druck);
        };
        row.holds = "nichts gedruckt";
        switch (how) {
          case TWay::kTab: row.focus = field.next.Name(); break;
          case TWay::kShiftTab: row.focus = field.previous.Name(); break;
          // Nothing is checked where a field is left: the run checks what it is given. The
          // window has no default button; a choice clicked takes no focus.
          case TWay::kReturn:
          case TWay::kClickElsewhere: row.focus = field.edit.Name(); break;
          case TWay::kClickPreview:
          case TWay::kClickPrint: {
            const bool preview = how == TWay::kClickPreview;
            row.focus = (preview ? w.BtnKatDinA4Vorschau : w.BtnKatDinA4Druck).Name();
            if (value.run.empty()) {
              row.messages = 1;
              row.says = value.says;
            } else {
              row.holds = (preview ? "Vorschau QRKatDinA4, " : "Druckereinrichtung QRKatDinA4, Druck QRKatDinA4, ") +
                          value.run;
            }
            break;
          }
          case TWay::kAltEnd:
          case TWay::kEscape: row.focus = "(zu)"; break;
        }
        rows.push_back(row);
      }
    }
  }
  // A printer set-up cancelled prints nothing and says nothing.
  rows.push_back({"Druckereinrichtung abgebrochen",
                  [&host] {
                    NewHost(host);
                    host->accept_printer_setup = false;
                  },
                  [&w] { qtfe::MouseClick(w.BtnKatDinA4Druck); }, w.BtnKatDinA4Druck.Name(), 0, "nichts gedruckt"});
  // The contents list numbers its pages from the first page's number too, checked alike.
  for (const TValue& value : values[2]) {
    rows.push_back({"EdBeginnmitSeite, \"" + value.typed + "\", Klick Inhaltsverzeichnis Vorschau",
                    [&host] { NewHost(host); },
                    [&w, value] {
                      qtfe::MouseClick(w.BtnInhaltverz);
                      qtfe::MouseClick(w.EdBeginnmitSeite);
                      w.EdBeginnmitSeite.SetText("");
                      qtfe::TypeAtKeyboard(value.typed);
                      qtfe::MouseClick(w.BtnInhaltVerzVorschau);
                    },
                    w.BtnInhaltVerzVorschau.Name(), value.run.empty() ? 1 : 0,
                    value.run.empty() ? "nichts gedruckt" : "Vorschau QRInhaltVerz, Seite \"" + value.typed + "\"",
                    value.says});
  }
  // Building the contents list disables the window's actions, its own button with them, while it
  // runs: the focus is handed back to no control (no field could take it then), never on to a
  // button beside it, and the next Return prints nothing.
  rows.push_back({"Inhaltsverzeichnis aufbauen, Return", [&host] { NewHost(host); },
                  [&w] {
                    qtfe::MouseClick(w.BtnInhaltverz);
                    kwtest::Return();
                  },
                  "(keines)", 0, "nichts gedruckt"});
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}
#endif

}  // namespace
}  // namespace kw
