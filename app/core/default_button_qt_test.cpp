// The program's own boxes and the platform's under Qt with real key events: which keys answer a
// box, and which choice; and the restore window's "OK" has the focus once the restore has run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/core/restore_window.h"
#include "app/core/test_show_databases.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/application.h"

#ifdef KW_HAVE_QT
#include "platform/qt/front_end.h"
#include "platform/qt/qt_focus_test_support.h"
#include "platform/qt/qt_user.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
// One kind of box the program asks or tells through: `ask` shows it and answers what the user
// chose ("Ja", "Nein", "OK", "Abbrechen"; "" when it was closed without a choice).
struct TBoxKind {
  const char* name;
  bool platform;  // one of the platform's message boxes, else the program's own box
  std::function<std::string()> ask;
};

// A box's answer: the platform's boxes answer with the same numbers as the modal results.
std::string AnswerOf(int id) {
  static_assert(ui::IDYES == ui::mrYes && ui::IDNO == ui::mrNo && ui::IDOK == ui::mrOk);
  switch (id) {
    case ui::IDYES:
      return "Ja";
    case ui::IDNO:
      return "Nein";
    case ui::IDOK:
      return "OK";
    case ui::IDCANCEL:
      return "Abbrechen";
    default:
      return "";
  }
}

// Keys typed at the keyboard, "→" and "←" being the arrow keys.
void Keys(const std::string& keys) {
  for (char32_t ch : QString::fromStdString(keys).toUcs4()) {
    if (ch == U'→')
      qtfe::PressArrow(qtfe::TArrow::kRight);
    else if (ch == U'←')
      qtfe::PressArrow(qtfe::TArrow::kLeft);
    else
      qtfe::TypeAtKeyboard(QString::fromUcs4(&ch, 1).toStdString());
  }
}

// A question is answered only by the user's choice: Enter answers a question whose "Ja" comes
// first nothing until the user has moved to a button, Esc answers every question "Nein", and a key held down on the
// button that asks never answers the box its press opened, nor closes a message before it is read.
TEST(DefaultButtonQtTest, EachBoxAnswersOnlyTheKeysTypedInIt) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // unless the run names another
  TFNR box;
  const std::string question = "Wollen Sie diesen Eintrag wirklich löschen ?";
  const TBoxKind nr_question{"TFNR Ja/Nein", false, [&] {
                               ShowNR({question}, ui::clBtnFace, true);
                               return box.FAntwort;
                             }};
  const TBoxKind nr_note{"TFNR OK", false, [&] {
                           ShowNR({"Bitte erst ein Land anklicken und dann löschen"});
                           return std::string("OK");
                         }};
  const TBoxKind yes_no{
      "MessageBox Ja/Nein", true, [&] {
        return AnswerOf(ui::Application().MessageBox(question, "Meldungsfenster", ui::MB_YESNO));
      }};
  const TBoxKind yes_no_second{
      "MessageBox Ja/Nein, Nein vorgewählt", true, [&] {
        return AnswerOf(ui::Application().MessageBox(
            question, "Meldungsfenster", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2));
      }};
  const TBoxKind ok_cancel{
      "MessageBox OK/Abbrechen", true, [&] {
        return AnswerOf(ui::Application().MessageBox(question, "Meldungsfenster", ui::MB_OKCANCEL));
      }};
  const TBoxKind dlg_yes_no{
      "MessageDlg Ja/Nein", true,
      [&] { return AnswerOf(ui::MessageDlg(question, ui::mtConfirmation, ui::mbYesNo)); }};
  const TBoxKind message{"ShowMessage", true, [&] {
                           ui::ShowMessage("Verkaufs-Preis verkehrt");
                           return std::string("OK");
                         }};
  // "offen": the box is still open after the keys, waiting for the user.
  const struct {
    const TBoxKind& kind;
    const char* keys;  // typed in the box; "held" for Return held down on the button that opens it
    std::string answer;
  } cases[] = {
      {nr_question, "\r", "offen"},
      {nr_question, "\x1b", "Nein"},
      {nr_question, "\t\r", "Ja"},
      {nr_question, "\t\t\r", "Nein"},
      {nr_question, "\t ", "Ja"},
      {nr_question, "\t→\r", "Nein"},
      {nr_question, "\t→←\r", "Ja"},
      {nr_question, "held", "offen"},
      {nr_note, "\r", "OK"},
      {nr_note, "held", "offen"},
      {yes_no, "\r", "offen"},
      {yes_no, " ", "offen"},
      {yes_no, "\x1b", "Nein"},
      {yes_no, "\t\r", "Ja"},
      {yes_no, "\t\t\r", "Nein"},
      {yes_no, "\t ", "Ja"},
      {yes_no, "held", "offen"},
      {yes_no_second, "\r", "Nein"},
      {yes_no_second, "held", "offen"},
      {ok_cancel, "\x1b", "Abbrechen"},
      {ok_cancel, "held", "offen"},
      {dlg_yes_no, "\r", "Nein"},
      {dlg_yes_no, "\x1b", "Nein"},
      {dlg_yes_no, "\t\r", "Ja"},
      {dlg_yes_no, "held", "offen"},
      {message, "\r", "OK"},
      {message, "held", "offen"},
  };
  qtfe::TQtFrontEnd front_end;
  // The window the boxes are asked from, as the main window: its button asks the row's box, and
  // it has the keyboard between the boxes.
  kwtest::TOpeningWindow opener;
  ui::TButton ask_button{&opener, "BtnFragen"};
  ask_button.SetCaption("Fragen");
  std::function<void()> on_ask;
  ask_button.OnClick = [&](ui::TObject&) { on_ask(); };
  opener.Show();
  auto* opening = dynamic_cast<QWidget*>(opener.Peer());
  qtfe::TModalWatch watch(3000);
  for (const auto& c : cases) {
    opening->activateWindow();
    for (QDeadlineTimer deadline(10000);
         QApplication::activeWindow() != opening && !deadline.hasExpired();)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const auto open = [&] {
      return c.kind.platform ? !qtfe::ShownMessageText().empty() : box.Showing();
    };
    std::string seen = "(nicht gezeigt)";
    // What the keys left: the box still open (it is then closed with Esc, or Enter where Esc does
    // nothing), or the answer it gave.
    const auto look = [&] {
      if (!open()) return;
      seen = "offen";
      qtfe::TypeAtKeyboard("\x1b");
      if (open()) qtfe::TypeAtKeyboard("\r");
    };
    on_ask = [&] {
      const std::string answer = c.kind.ask();
      if (seen != "offen") seen = answer;
    };
    if (std::string(c.keys) == "held") {
      qtfe::HoldAtKeyboard("\r", 5, look);
    } else {
      const auto type = [&] {
        Keys(c.keys);
        look();
      };
      if (c.kind.platform)
        qtfe::WhenMessageShown(type);
      else
        qtfe::WhenShown(box, type);
      on_ask();
    }
    EXPECT_EQ(seen, c.answer) << c.kind.name << ", " << c.keys;
  }
  EXPECT_EQ(watch.Closed(), std::vector<std::string>{});
  opener.Hide();
}

TEST(DefaultButtonQtTest, AfterTheRestoreOkHasTheFocusAndEnterClosesTheWindow) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // unless the run names another
  kwtest::ScopedKammwerkRoot root;
  // A folder without a show: the restore runs and reports why it could not restore.
  std::filesystem::create_directories(std::filesystem::path(root.Path()) / "ZRW/Veradirad/Ausgelagert/Leer");
  FakeDatabases databases;
  TFNR box;
  TFDatenherstellen restore(databases);
  std::string focus_before, focus_after, memo;
  const auto name = [](const ui::TControl* c) { return c ? c->Name() : std::string("(keines)"); };
  const auto closed = qtfe::ShowAndRun(restore, [&] {
    restore.DLB1.SetItemIndex(0);
    restore.DLB1.DoDblClick();
    qtfe::TypeAtKeyboard("\t");  // off the folder list, whose Return opens the folder again
    focus_before = name(qtfe::FocusedControl());
    qtfe::TypeAtKeyboard("\r");  // "Daten wieder herstellen", the default button
    memo = restore.Memo1.Lines().Count() > 0 ? restore.Memo1.Lines()[0] : "";
    focus_after = name(qtfe::FocusedControl());
    qtfe::TypeAtKeyboard("\r");
  }, 3000);
  EXPECT_EQ(memo, "Die Ausstellung konnte nicht wieder hergestellt werden - Bitte überprüfen Sie die Auswahl");
  EXPECT_NE(focus_before, "BtnOK");
  EXPECT_EQ(focus_after, "BtnOK");
  EXPECT_FALSE(restore.Showing());
  EXPECT_EQ(closed, std::vector<std::string>{});
}
#endif

}  // namespace
}  // namespace kw
