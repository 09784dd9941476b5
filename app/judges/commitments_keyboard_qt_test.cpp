// The commitments window under Qt with real key events: a judge found through the search, the
// kind of commitment chosen before or changed after, the subject left or saved from in each way a
// user has, with no commitment stored yet and with one of either kind; then where the focus is,
// how many messages came and which commitments are stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/judges/commitments_window.h"
#include "app/judges/judge_search.h"
#include "app/judges/judges_test_support.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class CommitmentsKeyboardQtTest : public kwtest::TJudgesSuite {};

using kwtest::TWay;

TEST_F(CommitmentsKeyboardQtTest, EveryWayOfSavingForEachKindShown) {
  TFNR box;
  TFVorverpflichtung window(Executor());
  TFStamm_PRRSuchen search(Executor());
  auto& w = window;
  // The commitment stored before a row: none, without an order, or a pre-commitment.
  enum class TKept { kNone, kWithoutOrder, kPre };
  const auto prepare_with = [this](TKept kept) {
    return [this, kept] {
      SetUp();
      Judge(42, "Vogel", "Vera");
      TJudge judge;
      judge.id = 42;
      judge.surname = "Vogel";
      judge.first_name = "Vera";
      if (kept != TKept::kNone)
        TCommitmentStore(Executor()).Save(kept == TKept::kPre ? TCommitmentKind::kPre : TCommitmentKind::kWithoutOrder,
                                          judge);
    };
  };
  const auto stored = [this] {
    return "ohne Auftrag " + std::to_string(Rows("select PRO_PRID from PROHNEAUFTRAG").size()) + ", vor " +
           std::to_string(Rows("select PVV_PRID from PRVORVERPFLICHTET").size());
  };
  const auto holding = [](bool without_order, bool pre) {
    return "ohne Auftrag " + std::to_string(without_order) + ", vor " + std::to_string(pre);
  };
  // Finds the judge as a user does: "den PR suchen", a part of the name, "Suchen", Return on "OK".
  const auto find_judge = [&w, &search] {
    qtfe::WhenShown(search, [&search] {
      qtfe::TypeAtKeyboard("Vogel");
      qtfe::MouseClick(search.BtnPRSuchen);
      qtfe::TypeAtKeyboard("\r");
    });
    qtfe::MouseClick(w.BtnPRSuchen);
  };

  std::vector<kwtest::TKeyboardRow> rows;
  for (const TKept kept : {TKept::kNone, TKept::kWithoutOrder, TKept::kPre}) {
    for (const bool pre_first : {false, true}) {
      for (const bool changed : {false, true}) {
        for (const TWay how : {TWay::kReturn, TWay::kClickSave}) {
          const bool pre_shown = pre_first != changed;
          kwtest::TKeyboardRow row;
          row.name = std::string(kept == TKept::kNone ? "keine" : kept == TKept::kPre ? "vor" : "ohne Auftrag") +
                     " gespeichert, " + (pre_first ? "Vorverpflichtung" : "ohne Auftrag") +
                     (changed ? " dann umgestellt" : "") + ", " + kwtest::WayName(how);
          row.prepare = prepare_with(kept);
          row.act = [&w, find_judge, pre_first, changed, how] {
            qtfe::MouseClick(pre_first ? w.RBPVV : w.RBPRO);
            find_judge();
            if (changed) qtfe::MouseClick(pre_first ? w.RBPRO : w.RBPVV);
            qtfe::MouseClick(w.EdBetreff);
            kwtest::Leave(how, w.RichEdit1, w.BtnSpeichern);
          };
          const bool kept_first = kept == (pre_first ? TKept::kPre : TKept::kWithoutOrder);
          const bool kept_shown = kept == (pre_shown ? TKept::kPre : TKept::kWithoutOrder);
          // The kind shown is told as stored already, once each time it comes up; else the save
          // stores it.
          row.messages = kept_first + (changed && kept_shown);
          bool without_order = kept == TKept::kWithoutOrder, pre = kept == TKept::kPre;
          if (!kept_shown) (pre_shown ? pre : without_order) = true;
          row.holds = holding(without_order, pre);
          row.focus = w.EdBetreff.Name();
          rows.push_back(row);
          // Held, Return saves once: a second save would be told as stored already.
          if (how == TWay::kReturn && kept == TKept::kNone && !pre_first && !changed)
            rows.push_back(kwtest::HeldReturn(row));
        }
      }
    }
  }
  // The subject is left in each other way; no commitment is stored by it.
  for (const TWay how : {TWay::kTab, TWay::kShiftTab, TWay::kClickElsewhere}) {
    rows.push_back({std::string("Betreff, ") + kwtest::WayName(how), prepare_with(TKept::kNone),
                    [&w, find_judge, how] {
                      qtfe::MouseClick(w.RBPRO);
                      find_judge();
                      qtfe::MouseClick(w.EdBetreff);
                      qtfe::TypeAtKeyboard("Zusage");
                      kwtest::Leave(how, w.RichEdit1, w.BtnSpeichern);
                    },
                    how == TWay::kShiftTab ? w.BtnSpeichern.Name() : w.RichEdit1.Name(), 0, holding(false, false)});
  }
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::MouseClick(w.BtnEnde); }, {&search});
}

// The letter's text, typed and then left in each way, is the text the letter file holds, whichever
// way the window is closed.
TEST_F(CommitmentsKeyboardQtTest, TheLetterTypedIsKeptHoweverItIsLeft) {
  TFNR box;
  TFVorverpflichtung window(Executor());
  auto& w = window;
  const auto prepare = [] { std::filesystem::remove(CommitmentLetterPath()); };
  const auto stored = [] {
    std::ifstream in(CommitmentLetterPath());
    if (!in) return std::string("(keine Datei)");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return std::string(text.find("Neuer Brief") == std::string::npos ? "ohne" : "mit") + " dem Getippten";
  };
  const struct {
    const char* name;
    std::function<void()> leave;
    const char* focus;
  } ways[] = {{"Klick Betreff", [&w] { qtfe::MouseClick(w.EdBetreff); }, "EdBetreff"},
              {"Shift+Tab", [] { kwtest::ShiftTab(); }, "EdBetreff"},
              {"Klick Ende", [&w] { qtfe::MouseClick(w.BtnEnde); }, "(zu)"},
              {"Schließfeld", [&w] { kwtest::CloseBox(w); }, "(zu)"}};
  std::vector<kwtest::TKeyboardRow> rows;
  for (const auto& way : ways)
    rows.push_back({way.name, prepare,
                    [&w, leave = way.leave] {
                      qtfe::MouseClick(w.RichEdit1);
                      w.RichEdit1.SetText("");
                      qtfe::TypeAtKeyboard("Neuer Brief");
                      leave();
                    },
                    way.focus, 0, "mit dem Getippten"});
  kwtest::RunKeyboardTable(window, rows, stored, [&w] { qtfe::MouseClick(w.BtnEnde); });
}
#endif

}  // namespace
}  // namespace kw
