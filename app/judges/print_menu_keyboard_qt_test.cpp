// The judges' print menu under Qt with real key events: the name range and the letter's subject,
// each empty, with a range that finds no judge and valid, left or printed from in each way a
// user has; then where the focus is, how many messages came, what range each list was given,
// what the fields show and what subject is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/judges/judges_test_support.h"
#include "app/judges/judges_windows.h"
#include "app/judges/show_contact.h"
#include "engine/components/query_component.h"
#include "platform/report/headless_report_host.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
// Notes each list previewed or printed with the judge-name range its query was given.
class TRangeHost : public rpt::THeadlessReportHost {
 public:
  void Preview(rpt::TQuickRep& report) override {
    THeadlessReportHost::Preview(report);
    Note("Vorschau", report);
  }
  void Print(rpt::TQuickRep& report) override {
    THeadlessReportHost::Print(report);
    Note("Druck", report);
  }
  std::string runs;

 private:
  void Note(const char* what, rpt::TQuickRep& report) {
    std::string range;
    if (auto* query = dynamic_cast<krb::TKRBQuery*>(report.DataSet()))
      if (db::TParam* from = query->Params().FindParam("paprname_von"))
        range = " " + from->AsString() + "-" + query->ParamByName("paprname_bis").AsString();
    // The letter with the subject it printed.
    if (FPRAnzRasseFarbe && &report == &FPRAnzRasseFarbe->QRPRAnzRasseFarbe)
      range += " \"" + FPRAnzRasseFarbe->QRLBetreff->Caption() + "\"";
    runs += std::string(runs.empty() ? "" : ", ") + what + " " + report.Name() + range;
  }
};

class PrintMenuKeyboardQtTest : public kwtest::TJudgesSuite {};

TEST_F(PrintMenuKeyboardQtTest, EveryFieldLeftOrPrintedFromInEveryWay) {
  TFNR box;
  TJudgesWindows windows(Executor());
  TFPRDruckProgramme& w = windows.pr_druck_programme;
  TRangeHost host;
  // Adler Anton judges cages 1-20, Berg Berta 21-30; the show's contact is kept without a subject.
  const auto prepare = [this, &host] {
    SetUp();
    JudgesOnTwoBreeds(20, 30, 21);
    Run("update KONDA1 set POSERFKEY1 = 'N'");
    TShowContactStore(Executor()).Save(TShowContact{});
    for (int block : {1, 2}) std::filesystem::remove(JudgeLetterTextPath(block));
    host.runs.clear();
  };
  // What the row's steps left, read before the window is closed after the row (which leaves the
  // field once more).
  const auto now = [&w, &host] {
    std::string subject;
    for (const TSqlRow& r : Rows("select AUS_REKLTEXT1, AUS_REKLTEXT2 from AUSSTELLUNG")) subject += r[0] + r[1];
    return "[" + host.runs + "] " + w.EdPRName_von.Text() + "-" + w.EdPRName_bis.Text() + " \"" + subject + "\"";
  };
  std::string left_by_row;
  const auto stored = [&left_by_row] { return left_by_row; };
  enum class TWay {
    kTab, kShiftTab, kReturn, kClickElsewhere, kAltPreview, kClickPreview, kAltPrint, kEscape, kAltEnd, kCloseBox
  };
  const char* const way_names[] = {"Tab",   "Shift+Tab", "Return", "Klick woanders", "Alt+V", "Klick Vorschau",
                                   "Alt+D", "Escape",    "Alt+E",  "Schließen"};
  struct TCase {
    ui::TEdit& edit;
    std::string value;
    std::string left;   // the range the fields show once the field is left ("von-bis")
    std::string range;  // the range a list is given, empty when it finds no judge
    ui::TControl& next;
    ui::TControl& previous;
  };
  const std::vector<TCase> cases = {
      // An empty "von" takes every judge; leaving "bis" appends a "z".
      {w.EdPRName_von, "", "-Zz", "A-Zzz", w.EdPRName_bis, w.BtnEnde},
      {w.EdPRName_von, "B", "B-Zz", "B-Zz", w.EdPRName_bis, w.BtnEnde},
      {w.EdPRName_von, "Z", "Z-Zz", "", w.EdPRName_bis, w.BtnEnde},
      {w.EdPRName_bis, "", "A-z", "A-z", w.RBA4, w.EdPRName_von},
      {w.EdPRName_bis, "Adler", "A-Adlerz", "A-Adlerz", w.RBA4, w.EdPRName_von},
      // The buttons of a group come after its fields, and every choice is a stop of its own.
      {w.EdBetreff, "Betreff neu", "A-Zz", "A-Zz", w.BtnPRRasseFarbeV, w.RBohneAnrede},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TCase& c : cases) {
    const bool subject = &c.edit == &w.EdBetreff;
    ui::TEdit& elsewhere = subject ? w.EdPRName_von : w.EdBetreff;
    for (int way = 0; way < 10; ++way) {
      const TWay how = static_cast<TWay>(way);
      kwtest::TKeyboardRow row;
      row.name = std::string(c.edit.Name()) + " \"" + c.value + "\", " + way_names[way];
      row.prepare = prepare;
      row.act = [&w, &c, &elsewhere, &now, &left_by_row, how] {
        // The window comes back with the focus where it was left, a field's exit running at the
        // first click: the range as the window is opened, once the paper is chosen.
        qtfe::MouseClick(w.RBA4);
        w.EdPRName_von.SetText("A");
        w.EdPRName_bis.SetText("Zz");
        qtfe::MouseClick(c.edit);
        c.edit.SetText("");
        qtfe::TypeAtKeyboard(c.value);
        switch (how) {
          case TWay::kTab: kwtest::Tab(); break;
          case TWay::kShiftTab: kwtest::ShiftTab(); break;
          case TWay::kReturn: kwtest::Return(); break;
          case TWay::kClickElsewhere: qtfe::MouseClick(elsewhere); break;
          case TWay::kAltPreview: qtfe::PressAlt('v'); break;
          case TWay::kClickPreview: qtfe::MouseClick(w.BtnPrListeV); break;
          case TWay::kAltPrint: qtfe::PressAlt('d'); break;
          case TWay::kEscape: kwtest::Escape(); break;
          case TWay::kAltEnd: qtfe::PressAlt('e'); break;
          case TWay::kCloseBox: kwtest::CloseBox(w); break;
        }
        kwtest::FocusName(w);  // the window has the keyboard back after a message
      left_by_row = now();
      };
      // The field as typed, the other end as shown.
      const std::string typed = &c.edit == &w.EdPRName_von ? c.value + "-Zz"
                                : &c.edit == &w.EdPRName_bis ? "A-" + c.value
                                                             : "A-Zz";
      const std::string kept = subject ? c.value : "";
      row.holds = "[] " + typed + " \"\"";
      row.messages = 0;
      const auto printed = [&](const char* what) {
        if (c.range.empty()) {
          row.messages = 1;
          row.says = "keine Daten vorhanden";
          row.holds = "[] " + c.left + " \"" + kept + "\"";
        } else {
          // The list is given the range the fields show, an empty "von" widened in them.
          const std::string shown = c.left.front() == '-' ? c.range : c.left;
          row.holds = "[" + std::string(what) + " QRPRList " + c.range + "] " + shown + " \"" + kept + "\"";
        }
      };
      switch (how) {
        case TWay::kTab:
          row.focus = c.next.Name();
          row.holds = "[] " + c.left + " \"" + kept + "\"";
          break;
        case TWay::kShiftTab:
          row.focus = c.previous.Name();
          row.holds = "[] " + c.left + " \"" + kept + "\"";
          break;
        case TWay::kReturn:
          // No default button: Return does nothing.
          row.focus = c.edit.Name();
          break;
        case TWay::kClickElsewhere:
          row.focus = elsewhere.Name();
          row.holds = "[] " + c.left + " \"" + kept + "\"";
          break;
        case TWay::kAltPreview:
        case TWay::kClickPreview:
          // A list asked for from a field leaves it first, as a click does.
          row.focus = w.BtnPrListeV.Name();
          printed("Vorschau");
          break;
        case TWay::kAltPrint:
          // "&Druck" stands on several buttons: Alt+D goes to the first of them and prints
          // nothing, as Qt handles a letter that marks more than one button.
          row.focus = w.BtnPrListeD.Name();
          row.holds = "[] " + c.left + " \"" + kept + "\"";
          break;
        case TWay::kEscape:
        case TWay::kAltEnd:
        case TWay::kCloseBox:
          // Ended from a field, the field is left: the subject typed is kept.
          row.focus = "(zu)";
          row.holds = "[] " + c.left + " \"" + kept + "\"";
          break;
      }
      rows.push_back(row);
    }
  }
  // A list printed from the "bis" field by a click on "Druck", and the list asked for without a
  // paper chosen: said once, nothing printed.
  for (bool paper : {true, false}) {
    kwtest::TKeyboardRow row;
    row.name = paper ? "EdPRName_bis \"Adler\", Klick Druck" : "EdPRName_bis \"Adler\", Klick Vorschau ohne Papier";
    row.prepare = [&, paper] {
      prepare();
      w.RBA4.SetChecked(false);
      w.RB12Zoll.SetChecked(false);
      if (paper) w.RBA4.SetChecked(true);
    };
    row.act = [&, paper] {
      w.EdPRName_bis.SetText("");
      qtfe::MouseClick(w.EdPRName_bis);
      qtfe::TypeAtKeyboard("Adler");
      qtfe::MouseClick(paper ? w.BtnPrListeD : w.BtnPrListeV);
      kwtest::FocusName(w);  // the window has the keyboard back after a message
      left_by_row = now();
    };
    row.focus = paper ? w.BtnPrListeD.Name() : w.BtnPrListeV.Name();
    row.messages = paper ? 0 : 1;
    row.says = paper ? "" : "Bitte Papierformat auswählen";
    row.holds = std::string(paper ? "[Druck QRPRList A-Adlerz]" : "[]") + " A-Adlerz \"\"";
    rows.push_back(row);
  }
  // The subject given to the letter: without its text blocks the letter says so once.
  for (bool blocks : {false, true}) {
    kwtest::TKeyboardRow row;
    row.name = std::string("EdBetreff \"Betreff neu\", Klick Vorschau des Briefs") + (blocks ? "" : " ohne Textbausteine");
    row.prepare = [&, blocks] {
      prepare();
      if (blocks) windows.tb_vpfl_pr.SpeichernBeide();
    };
    row.act = [&] {
      w.EdBetreff.SetText("");
      qtfe::MouseClick(w.EdBetreff);
      qtfe::TypeAtKeyboard("Betreff neu");
      qtfe::MouseClick(w.BtnPRRasseFarbeV);
      kwtest::FocusName(w);  // the window has the keyboard back after a message
      left_by_row = now();
    };
    row.focus = w.BtnPRRasseFarbeV.Name();
    row.messages = blocks ? 0 : 1;
    row.holds = std::string(blocks ? "[Vorschau QRPRAnzRasseFarbe A-Zz \"Betreff neu\"]" : "[]") + " A-Zz \"Betreff neu\"";
    rows.push_back(row);
  }
  kwtest::RunKeyboardTable(w, rows, stored, [] { qtfe::PressAlt('e'); });
}

// The message of a range without a judge is answered only by a key typed in it: Return held down
// on "Vorschau" asks once, and its repeats leave the message open.
TEST_F(PrintMenuKeyboardQtTest, AHeldReturnNeverAnswersTheMessageItsPressOpened) {
  TFNR box;
  TJudgesWindows windows(Executor());
  TFPRDruckProgramme& w = windows.pr_druck_programme;
  TRangeHost host;
  JudgesOnTwoBreeds(20, 30, 21);
  std::string after_release;
  {
    kwtest::TKeyboardShowing showing;
    showing.Open(w, [&] {
      qtfe::MouseClick(w.RBA4);
      w.EdPRName_von.SetText("Z");
      qtfe::FocusControl(w.BtnPrListeV);
      qtfe::HoldAtKeyboard("\r", 5, [&] {
        after_release = qtfe::ShownMessageText();
        if (!after_release.empty()) kwtest::Return();
      });
      qtfe::PressAlt('e');
    });
  }
  EXPECT_EQ(after_release, "keine Daten vorhanden");
  EXPECT_EQ(host.runs, "");
}
#endif

}  // namespace
}  // namespace kw
