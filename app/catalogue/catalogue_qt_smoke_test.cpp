// The catalogue's windows under Qt's offscreen platform, saved as PNGs into the snapshot folder,
// and the first page of the show layout as PDF (read back with pdftotext) and PNG.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/catalogue_hub.h"
#include "app/catalogue/catalogue_messages.h"
#include "app/catalogue/catalogue_qt_test_support.h"
#include "app/catalogue/catalogue_test_support.h"
#include "app/catalogue/order_move_window.h"
#include "app/catalogue/post_numbering_menu.h"
#include "app/catalogue/preparation_window.h"
#include "app/catalogue/rekeying_window.h"
#include "app/catalogue/run_check_report.h"
#include "app/core/message_box.h"
#include "app/catalogue/show_layout_report.h"
#include "app/catalogue/cage_numbering.h"
#include "platform/report/headless_report_host.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/headless_driver.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_focus_test_support.h"
#include "platform/qt/qt_smoke_support.h"
#include "platform/qt/qt_user.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
using CatalogueQtSmokeTest = kwtest::TCatalogueQtSuite;

TEST_F(CatalogueQtSmokeTest, WindowsRenderAsPng) {
  TFKatalog hub(Engine());
  Snapshot(hub, [&] {
    ShowStatus(hub.LKatfehlerfrei, "Katalogisierung ist fertig, bitte mit OK bestätigen", ui::clYellow);
    hub.EdKaefignr.SetText("512");
  });
  TFKatalogisieren range;
  Snapshot(range);
  TFKatalogVorarbeiten preparation(Engine());
  Snapshot(preparation, [&] { preparation.EdMischen.SetText("2"); });
  TFReihenfgKomfort moving(Engine());
  Snapshot(moving, [&] { moving.Pdavordahinter.SetVisible(true); });
  TFReihenfg rekeying(Engine());
  Snapshot(rekeying, [&] {
    rekeying.EdAbtalt.SetText("1");
    rekeying.EdGruppealt.SetText("030");
    rekeying.EdAbtneu.SetText("1");
    rekeying.EdGruppeneu.SetText("029");
  });
  TFKatalogNacharbeiten menu(Engine());
  Snapshot(menu);
  TFTauschen swap(Engine());
  Snapshot(swap, [&] {
    swap.EdKaefignr1.SetText("12");
    swap.EdName1.SetText("Zuechter101");
    swap.EdRasse1.SetText("005");
  });
  TFManuell manual(Engine());
  Snapshot(manual, [&] {
    // Filled by hand: the fixture's breeds are not in the sample standard, and a message box would
    // wait for a user under Qt.
    manual.EdAusnr.SetText("101");
    manual.EdName.SetText("Zuechter101");
    const char* rows[][9] = {{"1", "Italiener", "weiß", "X", "", "", "", "17", ""},
                             {"2", "Italiener", "weiß", "", "", "X", "", "18", ""},
                             {"3", "Italiener", "rebhuhnfarbig", "", "", "X", "", "41", "a"}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 9; ++c) manual.SGrdAuspos.SetCells(c, r + 1, rows[r][c]);
  });
}

// Clicked as a user clicks: the window shows the run's end, and OK its confirmation.
TEST_F(CatalogueQtSmokeTest, MixingEndsAndOkConfirmsInTheWindow) {
  TFKatalogVorarbeiten preparation(Engine());
  qtfe::TQtFrontEnd front_end;
  qtfe::Soon([&] {
    preparation.EdMischen.SetText("1");
    EXPECT_TRUE(qtfe::MouseClick(preparation.BtnMischen));
    EXPECT_EQ(qtfe::WidgetText(preparation.LMischenfertig), "Mischen ist fertig, bitte mit OK bestätigen");
    EXPECT_TRUE(qtfe::MouseClick(preparation.BtnMischenOK));
    EXPECT_EQ(qtfe::WidgetText(preparation.LMischenfertig), "Jetzt kann katalogisiert werden");
    EXPECT_EQ(qtfe::WidgetText(preparation.EdMischenAnzeige), "");
    preparation.Close();
  });
  preparation.ShowModal();
}

// Run and confirmed at the keyboard only: the run ends with the focus on OK, so Return or Space
// confirms at once (else nothing has the focus and the key does nothing, leaving the end's text),
// and the confirmation leaves it on the way back to the catalogue.
TEST_F(CatalogueQtSmokeTest, MixingRunAndConfirmedAtTheKeyboard) {
  for (const char* confirm : {"\r", " "}) {
    TFKatalog hub(Engine());
    TFKatalogVorarbeiten preparation(Engine());  // opened by the hub, as from the program's menu
    preparation.EdMischen.SetText("1");
    qtfe::TQtFrontEnd front_end;
    qtfe::TModalWatch watch(10000);  // only ends a hang: a busy machine takes seconds for the runs
    qtfe::WhenShown(hub, [&] { EXPECT_TRUE(qtfe::MouseClick(hub.BtnKatalogVorbereitung)); });
    qtfe::WhenShown(preparation, [&] {
      EXPECT_TRUE(qtfe::MouseClick(preparation.EdMischen));
      qtfe::TypeAtKeyboard("\t\r");  // to "Mischen", and run it
      EXPECT_EQ(qtfe::WidgetText(preparation.LMischenfertig), "Mischen ist fertig, bitte mit OK bestätigen");
      EXPECT_EQ(qtfe::FocusedControl(), &preparation.BtnMischenOK);
      qtfe::TypeAtKeyboard(confirm);
      EXPECT_EQ(qtfe::WidgetText(preparation.LMischenfertig), "Jetzt kann katalogisiert werden") << int(*confirm);
      EXPECT_FALSE(preparation.BtnMischenOK.Enabled());
      EXPECT_EQ(qtfe::FocusedControl(), &preparation.BtnEnde);
      preparation.Close();
      hub.Close();
    });
    hub.ShowModal();
    EXPECT_EQ(watch.Closed(), std::vector<std::string>{});
  }
}

// The numbering too ends with the focus on OK: Return or Space confirms it at the keyboard.
TEST_F(CatalogueQtSmokeTest, NumberingRunAndConfirmedAtTheKeyboard) {
  for (const char* confirm : {"\r", " "}) {
    PutFixture();
    TFKatalog hub(Engine());
    qtfe::TQtFrontEnd front_end;
    qtfe::TModalWatch watch(10000);  // only ends a hang: a busy machine takes seconds for the runs
    qtfe::WhenShown(hub, [&] {
      EXPECT_TRUE(qtfe::MouseClick(hub.BtnKatalog));
      EXPECT_EQ(qtfe::WidgetText(hub.LKatfehlerfrei), "Katalogisierung ist fertig, bitte mit OK bestätigen");
      EXPECT_EQ(qtfe::FocusedControl(), &hub.BtnKatOK);
      qtfe::TypeAtKeyboard(confirm);
      EXPECT_EQ(qtfe::WidgetText(hub.LKatfehlerfrei), "") << int(*confirm);
      EXPECT_FALSE(hub.BtnKatOK.Enabled());
      EXPECT_EQ(qtfe::FocusedControl(), &hub.BtnEnde);
      hub.Close();
    });
    hub.ShowModal();
    EXPECT_EQ(watch.Closed(), std::vector<std::string>{});
  }
}

// The lines that tell how a run went have their place from the start: nothing in the window moves
// when they fill after the run or empty on OK.
TEST_F(CatalogueQtSmokeTest, StatusLinesMoveNothingInTheWindow) {
  const auto tops = [](std::initializer_list<const ui::TControl*> controls) {
    std::vector<int> out;
    for (const ui::TControl* c : controls) out.push_back(qtfe::WidgetTop(*c));
    return out;
  };
  TFKatalog hub(Engine());
  TFKatalogVorarbeiten preparation(Engine());
  qtfe::TQtFrontEnd front_end;
  qtfe::TModalWatch watch(10000);  // only ends a hang: a busy machine takes seconds for the runs
  qtfe::WhenShown(preparation, [&] {
    const auto preparation_tops = [&] {
      return tops({&preparation.EdMischenAnzeige, &preparation.BtnMischenOK, &preparation.GBSAS});
    };
    const std::vector<int> before = preparation_tops();
    preparation.EdMischen.SetText("1");
    EXPECT_TRUE(qtfe::MouseClick(preparation.BtnMischen));
    EXPECT_EQ(qtfe::WidgetText(preparation.LMischenfertig), "Mischen ist fertig, bitte mit OK bestätigen");
    EXPECT_EQ(preparation_tops(), before) << "after mixing";
    preparation.Close();
  });
  qtfe::WhenShown(hub, [&] {
    EXPECT_TRUE(qtfe::MouseClick(hub.BtnKatalogVorbereitung));  // the mixing first, then the numbering
    const auto hub_tops = [&] { return tops({&hub.BtnKatOK, &hub.GBVorKat, &hub.GBNachKat, &hub.GBKatDruckAufruf}); };
    const std::vector<int> before = hub_tops();
    EXPECT_TRUE(qtfe::MouseClick(hub.BtnKatalog));
    EXPECT_EQ(qtfe::WidgetText(hub.LNichtNummeriert), "1 Tier konnte nicht nummeriert werden");
    EXPECT_EQ(hub_tops(), before) << "after numbering";
    EXPECT_TRUE(qtfe::MouseClick(hub.BtnKatOK));
    EXPECT_EQ(hub_tops(), before) << "after OK";
    hub.Close();
  });
  hub.ShowModal();
  EXPECT_EQ(watch.Closed(), std::vector<std::string>{});
}

// Forms 1 and 10 beside the fixture's, every animal of a breed and colour the breed standard
// knows (so that loading a form shows no message), all standing in cage 50.
class CatalogueKeysQtTest : public kwtest::TCatalogueQtSuite {
 protected:
  void SetUp() override {
    TCatalogueQtSuite::SetUp();
    for (const kwtest::TFixtureAnimal& a : std::initializer_list<kwtest::TFixtureAnimal>{
             {1, 1, "1", "030", "005", "012", "1"}, {10, 1, "1", "030", "005", "012", "1"},
             {10, 2, "1", "030", "005", "012", "1"}})
      AddAnimal(a);
    Run("update AUSPOS set GRUPPE = '030', RASSE = '010', FARBE = '010', KEY3_KAEFIGNR = 50");
  }
  std::vector<std::string> CagesOf(int ausnr) {
    std::vector<std::string> cages;
    for (const std::string& c : Cages())
      if (c.rfind(std::to_string(ausnr) + "-", 0) == 0) cages.push_back(c);
    return cages;
  }
  TFNR box;
};

// "Meldung nachträglich katalogisieren" at the keyboard: the form number typed over the "0" loads
// that form (1, not 10); a number refused brings the focus back with the text selected, so the
// number typed next replaces it; after a take-over the next form's number replaces the "0"
// again. The cage numbers and letters typed into the grid, cell after cell with Tab, are what is
// stored, for the form typed.
TEST_F(CatalogueKeysQtTest, AFormNumberTypedOverTheShownOneLoadsThatForm) {
  TFManuell window(Engine());
  ui::TStringGrid& grid = window.SGrdAuspos;
  const auto loaded = [&] {
    std::string rows = window.EdName.Text();
    for (int r = 1; !grid.Cells(0, r).empty(); ++r) rows += " " + grid.Cells(0, r) + ":" + grid.Cells(7, r);
    return rows;
  };
  std::vector<std::string> seen;
  const auto closed = qtfe::ShowAndRun(window, [&] {
    EXPECT_EQ(qtfe::FocusedControl(), &window.EdAusnr);
    EXPECT_EQ(qtfe::SelectedWidgetText(window.EdAusnr), "0");
    qtfe::WhenShown(box, [&] { EXPECT_TRUE(qtfe::MouseClick(box.BtnOK)); });
    qtfe::TypeAtKeyboard("1x\r");  // refused: the focus comes back to the number
    EXPECT_EQ(qtfe::FocusedControl(), &window.EdAusnr);
    qtfe::TypeAtKeyboard("1");
    seen.push_back(window.EdAusnr.Text());
    qtfe::TypeAtKeyboard("\r");
    seen.push_back(loaded());
    EXPECT_TRUE(qtfe::MouseClickCell(grid, 7, 1));
    qtfe::TypeAtKeyboard("41");
    EXPECT_TRUE(qtfe::MouseClick(window.BtnUebernehmen));
    EXPECT_EQ(qtfe::FocusedControl(), &window.EdAusnr);
    qtfe::TypeAtKeyboard("10");
    seen.push_back(window.EdAusnr.Text());
    qtfe::TypeAtKeyboard("\r");
    seen.push_back(loaded());
    // Cell by cell with Tab: each cell's text is replaced by the keys typed into it.
    EXPECT_TRUE(qtfe::MouseClickCell(grid, 7, 1));
    qtfe::TypeAtKeyboard("42\tb\t43");
    EXPECT_TRUE(qtfe::MouseClick(window.BtnUebernehmen));
    EXPECT_TRUE(qtfe::MouseClick(window.BtnEnde));
  });
  EXPECT_EQ(closed, std::vector<std::string>{});
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "Zuechter1 1:50", "10", "Zuechter10 1:50 2:50"}));
  EXPECT_EQ(CagesOf(1), std::vector<std::string>{"1-1:41"});
  EXPECT_EQ(CagesOf(10), (std::vector<std::string>{"10-1:42b", "10-2:43"}));
}

// "Käfig-Nummern tauschen" at the keyboard: the first cage typed over the "0" and Return load it,
// the focus goes on to the second cage, whose "0" the number typed replaces, and Return there
// and on "OK" swaps the two; each swap and each showing starts again at the first cage.
TEST_F(CatalogueKeysQtTest, CagesTypedOverTheZerosAreSwapped) {
  Run("update AUSPOS set KEY3_KAEFIGNR = 10 + KEY1_POSNR + 10 * (KEY1_AUSNR - 101) where KEY1_AUSNR > 100");
  TFTauschen window(Engine());
  const struct {
    const char* keys;
    std::vector<std::string> cages;  // of forms 101 and 102 afterwards
  } showings[] = {{"12\r21\r\r", {"101-1:11", "101-2:21", "101-3:13", "101-4:14", "102-1:12", "102-2:22", "102-3:23"}},
                  {"11\r13\r\r", {"101-1:13", "101-2:21", "101-3:11", "101-4:14", "102-1:12", "102-2:22", "102-3:23"}}};
  for (const auto& showing : showings) {
    std::vector<const ui::TControl*> focus;
    std::string selected;
    const auto closed = qtfe::ShowAndRun(window, [&] {
      focus.push_back(qtfe::FocusedControl());
      qtfe::TypeAtKeyboard(std::string(showing.keys).substr(0, 3));
      focus.push_back(qtfe::FocusedControl());
      selected = qtfe::SelectedWidgetText(window.EdKaefignr2);
      qtfe::TypeAtKeyboard(std::string(showing.keys).substr(3));
      focus.push_back(qtfe::FocusedControl());
      EXPECT_TRUE(qtfe::MouseClick(window.BtnEnde));
    });
    EXPECT_EQ(closed, std::vector<std::string>{}) << showing.keys;
    EXPECT_EQ(focus, (std::vector<const ui::TControl*>{&window.EdKaefignr1, &window.EdKaefignr2, &window.EdKaefignr1}))
        << showing.keys;
    EXPECT_EQ(selected, "0") << showing.keys;
    std::vector<std::string> cages = CagesOf(101);
    for (const std::string& c : CagesOf(102)) cages.push_back(c);
    EXPECT_EQ(cages, showing.cages) << showing.keys;
  }
}

// Each window whose showing puts the focus into a field, shown twice with the focus moved
// elsewhere before it closes: every showing puts Qt's focus there with the text selected, so
// the keys typed replace it.
TEST_F(CatalogueKeysQtTest, EveryShowingTakesItsFocusAndTheKeysReplaceTheText) {
  TFManuell manual(Engine());
  TFTauschen swap(Engine());
  const kwtest::TShowFocusRow rows[] = {
      {"Melde-Nr", manual, manual.EdAusnr, "7", {}, "7",
       [&] {
         qtfe::TypeAtKeyboard("\t");
         EXPECT_TRUE(qtfe::MouseClick(manual.BtnEnde));
       }},
      {"Käfig-Nr", swap, swap.EdKaefignr1, "7", {}, "7",
       [&] {
         EXPECT_TRUE(qtfe::MouseClick(swap.EdKaefignr2));
         EXPECT_TRUE(qtfe::MouseClick(swap.BtnEnde));
       }},
  };
  for (const kwtest::TShowFocusRow& row : rows) kwtest::ShowTwice(row);
}

TEST_F(CatalogueQtSmokeTest, ShowLayoutPageAsPdfAndPng) {
  Run("delete from AUSPOS where KEY1_AUSNR = 106");  // without a department it would open the layout
  TCageNumbering numbering(Engine());
  numbering.Write(numbering.Plan(TNumberingRange{}, 1));
  const std::filesystem::path dir = kwtest::SnapshotDir();
  qtfe::TQtFrontEnd front_end;
  rpt::THeadlessReportHost host;
  TFSAS report(Engine());
  report.QRSAS.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  ASSERT_TRUE(report.Ausgeben(rpt::TReportOutput::kPreview, [] {}));
  ASSERT_FALSE(host.Pages().empty());
  const std::string text = kwtest::SavePage(host.Pages().front(), "TFSAS_Seite1");
  ASSERT_FALSE(text.empty());
  for (const char* expected : {"Schauaufstellung", "Seite: 1", "Senioren", "Käfig-Nr von bis", "Rasse 005",
                               "Farbe 012", "Summe der Abteilung", "Hühner", "Gesamtsumme"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

  TFMehrals3inFolge runs(Engine());
  runs.QRMehrals3inFolge.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  Run("update AUSPOS set KEY3_KAEFIGNR = 3, KEY3_KAEFIGALPHA = 'a' where KEY1_AUSNR = 103");
  ASSERT_TRUE(runs.Ausgeben(rpt::TReportOutput::kPreview, [] {}));
  ASSERT_TRUE(qtfe::SaveReportPagePng(host.Pages().front(), (dir / "TFMehrals3inFolge_Seite1.png").string()));
}
#endif

}  // namespace
}  // namespace kw
