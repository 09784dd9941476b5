// Opens the shared dialogs under Qt's offscreen platform and saves each as a PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/core/help_dialogs.h"
#include "app/core/main_window.h"
#include "app/core/splash_window.h"
#include "app/core/test_show_databases.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/headless_driver.h"
#include "app/core/message_box.h"
#include "app/core/restore_window.h"
#include "app/core/wait_window.h"
#include "platform/rtl/paths.h"

#ifdef KW_HAVE_QT
#include "platform/qt/front_end.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
// Puts each dialog into the state worth seeing, saves it and closes it again, so that the same box
// can be reused for the next picture.
TEST(QtSmokeTest, SharedDialogsRenderAsPng) {
  // Must precede the front end, because Qt chooses its platform when its application object is
  // created.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The environment variable wins; without it the folder compiled in under the same name is used.
  const std::filesystem::path dir = std::getenv("KW_SNAPSHOT_DIR") ? std::getenv("KW_SNAPSHOT_DIR") : KW_SNAPSHOT_DIR;
  std::filesystem::create_directories(dir);
  // The process id keeps test programs running at the same time out of each other's folder.
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("kw_smoke_" + std::to_string(::getpid()));
  setenv("KAMMWERK_ROOT", root.c_str(), 1);

  // The forms are declared outside the inner block, so the front end is destroyed before them.
  TFNR box;
  TFNRInfo info;
  TFHilfe_Manuell hilfe;
  {
    qtfe::TQtFrontEnd front_end;

    box.MNR.Lines().Add("Soll die Ausstellung \"Musterschau\" wirklich gelöscht werden?");
    box.MNR.Lines().Add("");
    box.MNR.Lines().Add("Alle Meldungen, Käfig-Nummern und Ergebnisse gehen verloren.");
    box.BtnJa.SetVisible(true);
    box.BtnNein.SetVisible(true);
    box.BtnOK.SetVisible(false);
    ASSERT_TRUE(front_end.SaveSnapshot(box, (dir / "TFNR_Frage.png").string()));
    // The empty line counts too: 140 + 3 * 17 = 191.
    EXPECT_EQ(box.Height(), 191);
    box.Close();
    EXPECT_EQ(box.Height(), TFNR::kRestHeight);

    const std::string marker = rtl::MapPath(TFNRInfo::kMarkerFile);
    std::filesystem::create_directories(std::filesystem::path(marker).parent_path());
    // Without the marker the first tick would close the window instead of waiting.
    std::ofstream(marker) << "x";
    info.FModus = "EMail";
    info.FEmpfaenger = "zuechter@example.org";
    info.LInfo.SetCaption("E-Mail wird erzeugt für:");
    info.Show();
    // Calls the tick handler directly, so no real minute passes; the 62nd call is the one that
    // reports the error.
    for (int tick = 0; tick < 62; ++tick) info.Timer1Timer();
    EXPECT_TRUE(info.BtnOK.Visible());
    ASSERT_TRUE(front_end.SaveSnapshot(info, (dir / "TFNRInfo_Fehler.png").string()));
    info.Close();

    ASSERT_TRUE(front_end.SaveSnapshot(hilfe, (dir / "TFHilfe_Manuell.png").string()));
    hilfe.Close();

    // Every other help dialog, and the box at rest.
    std::unique_ptr<THilfeDialog> others[] = {
        std::make_unique<TFHilfe_Konda1AusNr>(), std::make_unique<TFHilfe_AusNr>(),
        std::make_unique<TFHilfe_Pruefsumme>(),  std::make_unique<TFHilfe_Stiftung>(),
        std::make_unique<TFHilfe_Vereine>(),     std::make_unique<TFHilfe_Spalte>(),
        std::make_unique<TFHilfe_RasseSuchen>(), std::make_unique<TFHilfe_Konda2>(),
        std::make_unique<TFHilfe_Rasse>(),       std::make_unique<TFHilfe_Reihenfg>(),
        std::make_unique<TFHilfe_Tauschen>()};
    for (auto& d : others) {
      EXPECT_TRUE(front_end.SaveSnapshot(*d, (dir / (std::string(d->ClassName()) + ".png")).string()));
      d->Close();
    }
    // The question's lines and buttons are gone since Close, so this one line appears in a plain
    // OK box.
    box.MNR.Lines().Add("Die Daten wurden gespeichert.");
    EXPECT_TRUE(front_end.SaveSnapshot(box, (dir / "TFNR_OK.png").string()));
    box.Close();
  }
  std::filesystem::remove_all(root);
  // file_size throws when the file is missing, and the limit catches a picture with next to no
  // content.
  for (const char* name : {"TFNR_Frage.png", "TFNRInfo_Fehler.png", "TFHilfe_Manuell.png"})
    EXPECT_GT(std::filesystem::file_size(dir / name), 1000u) << name;
}

// The main window locked (the empty show) and unlocked (after set-up named the show), and the
// splash window, rendered as PNGs.
TEST(QtSmokeTest, MainWindowAndSplashRenderAsPng) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::filesystem::path dir = std::getenv("KW_SNAPSHOT_DIR") ? std::getenv("KW_SNAPSHOT_DIR") : KW_SNAPSHOT_DIR;
  std::filesystem::create_directories(dir);
  kwtest::ScopedKammwerkRoot root;
  std::filesystem::create_directories(std::filesystem::path(root.Path()) / "ZRW/Veradirad");
  // The application object is shared by the tests of this process, so the terminated flag is
  // cleared before the start and once more at the end.
  ui::Application().ResetTerminated();
  {
    // The start-up runs under the headless driver, whose handlers below answer the splash window
    // and message boxes; Qt joins only once the main window is up.
    ui::THeadlessDriver driver;
    FakeDatabases databases;
    TFNR box;
    TFNRInfo info;
    TFLogoHaupt logo;
    TFVeradirad main(databases);
    // As if every window of the menu were there.
    for (ui::TButton* b : {&main.BtnKonst, &main.BtnStammdaten, &main.BtnABogen, &main.BtnKatalog, &main.BtnPreisrichter,
                           &main.BtnBewertung, &main.BtnAusPapiere, &main.BtnTierverkauf, &main.BtnSEPA, &main.BtnExport,
                           &main.BtnInfo, &main.BtnDatenAuslagern, &main.BtnDatenLoeschen, &main.BtnDatenHerstellen})
      main.SetMenuAction(*b, [] {});
    // Replaces the empty action given to BtnKonst in the loop. Its click names the show in the
    // database, which is what unlocks the main window for the second picture.
    main.SetMenuAction(main.BtnKonst, [&] { databases.show.Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau Musterstadt 2026'"); });
    // Both handlers must be in place before CreateForm, as the start may open these windows.
    driver.OnWindow("TFLogoHaupt", [&](ui::TForm&) { driver.AdvanceTime(3000); });
    driver.OnWindow("TFNR", [&](ui::TForm& f) { driver.Enter(f); });
    ui::Application().CreateForm(main);
    ASSERT_TRUE(main.Started());
    main.Show();
    ASSERT_TRUE(main.Locked());
    {
      qtfe::TQtFrontEnd front_end;
      ASSERT_TRUE(front_end.SaveSnapshot(main, (dir / "TFVeradirad_gesperrt.png").string()));
      main.BtnKonst.Click();
      ASSERT_FALSE(main.Locked());
      ASSERT_TRUE(front_end.SaveSnapshot(main, (dir / "TFVeradirad_frei.png").string()));
      // The folder has to exist before Show, because FormShow reads the archive folder to fill the
      // list.
      std::filesystem::create_directories(std::filesystem::path(root.Path()) / "ZRW/Veradirad/Ausgelagert/Musterschau");
      TFDatenherstellen restore(databases);
      restore.Show();
      driver.ChooseItem(restore.DLB1, 0);
      // Highlighting alone chooses nothing; the double click sets the directory and enables the
      // restore button.
      driver.DblClick(restore.DLB1);
      ASSERT_TRUE(front_end.SaveSnapshot(restore, (dir / "TFDatenherstellen.png").string()));
      restore.Hide();
      // Stopped so that no tick of the splash timer interferes with its picture.
      logo.Timer1.SetEnabled(false);
      ASSERT_TRUE(front_end.SaveSnapshot(logo, (dir / "TFLogoHaupt.png").string()));
      logo.Hide();
    }
    main.FormClose();
    main.Hide();
  }
  ui::Application().ResetTerminated();
  for (const char* name : {"TFVeradirad_gesperrt.png", "TFVeradirad_frei.png", "TFLogoHaupt.png", "TFDatenherstellen.png"})
    EXPECT_GT(std::filesystem::file_size(dir / name), 1000u) << name;
}
#endif

}  // namespace
}  // namespace kw
