// The program's registration as main() builds it, on a data folder made from the medium: every
// button the main window enables opens its window, locked and unlocked.
#include "app/program/program_windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/program/program_test_support.h"
#include "platform/report/rtf.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// Runs the built program through a headless driver and scans the source tree for rules that its
// windows must keep. The first two tests follow one path: main form created, start confirmed,
// remaining forms created, main window shown, then clicks on its menu. Windows open while a click
// is still running, so a test announces each window and its handler before the click that opens
// it. The last two tests read the sources instead: one matches the window pointers declared in
// headers against those that the fixture has set, the other looks for SQL text in window sources.
class ProgramWindowsTest : public kwtest::TProgramSuite {
 protected:
  // The base has to be set up first, and the handler has to be in place before a test creates the
  // main form. OnWindow leaves the logo window optional, while ExpectWindow makes a window that
  // never opens a failure in TearDown.
  void SetUp() override {
    TProgramSuite::SetUp();
    driver.OnWindow("TFLogoHaupt", [&](ui::TForm&) { driver.AdvanceTime(3000); });
  }
  // This is what gives Opens its force, as Opens itself asserts nothing: a click that opens no
  // window leaves its expectation pending and fails here. The check reads the driver, so it runs
  // before the base tears down.
  void TearDown() override {
    EXPECT_TRUE(driver.PendingExpectations().empty()) << ::testing::PrintToString(driver.PendingExpectations());
    TProgramSuite::TearDown();
  }
  // The tests compare the result with a complete set, so a button that is enabled unexpectedly
  // fails as well as one that is not. BtnDatenLoeschen is listed although neither expected set
  // names it, which checks that it stays disabled in both states. A button added to the menu must
  // be added here too, or its state goes unnoticed. BtnEnde is left out, so the expected sets do
  // not name it.
  std::set<std::string> EnabledMenuButtons() {
    std::set<std::string> names;
    for (ui::TButton* b : {&main.BtnKonst, &main.BtnStammdaten, &main.BtnABogen, &main.BtnKatalog,
                           &main.BtnPreisrichter, &main.BtnBewertung, &main.BtnAusPapiere, &main.BtnTierverkauf,
                           &main.BtnSEPA, &main.BtnExport, &main.BtnInfo, &main.BtnDatenAuslagern,
                           &main.BtnDatenLoeschen, &main.BtnDatenHerstellen})
      if (b->Enabled()) names.insert(b->Name());
    return names;
  }
  // Clicks `button` and expects the window `window` to open; it is closed again at once.
  void Opens(ui::TButton& button, const std::string& window) {
    // The handler closes the form from inside, which lets the click below return; the order of
    // these two lines therefore matters.
    driver.ExpectWindow(window, [](ui::TForm& form) { form.Close(); });
    driver.Click(button);
  }
};

TEST_F(ProgramWindowsTest, EveryEnabledButtonOpensItsWindow) {
  // The first start's hint.
  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(windows.nr); });
  ui::Application().CreateForm(main);
  ASSERT_TRUE(main.Started());
  // Created only after the main form reports that it has started; the ASSERT above ends the test
  // otherwise, so no click runs against a half-started program.
  for (ui::TForm* form : windows.Forms()) ui::Application().CreateForm(*form);
  main.Show();

  // Locked: the general data and the restore.
  EXPECT_EQ(EnabledMenuButtons(), (std::set<std::string>{"BtnKonst", "BtnInfo", "BtnDatenHerstellen"}));
  Opens(main.BtnDatenHerstellen, "TFDatenherstellen");
  // The general data name the show, which unlocks the menu.
  driver.ExpectWindow("TFKonst", [&](ui::TForm&) {
    // Nested because TFKonda4 opens from a click inside TFKonst: it is announced while TFKonst is
    // being handled, the click on BtnKonda4 runs this inner handler to its end, and only then does
    // BtnEnde leave TFKonst.
    driver.ExpectWindow("TFKonda4", [&](ui::TForm&) {
      driver.Type(windows.setup.konda4.EdAusstellung, "Kreisschau Musterstadt 2026");
      driver.Type(windows.setup.konda4.EdTerminvon, "01.11.2026");
      driver.Type(windows.setup.konda4.EdTerminbis, "02.11.2026");
      driver.Click(windows.setup.konda4.BtnOK);
    });
    driver.Click(windows.setup.konst.BtnKonda4);
    driver.Click(windows.setup.konst.BtnEnde);
  });
  driver.Click(main.BtnKonst);
  // Read straight after the click returns, so the menu has to unlock within the same session,
  // without a restart.
  EXPECT_FALSE(main.Locked());

  // Unlocked: each button with a window opens it; the archive has its own question.
  EXPECT_EQ(EnabledMenuButtons(),
            (std::set<std::string>{"BtnKonst", "BtnStammdaten", "BtnABogen", "BtnKatalog", "BtnPreisrichter",
                                   "BtnBewertung", "BtnAusPapiere", "BtnTierverkauf", "BtnSEPA", "BtnExport", "BtnInfo",
                                   "BtnDatenAuslagern", "BtnDatenHerstellen"}));
  Opens(main.BtnKonst, "TFKonst");
  Opens(main.BtnStammdaten, "TFStammdaten");
  Opens(main.BtnABogen, "TFAuskopf");
  Opens(main.BtnKatalog, "TFKatalog");
  Opens(main.BtnPreisrichter, "TFPreisrichter");
  Opens(main.BtnBewertung, "TFBewert");
  Opens(main.BtnAusPapiere, "TFAusFormulare");
  // The sales menu first notes that no commission is set.
  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(windows.nr); });
  Opens(main.BtnTierverkauf, "TFTierverkauf");
  Opens(main.BtnSEPA, "TFSEPA");
  Opens(main.BtnExport, "TFExportieren");
  Opens(main.BtnInfo, "TFTextdatei_erzeugen");
  // Opens does not fit here, because TFNR is the shared message window and its name alone proves
  // little. The first line identifies the question, and the answer is No.
  driver.ExpectWindow("TFNR", [&](ui::TForm&) {
    EXPECT_EQ(windows.nr.MNR.Lines()[0], "Wollen Sie die aktuellen Ausstellungsdaten wirklich auslagern?");
    driver.Click(windows.nr.BtnNein);
  });
  driver.Click(main.BtnDatenAuslagern);
  driver.Click(main.BtnEnde);
}

TEST_F(ProgramWindowsTest, TheDocumentViewerListsAndOpensTheDocumentsOfTheMedium) {
  // The folder Beschreibung as the installer fills it from the medium that the build made.
  const std::filesystem::path medium = std::filesystem::path(KW_MEDIUM_DIR) / "ZRW/Veradirad/Beschreibung";
  // MapPath turns the program's Windows path into the path used on the test machine, so the files
  // land where the viewer looks for them.
  const std::string target = rtl::MapPath("C:\\ZRW\\Veradirad\\Beschreibung");
  std::filesystem::create_directories(target);
  // The copy is flat and strict: copy_file throws if a target file already exists or if an entry
  // is a folder, so Beschreibung must hold plain files only.
  for (const auto& entry : std::filesystem::directory_iterator(medium))
    std::filesystem::copy_file(entry.path(), std::filesystem::path(target) / entry.path().filename());

  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(windows.nr); });
  ui::Application().CreateForm(main);
  ASSERT_TRUE(main.Started());
  for (ui::TForm* form : windows.Forms()) ui::Application().CreateForm(*form);
  main.Show();
  TFTextdatei_erzeugen& viewer = windows.papers.textdatei_erzeugen;
  driver.ExpectWindow("TFTextdatei_erzeugen", [&](ui::TForm&) {
    std::vector<std::string> listed;
    for (int i = 0; i < viewer.FLBBeschreibung.Items().Count(); ++i) listed.push_back(viewer.FLBBeschreibung.Items()[i]);
    // The order counts as well as the names, since the next step picks index 1 and relies on it
    // being Programmbeschreibung.rtf.
    ASSERT_EQ(listed, (std::vector<std::string>{"A-Bogen-Vorschlag.rtf", "Programmbeschreibung.rtf"}));
    driver.ChooseItem(viewer.FLBBeschreibung, 1);
    // rfind with position 0 can match only at the very start, so this tests for a prefix. The dash
    // here and the umlaut in the next check also show that non-ASCII characters of the RTF arrive
    // as UTF-8.
    EXPECT_EQ(viewer.RESerienbrief.Text().rfind("Kammwerk – Beschreibung des Programms\n", 0), 0u)
        << viewer.RESerienbrief.Text().substr(0, 200);
    EXPECT_NE(viewer.RESerienbrief.Text().find("A-(Melde-)Bögen erfassen"), std::string::npos);
    viewer.Close();
  });
  driver.Click(main.BtnInfo);
  driver.Click(main.BtnEnde);

  // The A-Bogen proposal has room for what the entry forms take, championships with their fee
  // among them, and its fee lines' "=" stand one under the other.
  const std::string proposal = rpt::LoadRtfFile(target + "/A-Bogen-Vorschlag.rtf").PlainText();
  EXPECT_NE(proposal.find("Meisterschaften\n"), std::string::npos);
  EXPECT_NE(proposal.find("DM = Deutscher Meister"), std::string::npos);
  std::istringstream lines(proposal);
  std::set<std::size_t> columns;
  int fee_lines = 0;
  for (std::string line; std::getline(lines, line);) {
    // The search text begins with the equals sign, so the position found is the byte offset of
    // that sign.
    const std::size_t equals = line.find("= ____________ €");
    if (equals == std::string::npos) continue;
    ++fee_lines;
    // Columns are counted in characters, not bytes, because an umlaut takes two bytes in UTF-8:
    // "Käfig " is 7 bytes long but puts the sign at column 6. Byte offsets would report aligned
    // lines as uneven.
    columns.insert(rtl::Utf8Length(line.substr(0, equals)));
    if (line.rfind("Meisterschaft(en)", 0) == 0) EXPECT_NE(line.find("zu je"), std::string::npos) << line;
  }
  EXPECT_EQ(fee_lines, 7);
  // A set keeps each column once, so size 1 means that all fee lines agree. The count of 7 above
  // is needed as well, since a single recognised line would also give size 1.
  EXPECT_EQ(columns.size(), 1u);
}

// Every window's global pointer by name. A window whose header declares a global that is missing
// here fails below, so a new window cannot be left out of this check.
#define KW_GLOBAL(name) {#name, static_cast<const void*>(name)}
// The map holds the pointers' values at the moment of the call, so it has to be built after the
// windows exist. The macro makes the key from the identifier itself, so a name and its pointer
// cannot drift apart.
std::map<std::string, const void*> WindowGlobals() {
  return {
      KW_GLOBAL(FAbteilung), KW_GLOBAL(FAbwPreisgeld), KW_GLOBAL(FAbwPreisgeldSV), KW_GLOBAL(FAbwPreisgeldVW),
      KW_GLOBAL(FAdrAufkl), KW_GLOBAL(FAdrAufklFormat), KW_GLOBAL(FAdrAufklSachPreise), KW_GLOBAL(FAdrAufklStamm),
      KW_GLOBAL(FAdrAufkl_Endlos), KW_GLOBAL(FAdrSuch), KW_GLOBAL(FAdresse), KW_GLOBAL(FAusFormulare),
      KW_GLOBAL(FAusStiftungen), KW_GLOBAL(FAuskopf), KW_GLOBAL(FAusmstr), KW_GLOBAL(FAuspos),
      KW_GLOBAL(FAusstellung), KW_GLOBAL(FAusver), KW_GLOBAL(FAusver2spaltig), KW_GLOBAL(FBBogen),
      KW_GLOBAL(FBetreffAnrede), KW_GLOBAL(FBewErf), KW_GLOBAL(FBewKart), KW_GLOBAL(FBewKartA4),
      KW_GLOBAL(FBewKartAufkl), KW_GLOBAL(FBewKartNeutral), KW_GLOBAL(FBewKartNeutralA4), KW_GLOBAL(FBewert),
      KW_GLOBAL(FBewertPG), KW_GLOBAL(FCodieren), KW_GLOBAL(FDatenherstellen), KW_GLOBAL(FEMailErzeugen),
      KW_GLOBAL(FEingaben), KW_GLOBAL(FEinzahlListe), KW_GLOBAL(FExportieren), KW_GLOBAL(FFarbsuch), KW_GLOBAL(FFn),
      KW_GLOBAL(FFormkopfdatei_erzeugen), KW_GLOBAL(FGrossePreise), KW_GLOBAL(FGruppenAnz),
      KW_GLOBAL(FHilfe_Preisrichter), KW_GLOBAL(FInhaltVerz), KW_GLOBAL(FKatDinA4), KW_GLOBAL(FKatUeb),
      KW_GLOBAL(FKatalog), KW_GLOBAL(FKatalogDruckAufruf), KW_GLOBAL(FKatalogNacharbeiten),
      KW_GLOBAL(FKatalogVorarbeiten), KW_GLOBAL(FKatalogisieren), KW_GLOBAL(FKonda1), KW_GLOBAL(FKonda2),
      KW_GLOBAL(FKonda3), KW_GLOBAL(FKonda4), KW_GLOBAL(FKonst), KW_GLOBAL(FLogoHaupt), KW_GLOBAL(FManuell),
      KW_GLOBAL(FMehrals3inFolge), KW_GLOBAL(FMeisterschaft), KW_GLOBAL(FNR), KW_GLOBAL(FNRInfo),
      KW_GLOBAL(FPRAnzRasseFarbe), KW_GLOBAL(FPRAnzTiere), KW_GLOBAL(FPRDruckProgramme), KW_GLOBAL(FPRList),
      KW_GLOBAL(FPRListA4), KW_GLOBAL(FPRPreisVerteilung), KW_GLOBAL(FPRPreisVorbelegung),
      KW_GLOBAL(FPRPreisverStiftung), KW_GLOBAL(FPRPruef), KW_GLOBAL(FPRVerzeichnis), KW_GLOBAL(FPreint),
      KW_GLOBAL(FPreintSuch), KW_GLOBAL(FPreisAnzahl), KW_GLOBAL(FPreisgeld), KW_GLOBAL(FPreisgeldList),
      KW_GLOBAL(FPreisrichter), KW_GLOBAL(FQRVereinsmeister), KW_GLOBAL(FQR_InhaltverzFarbe),
      KW_GLOBAL(FQR_MeisterGruppen), KW_GLOBAL(FQR_Meisterschaft), KW_GLOBAL(FQR_PRPVListe),
      KW_GLOBAL(FQR_PRPVListeKolmsee), KW_GLOBAL(FQR_PRPreise), KW_GLOBAL(FQR_SSGemeldet),
      KW_GLOBAL(FQR_Serienbrief), KW_GLOBAL(FQR_Sonderschauen), KW_GLOBAL(FQR_Spendlist),
      KW_GLOBAL(FQR_SpendlistAussteller), KW_GLOBAL(FQR_SpendlistSOV), KW_GLOBAL(FQR_Vvpfl), KW_GLOBAL(FRasse),
      KW_GLOBAL(FRasseFarbe), KW_GLOBAL(FRasseVerz), KW_GLOBAL(FRasse_Latein), KW_GLOBAL(FRassuch),
      KW_GLOBAL(FReihenfg), KW_GLOBAL(FReihenfgKomfort), KW_GLOBAL(FRingkarte), KW_GLOBAL(FRingkarteMstr),
      KW_GLOBAL(FSAS), KW_GLOBAL(FSEPA), KW_GLOBAL(FSerienbrief), KW_GLOBAL(FStamm_EMail),
      KW_GLOBAL(FStamm_Laender), KW_GLOBAL(FStamm_PRR), KW_GLOBAL(FStamm_PRRSuchen), KW_GLOBAL(FStamm_VereinSuchen),
      KW_GLOBAL(FStammdaten), KW_GLOBAL(FTBAusFormulare), KW_GLOBAL(FTBVpflPR), KW_GLOBAL(FTVKBelegeNeutral),
      KW_GLOBAL(FTauschen), KW_GLOBAL(FTextdatei_erzeugen), KW_GLOBAL(FTierverkauf), KW_GLOBAL(FTvkBelege),
      KW_GLOBAL(FTvkDirekt), KW_GLOBAL(FTvkDirektBelegeA4), KW_GLOBAL(FTvkDirektBelegeAL), KW_GLOBAL(FTvkErf),
      KW_GLOBAL(FTvkListe), KW_GLOBAL(FVTiere), KW_GLOBAL(FVeradirad), KW_GLOBAL(FVerein),
      KW_GLOBAL(FVerein_Suchen), KW_GLOBAL(FVereinsmeister), KW_GLOBAL(FVeterinaer), KW_GLOBAL(FVorverpflichtung),
  };
}
#undef KW_GLOBAL

// The globals that the program's headers declare ("inline TF... * F... = nullptr;").
std::set<std::string> DeclaredWindowGlobals() {
  // The pattern expects the declaration at the start of a line and in exactly this spacing:
  // "inline TFKonst* FKonst = nullptr;" yields "FKonst". A declaration that is indented or spaced
  // differently is not collected.
  const std::regex global(R"(^inline T\w+\* (F\w+) = nullptr;)");
  std::set<std::string> names;
  // The parent of the schema folder is the root of the walk, so headers in all its subfolders
  // count. KW_SCHEMA_DIR must not end in a slash, as parent_path would then strip only the slash.
  const std::filesystem::path app = std::filesystem::path(KW_SCHEMA_DIR).parent_path();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(app)) {
    if (entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    std::smatch match;
    for (std::string line; std::getline(in, line);)
      if (std::regex_search(line, match, global)) names.insert(match[1]);
  }
  return names;
}

// A file that cannot be opened gives an empty string rather than an error.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The source files of the windows: the .cpp beside each header that declares a window class
// (deriving from ui::TForm, directly or through another window class) and no report (a report
// file declares the reports' entry point `Ausgeben`, and its query is the report exception).
std::vector<std::filesystem::path> WindowSourceFiles() {
  const std::filesystem::path app = std::filesystem::path(KW_SCHEMA_DIR).parent_path();
  // Each header is read once and kept, because the search below may go over all of them several
  // times.
  std::map<std::filesystem::path, std::string> headers;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(app))
    if (entry.path().extension() == ".h") headers[entry.path()] = FileText(entry.path());
  // Captures the class name and its first public base as written. The base must be spelled
  // "ui::TForm" to match the starting entry below; a bare "TForm" would not.
  const std::regex derived(R"(class (\w+)\s*(?:final\s*)?:\s*public\s+([\w:]+))");
  std::set<std::string> windows{"ui::TForm"};
  // Repeats until a pass adds no name, because a derived class may stand in a header that comes
  // before its base's. If B derives from A and A from ui::TForm, with B's header first, pass one
  // adds A, pass two adds B and pass three adds nothing and ends the loop.
  for (std::size_t known = 0; known != windows.size();) {
    known = windows.size();
    for (const auto& [path, text] : headers)
      for (std::sregex_iterator it(text.begin(), text.end(), derived), end; it != end; ++it)
        if (windows.count((*it)[2])) windows.insert((*it)[1]);
  }
  std::vector<std::filesystem::path> files;
  for (const auto& [path, text] : headers) {
    bool declares_window = false;
    for (std::sregex_iterator it(text.begin(), text.end(), derived), end; it != end; ++it)
      declares_window = declares_window || windows.count((*it)[2]) > 0;
    std::filesystem::path source = path;
    source.replace_extension(".cpp");
    // A window declared wholly in its header has no .cpp beside it and is passed over.
    if (declares_window && text.find("Ausgeben(") == std::string::npos && std::filesystem::exists(source))
      files.push_back(source);
  }
  return files;
}

// A window runs its statements through its folder's store; the one exception is a grid that
// shows a fixed query through a data-aware query, whose select stands in the query's SetSQL.
TEST(ProgramStructureTest, WindowsHoldNoSqlButTheirGridQueries) {
  // Compared by file name without folder, so a renamed source must be renamed here too.
  const std::set<std::string> grid_windows = {"heading_window.cpp", "address_search.cpp", "breed_editor.cpp",
                                              "breed_search.cpp",   "club_search.cpp",    "club_window.cpp",
                                              "country_window.cpp"};
  // Matches from a quote to an SQL keyword on the same line, in any letter case. "update" counts
  // only with a following name and "set", and "delete" only with "from", so ordinary message texts
  // with these words do not match.
  const std::regex sql(R"("[^"\n]*\b(select|insert\s+into|update\s+\w+\s+set|delete\s+from)\b)",
                       std::regex::icase);
  const std::vector<std::filesystem::path> files = WindowSourceFiles();
  // Guards against a pass with nothing checked, as an empty file list would never enter the loop.
  ASSERT_GT(files.size(), 50u);
  for (const std::filesystem::path& file : files) {
    const std::string text = FileText(file);
    for (std::sregex_iterator it(text.begin(), text.end(), sql), end; it != end; ++it) {
      const std::size_t at = static_cast<std::size_t>(it->position());
      // The statement the text stands in, from the end of the previous one.
      const std::size_t begin = text.find_last_of(";{}", at);
      const std::string statement = text.substr(begin == std::string::npos ? 0 : begin, at - begin);
      // Both conditions are needed: a listed file may hold SQL only inside a SetSQL call. For
      // `query.SetSQL("select` the statement text ends just before the quote and still contains
      // "SetSQL(".
      const bool grid_query = grid_windows.count(file.filename().string()) > 0 &&
                              statement.find("SetSQL(") != std::string::npos;
      EXPECT_TRUE(grid_query) << file.string() << " holds SQL text outside a grid's query: "
                              << text.substr(at, 60);
    }
  }
}

// No form is created here, so the pointers must already be set by what the fixture builds.
TEST_F(ProgramWindowsTest, TheRegistrationSetsEveryWindowGlobal) {
  const std::map<std::string, const void*> globals = WindowGlobals();
  const std::set<std::string> declared = DeclaredWindowGlobals();
  // An empty set would let the loop pass without comparing anything, for instance if the
  // declarations changed their form.
  ASSERT_FALSE(declared.empty());
  for (const std::string& name : declared) {
    const auto it = globals.find(name);
    if (it == globals.end()) {
      ADD_FAILURE() << name << " is declared but not listed in WindowGlobals()";
      // Goes on to the next name, so one run reports all unlisted globals, and the end iterator is
      // not dereferenced below.
      continue;
    }
    EXPECT_NE(it->second, nullptr) << name << " is not set by the program's registration";
  }
}

}  // namespace
}  // namespace kw
