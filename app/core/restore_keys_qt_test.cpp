// The restore window's keyboard paths under Qt with real key events: a show folder chosen with the
// arrows and opened with Return, as a double click opens it, then restored from the keyboard alone;
// then where the focus is, how many messages came, what the working show file holds, whether
// "Daten wieder herstellen" may be pressed and what the result says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/core/restore_window.h"
#include "app/core/show_folder_rules.h"
#include "app/core/test_show_databases.h"
#include "platform/rtl/paths.h"
#include "platform/testing/temp_folder.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
using qtfe::TArrow;

// `count` presses of the arrow key Down.
void Down(int count) {
  for (int i = 0; i < count; ++i) qtfe::PressArrow(TArrow::kDown);
}

TEST(RestoreKeysQtTest, AShowIsChosenAndRestoredByKeysAlone) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // unless the run names another
  kwtest::ScopedKammwerkRoot root;
  const std::filesystem::path archive = rtl::MapPath(kArchiveRoot);
  // Listed by name: "Kreisschau 2024", "Leer" (no show file), "Musterschau".
  FakeDatabases::WriteDatabaseFile(archive / "Kreisschau 2024" / kShowFileName, "Kreisschau 2024");
  std::filesystem::create_directories(archive / "Leer");
  FakeDatabases::WriteDatabaseFile(archive / "Musterschau" / kShowFileName, "Musterschau");
  FakeDatabases databases;
  databases.show.Run("update KONDA4 set AUSSTELLUNG = 'Musterschau'");
  TFNR box;
  TFDatenherstellen restore(databases);
  const std::string show_file = databases.FilePath(kAliasShow);
  const auto empty_show = [&] { FakeDatabases::WriteDatabaseFile(show_file, "Name der Ausstellung"); };
  const auto stored = [&] {
    std::ifstream in(show_file, std::ios::binary);
    std::string show{std::istreambuf_iterator<char>(in), {}};
    show.erase(0, sizeof(FakeDatabases::kMagic) - 1);
    const std::string result = restore.Memo1.Lines().Count() > 0 ? restore.Memo1.Lines()[0] : "";
    return show + ", Knopf " + (restore.BtnOKDirectory.Enabled() ? "an" : "aus") + ", " +
           std::filesystem::path(restore.FDirectory).filename().string() + ", " + result;
  };
  const std::string restored = "Die Ausstellung aus dem Verzeichnis:";
  const std::string refused =
      "Die Ausstellung konnte nicht wieder hergestellt werden - Bitte überprüfen Sie die Auswahl";
  std::vector<kwtest::TKeyboardRow> rows = {
      // Highlighting a folder chooses nothing: the button waits for the folder to be opened.
      {"Pfeile zu Musterschau", empty_show, [] { Down(3); }, "DLB1", 0, "Name der Ausstellung, Knopf aus, , "},
      {"Pfeile zu Musterschau, Leertaste", empty_show, [] {
         Down(3);
         qtfe::TypeAtKeyboard(" ");
       },
       "DLB1", 0, "Name der Ausstellung, Knopf aus, , "},
      // Return opens the highlighted folder as a double click does; a second Return opens it again
      // and never presses the default button "Daten wieder herstellen" from the list.
      {"Pfeile zu Musterschau, Return", empty_show, [] {
         Down(3);
         kwtest::Return();
       },
       "DLB1", 0, "Name der Ausstellung, Knopf an, Musterschau, "},
      {"Pfeile zu Musterschau, Return, Return", empty_show, [] {
         Down(3);
         kwtest::Return();
         kwtest::Return();
       },
       "DLB1", 0, "Name der Ausstellung, Knopf an, Musterschau, "},
      {"Musterschau geöffnet, Pfeil zu Kreisschau 2024", empty_show, [] {
         Down(3);
         kwtest::Return();
         qtfe::PressArrow(TArrow::kUp);
         qtfe::PressArrow(TArrow::kUp);
       },
       "DLB1", 0, "Name der Ausstellung, Knopf an, Musterschau, "},
      // Restored from the keyboard: Tab off the list and Return (the default button), or Tab to
      // the button and Return or Space; "OK" has the focus after it and Return closes the window.
      {"Musterschau geöffnet, Tab, Return", empty_show, [] {
         Down(3);
         kwtest::Return();
         kwtest::Tab();
         kwtest::Return();
       },
       "BtnOK", 0, "Musterschau, Knopf aus, Musterschau, " + restored},
      {"Musterschau geöffnet, Tab zum Knopf, Leertaste, Return", empty_show, [] {
         Down(3);
         kwtest::Return();
         kwtest::Tab();
         kwtest::Tab();
         qtfe::TypeAtKeyboard(" ");
         kwtest::Return();
       },
       "(zu)", 0, "Musterschau, Knopf aus, Musterschau, " + restored},
      {"Kreisschau 2024 geöffnet, Tab, Tab, Return", empty_show, [] {
         Down(1);
         kwtest::Return();
         kwtest::Tab();
         kwtest::Tab();
         kwtest::Return();
       },
       "BtnOK", 0, "Kreisschau 2024, Knopf aus, Kreisschau 2024, " + restored},
      // A folder without a show file: nothing restored, the working show kept.
      {"Leer geöffnet, Tab, Return", empty_show, [] {
         Down(2);
         kwtest::Return();
         kwtest::Tab();
         kwtest::Return();
       },
       "BtnOK", 0, "Name der Ausstellung, Knopf aus, Leer, " + refused},
  };
  // Held, each Return acts once: the folder is opened, the show restored, and "OK" is left
  // waiting, whether the restore came by the default button or by Return on it.
  rows.push_back(kwtest::HeldReturn(rows[5]));
  rows.push_back(kwtest::HeldReturn(rows[7]));
  kwtest::RunKeyboardTable(restore, rows, stored, [&] { qtfe::PressAlt(restore.BtnOK.Visible() ? 'o' : 'a'); });
}
#endif

}  // namespace
}  // namespace kw
