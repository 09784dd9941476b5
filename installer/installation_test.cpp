// The installation steps on a fresh data folder with (a copy of) the build's medium: a first and a
// second installation, the address take-over and its failure, a medium with a folder missing, and
// the refusal while Kammwerk holds its marker.
#include "installer/installation.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "app/connect/engine_databases.h"
#include "app/core/instance_marker.h"
#include "app/core/main_window.h"
#include "app/core/message_box.h"
#include "app/core/splash_window.h"
#include "engine/components/database_component.h"
#include "engine/components/query_component.h"
#include "installer/test_installer_support.h"
#include "platform/ui/application.h"
#include "platform/ui/headless_driver.h"

namespace kl {
namespace {

using kltest::Mode;
using kltest::ReadFile;
using kltest::Tree;
using kltest::WriteFile;
namespace fs = std::filesystem;

// Each test prepares the medium copy and the data folder, calls Install and then checks the report
// kept in the members below as well as the files on disk. A second Install overwrites the members,
// so they describe the latest run only.
class InstallationTest : public kltest::InstallerTest {
 protected:
  // Runs one installation from the medium copy with connections of its own.
  TInstallation::TOutcome Install() {
    // Connections and installation end with this method, so the results are copied out, and later
    // reads of the files meet no connection left open by the run.
    kw::TEngineDatabases databases;
    TInstallation installation(Medium().string(), databases);
    const TInstallation::TOutcome outcome = installation.Run();
    lines_ = installation.Lines();
    failed_ = installation.Failed();
    final_ = FinalMessage(installation);
    return outcome;
  }
  // What the report says of a folder or file of the data folder ("ZRW/Veradirad/Daten.vlt").
  std::optional<TReportLine> LineOf(const fs::path& path) const {
    // Gives the first line with this path. The address book can have two, the copy and then the
    // note or failure of the take-over, so the tests look for the second one by its kind.
    for (const TReportLine& line : lines_)
      if (line.path == path.string()) return line;
    return std::nullopt;
  }
  // Cuts off the path and the two characters ": ", so a line such as "<path>: kopiert" gives
  // "kopiert". A path without a line gives a text no step produces, so a comparison fails readably
  // instead of reading an empty optional.
  std::string ResultOf(const std::string& relative) const {
    const auto line = LineOf(fs::path(root_.Path()) / relative);
    return line ? line->Text().substr(line->path.size() + 2) : "(keine Zeile)";
  }
  // The rows of a select on one of the data folder's databases.
  std::vector<kw::TSqlRow> Select(const char* alias, const std::string& sql) {
    // Opens fresh connections for each select, so the answer comes from the installed file and not
    // from the state of an earlier connection.
    kw::TEngineDatabases databases;
    return databases.Executor().Query(alias, sql);
  }
  // An older show file at the working show's place, holding ADRESSE as `create` makes it.
  void OlderShowFile(const std::string& create, const std::vector<std::string>& inserts) {
    // Makes a database that holds nothing but ADRESSE, which is all the take-over reads. It is
    // closed at the end, before the test reads the file's bytes or installs beside it.
    fs::create_directories(Veradirad());
    kw::TEngineDatabases databases;
    databases.Database("DB").CreateDatabase();
    databases.Executor().Execute("DB", create);
    for (const std::string& insert : inserts) databases.Executor().Execute("DB", insert);
    databases.CloseAll();
  }

  std::vector<TReportLine> lines_;
  bool failed_ = false;
  std::vector<std::string> final_;
};

// Follows a fresh folder all the way to the program's start: every folder and file is checked for
// its report, mode and content, then the totals show that nothing else was made, and last the main
// window is opened on the result.
TEST_F(InstallationTest, AFirstInstallationSetsUpEveryFolderAndFileAndKammwerkStartsOnIt) {
  // Documents and pictures, one of them read-only on the medium as a CD gives it.
  WriteFile(MediumVeradirad() / "Beschreibung/Anleitung.pdf", "%PDF-1.4 Anleitung");
  // These two files have modes 0440 and 0404 on the medium; the check for 0644 below shows that
  // the copies do not inherit them.
  fs::permissions(MediumVeradirad() / "Beschreibung/Anleitung.pdf", fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(MediumVeradirad() / "Rassen.vlt", fs::perms::owner_read | fs::perms::others_read);
  WriteFile(MediumVeradirad() / "Bilder/Orpington.jpg", "JFIF Orpington");
  WriteFile(MediumVeradirad() / "ZGBilder/Brieftaube.jpg", "JFIF Brieftaube");
  fs::create_directories(MediumVeradirad() / "Bilder/Farben");  // subfolders are not copied

  ASSERT_EQ(Install(), TInstallation::TOutcome::kDone);
  EXPECT_FALSE(failed_);
  for (const char* folder : {"ZRW", "ZRW/Veradirad", "ZRW/Veradirad/Ausgelagert", "ZRW/Veradirad/Ausgelagert/Musterschau",
                             "ZRW/Veradirad/Ausgelagert/Musterschau/Vorlagen", "ZRW/Veradirad/Beschreibung",
                             "ZRW/Veradirad/Vorlagen", "ZRW/Veradirad/Bilder", "ZRW/Veradirad/ZGBilder",
                             "ZRW/Veradirad/Inst", "ZRW/EMail"}) {
    EXPECT_EQ(ResultOf(folder), "angelegt") << folder;
    EXPECT_EQ(Mode(fs::path(root_.Path()) / folder), 0755u) << folder;
  }
  // Target first, then its source on the medium. They differ only for Inst/Daten.vlt, which is
  // made from the medium's working show.
  const std::pair<const char*, const char*> files[] = {
      {"ZRW/Veradirad/Rassen.vlt", "ZRW/Veradirad/Rassen.vlt"},
      {"ZRW/Veradirad/RBBDaten.vlt", "ZRW/Veradirad/RBBDaten.vlt"},
      {"ZRW/Veradirad/PRDaten.vlt", "ZRW/Veradirad/PRDaten.vlt"},
      {"ZRW/Veradirad/Adressen.vlt", "ZRW/Veradirad/Adressen.vlt"},
      {"ZRW/Veradirad/Daten.vlt", "ZRW/Veradirad/Daten.vlt"},
      {"ZRW/Veradirad/Inst/Daten.vlt", "ZRW/Veradirad/Daten.vlt"},
      {"ZRW/Veradirad/Ausgelagert/Musterschau/Daten.vlt", "ZRW/Veradirad/Ausgelagert/Musterschau/Daten.vlt"},
      {"ZRW/EMail/Daten.vlt", "ZRW/EMail/Daten.vlt"},
      {"ZRW/Veradirad/Beschreibung/Anleitung.pdf", "ZRW/Veradirad/Beschreibung/Anleitung.pdf"},
      // The documents that the build puts on the medium.
      {"ZRW/Veradirad/Beschreibung/Programmbeschreibung.pdf", "ZRW/Veradirad/Beschreibung/Programmbeschreibung.pdf"},
      {"ZRW/Veradirad/Beschreibung/Programmbeschreibung.rtf", "ZRW/Veradirad/Beschreibung/Programmbeschreibung.rtf"},
      {"ZRW/Veradirad/Beschreibung/A-Bogen-Vorschlag.pdf", "ZRW/Veradirad/Beschreibung/A-Bogen-Vorschlag.pdf"},
      {"ZRW/Veradirad/Beschreibung/A-Bogen-Vorschlag.rtf", "ZRW/Veradirad/Beschreibung/A-Bogen-Vorschlag.rtf"},
      {"ZRW/Veradirad/Bilder/Orpington.jpg", "ZRW/Veradirad/Bilder/Orpington.jpg"},
      {"ZRW/Veradirad/ZGBilder/Brieftaube.jpg", "ZRW/Veradirad/ZGBilder/Brieftaube.jpg"}};
  for (const auto& [target, source] : files) {
    EXPECT_EQ(ResultOf(target), "kopiert") << target;
    EXPECT_EQ(Mode(fs::path(root_.Path()) / target), 0644u) << target;
    EXPECT_EQ(ReadFile(fs::path(root_.Path()) / target), ReadFile(Medium() / source)) << target;
  }
  // One line per folder and file, nothing else; no temporary file and no marker left behind.
  EXPECT_EQ(lines_.size(), 11u + std::size(files));
  EXPECT_FALSE(fs::exists(Veradirad() / "Bilder/Farben"));
  EXPECT_FALSE(fs::exists(fs::path(root_.Path()) / "ZRW/Kammwerk_gestartet"));
  // The same total counted on disk, which would catch a leftover that no report line mentions.
  EXPECT_EQ(Tree(root_.Path()).size(), 11u + std::size(files));
  EXPECT_EQ(final_.front(), "Die Installation des Ausstellungsprogrammes für Geflügelausstellungen war erfolgreich.");
  // The headline and two closing lines; with a launcher there would be four.
  EXPECT_EQ(final_.size(), 3u);

  // Kammwerk's start on the new folder: it takes its marker, opens the show and the address book,
  // upgrades them and asks for the show to be named.
  ui::Application().ResetTerminated();
  {
    // The window handlers are registered before CreateForm, because the splash window and the
    // question for the show's name come up while the main form starts.
    ui::THeadlessDriver driver;
    kw::TEngineDatabases databases;
    kw::TFNR box;
    kw::TFLogoHaupt logo;
    kw::TFVeradirad main(databases);
    driver.OnWindow("TFLogoHaupt", [&](ui::TForm&) { driver.AdvanceTime(3000); });
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(box); });
    ui::Application().CreateForm(main);
    ASSERT_TRUE(main.Started());
    main.Show();
    // The same file was absent after the installation; now the running program holds it.
    EXPECT_TRUE(fs::exists(fs::path(root_.Path()) / "ZRW/Kammwerk_gestartet"));
    EXPECT_EQ(main.FAusstellung, "Name der Ausstellung");
    // The installer's list has no such folder, so the program's own start must have made it.
    EXPECT_TRUE(fs::is_directory(Veradirad() / "Schriftverkehr"));
    EXPECT_TRUE(driver.Failures().empty());
    // Empty only if the expected window for the name did come up.
    EXPECT_TRUE(driver.PendingExpectations().empty());
    driver.Click(main.BtnEnde);
    // The form is a local object, so the application has to let go of it before the block ends.
    ui::Application().ForgetForm(main);
  }
  ui::Application().ResetTerminated();
}

// Changes the installed files between two runs, so that keeping and replacing give different
// bytes.
TEST_F(InstallationTest, ASecondInstallationKeepsTheShowAndTheAddressBookByteForByte) {
  WriteFile(MediumVeradirad() / "Beschreibung/Anleitung.pdf", "Fassung 1");
  ASSERT_EQ(Install(), TInstallation::TOutcome::kDone);
  {
    // The edits touch Daten.vlt, Adressen.vlt and Rassen.vlt, so a fresh copy of one of these
    // would show in its bytes. The other kept files are not edited here; for them the report's
    // result tells a kept file from one copied again.
    kw::TEngineDatabases databases;
    databases.Executor().Execute("DB", "update KONDA4 set AUSSTELLUNG = 'Kreisschau Musterstadt 2026'");
    databases.Executor().Execute("DBADR", "insert into ADRESSE (ID, NAME, ORT) values (17, 'Hahn', 'Musterstadt')");
    databases.Executor().Execute("DBRAS", "delete from FARBE");
    databases.CloseAll();
  }
  // The sample show as a user left it after trying it out.
  {
    // The sample show is opened by its file name under a database name of its own. Emptying a
    // table makes it differ from the medium's copy, so its replacement can be seen.
    krb::TKRBDatabase sample;
    sample.SetDatabaseName("MUSTERSCHAU");
    sample.SetDatabaseFileName((Veradirad() / "Ausgelagert/Musterschau/Daten.vlt").string());
    sample.Open();
    krb::TKRBQuery q;
    q.SetDatabaseName("MUSTERSCHAU");
    q.SetSQL("delete from AUSKOPF");
    q.ExecSQL();
    sample.Close();
  }
  // Taken after all edits and before the second run, so a difference can only come from that run.
  const auto before = Tree(root_.Path());
  WriteFile(MediumVeradirad() / "Beschreibung/Anleitung.pdf", "Fassung 2");

  ASSERT_EQ(Install(), TInstallation::TOutcome::kDone);
  EXPECT_FALSE(failed_);
  const auto after = Tree(root_.Path());
  for (const char* kept : {"ZRW/Veradirad/Daten.vlt", "ZRW/Veradirad/Adressen.vlt", "ZRW/Veradirad/Rassen.vlt",
                           "ZRW/Veradirad/RBBDaten.vlt", "ZRW/Veradirad/PRDaten.vlt", "ZRW/EMail/Daten.vlt"}) {
    EXPECT_EQ(ResultOf(kept), "vorhanden - behalten") << kept;
    EXPECT_EQ(after.at(kept), before.at(kept)) << kept;
  }
  EXPECT_EQ(ResultOf("ZRW/Veradirad"), "vorhanden - behalten");
  // The template and the sample show are the medium's: both come anew.
  for (const char* replaced : {"ZRW/Veradirad/Inst/Daten.vlt", "ZRW/Veradirad/Ausgelagert/Musterschau/Daten.vlt"}) {
    EXPECT_EQ(ResultOf(replaced), "ersetzt") << replaced;
    EXPECT_EQ(ReadFile(fs::path(root_.Path()) / replaced), ReadFile(Medium() / replaced)) << replaced;
  }
  EXPECT_EQ(ResultOf("ZRW/Veradirad/Beschreibung/Anleitung.pdf"), "ersetzt");
  EXPECT_EQ(ReadFile(Veradirad() / "Beschreibung/Anleitung.pdf"), "Fassung 2");
  // Reads the edited rows back through the engine, which shows that the kept files still open as
  // databases as well as having the same bytes.
  EXPECT_EQ(Select("DB", "select AUSSTELLUNG from KONDA4")[0][0], "Kreisschau Musterstadt 2026");
  EXPECT_EQ(Select("DBADR", "select NAME from ADRESSE where ID = 17")[0][0], "Hahn");
}

// The older show file's ADRESSE as an earlier version kept it, with bank data of its own.
constexpr const char* kOldAddressTable =
    "create table ADRESSE (ID integer, NAME char(30), VORNAME char(20), STRASSE char(30), PLZ char(5), "
    "ORT char(25), LAND char(3), TELEFON char(15), FAX char(15), EMAIL varchar(40), BANKNAME char(30), "
    "BLZ char(8), KONTONR char(10), BIC varchar(11), IBAN varchar(22), REGVETNR varchar(20), VEREIN varchar(30), "
    "VEREIN_VST char(2), KREIS char(30), KREIS_VST char(2))";

// Only the ID and the name vary. The name goes between the quotes as it stands, so it must not
// contain an apostrophe. VORNAME, BIC and IBAN are filled on purpose: none of their values may
// turn up in the new address book.
std::string OldAddress(int id, const std::string& name) {
  return "insert into ADRESSE (ID, NAME, VORNAME, STRASSE, PLZ, ORT, LAND, TELEFON, FAX, EMAIL, BANKNAME, BLZ, "
         "KONTONR, BIC, IBAN, REGVETNR, VEREIN, VEREIN_VST, KREIS, KREIS_VST) values (" +
         std::to_string(id) + ", '" + name +
         "', 'Erna', 'Hauptstraße 1', '12345', 'Musterstadt', 'D', '0123 4567', '0123 4568', 'z@example.org', "
         "'Sparkasse', '12030000', '1234567890', 'BYLADEM1001', 'DE02120300000000202051', 'RV-9', "
         "'GZV Musterstadt', 'NE', 'Kreis Süd', 'AE')";
}

// Two addresses in an old show file, and a medium whose address book has the columns BIC and IBAN,
// lead through the branch that adds both columns to the insert with empty values.
TEST_F(InstallationTest, AFirstInstallationBesideAnOlderShowTakesItsAddressesOver) {
  // The medium's address book as the program leaves it after its upgrade, with BIC and IBAN.
  {
    // Points the data folder at the medium for this block, so the alias DBADR opens the medium's
    // address book and the change lands in the file that Install copies later.
    kwtest::ScopedEnvironmentVariable medium_root("KAMMWERK_ROOT", Medium().string());
    kw::TEngineDatabases databases;
    databases.Executor().Execute("DBADR", "alter table ADRESSE add (BIC varchar(11), IBAN varchar(22))");
    databases.CloseAll();
  }
  OlderShowFile(kOldAddressTable, {OldAddress(4, "Müller"), OldAddress(11, "Schulze")});
  // The bytes before the run, to compare with afterwards: the take-over opens this file, and the
  // step for the working show must keep it.
  const std::string old_show = ReadFile(Veradirad() / "Daten.vlt");

  ASSERT_EQ(Install(), TInstallation::TOutcome::kDone);
  EXPECT_FALSE(failed_);
  EXPECT_EQ(ResultOf("ZRW/Veradirad/Daten.vlt"), "vorhanden - behalten");
  EXPECT_EQ(ReadFile(Veradirad() / "Daten.vlt"), old_show) << "the old show file is only read";
  // Searched by kind, since LineOf would return the earlier line about the copy of the address
  // book.
  const auto note = std::find_if(lines_.begin(), lines_.end(),
                                 [](const TReportLine& l) { return l.result == TStepResult::kNote; });
  ASSERT_NE(note, lines_.end());
  EXPECT_EQ(note->Text(), (Veradirad() / "Adressen.vlt").string() + ": 2 Adressen aus " +
                              (Veradirad() / "Daten.vlt").string() + " übernommen");
  // ID comes first and the sixteen copied columns follow at positions 1 to 16, so BIC and IBAN are
  // at 17 and 18.
  const auto rows = Select("DBADR",
                           "select ID, NAME, STRASSE, PLZ, ORT, LAND, TELEFON, FAX, EMAIL, BANKNAME, BLZ, KONTONR, "
                           "REGVETNR, VEREIN, VEREIN_VST, KREIS, KREIS_VST, BIC, IBAN from ADRESSE order by ID");
  // Ends the test on a wrong count, because the checks below index both rows.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (kw::TSqlRow{"4", "Müller", "Hauptstraße 1", "12345", "Musterstadt", "D", "0123 4567",
                                  "0123 4568", "z@example.org", "Sparkasse", "12030000", "1234567890", "RV-9",
                                  "GZV Musterstadt", "NE", "Kreis Süd", "AE", "", ""}));
  EXPECT_EQ(rows[1][0], "11");
  EXPECT_EQ(rows[1][1], "Schulze");
  // The joined text is empty only if both fields are.
  EXPECT_EQ(rows[1][17] + rows[1][18], "") << "BIC and IBAN are not taken over";
}

// The IDs are 1, 2 and 2. The first two inserts succeed inside the transaction and the third
// throws, so a count of 0 afterwards proves the rollback and not just a stop at the bad row.
TEST_F(InstallationTest, ATakeOverThatFailsHalfWayLeavesNoAddressAndTheInstallationGoesOn) {
  // Two rows with one ID: the second cannot enter the address book, whose ID is its key.
  OlderShowFile(kOldAddressTable, {OldAddress(1, "Abel"), OldAddress(2, "Bauer"), OldAddress(2, "Cramer")});

  ASSERT_EQ(Install(), TInstallation::TOutcome::kDone);
  EXPECT_TRUE(failed_);
  // The first failed line of the report must be the take-over's, so no earlier step may have
  // failed.
  const auto failure = std::find_if(lines_.begin(), lines_.end(), [](const TReportLine& l) { return l.Failed(); });
  ASSERT_NE(failure, lines_.end());
  EXPECT_EQ(failure->path, (Veradirad() / "Adressen.vlt").string());
  // Found at position 0 means that the text begins this way; the engine's own error text follows
  // and is left open.
  EXPECT_EQ(failure->Text().find((Veradirad() / "Adressen.vlt").string() + ": Fehler: keine Adressen aus "), 0u)
      << failure->Text();
  EXPECT_EQ(Select("DBADR", "select count(*) from ADRESSE")[0][0], "0");
  // The steps after it were done.
  EXPECT_EQ(ResultOf("ZRW/Veradirad/Inst/Daten.vlt"), "kopiert");
  EXPECT_EQ(ResultOf("ZRW/EMail/Daten.vlt"), "kopiert");
  EXPECT_EQ(final_[0], "Die Installation wurde mit Fehlern beendet.");
  // The failed steps follow straight after the headline, in the order of the report.
  EXPECT_EQ(final_[1], failure->Text());
}

// Takes one whole folder and one database off the medium. Each must give a single line, and the
// steps after them must still run.
TEST_F(InstallationTest, AMediumWithoutAFolderStillInstallsTheRestAndReportsIt) {
  fs::remove_all(MediumVeradirad() / "Bilder");
  fs::remove(MediumVeradirad() / "PRDaten.vlt");
  WriteFile(MediumVeradirad() / "ZGBilder/Brieftaube.jpg", "JFIF");

  ASSERT_EQ(Install(), TInstallation::TOutcome::kDone);
  EXPECT_TRUE(failed_);
  std::vector<std::string> failed;
  for (const TReportLine& line : lines_)
    if (line.Failed()) failed.push_back(line.Text());
  // The lines name paths on the medium, as no target was written. PRDaten.vlt stands first because
  // the master data is copied before the folders of documents and pictures.
  EXPECT_EQ(failed, (std::vector<std::string>{(MediumVeradirad() / "PRDaten.vlt").string() + ": fehlt auf dem Medium",
                                              (MediumVeradirad() / "Bilder").string() + ": fehlt auf dem Medium"}));
  EXPECT_EQ(ResultOf("ZRW/Veradirad/ZGBilder/Brieftaube.jpg"), "kopiert");
  EXPECT_EQ(ResultOf("ZRW/Veradirad/Rassen.vlt"), "kopiert");
  // The empty text is the line that FinalMessage puts between the failed steps and the closing
  // words.
  EXPECT_EQ(final_, (std::vector<std::string>{"Die Installation wurde mit Fehlern beendet.", failed[0], failed[1], "",
                                               "Sie können das Programm über:",
                                               "das Anwendungsmenü des Desktops - Kammwerk anwählen."}));
}

// A child process plays the running Kammwerk. Two pipes keep the order: the child says on the
// first that it holds the marker, and the parent ends it by closing the second.
TEST_F(InstallationTest, WhileKammwerkHoldsItsMarkerNothingIsChanged) {
  fs::create_directories(Veradirad());
  WriteFile(Veradirad() / "Daten.vlt", "eine Ausstellung in Arbeit");
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(release[1]);
    kw::TInstanceMarker running;
    // The result is sent as a letter, so the parent can tell a marker that was not taken from a
    // child that died early.
    const char held = running.Acquire() == kw::TInstanceMarker::TResult::kAcquired ? 'j' : 'n';
    (void)!::write(ready[1], &held, 1);
    // The read returns only when no process has the writing end open any more, which is why the
    // child closed its own copy first; otherwise it would wait for itself.
    char ignored;
    (void)!::read(release[0], &ignored, 1);  // until the parent closes its end
    // Leaves at once, without destructors or the test framework's exit handlers. The marker is
    // thus given up only by the end of the process, as with a program that was killed.
    _exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char held = 0;
  // Waits until the child has tried for the marker. The parent has closed its own writing end, so
  // a child that dies early gives 0 bytes here instead of a wait without end.
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 'j');
  // Taken while the marker is held, so its file is part of both trees and only changes by the
  // installation would show.
  const auto before = Tree(root_.Path());

  EXPECT_EQ(Install(), TInstallation::TOutcome::kRefused);
  // The refusal comes before the first step, so not even the existing folders are reported.
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(Tree(root_.Path()), before);

  ::close(release[1]);
  // The child must be gone before the next installation, which would otherwise still find the
  // marker held.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  // Once Kammwerk has ended, the installation runs and keeps the show.
  EXPECT_EQ(Install(), TInstallation::TOutcome::kDone);
  // The file holds plain text and the address book is absent, so this run also tries the take-over
  // on it. Whatever that reports, the outcome stays kDone and the bytes must be untouched.
  EXPECT_EQ(ReadFile(Veradirad() / "Daten.vlt"), "eine Ausstellung in Arbeit");
}

}  // namespace
}  // namespace kl
