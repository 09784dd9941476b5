// Renders the breed standard's windows under Qt's offscreen platform as PNGs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/message_box.h"
#include "app/masterdata/breed_editor.h"
#include "app/masterdata/breed_latin.h"
#include "app/masterdata/breed_quick_search.h"
#include "app/masterdata/breed_rules.h"
#include "app/masterdata/breed_search.h"
#include "app/masterdata/breed_store.h"
#include "app/masterdata/breed_tools.h"
#include "app/masterdata/show_test_suite.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_smoke_support.h"
#include "platform/qt/qt_user.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
using BreedQtSmokeTest = kwtest::TQtSmokeSuite<kwtest::TShowSuite>;

// Renders the three pick lists on their own, with their search inputs set directly instead of by a
// calling window.
TEST_F(BreedQtSmokeTest, PickListsRenderAsPng) {
  const auto dir = kwtest::OffscreenSnapshotDir();
  TFRassuch rassuch;
  TFFarbsuch farbsuch;
  TFGruppenAnz gruppen;
  {
    // The front end lives in a block of its own: it is gone before the files are checked, and the
    // windows, declared outside, outlive it.
    qtfe::TQtFrontEnd front_end;
    rassuch.FRasseText = "Orp";
    rassuch.FSuchArt = 0;
    ASSERT_TRUE(front_end.SaveSnapshot(rassuch, (dir / "TFRassuch.png").string()));
    // Each window is hidden before the next is rendered, so only one shows at a time.
    rassuch.Hide();
    farbsuch.FGruppe = "030";
    farbsuch.FRasse = "030";
    farbsuch.Rasse_Text.SetText("Wyandotten");
    farbsuch.EdBemerkung.SetText("auch als Zwerge");
    ASSERT_TRUE(front_end.SaveSnapshot(farbsuch, (dir / "TFFarbsuch.png").string()));
    farbsuch.Hide();
    ASSERT_TRUE(front_end.SaveSnapshot(gruppen, (dir / "TFGruppenAnz.png").string()));
    gruppen.Hide();
  }
  // Only a rough check that something was drawn: file_size throws for a missing file, and a nearly
  // empty one stays under the limit. The pictures' content isn't compared.
  for (const char* name : {"TFRassuch.png", "TFFarbsuch.png", "TFGruppenAnz.png"})
    EXPECT_GT(std::filesystem::file_size(dir / name), 1000u) << name;
}

TEST_F(BreedQtSmokeTest, EditorRendersAsPng) {
  const auto dir = kwtest::OffscreenSnapshotDir();
  TFNR box;
  TFRasseFarbe editor(Engine());
  {
    qtfe::TQtFrontEnd front_end;
    ASSERT_TRUE(front_end.SaveSnapshot(editor, (dir / "TFRasseFarbe_leer.png").string()));
    editor.EdGruppe.SetText("030");
    editor.EdGruppetext.SetText("Hühner");
    editor.EdRasse.SetText("030");
    // Setting the text from code is no leaving of the field, so the exit handler is called by
    // hand, after group and breed key are both in place.
    editor.EdRasseExit();  // loads the breed and proposes the next colour key
    editor.EdFarbetext.SetText("blau-gesäumt");
    ASSERT_TRUE(front_end.SaveSnapshot(editor, (dir / "TFRasseFarbe.png").string()));
    // Proposals go up in tens, so 030 follows a highest stored colour key of 020.
    EXPECT_EQ(editor.EdFarbe.Text(), "030");
    editor.Hide();
  }
  EXPECT_GT(std::filesystem::file_size(dir / "TFRasseFarbe.png"), 1000u);
}

TEST_F(BreedQtSmokeTest, ToolsRenderAsPng) {
  const auto dir = kwtest::OffscreenSnapshotDir();
  TFNR box;
  TFRasse tools(Engine());
  {
    qtfe::TQtFrontEnd front_end;
    ASSERT_TRUE(front_end.SaveSnapshot(tools, (dir / "TFRasse_leer.png").string()));
    // As after "Rasse suchen" for the Wyandotten, a drag and "erzeugen".
    tools.EdSuchRasse_Text.SetText("Wyandotten");
    tools.EdRasse.SetText("030");
    tools.EdGruppe.SetText("030");
    tools.EdGruppeText.SetText("Hühner");
    tools.EdKaefiggroesse.SetText("060");
    // Column 1 holds the colour's name and column 2 its key; colours start at row 1.
    tools.SGrdFarbe.SetCells(1, 1, "silber-schwarzgesäumt");
    tools.SGrdFarbe.SetCells(1, 2, "weiß");
    // The buttons are enabled by hand because the state is put together field by field, without a
    // search.
    tools.BtnErzeugen.SetEnabled(true);
    tools.BtnSpeichern.SetEnabled(true);
    tools.BtnErzeugenClick();
    tools.EdKopieRasse.SetText("040");
    tools.EdKopieRasseKeyPress();
    ASSERT_TRUE(front_end.SaveSnapshot(tools, (dir / "TFRasse.png").string()));
    // BtnErzeugenClick numbers the rows in tens, so the second colour gets 020.
    EXPECT_EQ(tools.SGrdFarbe.Cells(2, 2), "020");
    tools.Hide();
  }
  EXPECT_GT(std::filesystem::file_size(dir / "TFRasse.png"), 1000u);
}

// The colour grid of "Kopieren / Reihenfolge verändern" with the real mouse and keys: a colour
// dragged by its grey cell to another row moves there and every key is cleared, as the window's
// note promises; Return after renaming a colour ends the edit and keeps the grid and the breed.
TEST_F(BreedQtSmokeTest, ColourRowsMoveWithTheMouseAndReturnKeepsTheGrid) {
  // Called for its effect alone, before the front end is created; this test writes no picture.
  kwtest::OffscreenSnapshotDir();
  TBreedStore store(Engine());
  store.SaveBreed({"051", "901", "Qtkröpfer", "", "045", ""});
  const char* names[] = {"A-weiß", "B-schwarz", "C-blau"};
  // The keys become 010, 020 and 030 for i = 0, 1 and 2.
  for (int i = 0; i < 3; ++i) store.SaveColour({"051", "901", ThreeDigitKey((i + 1) * 10), names[i], ""});
  TFNR box;
  TFRassuch rassuch;
  TFRasse tools(Engine());
  // Reads the grid as "key name" per row. A cleared key leaves just the blank in front, e.g. "
  // C-blau".
  const auto rows = [&] {
    std::vector<std::string> shown;
    for (int r = 1; r <= 3; ++r) shown.push_back(tools.SGrdFarbe.Cells(2, r) + " " + tools.SGrdFarbe.Cells(1, r));
    return shown;
  };
  // Filled inside the callbacks and compared only after the breed has been deleted, so a mismatch
  // leaves no test data behind.
  std::vector<std::string> loaded, dragged, renamed;
  std::string breed_after_return;
  {
    qtfe::TQtFrontEnd front_end;
    qtfe::TModalWatch watch(10000);
    // ShowModal blocks until the window closes, so all the user's steps are queued before it, and
    // the pick list's step before the click that opens the list.
    qtfe::WhenShown(tools, [&] {
      qtfe::TypeAtKeyboard("Qtkröpfer");
      qtfe::WhenShown(rassuch, [&] { qtfe::TypeAtKeyboard("\r"); });
      EXPECT_TRUE(qtfe::MouseClick(tools.BtnRasseSuchen));
      // The keyboard is the window's again once the pick list has gone.
      qtfe::WhenShown(tools, [&] {
        loaded = rows();
        // Drags by column 0 from row 1 to row 3: "A-weiß" goes to the end and the other two move
        // up one.
        EXPECT_TRUE(qtfe::MouseDragCell(tools.SGrdFarbe, 0, 1, 0, 3));
        dragged = rows();
        // After the drag, row 2 holds "C-blau", which is the name that "grau" replaces.
        EXPECT_TRUE(qtfe::MouseClickCell(tools.SGrdFarbe, 1, 2));
        qtfe::TypeAtKeyboard("grau\r");
        renamed = rows();
        // Still 901 shows that Return only ended the cell edit and didn't reset the form.
        breed_after_return = tools.EdRasse.Text();
        EXPECT_TRUE(qtfe::MouseClick(tools.BtnEnde));
      });
    });
    tools.ShowModal();
    // An empty list means the click on BtnEnde ended the window and the watch had to close
    // nothing.
    EXPECT_EQ(watch.Closed(), std::vector<std::string>{});
  }
  store.DeleteBreed("051", "901");
  EXPECT_EQ(loaded, (std::vector<std::string>{"010 A-weiß", "020 B-schwarz", "030 C-blau"}));
  EXPECT_EQ(dragged, (std::vector<std::string>{" B-schwarz", " C-blau", " A-weiß"}));
  EXPECT_EQ(renamed, (std::vector<std::string>{" B-schwarz", " grau", " A-weiß"}));
  EXPECT_EQ(breed_after_return, "901");
}

// Renders both windows empty and filled. The fields are set directly, so neither a search nor a
// save runs, and only the filled pictures are checked for size.
TEST_F(BreedQtSmokeTest, LatinNamesAndQuickSearchRenderAsPng) {
  const auto dir = kwtest::OffscreenSnapshotDir();
  TFRasse_Latein latin(Engine());
  TFCodieren codieren(Engine());
  {
    qtfe::TQtFrontEnd front_end;
    ASSERT_TRUE(front_end.SaveSnapshot(latin, (dir / "TFRasse_Latein_leer.png").string()));
    latin.EdRassetext.SetText("Pekingenten");
    latin.EdLateintext.SetText("Anas platyrhynchos f. domestica");
    ASSERT_TRUE(front_end.SaveSnapshot(latin, (dir / "TFRasse_Latein.png").string()));
    latin.Hide();
    ASSERT_TRUE(front_end.SaveSnapshot(codieren, (dir / "TFCodieren_leer.png").string()));
    codieren.EdSuchRasse_Text.SetText("wyandotten");
    ASSERT_TRUE(front_end.SaveSnapshot(codieren, (dir / "TFCodieren.png").string()));
    codieren.Hide();
  }
  for (const char* name : {"TFRasse_Latein.png", "TFCodieren.png"})
    EXPECT_GT(std::filesystem::file_size(dir / name), 1000u) << name;
}
#endif

}  // namespace
}  // namespace kw
