// Archive, delete and restore of a show on the real engine: the round trip through the main
// window and the restore window, the refusals that leave the working show as it was, the
// upgrade of a restored show of an older layout, and the start that leaves a damaged working
// show as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "app/connect/engine_databases.h"
#include "app/core/aliases.h"
#include "app/core/main_window.h"
#include "app/core/message_box.h"
#include "app/core/restore_window.h"
#include "app/core/schema_upgrade.h"
#include "app/core/show_folder_rules.h"
#include "app/core/splash_window.h"
#include "app/core/wait_window.h"
#include "engine/components/database_component.h"
#include "engine/components/query_component.h"
#include "engine/disk/database_copy.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/application.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

// In one read: the test code is not optimised, and a show file read byte by byte through a stream
// iterator took most of a test's time (under the address checker most of a minute).
std::vector<char> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::vector<char> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}
void WriteBytes(const fs::path& file, const std::vector<char>& bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
// A show file with 200 bytes changed where it describes the table AUSPOS (the last place that
// names it): it opens, but AUSPOS cannot be read.
std::vector<char> DamagedAtAuspos(std::vector<char> bytes) {
  const std::size_t named = std::string(bytes.begin(), bytes.end()).rfind("AUSPOS");
  EXPECT_NE(named, std::string::npos);
  if (named == std::string::npos || named < 100) return {};
  for (std::size_t i = named - 100; i < named + 100; ++i) bytes[i] = static_cast<char>(~bytes[i]);
  return bytes;
}

// The pages of a show file: 4096 bytes each from byte 298 on, each beginning with the signature
// "KRSP", its type (a 16-bit number at byte 8: 12 a page of rows, 13 a table's page map) and its
// table's number (32 bits at byte 22).
constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kFirstPage = 298;

bool IsPage(const std::vector<char>& bytes, std::size_t at, int type) {
  return at + kPageSize <= bytes.size() && std::equal(bytes.begin() + at, bytes.begin() + at + 4, "KRSP") &&
         bytes[at + 8] == type && bytes[at + 9] == 0;
}

// Where the page of rows begins that holds the little-endian integer `marker`.
std::size_t RowPageHolding(const std::vector<char>& bytes, std::int32_t marker) {
  char value[4];
  for (int i = 0; i < 4; ++i) value[i] = static_cast<char>((static_cast<std::uint32_t>(marker) >> (8 * i)) & 0xFF);
  for (std::size_t page = kFirstPage; page + kPageSize <= bytes.size(); page += kPageSize)
    if (IsPage(bytes, page, 12) &&
        std::search(bytes.begin() + page, bytes.begin() + page + kPageSize, value, value + 4) !=
            bytes.begin() + page + kPageSize)
      return page;
  ADD_FAILURE() << "no page of rows holds " << marker;
  return std::string::npos;
}

// The bytes with the page of rows that holds `marker` destroyed: every byte of the page inverted,
// or only its first `length` bytes.
std::vector<char> DestroyedRowPage(std::vector<char> bytes, std::int32_t marker, std::size_t length) {
  const std::size_t page = RowPageHolding(bytes, marker);
  if (page == std::string::npos) return {};
  for (std::size_t i = page; i < page + std::min(length, kPageSize); ++i) bytes[i] = static_cast<char>(~bytes[i]);
  return bytes;
}

// The bytes with the page of rows that holds `marker` left out of its table's page map (its entry,
// the 16-bit word 2 * page number after the map page's 40-byte header, set to "not the table's"):
// every page reads, but a walk through the table passes that page by.
std::vector<char> RowPageLeftOutOfItsMap(std::vector<char> bytes, std::int32_t marker) {
  const std::size_t page = RowPageHolding(bytes, marker);
  if (page == std::string::npos) return {};
  const std::size_t entry = 40 + 2 * ((page - kFirstPage) / kPageSize);
  for (std::size_t map = kFirstPage; map + kPageSize <= bytes.size(); map += kPageSize)
    if (IsPage(bytes, map, 13) && std::equal(bytes.begin() + map + 22, bytes.begin() + map + 26, bytes.begin() + page + 22)) {
      bytes[map + entry] = bytes[map + entry + 1] = static_cast<char>(0xFF);
      return bytes;
    }
  ADD_FAILURE() << "no page map of the table of the page at " << page;
  return {};
}

// The bytes with one bit flipped in the file's list of its tables, in the entry of `table` (its
// length, the name, a zero byte): the name's last letter one lower, "AUSPOS" read as "AUSPOR". The
// file opens, and the table is not there.
std::vector<char> RenamedByAFlippedBit(std::vector<char> bytes, const std::string& table) {
  const std::string entry = static_cast<char>(table.size()) + table + '\0';
  const std::size_t listed = std::string(bytes.begin(), bytes.end()).find(entry);
  EXPECT_NE(listed, std::string::npos) << table;
  if (listed == std::string::npos) return {};
  bytes[listed + table.size()] ^= 1;
  return bytes;
}

// Runs the statements on the database file, on a connection of its own.
void RunOnFile(const std::string& file, const std::string& sql) {
  krb::TKRBDatabase d;
  d.SetDatabaseName("SCRATCH");
  d.SetDatabaseFileName(file);
  d.Open();
  {
    krb::TKRBQuery q;
    q.SetDatabaseName("SCRATCH");
    q.SetSQL(sql);
    q.ExecSQL();
  }
  d.Close();
}

// Every file under `folder` with its bytes.
std::map<std::string, std::vector<char>> FilesUnder(const fs::path& folder) {
  std::map<std::string, std::vector<char>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().string()] = ReadBytes(entry.path());
  return files;
}

// The animals of a show written by FillShow: animal n has the sale price kPriceMark + n.
constexpr int kAnimals = 100;
constexpr std::int32_t kPriceMark = 914000000;

// The show file `file` named `name`, with kAnimals animals of one exhibitor.
void FillShow(const std::string& file, const std::string& name) {
  std::string sql = "update KONDA4 set AUSSTELLUNG = '" + name + "';\n";
  for (int n = 1; n <= kAnimals; ++n)
    sql += "insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, NAME, RASSETEXT, VK_PREIS) values (1, " + std::to_string(n) +
           ", 'Tier " + std::to_string(n) + "', 'Zwerg-Wyandotten', " + std::to_string(kPriceMark + n) + ");\n";
  RunOnFile(file, sql);
}

class ArchiveRestoreTest : public ::testing::Test {
 protected:
  // The six files and the empty show, as an installation leaves them (made before the
  // connections are registered).
  struct TInstalledFiles {
    explicit TInstalledFiles(const fs::path& veradirad) {
      CreateDatabaseFiles(KW_SCHEMA_DIR);
      fs::create_directories(veradirad / "Inst");
      fs::create_directories(veradirad / "Vorlagen");
      krb::CopyDatabaseFile((veradirad / "Daten.vlt").string(), (veradirad / "Inst/Daten.vlt").string());
    }
  };

  void SetUp() override {
    ui::Application().ResetTerminated();
    driver.OnWindow("TFLogoHaupt", [&](ui::TForm&) { driver.AdvanceTime(3000); });
    driver.OnWindow("TFNR", [&](ui::TForm&) { driver.Enter(box); });  // the start hint of an empty show
  }
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty());
    ui::Application().ResetTerminated();
  }
  std::string ShowFile() const { return (veradirad_ / "Daten.vlt").string(); }
  fs::path Archive(const std::string& name) const { return veradirad_ / "Ausgelagert" / name; }

  // A show in the archive folder `name`, in the base layout (before any upgrade step), with the
  // animals of FillShow.
  void ArchiveBaseShow(const std::string& name) {
    const std::string scratch = (veradirad_ / "scratch.vlt").string();
    krb::CopyDatabaseFile((veradirad_ / "Inst/Daten.vlt").string(), scratch);
    FillShow(scratch, name);
    fs::create_directories(Archive(name) / "Vorlagen");
    krb::CopyDatabaseFile(scratch, (Archive(name) / "Daten.vlt").string());
    fs::remove(scratch);
  }
  void Start(TFVeradirad& main) {
    ui::Application().CreateForm(main);
    ASSERT_TRUE(main.Started());
    main.Show();
  }
  std::string ShowName() {
    const auto rows = databases.Executor().Query(kw::kAliasShow, "select AUSSTELLUNG from KONDA4");
    return rows.empty() ? "" : rows[0][0];
  }
  // Answers the next question of the message box with "Ja" and expects the given first line.
  void ExpectQuestion(const std::string& first_line) {
    driver.ExpectWindow("TFNR", [this, first_line](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], first_line);
      driver.Click(box.BtnJa);
    });
  }
  void ExpectBox(const std::string& first_line, ui::TColor color = ui::clBtnFace) {
    driver.ExpectWindow("TFNR", [this, first_line, color](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], first_line);
      EXPECT_EQ(box.Color(), color);
      driver.Enter(box);
    });
  }
  // Restores the archive folder `name` in the restore window; returns the memo's lines.
  std::vector<std::string> ExpectRestoreOf(const std::string& name) {
    auto memo = std::make_shared<std::vector<std::string>>();
    driver.ExpectWindow("TFDatenherstellen", [this, name, memo](ui::TForm&) {
      EXPECT_FALSE(restore.BtnOKDirectory.Enabled());
      int index = -1;
      for (int i = 0; i < restore.DLB1.Items().Count(); ++i)
        if (restore.DLB1.Items()[i] == name) index = i;
      ASSERT_GE(index, 0) << name;
      driver.ChooseItem(restore.DLB1, index);
      driver.DblClick(restore.DLB1);
      ASSERT_TRUE(restore.BtnOKDirectory.Enabled());
      driver.Click(restore.BtnOKDirectory);
      for (int i = 0; i < restore.Memo1.Lines().Count(); ++i) memo->push_back(restore.Memo1.Lines()[i]);
      driver.Click(restore.BtnOK);
    });
    restore_memo_ = memo;
    return {};
  }

  // A start that refuses a file: the message of a damaged file with `detail` after it, the start
  // ended, and every file byte for byte as it was.
  void ExpectTheStartRefused(const std::string& what, const std::string& detail) {
    const auto before = FilesUnder(root_guard_.Path());
    TFVeradirad main{databases};
    driver.ExpectMessage("Datenbank ist beschädigt und kann nicht vollständig gelesen werden; sie bleibt unverändert\n" +
                         detail);
    ui::Application().CreateForm(main);
    main.Show();  // without a refusal, the upgrade would run here
    EXPECT_FALSE(main.Started()) << what;
    EXPECT_TRUE(ui::Application().Terminated()) << what;
    databases.CloseAll();
    EXPECT_TRUE(FilesUnder(root_guard_.Path()) == before) << what;
    ui::Application().ResetTerminated();
  }

  kwtest::ScopedKammwerkRoot root_guard_;
  fs::path veradirad_{fs::path(root_guard_.Path()) / "ZRW/Veradirad"};
  TInstalledFiles files_{veradirad_};
  ui::THeadlessDriver driver;
  TEngineDatabases databases;
  TFNR box;
  TFNRInfo info;
  TFLogoHaupt logo;
  TFDatenherstellen restore{databases};
  std::shared_ptr<std::vector<std::string>> restore_memo_;
};

TEST_F(ArchiveRestoreTest, ArchiveDeleteAndRestoreBringTheShowBack) {
  const std::string name = "Kreisschau Musterstadt 2026";
  {
    TFVeradirad main{databases};
    main.SetMenuAction(main.BtnKonst, [&] {
      databases.Executor().Execute(kw::kAliasShow, "update KONDA4 set AUSSTELLUNG = '" + name + "'");
    });
    Start(main);
    driver.Click(main.BtnKonst);
    ASSERT_FALSE(main.Locked());
    databases.Executor().Execute(kw::kAliasShow, "insert into AUSKOPF (AUSNR, NAME) values (1, 'Muster Hans')");
    std::ofstream(veradirad_ / "Vorlagen/Kopf.rtf") << "Kopf";

    ExpectQuestion("Wollen Sie die aktuellen Ausstellungsdaten wirklich auslagern?");
    ExpectBox("Die aktuellen Ausstellungsdaten wurden in das Verzeichnis:");
    ExpectBox("Bitte überprüfen Sie vor dem Löschen der aktuellen Ausstellungsdaten, ob die Datenbank -Daten.vlt- "
              "im angegebenen Verzeichnis vorhanden ist!",
              ui::clBlue);
    driver.Click(main.BtnDatenAuslagern);
    EXPECT_TRUE(VerifyCopy(ShowFile(), (Archive(name) / "Daten.vlt").string()));
    EXPECT_TRUE(fs::is_regular_file(Archive(name) / "Vorlagen/Kopf.rtf"));
    EXPECT_TRUE(databases.Database(kw::kAliasShow).Connected()) << "the show is connected again after the archive";
    EXPECT_TRUE(main.BtnDatenLoeschen.Enabled());
    EXPECT_FALSE(main.BtnDatenHerstellen.Enabled());

    ExpectQuestion("Sind Sie sicher dass Sie die aktuelle Ausstellung löschen wollen?");
    ExpectBox("Die Ausstellungsdaten wurden gelöscht - das Programm wird jetzt automatisch beendet.");
    driver.Click(main.BtnDatenLoeschen);
    EXPECT_FALSE(main.Showing()) << "the delete ends the program";
    EXPECT_TRUE(fs::is_empty(veradirad_ / "Vorlagen"));
    EXPECT_EQ(ShowName(), "Name der Ausstellung");
  }
  ui::Application().ResetTerminated();
  logo.Timer1.SetEnabled(true);  // the splash of the new start
  TFVeradirad main{databases};
  Start(main);
  EXPECT_TRUE(main.Locked());
  EXPECT_TRUE(main.BtnDatenHerstellen.Enabled());
  ExpectRestoreOf(name);
  driver.Click(main.BtnDatenHerstellen);
  ASSERT_TRUE(restore_memo_);
  ASSERT_FALSE(restore_memo_->empty());
  EXPECT_EQ(restore_memo_->front(), "Die Ausstellung aus dem Verzeichnis:");
  EXPECT_FALSE(main.Locked());
  EXPECT_EQ(main.FAusstellung, name);
  EXPECT_EQ(databases.Executor().Query(kw::kAliasShow, "select NAME from AUSKOPF")[0][0], "Muster Hans");
  EXPECT_TRUE(fs::is_regular_file(veradirad_ / "Vorlagen/Kopf.rtf"));
  main.Close();
}

TEST_F(ArchiveRestoreTest, ARestoredOlderShowGetsItsMissingUpgradeSteps) {
  ArchiveBaseShow("Altschau 2019");
  TFVeradirad main{databases};
  Start(main);
  ExpectRestoreOf("Altschau 2019");
  driver.Click(main.BtnDatenHerstellen);
  EXPECT_EQ(main.FAusstellung, "Altschau 2019");
  const auto columns = databases.Executor().Columns(kw::kAliasShow, "KONDA4");
  ASSERT_TRUE(columns.has_value());
  EXPECT_EQ(columns->back().name, "SCRIPT_KEY2FOLGE6");
  main.Close();
}

TEST_F(ArchiveRestoreTest, ARestoreThatIsRefusedLeavesTheWorkingShowAsItWas) {
  TFVeradirad main{databases};
  Start(main);
  fs::create_directories(Archive("Leer"));
  fs::create_directories(Archive("Keine Datenbank"));
  std::ofstream(Archive("Keine Datenbank") / "Daten.vlt") << "nur ein Text";
  const TFileCheck before = CheckFile(ShowFile());
  for (const char* folder : {"Leer", "Keine Datenbank"}) {
    ExpectRestoreOf(folder);
    driver.Click(main.BtnDatenHerstellen);
    ASSERT_TRUE(restore_memo_);
    ASSERT_FALSE(restore_memo_->empty());
    EXPECT_EQ(restore_memo_->front(),
              "Die Ausstellung konnte nicht wieder hergestellt werden - Bitte überprüfen Sie die Auswahl")
        << folder;
    EXPECT_TRUE(databases.Database(kw::kAliasShow).Connected()) << "nothing was closed";
    EXPECT_TRUE(main.Locked());
  }
  databases.Database(kw::kAliasShow).Close();
  const TFileCheck after = CheckFile(ShowFile());
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.crc32, before.crc32);

  // A chosen folder outside the archive is refused too.
  restore.FDirectory = veradirad_.string();
  restore.DatenWiederherstellen();
  EXPECT_EQ(restore.Memo1.Lines()[0],
            "Die Ausstellung konnte nicht wieder hergestellt werden - Bitte überprüfen Sie die Auswahl");
  EXPECT_EQ(CheckFile(ShowFile()).crc32, before.crc32);
  main.Close();
}

// An archive copied incompletely (its first 100000 bytes), with 200 bytes changed, with a page of
// its animals' rows destroyed (whole, or its first bytes) or missing from the table's page map,
// without a table of its layout (each table of the base layout dropped in turn, AUSPOS renamed by
// one flipped bit, an upgraded show without a table its upgrade made), or holding the empty show
// is refused with its name and the reason: every file (the working show, its text blocks, the
// archives) stays byte for byte, the main window stays locked under the default name, and a sound
// archive is restored afterwards.
TEST_F(ArchiveRestoreTest, ADamagedOrEmptyArchiveLeavesTheWorkingShowAndItsTemplatesAsTheyWere) {
  ArchiveBaseShow("Gut");
  const std::vector<char> good = ReadBytes(Archive("Gut") / "Daten.vlt");
  ASSERT_GT(good.size(), 100000u);
  TFVeradirad main{databases};
  Start(main);
  databases.Database(kw::kAliasShow).Close();
  // The working show is upgraded now.
  const std::string scratch = (veradirad_ / "scratch.vlt").string();
  const auto changed = [&](const std::vector<char>& bytes, const std::string& sql) {
    WriteBytes(scratch, bytes);
    RunOnFile(scratch, sql);
    const std::vector<char> result = ReadBytes(scratch);
    fs::remove(scratch);
    return result;
  };
  struct TRefused {
    std::string name;
    std::vector<char> bytes;
    std::string reason;  // after "Die ausgelagerte Ausstellung <file> "
    std::string detail;  // in the message's further lines
  };
  std::vector<TRefused> damaged = {
      {"Abgeschnitten", std::vector<char>(good.begin(), good.begin() + 100000), "ist nicht lesbar:", ""},
      {"Verändert", DamagedAtAuspos(good), "ist nicht lesbar:", ""},
      {"Seite zerstört", DestroyedRowPage(good, kPriceMark + kAnimals / 2, 4096), "ist nicht lesbar:", ""},
      {"Seitenanfang zerstört", DestroyedRowPage(good, kPriceMark + kAnimals / 2, 64), "ist nicht lesbar:", ""},
      {"Seite nicht verzeichnet", RowPageLeftOutOfItsMap(good, kPriceMark + kAnimals / 2), "ist nicht lesbar:", ""},
      {"AUSPOR", RenamedByAFlippedBit(good, "AUSPOS"), "ist nicht lesbar:", "Die Datei enthält keine Tabelle AUSPOS."},
      {"Ohne KATUEBSCHR",
       changed(ReadBytes(ShowFile()), "update KONDA4 set AUSSTELLUNG = 'Neu'; drop table KATUEBSCHR"),
       "ist nicht lesbar:", "Die Datei enthält keine Tabelle KATUEBSCHR."},
      {"Leere Schau", ReadBytes(veradirad_ / "Inst/Daten.vlt"),
       "ist die leere Ausstellung \"Name der Ausstellung\" ohne eigene Daten.", ""}};
  for (const std::string& table : TablesBeforeUpgrade(kw::kAliasShow, {}, std::nullopt))
    damaged.push_back({"Ohne " + table, changed(good, "drop table " + table), "ist nicht lesbar:",
                       "Die Datei enthält keine Tabelle " + table + "."});
  for (const auto& [name, bytes, reason, detail] : damaged) {
    fs::create_directories(Archive(name) / "Vorlagen");
    WriteBytes(Archive(name) / "Daten.vlt", bytes);
    std::ofstream(Archive(name) / "Vorlagen/Kopf.rtf") << name;
  }
  std::ofstream(veradirad_ / "Vorlagen/Kopf.rtf") << "eigener Kopf";

  const auto before = FilesUnder(root_guard_.Path());
  for (const auto& [name, bytes, reason, detail] : damaged) {
    ASSERT_FALSE(bytes.empty()) << name;
    ExpectRestoreOf(name);
    driver.Click(main.BtnDatenHerstellen);
    ASSERT_TRUE(restore_memo_);
    ASSERT_GE(restore_memo_->size(), 2u) << name;
    EXPECT_EQ(restore_memo_->front(),
              "Die Ausstellung konnte nicht wieder hergestellt werden - Bitte überprüfen Sie die Auswahl");
    EXPECT_EQ((*restore_memo_)[1].rfind(
                  "Die ausgelagerte Ausstellung " + (Archive(name) / "Daten.vlt").string() + " " + reason, 0),
              0u)
        << (*restore_memo_)[1];
    std::string memo;
    for (const std::string& line : *restore_memo_) memo += line + "\n";
    EXPECT_NE(memo.find(detail), std::string::npos) << memo;
    EXPECT_TRUE(main.Locked()) << name;
    EXPECT_EQ(main.FAusstellung, "Name der Ausstellung");
    databases.Database(kw::kAliasShow).Close();
    EXPECT_TRUE(FilesUnder(root_guard_.Path()) == before) << name;
  }
  ExpectRestoreOf("Gut");
  driver.Click(main.BtnDatenHerstellen);
  EXPECT_FALSE(main.Locked());
  EXPECT_EQ(main.FAusstellung, "Gut");
  main.Close();
}

// An archive on a read-only medium (its files 0444): the restored text blocks are the user's
// ordinary files, with the mode of a file the user makes, and a later restore writes over them.
TEST_F(ArchiveRestoreTest, TemplatesOfAReadOnlyArchiveAreRestoredAsTheUsersOwnFiles) {
  ArchiveBaseShow("Schreibgeschützt");
  ArchiveBaseShow("Gut");
  std::ofstream(Archive("Schreibgeschützt") / "Vorlagen/Kopf.rtf") << "Kopf vom Datenträger";
  std::ofstream(Archive("Gut") / "Vorlagen/Kopf.rtf") << "Kopf von Gut";
  for (const char* file : {"Vorlagen/Kopf.rtf", "Daten.vlt"})
    fs::permissions(Archive("Schreibgeschützt") / file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const mode_t umask = ::umask(0);
  ::umask(umask);
  const fs::path kopf = veradirad_ / "Vorlagen/Kopf.rtf";

  TFVeradirad main{databases};
  Start(main);
  ExpectRestoreOf("Schreibgeschützt");
  driver.Click(main.BtnDatenHerstellen);
  EXPECT_EQ(main.FAusstellung, "Schreibgeschützt");
  EXPECT_EQ(fs::status(kopf).permissions(), static_cast<fs::perms>(0666 & ~umask));
  ExpectRestoreOf("Gut");
  driver.Click(main.BtnDatenHerstellen);
  ASSERT_TRUE(restore_memo_);
  for (const std::string& line : *restore_memo_) EXPECT_EQ(line.find("Nicht alle Vorlagen"), std::string::npos) << line;
  EXPECT_EQ(main.FAusstellung, "Gut");
  const std::vector<char> restored = ReadBytes(kopf);
  EXPECT_EQ(std::string(restored.begin(), restored.end()), "Kopf von Gut");
  main.Close();
}

// A working show that opens but cannot be read whole ends the start before the upgrade (which
// has the steps of the base layout to run) writes to it: the message names the file and says
// why, and every file stays byte for byte. The show holds animals; its damage is in the place
// that describes AUSPOS, or a page of AUSPOS's rows is destroyed (whole, or its first bytes),
// which the engine may pass over as the end of the table or as an empty page, or a page of rows
// is missing from the table's page map, which a walk through the table passes by without a word.
TEST_F(ArchiveRestoreTest, AWorkingShowThatCannotBeReadWholeEndsTheStartUntouched) {
  FillShow(ShowFile(), "Kreisschau 2026");
  const std::vector<char> good = ReadBytes(ShowFile());
  const struct {
    const char* what;
    std::vector<char> bytes;
  } damaged[] = {{"AUSPOS beschrieben", DamagedAtAuspos(good)},
                 {"Seite zerstört", DestroyedRowPage(good, kPriceMark + kAnimals / 2, 4096)},
                 {"Seitenanfang zerstört", DestroyedRowPage(good, kPriceMark + kAnimals / 2, 64)},
                 {"Seite nicht verzeichnet", RowPageLeftOutOfItsMap(good, kPriceMark + kAnimals / 2)}};
  for (const auto& [what, bytes] : damaged) {
    ASSERT_FALSE(bytes.empty()) << what;
    WriteBytes(ShowFile(), bytes);
    ExpectTheStartRefused(what, ShowFile() + ":\n");
  }
}

// A file of the start that lacks a table of its layout - dropped, or its name changed by one
// flipped bit where the file lists its tables - ends the start before the upgrade writes to any
// file: the message names the file and the table, and every file stays byte for byte. Each table
// of the base layout of the show, the address and the breed file is left out in turn; an upgraded
// show and address book also need each table their upgrade made, which it does not make again.
TEST_F(ArchiveRestoreTest, AStartFileWithoutATableOfItsLayoutEndsTheStartUntouched) {
  FillShow(ShowFile(), "Kreisschau 2026");
  const std::map<std::string, std::string> files = {{kw::kAliasShow, ShowFile()},
                                                    {kw::kAliasAddresses, databases.FilePath(kw::kAliasAddresses)},
                                                    {kw::kAliasBreeds, databases.FilePath(kw::kAliasBreeds)}};
  const auto bytes_of_files = [&] {
    std::map<std::string, std::vector<char>> bytes;
    for (const auto& [alias, file] : files) bytes[alias] = ReadBytes(file);
    return bytes;
  };
  const auto base = bytes_of_files();
  {
    TFVeradirad main{databases};
    Start(main);
    main.Close();
    databases.CloseAll();
    ui::Application().ResetTerminated();
  }
  const auto upgraded = bytes_of_files();
  struct TRow {
    std::string alias;
    std::string table;
    bool flipped;   // renamed by a flipped bit, not dropped
    bool upgraded;  // in the files after the upgrade
  };
  std::vector<TRow> rows = {{kw::kAliasShow, "AUSPOS", true, false},
                            {kw::kAliasAddresses, "ADRESSE", true, false},
                            {kw::kAliasShow, "KATUEBSCHR", true, true}};
  for (const auto& [alias, file] : files) {
    const std::vector<std::string> before = TablesBeforeUpgrade(alias, {}, std::nullopt);
    for (const std::string& table : before) rows.push_back({alias, table, false, false});
    // KONST stands for the address-book conversion, which a file without it runs again.
    for (const std::string& table : TablesAfterUpgrade(alias))
      if (std::find(before.begin(), before.end(), table) == before.end() && table != "KONST")
        rows.push_back({alias, table, false, true});
  }
  for (const auto& [alias, table, flipped, after_upgrade] : rows) {
    const std::string what = alias + " " + table + (flipped ? " umbenannt" : " fehlt") +
                             (after_upgrade ? " nach der Aktualisierung" : "");
    for (const auto& [a, file] : files) WriteBytes(file, (after_upgrade ? upgraded : base).at(a));
    const std::string file = files.at(alias);
    if (flipped)
      WriteBytes(file, RenamedByAFlippedBit(ReadBytes(file), table));
    else
      RunOnFile(file, "drop table " + table);
    ExpectTheStartRefused(what, file + ":\nDie Datei enthält keine Tabelle " + table + ".");
  }
}

// An address book of an earlier version (as the installation ships it) beside a show the upgrade
// has brought up to date: the start takes it, and the upgrade makes it whole.
TEST_F(ArchiveRestoreTest, AnAddressBookOlderThanTheShowIsUpgradedAtTheStart) {
  const std::string address_file = databases.FilePath(kw::kAliasAddresses);
  const std::vector<char> earlier = ReadBytes(address_file);
  TUpgradeHooks hooks;
  ASSERT_TRUE(TSchemaUpgrade(databases.Executor(), hooks).Run().ok);
  databases.CloseAll();
  WriteBytes(address_file, earlier);
  TFVeradirad main{databases};
  Start(main);
  EXPECT_FALSE(ui::Application().Terminated());
  EXPECT_EQ(databases.CheckTables(kw::kAliasAddresses, TablesAfterUpgrade(kw::kAliasAddresses)), "");
  main.Close();
}

// An upgrade step that fails at the start (here: the show has a table KATUEBSCHR of another
// layout, which step 9 does not recognise as its own and cannot make) names the file and says in
// German what failed, with the engine's reason after it.
TEST_F(ArchiveRestoreTest, AFailedUpgradeStepNamesTheFileAndWhatFailed) {
  RunOnFile(ShowFile(), "create table KATUEBSCHR (KUTEXT varchar(80))");
  TFVeradirad main{databases};
  driver.ExpectMessage("Die Aktualisierung der Datenbank " + ShowFile() +
                       " wurde bei Schritt 9 (SCRIPT_KATUEB) abgebrochen:\nDie Tabelle KATUEBSCHR konnte nicht angelegt "
                       "werden.\nMeldung der Datenbank: ");
  Start(main);
  main.Close();
}

TEST_F(ArchiveRestoreTest, AShowWithEntriesIsNotOverwrittenByARestore) {
  ArchiveBaseShow("Altschau 2019");
  TFVeradirad main{databases};
  Start(main);
  databases.Executor().Execute(kw::kAliasShow, "insert into AUSKOPF (AUSNR, NAME) values (1, 'Muster Hans')");
  driver.ExpectMessage("Bitte erst die aktuelle Ausstellung auslagern und/oder löschen");
  driver.Click(main.BtnDatenHerstellen);
  EXPECT_EQ(ShowName(), "Name der Ausstellung");
  main.Close();
}

TEST_F(ArchiveRestoreTest, NamesThatCannotBeAFolderAreNotArchived) {
  TFVeradirad main{databases};
  Start(main);
  for (const char* name : {"..", "CON", " Schau", "Schau/../../x"}) {
    databases.Executor().Execute(kw::kAliasShow, std::string("update KONDA4 set AUSSTELLUNG = '") + name + "'");
    ExpectBox("Unter diesem Namen kann die Ausstellung nicht ausgelagert werden!");
    main.BtnDatenAuslagernClick();
    EXPECT_FALSE(fs::exists(veradirad_ / "Ausgelagert")) << name;
    EXPECT_FALSE(main.BtnDatenLoeschen.Enabled());
  }
  main.Close();
}

TEST_F(ArchiveRestoreTest, DeleteNeedsAVerifiedArchiveOfTheCurrentShow) {
  const std::string name = "Kreisschau 2026";
  TFVeradirad main{databases};
  Start(main);
  databases.Executor().Execute(kw::kAliasShow, "update KONDA4 set AUSSTELLUNG = '" + name + "'");
  // An archive folder from an earlier time, not made by an archive of this show as it is now.
  ArchiveBaseShow("Kreisschau 2026");
  ExpectBox("Diese Ausstellung kann nicht gelöscht werden, weil keine Auslagerungsdatei erzeugt werden konnte!",
            ui::clRed);
  main.BtnDatenLoeschenClick();
  EXPECT_EQ(ShowName(), name);

  // The archive is verified; a change to the show after it is caught before the delete.
  ExpectQuestion("Wollen Sie die aktuellen Ausstellungsdaten wirklich auslagern?");
  ExpectBox("Die aktuellen Ausstellungsdaten wurden in das Verzeichnis:");
  ExpectBox("Bitte überprüfen Sie vor dem Löschen der aktuellen Ausstellungsdaten, ob die Datenbank -Daten.vlt- "
            "im angegebenen Verzeichnis vorhanden ist!",
            ui::clBlue);
  main.BtnDatenAuslagernClick();
  databases.Executor().Execute(kw::kAliasShow, "insert into AUSKOPF (AUSNR, NAME) values (7, :NAME)", {{"NAME", "Nachzügler"}});
  ExpectQuestion("Sind Sie sicher dass Sie die aktuelle Ausstellung löschen wollen?");
  ExpectBox("Diese Ausstellung kann nicht gelöscht werden, weil keine Auslagerungsdatei erzeugt werden konnte!",
            ui::clRed);
  main.BtnDatenLoeschenClick();
  EXPECT_TRUE(main.Showing());
  EXPECT_EQ(ShowName(), name);
  EXPECT_EQ(databases.Executor().Query(kw::kAliasShow, "select NAME from AUSKOPF")[0][0], "Nachzügler");
  EXPECT_FALSE(main.BtnDatenLoeschen.Enabled());
  main.Close();
}

}  // namespace
}  // namespace kw
