// The program's own boxes under Qt with real key events: Enter presses the default button of the
// message box, in a question "Ja", and the restore window's "OK" has the focus once the restore
// has run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/core/restore_window.h"
#include "app/core/test_show_databases.h"
#include "platform/testing/temp_folder.h"

#ifdef KW_HAVE_QT
#include "platform/qt/front_end.h"
#include "platform/qt/qt_focus_test_support.h"
#include "platform/qt/qt_user.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
TEST(DefaultButtonQtTest, EnterPressesTheMessageBoxsDefaultAndEscAnswersNo) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // unless the run names another
  TFNR box;
  const struct {
    bool question;
    const char* keys;
    bool closed;
    std::string answer;
  } cases[] = {
      {true, "\r", true, "Ja"},
      {true, "\x1b", true, "Nein"},
      {false, "\r", true, ""},
  };
  qtfe::TQtFrontEnd front_end;
  // The window the box is asked from, as the main window: it has the keyboard between the boxes.
  kwtest::TOpeningWindow opener;
  opener.Show();
  auto* opening = dynamic_cast<QWidget*>(opener.Peer());
  qtfe::TModalWatch watch(3000);
  for (const auto& c : cases) {
    opening->activateWindow();
    for (QDeadlineTimer deadline(10000); QApplication::activeWindow() != opening && !deadline.hasExpired();)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    bool closed = false;
    qtfe::WhenShown(box, [&] {
      qtfe::TypeAtKeyboard(c.keys);
      closed = !box.Showing();
    });
    ShowNR({"Wollen Sie die aktuellen Ausstellungsdaten wirklich auslagern?"}, ui::clBtnFace, c.question);
    EXPECT_EQ(closed, c.closed) << c.keys << (c.question ? " in a question" : "");
    EXPECT_EQ(box.FAntwort, c.answer) << c.keys << (c.question ? " in a question" : "");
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
