// The judging menu under Qt with real key events: the cards' cage range, heading and margins and
// the V-animal list's points, prize, first page, font size and line height, each empty, refused
// and valid, left in each way a user has or printed from; then where the focus is, how many
// messages came, what the stored card heading is and what the print was given.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/judging/judging_cards.h"
#include "app/judging/judging_menu.h"
#include "app/judging/judging_test_support.h"
#include "platform/report/headless_report_host.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class JudgingMenuKeyboardQtTest : public kwtest::TJudgingSuite {};

// The first text of the first band named `band` on the run's first page, or with `sizes` its font
// size and the band's height in report pixels; "" when there is none.
std::string FirstText(const rpt::THeadlessReportHost& host, const std::string& band, bool sizes = false) {
  if (host.Pages().empty()) return "";
  const rpt::TPage& page = host.Pages().front();
  for (const rpt::TBandPlacement& placed : page.bands) {
    if (placed.band != band) continue;
    for (std::size_t i = placed.first_item; i < placed.first_item + placed.item_count; ++i)
      if (const auto* text = std::get_if<rpt::TTextItem>(&page.items[i]))
        return sizes ? "Schrift " + std::to_string(std::lround(text->font.size * 96.0 / 72.0)) + ", Zeile " +
                           std::to_string(std::lround(placed.height))
                     : text->text;
    return "";
  }
  return "";
}

TEST_F(JudgingMenuKeyboardQtTest, TheCardsAndTheListGetWhatTheFieldsShow) {
  TFNR box;
  TFFn fn;
  TFBewert window(Executor());
  TFBewKartA4 a4;
  TFBewKart continuous;
  TFBewKartNeutralA4 neutral_a4;
  TFBewKartNeutral neutral;
  TFBewKartAufkl stickers;
  TFVTiere list;
  auto& w = window;
  std::unique_ptr<rpt::THeadlessReportHost> host;
  // Cages 1 to 5; cage 2 with 97 points, cage 4 with the prize "BAND".
  AddCages(5);
  Run("update AUSPOS set PUNKTE = 97 where KEY3_KAEFIGNR = 2");
  Run("update AUSPOS set PREIS = 'BAND' where KEY3_KAEFIGNR = 4");
  // The stored heading, and what the run was asked and given: the cards' range (and on A4 the
  // margins in report pixels), the list's points and prize range, heading, first page number,
  // font size and line height.
  const auto stored = [&] {
    std::string s = "Kopf \"" + Rows("select BEWKARTENTEXT from KONDA4").at(0).at(0) + "\"";
    if (host->Calls().empty()) return s + ", nichts gedruckt";
    for (const std::string& call : host->Calls()) s += ", " + call;
    const std::string& last = host->Calls().back();
    const std::string report = last.substr(last.rfind(' ') + 1);
    if (report == "QRVTiere") {
      const auto param = [&](const char* name) { return list.Query.ParamByName(name).AsString(); };
      return s + ": Punkte " + param("papunkte_von") + "-" + param("papunkte_bis") + ", Preis \"" +
             param("papreis_von") + "\"-\"" + param("papreis_bis") + "\", \"" + w.FUeberschrift + "\", Seite \"" +
             FirstText(*host, "QRBdFuss") + "\", " + FirstText(*host, "QRBdDetail", true);
    }
    TJudgingReport& run = report == "QRBewKartA4" ? static_cast<TJudgingReport&>(a4)
                                : report == "QRBewKart" ? continuous
                                : report == "QRBewKartNeutralA4" ? neutral_a4
                                : report == "QRBewKartNeutral" ? static_cast<TJudgingReport&>(neutral)
                                                               : stickers;
    s += ": " + run.Query.ParamByName("pakaefignr_von").AsString() + "-" +
         run.Query.ParamByName("pakaefignr_bis").AsString();
    if (report == "QRBewKartA4")
      s += ", Rand " + std::to_string(w.FRandOben) + "/" + std::to_string(w.FRandLinks) + " aus \"" + w.EdTop.Text() +
           "\"/\"" + w.EdLeft.Text() + "\"";
    return s;
  };
  // How a field refuses a value when it is left: not at all, with a beep (the focus back), or
  // with the program's note (the focus back).
  enum class TExit { kNone, kBeep, kNote };
  struct TValue {
    std::string typed;
    TExit exit = TExit::kNone;
    std::string run;        // what the preview is given; "" where the run says `says` instead
    std::string says = "";
    bool heading_back = false;  // the run's message takes the user to the heading
  };
  struct TField : kwtest::TPrintField {
    ui::TButton& preview;
    ui::TButton& print;
    std::vector<TValue> values;
  };
  const std::string a4_run = "QRBewKartA4: ";
  const std::string list_run = "QRVTiere: ";
  const std::string v_list = "Punkte 97-97, Preis \" \"-\"zzzzz\", \"Herzlichen Glückwunsch zur Note VORZÜGLICH\"";
  const std::vector<TField> fields = {
      {{w.EdKaefignr_von, w.BtnEnde, w.EdKaefignr_bis, w.EdPunkte}, w.BtnBewKartVorschau, w.BtnBewKartDruck,
       {{"", TExit::kNone, a4_run + "0-99999, Rand 0/0 aus \"0\"/\"0\""},
        {"-5", TExit::kBeep, ""},
        {"12a", TExit::kNone, "", "'12a' ist kein gültiger Integerwert"},
        {"3", TExit::kNone, a4_run + "3-99999, Rand 0/0 aus \"0\"/\"0\""}}},
      {{w.EdKaefignr_bis, w.EdKaefignr_von, w.EdBewKText, w.EdPunkte}, w.BtnBewKartVorschau, w.BtnBewKartDruck,
       {{"", TExit::kNone, "", "keine BewKartA4-Daten vorhanden"},
        {"A", TExit::kBeep, ""},
        {"4", TExit::kNone, a4_run + "0-4, Rand 0/0 aus \"0\"/\"0\""}}},
      {{w.EdBewKText, w.EdKaefignr_bis, w.RBA4, w.EdPunkte}, w.BtnBewKartVorschau, w.BtnBewKartDruck,
       {{"", TExit::kNone, "", "Bitte Bewertungskarten-Überschrift eingeben", true},
        {"Kreisschau", TExit::kNone, a4_run + "0-99999, Rand 0/0 aus \"0\"/\"0\""}}},
      {{w.EdTop, w.CBStapel, w.EdLeft, w.EdPunkte}, w.BtnBewKartVorschau, w.BtnBewKartDruck,
       {{"", TExit::kNote, ""},
        {"x", TExit::kNote, ""},
        {"5", TExit::kNone, a4_run + "0-99999, Rand 20/0 aus \"5\"/\"0\""}}},
      {{w.EdLeft, w.EdTop, w.BtnHilfeBKA4, w.EdPunkte}, w.BtnBewKartNeutralVorschau, w.BtnBewKartNeutralDruck,
       {{"x", TExit::kNote, ""}, {"-5", TExit::kNone, "QRBewKartNeutralA4: 0-99999"}}},
      {{w.EdPunkte, w.BtnBewKartNeutralDruck, w.EdPreis, w.EdKaefignr_von}, w.BtnVVTiere, w.BtnDVTiere,
       {{"", TExit::kNone, "", "'' ist kein gültiger Integerwert"},
        {"x", TExit::kNone, "", "'x' ist kein gültiger Integerwert"},
        {"97", TExit::kNone, list_run + v_list + ", Seite \"1\", Schrift 12, Zeile 12"}}},
      {{w.EdPreis, w.EdPunkte, w.EdPreisbezeichnung, w.EdKaefignr_von}, w.BtnVVTiere, w.BtnDVTiere,
       {{"BAND", TExit::kNone,
         list_run + "Punkte 0-97, Preis \"BAND\"-\"BAND\", \"Herzlichen Glückwunsch zum BAND\", Seite \"1\", "
                    "Schrift 12, Zeile 12"}}},
      {{w.EdPreisbezeichnung, w.EdPreis, w.EdBeginnmitSeite, w.EdKaefignr_von}, w.BtnVVTiere, w.BtnDVTiere,
       {{"Ehrenband", TExit::kNone,
         list_run + "Punkte 97-97, Preis \" \"-\"zzzzz\", \"Herzlichen Glückwunsch Ehrenband\", Seite \"1\", "
                    "Schrift 12, Zeile 12"}}},
      {{w.EdBeginnmitSeite, w.EdPreisbezeichnung, w.EdSchriftgroesse, w.EdKaefignr_von}, w.BtnVVTiere, w.BtnDVTiere,
       {{"", TExit::kNone, "", "'' ist kein gültiger Integerwert"},
        {"x", TExit::kNone, "", "'x' ist kein gültiger Integerwert"},
        {"0", TExit::kNone, list_run + v_list + ", Seite \"\", Schrift 12, Zeile 12"},
        {"12", TExit::kNone, list_run + v_list + ", Seite \"12\", Schrift 12, Zeile 12"}}},
      {{w.EdSchriftgroesse, w.EdBeginnmitSeite, w.EdZeilenhoehe, w.EdKaefignr_von}, w.BtnVVTiere, w.BtnDVTiere,
       {{"x", TExit::kNone, "", "'x' ist kein gültiger Integerwert"},
        {"9", TExit::kNone, list_run + v_list + ", Seite \"1\", Schrift 9, Zeile 12"}}},
      {{w.EdZeilenhoehe, w.EdSchriftgroesse, w.BtnVVTiere, w.EdKaefignr_von}, w.BtnVVTiere, w.BtnDVTiere,
       {{"", TExit::kNone, "", "'' ist kein gültiger Integerwert"},
        {"20", TExit::kNone, list_run + v_list + ", Seite \"1\", Schrift 12, Zeile 20"}}},
  };
  using TWay = kwtest::TPrintWay;
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    for (const TValue& value : field.values) {
      for (const TWay how : kwtest::kPrintWays) {
        kwtest::TKeyboardRow row;
        row.name = field.edit.Name() + ", \"" + value.typed + "\", " + kwtest::WayName(how);
        row.prepare = [this, &host] {
          host.reset();
          host = std::make_unique<rpt::THeadlessReportHost>();
          Run("update KONDA4 set BEWKARTENTEXT = 'Schau'");
        };
        row.act = [&w, &field, value, how] {
          // A4 cards with the margins 0, the list of the V-animals from page 1 in 12 pixels.
          qtfe::MouseClick(w.RBA4);
          w.EdTop.SetText("0");
          w.EdLeft.SetText("0");
          w.EdPunkte.SetText("97");
          w.EdPreis.SetText("");
          w.EdPreisbezeichnung.SetText("");
          w.EdSchriftgroesse.SetText("12");
          w.EdZeilenhoehe.SetText("12");
          qtfe::MouseClick(field.edit);
          field.edit.SetText("");
          qtfe::TypeAtKeyboard(value.typed);
          kwtest::Leave(how, field.elsewhere, field.preview, field.print);
        };
        const bool heading = &field.edit == &w.EdBewKText;
        const bool refused = value.exit != TExit::kNone;
        const bool leaves = how != TWay::kReturn && how != TWay::kAltEnd && how != TWay::kEscape;
        // The heading is stored when its field is left.
        const std::string kopf = "Kopf \"" + std::string(heading && leaves ? value.typed : "Schau") + "\"";
        row.holds = kopf + ", nichts gedruckt";
        const int note = value.exit == TExit::kNote ? 1 : 0;
        switch (how) {
          case TWay::kTab:
          case TWay::kShiftTab:
          case TWay::kClickElsewhere:
            row.focus = field.FocusAfter(how, refused);
            row.messages = note;
            break;
          // The window has no default button: Return stays in the field, which is not left.
          case TWay::kReturn: row.focus = field.edit.Name(); break;
          // A refused value keeps the user in the field and prints nothing; otherwise the run
          // prints what the fields show, or says why it cannot.
          case TWay::kClickPreview:
          case TWay::kClickPrint: {
            ui::TButton& button = how == TWay::kClickPreview ? field.preview : field.print;
            if (refused) {
              row.focus = field.edit.Name();
              row.messages = note;
            } else if (value.run.empty()) {
              row.focus = value.heading_back ? w.EdBewKText.Name() : button.Name();
              row.messages = 1;
              row.says = value.says;
            } else {
              row.focus = button.Name();
              const std::string report = value.run.substr(0, value.run.find(':'));
              row.holds = kopf + ", " +
                          (how == TWay::kClickPreview ? "Vorschau " + report
                                                      : "Druckereinrichtung " + report + ", Druck " + report) +
                          value.run.substr(report.size());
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
  // The stickers take the same range: a "bis" of 0 is the one cage "von", a "von" of 0 every cage.
  struct TStickers {
    std::string from, to, run;
  };
  for (const TStickers& stickers : {TStickers{"0", "4", "0-999999"}, TStickers{"3", "0", "3-3"},
                                    TStickers{"3", "4", "3-4"}, TStickers{"12a", "4", ""}}) {
    for (ui::TButton* button : {&w.BtnBewKartAufklV, &w.BtnBewKartAufklD}) {
      const bool preview = button == &w.BtnBewKartAufklV;
      // Return held on each of the two once, for a range that runs: it runs once.
      const bool held = stickers.run == "3-4";
      rows.push_back(
          {"Aufkleber " + stickers.from + "-" + stickers.to + ", " + (held ? "Return auf " : "") + button->Name(),
           rows.front().prepare,
           [&w, stickers, button, held] {
             for (auto [field, text] :
                  {std::pair{&w.EdKaefignr_von, stickers.from}, {&w.EdKaefignr_bis, stickers.to}}) {
               qtfe::MouseClick(*field);
               field->SetText("");
               qtfe::TypeAtKeyboard(text);
             }
             if (held) {
               qtfe::FocusControl(*button);
               kwtest::Return();
             } else {
               qtfe::MouseClick(*button);
             }
           },
           button->Name(), stickers.run.empty() ? 1 : 0,
           "Kopf \"Schau\", " +
               (stickers.run.empty() ? "nichts gedruckt"
                : preview            ? "Vorschau QRBewKartAufkl: " + stickers.run
                                     : "Druckereinrichtung QRBewKartAufkl, Druck QRBewKartAufkl: " + stickers.run),
           stickers.run.empty() ? "'12a' ist kein gültiger Integerwert" : ""});
      if (held) rows.back() = kwtest::HeldReturn(rows.back());
    }
  }
  // The paper and the margins live only while the window is open: shown again, the window asks
  // for the paper anew and prints with the margins its fields show.
  const auto margin_then_end = [&w] {
    qtfe::MouseClick(w.RBA4);
    qtfe::MouseClick(w.EdTop);
    w.EdTop.SetText("");
    qtfe::TypeAtKeyboard("5");
    kwtest::Tab();
    qtfe::PressAlt('e');
  };
  const auto prepare = rows.front().prepare;
  rows.push_back({"Rand oben 5, Ende", prepare, margin_then_end, "(zu)", 0, "Kopf \"Schau\", nichts gedruckt"});
  rows.push_back({"neu gezeigt, Vorschau", prepare, [&w] { qtfe::MouseClick(w.BtnBewKartVorschau); },
                  w.BtnBewKartVorschau.Name(), 1, "Kopf \"Schau\", nichts gedruckt", "Bitte Papierformat auswählen"});
  rows.push_back({"Rand oben 5, Ende", prepare, margin_then_end, "(zu)", 0, "Kopf \"Schau\", nichts gedruckt"});
  rows.push_back({"neu gezeigt, DIN-A 4, Vorschau", prepare,
                  [&w] {
                    qtfe::MouseClick(w.RBA4);
                    qtfe::MouseClick(w.BtnBewKartVorschau);
                  },
                  w.BtnBewKartVorschau.Name(), 0,
                  "Kopf \"Schau\", Vorschau QRBewKartA4: 0-99999, Rand 0/0 aus \"0\"/\"0\""});
  rows.push_back({"neu gezeigt, DIN-A 4, Rand oben 5, Vorschau", prepare,
                  [&w] {
                    qtfe::MouseClick(w.RBA4);
                    qtfe::MouseClick(w.EdTop);
                    w.EdTop.SetText("");
                    qtfe::TypeAtKeyboard("5");
                    qtfe::MouseClick(w.BtnBewKartVorschau);
                  },
                  w.BtnBewKartVorschau.Name(), 0,
                  "Kopf \"Schau\", Vorschau QRBewKartA4: 0-99999, Rand 20/0 aus \"5\"/\"0\""});
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}

// A message of the cards is answered only by a key typed in it: Return held down on "Vorschau"
// with no paper chosen says so once, and its repeats leave the message open.
TEST_F(JudgingMenuKeyboardQtTest, AHeldReturnNeverAnswersTheMessageItsPressOpened) {
  TFNR box;
  TFBewert w(Executor());
  TFBewKartA4 a4;
  rpt::THeadlessReportHost host;
  AddCages(1);
  std::string after_release;
  {
    kwtest::TKeyboardShowing showing;
    showing.Open(w, [&] {
      qtfe::FocusControl(w.BtnBewKartVorschau);
      qtfe::HoldAtKeyboard("\r", 5, [&] {
        after_release = qtfe::ShownMessageText();
        if (!after_release.empty()) kwtest::Return();
      });
      qtfe::PressAlt('e');
    });
  }
  EXPECT_EQ(after_release, "Bitte Papierformat auswählen");
  EXPECT_EQ(host.Calls(), std::vector<std::string>{});
}
#endif

}  // namespace
}  // namespace kw
