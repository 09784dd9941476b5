// The start-up and the main window, driven headless on models of the shipped files: the marker,
// the connects, the locked and unlocked menu, the upgrade at the first show, the end.
#include "app/core/aliases.h"
#include "app/core/main_window.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/core/message_box.h"
#include "app/core/schema_upgrade.h"
#include "app/core/splash_window.h"
#include "app/core/wait_window.h"
#include "app/core/test_show_databases.h"
#include "platform/rtl/paths.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/application.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

// Opened in binary so that a comparison such as "XY\r\n" sees the exact bytes. A file that cannot
// be opened gives an empty string, the same as an empty file, so a test that needs the difference
// must check for existence itself.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets its own data folder, models of the databases and a main window that has not been
// started yet. What a test expects from boxes has to be registered with the driver before the call
// that opens them, because a modal box holds up that call until the driver answers it.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "ZRW/Veradirad");
    // The application object outlives a single test, so a start that ended in an earlier test
    // would otherwise still count as terminated here.
    ui::Application().ResetTerminated();
    // The splash closes itself on its third tick.
    driver.OnWindow("TFLogoHaupt", [&](ui::TForm&) { driver.AdvanceTime(3000); });
  }
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty());
    ui::Application().ResetTerminated();
  }
  std::filesystem::path Marker() const { return root_ / "ZRW/Kammwerk_gestartet"; }

  // Starts the program: creation, then the first show.
  void Start() {
    ui::Application().CreateForm(main);
    // A start that ended during creation must not be shown, since the first show is where the
    // upgrade runs and the name of the show takes effect on the menu.
    if (main.Started()) main.Show();
  }
  // The archive buttons have their operations built in.
  void RegisterEveryWindow() {
    // The three archive buttons are left out because an empty action registered here would take
    // the place of the operation the test wants to run.
    for (ui::TButton* b : MenuButtons())
      if (b != &main.BtnDatenAuslagern && b != &main.BtnDatenLoeschen && b != &main.BtnDatenHerstellen)
        main.SetMenuAction(*b, [] {});
  }
  std::vector<ui::TButton*> MenuButtons() {
    return {&main.BtnKonst,       &main.BtnStammdaten,     &main.BtnABogen,        &main.BtnKatalog,
            &main.BtnPreisrichter, &main.BtnBewertung,     &main.BtnAusPapiere,    &main.BtnTierverkauf,
            &main.BtnSEPA,         &main.BtnExport,        &main.BtnInfo,          &main.BtnDatenAuslagern,
            &main.BtnDatenLoeschen, &main.BtnDatenHerstellen};
  }
  // BtnNews and BtnEnde lie outside MenuButtons() and are added by hand. Comparing the names as a
  // set makes the order of the buttons irrelevant and lets a failure print which button differs.
  std::set<std::string> EnabledButtons() {
    std::set<std::string> names;
    for (ui::TButton* b : MenuButtons())
      if (b->Enabled()) names.insert(b->Name());
    for (ui::TButton* b : {&main.BtnNews, &main.BtnEnde})
      if (b->Enabled()) names.insert(b->Name());
    return names;
  }
  void ExpectStartHint() {
    // The checks run while the box is open: closing it clears the lines and puts the font back to
    // size 10, so afterwards neither value could be read. With 10 lines at size 12 the box is (12
    // + 7) * 10 + 140 = 330 high. The hint is no question, so Enter reaches OK and closes it.
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines().Count(), 10);
      EXPECT_EQ(box.MNR.Font().Size, 12);
      driver.Enter(box);
    });
  }

  kwtest::ScopedKammwerkRoot root_guard_;
  std::filesystem::path root_{root_guard_.Path()};
  ui::THeadlessDriver driver;
  FakeDatabases databases;
  // The constructor publishes this box as FNR, through which ShowNR and ShowLinesInNR work.
  // Without it they would show no box and answer false, and every expected question would go
  // unanswered.
  TFNR box;
  TFNRInfo info;
  TFLogoHaupt logo;
  // Declared last, so it is destroyed first, while the databases it holds by reference and the
  // boxes it opens still exist.
  TFVeradirad main{databases};
};

TEST_F(MainWindowTest, TheEmptyShowLocksTheMenuUntilSetUpNamesIt) {
  RegisterEveryWindow();
  // This has to follow RegisterEveryWindow(), which gives BtnKonst an empty action; the later
  // registration is the one that counts. The action stands in for the set-up window by writing the
  // name straight into the row.
  main.SetMenuAction(main.BtnKonst,
                     [&] { databases.show.Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau Musterstadt 2026'"); });
  ExpectStartHint();
  Start();
  ASSERT_TRUE(main.Started());
  // The order matters: the show is connected before the address book.
  EXPECT_EQ(databases.connected, (std::vector<std::string>{kw::kAliasShow, kw::kAliasAddresses}));
  EXPECT_EQ(ReadFile(Marker()), "XY\r\n");
  EXPECT_EQ(main.FAusstellung, "Name der Ausstellung");
  EXPECT_EQ(main.LAusstellung.Caption(), "Name der Ausstellung");
  EXPECT_TRUE(main.Locked());
  // Every button has an action here, so whatever is disabled is disabled by the lock and not for
  // want of a window.
  EXPECT_EQ(EnabledButtons(), (std::set<std::string>{"BtnKonst", "BtnInfo", "BtnDatenHerstellen", "BtnNews", "BtnEnde"}));
  // The upgrade ran at the first show, and the maker flag was read.
  EXPECT_NE(databases.show.Table("KONDA4")->Column("SCRIPT_EMAILBETRNACHR"), nullptr);
  // One copy kept and one dropped means that the upgrade leaves no copy behind when it succeeds.
  EXPECT_EQ(databases.copies_kept, 1);
  EXPECT_EQ(databases.copies_dropped, 1);
  EXPECT_EQ(main.FPosErfKey1, "N");

  // The action changes just the database. The new caption and the open menu show that the window
  // reads the name again after the action, without a restart.
  driver.Click(main.BtnKonst);
  EXPECT_FALSE(main.Locked());
  EXPECT_EQ(main.LAusstellung.Caption(), "Kreisschau Musterstadt 2026");
  // Naming the show does not free the delete, which waits for a verified archive. The restore,
  // already usable under the lock, stays enabled.
  std::set<std::string> all_but_delete;
  for (ui::TButton* b : MenuButtons()) all_but_delete.insert(b->Name());
  all_but_delete.erase("BtnDatenLoeschen");
  all_but_delete.insert({"BtnNews", "BtnEnde"});
  EXPECT_EQ(EnabledButtons(), all_but_delete);

  driver.Click(main.BtnEnde);
  EXPECT_FALSE(main.Showing());
  EXPECT_FALSE(std::filesystem::exists(Marker())) << "closing the main window deletes the marker";
}

TEST_F(MainWindowTest, TheNewsNoteShowsWhileThePointerRestsOnNachschauen) {
  RegisterEveryWindow();
  // The model starts with the default name, so the hint appears at this start too and has to be
  // answered.
  ExpectStartHint();
  Start();
  ASSERT_TRUE(main.Started());
  EXPECT_FALSE(main.ListBoxInfo.Visible());
  driver.Hover(main.BtnNews);
  EXPECT_TRUE(main.ListBoxInfo.Visible());
  EXPECT_EQ(main.ListBoxInfo.Items()[0], "Mit dieser Funktion können auf dem Server");
  // GB3 is the group around the button, so leaving the button is enough to hide the note even
  // though the pointer is still within its parent.
  driver.Hover(main.GB3);
  EXPECT_FALSE(main.ListBoxInfo.Visible());
  // The note must be visible again first, or the check after moving straight to the form would
  // pass without anything having been hidden.
  driver.Hover(main.BtnNews);
  driver.Hover(main);
  EXPECT_FALSE(main.ListBoxInfo.Visible());
  driver.Click(main.BtnEnde);
}

TEST_F(MainWindowTest, ButtonsOfWindowsNotYetBuiltStayDisabled) {
  // Naming the show before the start keeps the menu unlocked from the beginning and spares the
  // start hint, which is why no hint is expected here.
  databases.show.Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau'");
  main.SetMenuAction(main.BtnKonst, [] {});
  Start();
  EXPECT_FALSE(main.Locked());
  // BtnDatenAuslagern appears although the test registers nothing for it, because its operation is
  // built in. BtnDatenHerstellen is missing: a show that already has its name at the start does
  // not offer the restore, unlike one that is named during the run.
  EXPECT_EQ(EnabledButtons(), (std::set<std::string>{"BtnKonst", "BtnDatenAuslagern", "BtnNews", "BtnEnde"}));
}

TEST_F(MainWindowTest, AShowWithoutItsRowHasNoNameAndAnOpenMenu) {
  RegisterEveryWindow();
  // An empty name is not the default name, so a missing row must not lock the menu.
  databases.show.Run("delete from KONDA4");
  Start();
  EXPECT_EQ(main.FAusstellung, "");
  EXPECT_FALSE(main.Locked());
  EXPECT_TRUE(main.BtnABogen.Enabled());
}

TEST_F(MainWindowTest, AStartWhileAnotherProgramRunsTouchesNothing) {
  TInstanceMarker other;
  ASSERT_EQ(other.Acquire(), TInstanceMarker::TResult::kAcquired);
  // Taken after the other marker is in place and before the start, so an unchanged time later
  // shows that the refused start did not write the file again.
  const auto stamp = std::filesystem::last_write_time(Marker());
  driver.ExpectMessage("das Ausstellungsprogramm ist bereits gestartet");
  Start();
  EXPECT_FALSE(main.Started());
  EXPECT_TRUE(ui::Application().Terminated());
  EXPECT_TRUE(databases.connected.empty());
  // Neither counter can be negative, so a sum of 0 means that no statement was executed and none
  // was probed: the upgrade was not reached.
  EXPECT_EQ(databases.executor.executes + databases.executor.probes, 0);
  EXPECT_EQ(std::filesystem::last_write_time(Marker()), stamp);
  EXPECT_EQ(ReadFile(Marker()), "XY\r\n");
}

TEST_F(MainWindowTest, TheMarkerOfAProgramThatDiedDoesNotBlock) {
  // A real second process is needed, because the marker has to outlive its owner. _exit skips the
  // destructors, so nothing in the child gets the chance to remove the file.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TInstanceMarker crashed;
    _exit(crashed.Acquire() == TInstanceMarker::TResult::kAcquired ? 0 : 1);  // ends without Release
  }
  int status = 0;
  // Waiting makes sure the child is really gone before the start. The exit status carries its
  // result across, since an assertion inside the child would not reach this process; without the
  // check a failed Acquire would leave no marker and the test would prove nothing.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(std::filesystem::exists(Marker()));

  databases.show.Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau'");
  Start();
  EXPECT_TRUE(main.Started());
  EXPECT_EQ(databases.connected.size(), 2u);
}

TEST_F(MainWindowTest, AFileThatCannotBeOpenedEndsTheStart) {
  struct Case {
    const char* alias;
    const char* message;
    std::vector<std::string> connected;
  } cases[] = {{kw::kAliasShow, "Datenbank konnte nicht geöffnet werden", {kw::kAliasShow}},
               {kw::kAliasAddresses, "Adress-Datenbank konnte nicht geöffnet werden", {kw::kAliasShow, kw::kAliasAddresses}}};
  // The cases share the databases and the application, so the list, the failing alias and the
  // terminated state are set anew each time, and each case starts a window of its own.
  for (const Case& c : cases) {
    databases.connected.clear();
    databases.failing = {c.alias};
    ui::Application().ResetTerminated();
    TFVeradirad window(databases);
    driver.ExpectMessage(c.message);
    ui::Application().CreateForm(window);
    EXPECT_FALSE(window.Started()) << c.alias;
    EXPECT_TRUE(ui::Application().Terminated());
    // The list also holds the alias whose opening failed. When the show fails, the address book is
    // therefore not even tried.
    EXPECT_EQ(databases.connected, c.connected);
    EXPECT_NE(driver.MessageTexts().back().find("-----Anwendung wird beendet-----"), std::string::npos);
    // After the text, the file and the engine's reason.
    EXPECT_NE(driver.MessageTexts().back().find(c.message + std::string("\n") + databases.FilePath(c.alias) +
                                                ":\nCannot open database '" + c.alias + "'"),
              std::string::npos)
        << driver.MessageTexts().back();
    // The marker goes while the window still exists, not just with its destructor; the next case
    // could not start otherwise.
    EXPECT_FALSE(std::filesystem::exists(Marker()));
  }
}

TEST_F(MainWindowTest, AMissingDataFolderIsReportedAndEndsTheStart) {
  // Removes the folder SetUp created, so the marker has no place to be written and the start ends
  // before the first connect.
  std::filesystem::remove_all(root_ / "ZRW");
  driver.ExpectMessage("Kammwerk_gestartet");
  Start();
  EXPECT_FALSE(main.Started());
  EXPECT_TRUE(databases.connected.empty());
  // The texts name the folders as they lie on this machine.
  EXPECT_NE(driver.MessageTexts().back().find(rtl::MapPath("C:\\ZRW")), std::string::npos);
  EXPECT_EQ(driver.MessageTexts().back().find("C:\\"), std::string::npos);
  // The information text is filled in even though this start ended.
  EXPECT_EQ(main.MInfo.Lines()[1],
            "liegen als .rtf und .PDF - Dokumente im Ordner: " + rtl::MapPath("C:\\ZRW\\Veradirad\\Beschreibung"));
}

TEST_F(MainWindowTest, AnUpgradeFailureIsShownAndTheWindowStaysUsable) {
  databases.show.Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau'");
  // The model fails the statement that contains this text, which stops the upgrade at one known
  // step.
  databases.executor.fail_execute_containing = "add (SCRIPT_EMAIL char(1))";
  main.SetMenuAction(main.BtnABogen, [] {});
  driver.ExpectMessage("Schritt 15 (SCRIPT_EMAIL)");
  Start();
  EXPECT_TRUE(main.Showing());
  EXPECT_TRUE(main.BtnABogen.Enabled());
  // The failed step must not leave a transaction open on the address book, because the program
  // goes on working with it.
  EXPECT_FALSE(databases.executor.InTransaction(kAliasAddresses));
}

// The steps done make every table of the current layout; a file that lacks one all the same after
// the upgrade (here the address book loses LAND as its conversion ends) is not worked with: the
// message names the file and the table, and the program ends.
TEST_F(MainWindowTest, AFileThatLacksATableAfterTheUpgradeEndsTheProgram) {
  struct TLosingDatabases : FakeDatabases {
    // The base call comes first so that the copy is still counted as dropped. LAND then disappears
    // after the conversion is over, where the upgrade itself no longer notices, and is left for
    // the check of the tables that follows.
    void DropAddressCopy() override {
      FakeDatabases::DropAddressCopy();
      addresses.Run("drop table LAND");
    }
  } losing;
  losing.show.Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau'");
  TFVeradirad window(losing);
  driver.ExpectMessage("Datenbank ist beschädigt und kann nicht vollständig gelesen werden\n" +
                       losing.FilePath(kAliasAddresses) + ":\nDie Datei enthält keine Tabelle LAND.");
  ui::Application().CreateForm(window);
  // The file is still whole at creation, so the start succeeds and the program ends during the
  // first show.
  ASSERT_TRUE(window.Started());
  window.Show();
  // Shows that the conversion reached its end, so the message comes from the missing table and not
  // from an upgrade that broke off.
  EXPECT_EQ(losing.copies_dropped, 1);
  EXPECT_TRUE(ui::Application().Terminated());
  EXPECT_FALSE(std::filesystem::exists(Marker()));
}

TEST_F(MainWindowTest, AnArchiveThatCannotBeVerifiedOrMadeIsReportedAndAllowsNoDelete) {
  databases.show.Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau'");
  FakeDatabases::WriteDatabaseFile(root_ / "ZRW/Veradirad/Daten.vlt", "Ausstellung");
  Start();
  // Yes has to be clicked: a question has no default button, so Enter would answer nothing.
  const auto answer_yes = [&](ui::TForm&) { driver.Click(box.BtnJa); };

  databases.corrupt_copies = true;
  driver.ExpectWindow("TFNR", answer_yes);
  driver.ExpectMessage("Die Ausstellung konnte nicht vollständig ausgelagert werden");
  driver.Click(main.BtnDatenAuslagern);
  EXPECT_NE(driver.MessageTexts().back().find("Bytes"), std::string::npos) << driver.MessageTexts().back();
  EXPECT_FALSE(main.BtnDatenLoeschen.Enabled());
  EXPECT_EQ(databases.connected.back(), kw::kAliasShow) << "the show is connected again";

  databases.corrupt_copies = false;
  // Now the copies would be good, but the show's connection refuses to close. The archive must
  // stop there, since the file may be copied only while it is closed.
  databases.failing_disconnect = {kw::kAliasShow};
  driver.ExpectWindow("TFNR", answer_yes);
  driver.ExpectMessage("Die aktive Datenbank konnte nicht geschlossen werden");
  const size_t copies = databases.copied.size();
  driver.Click(main.BtnDatenAuslagern);
  EXPECT_EQ(databases.copied.size(), copies) << "nothing is copied";
  EXPECT_FALSE(main.BtnDatenLoeschen.Enabled());

  // "Nein" archives nothing.
  databases.failing_disconnect.clear();
  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnNein); });
  driver.Click(main.BtnDatenAuslagern);
  EXPECT_EQ(databases.copied.size(), copies);
  // Two attempts to close the show, the one with corrupt copies and the refused one, which is
  // counted as well. Answering "Nein" adds none, so the show stays connected.
  EXPECT_EQ(databases.disconnected.size(), 2u);
}

TEST_F(MainWindowTest, TheDeleteIsPossibleOnlyUntilTheFocusLeavesTheArchiveGroup) {
  databases.show.Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau'");
  FakeDatabases::WriteDatabaseFile(root_ / "ZRW/Veradirad/Daten.vlt", "Ausstellung");
  Start();
  // Three boxes in this order: the question, then two plain ones that Enter closes through OK.
  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnJa); });
  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(box); });
  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(box); });
  driver.Click(main.BtnDatenAuslagern);
  ASSERT_TRUE(main.BtnDatenLoeschen.Enabled());
  EXPECT_TRUE(std::filesystem::is_regular_file(root_ / "ZRW/Veradirad/Ausgelagert/Kreisschau/Daten.vlt"));
  // With the delete enabled, Tab may go from one button of the group to the other, which is not
  // yet leaving it. The loop goes on until the focus is outside both.
  while (main.ActiveControl() == &main.BtnDatenAuslagern || main.ActiveControl() == &main.BtnDatenLoeschen)
    driver.Tab(main);
  EXPECT_FALSE(main.BtnDatenLoeschen.Enabled());
}

TEST_F(MainWindowTest, ASecondArchiveOverwritesTheCopyAndKeepsTemplatesRemovedSince) {
  databases.show.Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau'");
  const std::filesystem::path work = root_ / "ZRW/Veradirad";
  const std::filesystem::path archive = work / "Ausgelagert/Kreisschau";
  FakeDatabases::WriteDatabaseFile(work / "Daten.vlt", "erste Fassung");
  std::filesystem::create_directories(work / "Vorlagen");
  // The temporary stream closes at the end of the statement, so the template is completely written
  // before anything archives it.
  std::ofstream(work / "Vorlagen/Alt.rtf") << "alt";
  Start();
  const auto archive_once = [&] {
    // The expectations are registered again for each archive, as each run opens its own three
    // boxes.
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnJa); });
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(box); });
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(box); });
    driver.Click(main.BtnDatenAuslagern);
  };
  archive_once();
  std::filesystem::remove(work / "Vorlagen/Alt.rtf");
  std::ofstream(work / "Vorlagen/Neu.rtf") << "neu";
  FakeDatabases::WriteDatabaseFile(work / "Daten.vlt", "zweite Fassung");
  archive_once();
  // WriteDatabaseFile puts kMagic in front of the text, so the whole content is compared and no
  // rest of the first version can remain.
  EXPECT_EQ(ReadFile(archive / "Daten.vlt"), std::string(FakeDatabases::kMagic) + "zweite Fassung");
  EXPECT_TRUE(std::filesystem::is_regular_file(archive / "Vorlagen/Alt.rtf"));
  EXPECT_TRUE(std::filesystem::is_regular_file(archive / "Vorlagen/Neu.rtf"));
  EXPECT_TRUE(main.BtnDatenLoeschen.Enabled());
}

}  // namespace
}  // namespace kw
