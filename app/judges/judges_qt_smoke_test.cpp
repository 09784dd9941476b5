// The judges' windows under Qt's offscreen platform, saved as PNGs into the snapshot folder, and
// the first page of the check report and of the commitment letter as PDF (read back with
// pdftotext) and PNG.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "app/judges/judges_test_support.h"
#include "app/judges/prize_dialogs.h"
#include "app/judges/prize_prefill.h"
#include "platform/rtl/codepage.h"

#ifdef KW_HAVE_QT
#include "app/core/held_key_test_support.h"
#include "platform/qt/qt_focus_test_support.h"
#include "platform/qt/qt_smoke_support.h"
#include "platform/qt/qt_user.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class JudgesQtSmokeTest : public kwtest::TQtSmokeSuite<kwtest::TJudgesSuite> {
 protected:
  void SetUp() override {
    TQtSmokeSuite::SetUp();
    JudgesOnTwoBreeds(12, 20, 10);
    Donated(1, "SE", 2, 0, "010 020 030");
  }
  // The correction window under Qt: Adler's prizes loaded as a user loads them, `steps`, then
  // "Speichern" and "Ende" clicked; no window is left open.
  void CorrectAdlersPrizes(const std::function<void(TFPRPreisVerteilung&, qtfe::TQtFrontEnd&)>& steps) {
    TFPRPreisVerteilung correction(Executor());
    TFPreintSuch preint_search(Executor());
    qtfe::TQtFrontEnd front_end;
    qtfe::TModalWatch watch(10000);
    qtfe::WhenShown(correction, [&] {
      qtfe::TypeAtKeyboard("Adler");
      qtfe::WhenShown(preint_search, [&] { qtfe::TypeAtKeyboard("\r"); });
      EXPECT_TRUE(qtfe::MouseClick(correction.BtnSuchen));
      steps(correction, front_end);
      EXPECT_TRUE(qtfe::MouseClick(correction.BtnSpeichern));
      EXPECT_TRUE(qtfe::MouseClick(correction.BtnEnde));
    });
    correction.ShowModal();
    EXPECT_EQ(watch.Closed(), std::vector<std::string>{});
  }
  ui::THeadlessDriver driver_;
};

TEST_F(JudgesQtSmokeTest, EveryWindowRendersAsPng) {
  TFStamm_PRRSuchen search(Executor());
  TFPreint preint(Executor());
  TFHilfe_Preisrichter help;
  TFStamm_PRR register_window(Executor());
  TFAusstellung contact(Executor());
  TFVorverpflichtung commitments(Executor());
  TFPRPreisVorbelegung prefill(Executor());
  TFPreintSuch preint_search(Executor());
  TFEingaben count_dialog;
  TFPRPreisVerteilung correction(Executor());
  TFPRPreisverStiftung distribution(Executor());
  TFPreisrichter menu(Executor());
  Snapshot(menu);
  Snapshot(help);
  Snapshot(search, [&] {
    search.EdName.SetText("e");
    search.BtnPRSuchenClick();
  });
  Snapshot(preint, [&] {
    preint.LName.SetCaption("Adler Anton");
    preint.SetRanges({{1, 12}, {30, 41}});
    preint.LNummern.SetCaption("24");
  });
  EXPECT_GE(preint.SGrdPreint.VisibleRowCount(), 9) << "nine ranges in view";
  Snapshot(register_window, [&] {
    register_window.EdName.SetText("Adler");
    register_window.EdVorname.SetText("Anton");
    register_window.CBPV.SetText("Hessen-Nassau");
  });
  Snapshot(contact);
  Snapshot(commitments);
  Snapshot(prefill);
  Snapshot(preint_search);
  Snapshot(count_dialog);
  Snapshot(correction);
  Snapshot(distribution, [&] {
    distribution.CBFarbe.SetChecked(true);
  });
}

// A line of a judge's prize grid dragged by its grey cell to another row with the real mouse is
// saved into that row's slot, and the line below it moves up into the slot it left.
TEST_F(JudgesQtSmokeTest, APrizeLineDraggedToAnotherRowIsSavedIntoItsSlot) {
  std::string line_11, line_12;
  CorrectAdlersPrizes([&](TFPRPreisVerteilung& correction, qtfe::TQtFrontEnd&) {
    line_11 = correction.SGrdPreise.Cells(1, 11);
    line_12 = correction.SGrdPreise.Cells(1, 12);
    EXPECT_TRUE(qtfe::MouseDragCell(correction.SGrdPreise, 0, 11, 0, 13));
  });
  ASSERT_NE(line_11, line_12);
  EXPECT_EQ(Joined("select PRP_BEZ from PRPREISE where PRP_ID = '0001013'"), line_11);
  EXPECT_EQ(Joined("select PRP_BEZ from PRPREISE where PRP_ID = '0001011'"), line_12);
}

// Columns of the prize grid dragged by their headings with the real mouse keep their meaning:
// what is clicked and typed under each heading is saved as that heading's value.
TEST_F(JudgesQtSmokeTest, PrizeColumnsDraggedByTheirHeadingsAreSavedByTheirMeaning) {
  CorrectAdlersPrizes([&](TFPRPreisVerteilung& correction, qtfe::TQtFrontEnd& front_end) {
    ui::TStringGrid& grid = correction.SGrdPreise;
    const auto under = [&](const char* heading) { return kwtest::ColumnUnder(grid, heading); };
    EXPECT_TRUE(qtfe::MouseDragCell(grid, under("Nr."), 0, under("bis"), 0));
    EXPECT_TRUE(qtfe::MouseDragCell(grid, under("Verwendung"), 0, under("Bez."), 0));
    for (auto [heading, text] : std::vector<std::pair<const char*, const char*>>{
             {"Bez.", "SE"}, {"Anz.", "1"}, {"Nr.", "5"}, {"bis", "7"}, {"Verwendung", "Stiftung"}}) {
      EXPECT_TRUE(qtfe::MouseClickCell(grid, under(heading), 2)) << heading;
      qtfe::TypeAtKeyboard(text);
    }
    EXPECT_TRUE(front_end.SaveSnapshot(correction, (kwtest::SnapshotDir() / "TFPRPreisVerteilung_Spalten.png").string()));
  });
  EXPECT_EQ(Joined("select PRP_BEZ, PRP_ANZAHL, PRP_PREISNR, PRP_PREISNRBIS, PRP_TEXT from PRPREISE where PRP_ID = '0001002'"),
            "SE,1,5,7,Stiftung");
}

// Return held down on "Preise des PR löschen" with real key events: its press asks, its repeats
// and its release never answer the question, and Esc answers "Nein": the judge keeps his prizes.
TEST_F(JudgesQtSmokeTest, AReturnHeldOnPreiseLoeschenAsksAndLeavesThePrizes) {
  const auto prizes = [&] {
    return Joined("select PRP_ID, PRP_BEZ, PRP_ANZAHL from PRPREISE where PRP_PRID = 1 and PRP_ANZAHL > 0 "
                  "order by PRP_ID");
  };
  const std::string before = prizes();
  ASSERT_FALSE(before.empty());
  kw::TFNR box;
  kwtest::THeldReturn held;
  CorrectAdlersPrizes([&](TFPRPreisVerteilung& correction, qtfe::TQtFrontEnd&) {
    held = kwtest::HoldReturnOn(correction.BtnLoeschen);
  });
  EXPECT_EQ(held.asked, "wirklich alle Preise dieses PR löschen?");
  EXPECT_TRUE(held.closed_by_esc);
  EXPECT_EQ(box.FAntwort, "Nein");
  EXPECT_EQ(prizes(), before);
}

TEST_F(JudgesQtSmokeTest, CheckReportAndLetterPagesAsPdfAndPng) {
  qtfe::TQtFrontEnd front_end;
  rpt::THeadlessReportHost host;
  TFPRPruef check;
  check.QRPrPruef.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  check.Zeigen();
  ASSERT_FALSE(host.Pages().empty());
  std::string text = kwtest::SavePage(host.Pages().front(), "QRPrPruef_Seite1");
  ASSERT_FALSE(text.empty());
  for (const char* expected : {"Prüfen der Preisrichter-Einteilung", "Adler Anton", "Berg Berta", "***", "gekennzeichnet"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

  Run("insert into PROHNEAUFTRAG (PRO_PRID, PRO_NAME, PRO_VORNAME, PRO_NUMMERN, PRO_FUNKTION) values (1, 'Adler', 'Anton', 0, '')");
  Run("insert into AUSSTELLUNG (AUS_NAME, AUS_VORNAME, AUS_STRASSE, AUS_PLZ, AUS_ORT, AUS_TELEFON, AUS_EMAIL, AUS_ABSENDER,"
      " AUS_BRIEFKOPF) values ('Kontakt', 'Karla', 'Hauptstraße 1', '12345', 'Schauort', '01234 56', 'schau@example.org',"
      " 'KTZV Schauort, Hauptstraße 1, 12345 Schauort', 'Kleintierzuchtverein Schauort e.V.\nKreisschau')");
  std::filesystem::create_directories(std::filesystem::path(CommitmentLetterPath()).parent_path());
  {
    std::ofstream body(CommitmentLetterPath(), std::ios::binary);
    body << rtl::Utf8ToCp1252(CommitmentLetterProposal());  // an ANSI text file, as a user might leave it
  }
  TFQR_Vvpfl letter(Executor());
  letter.QRVvpfl.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  letter.FArt = TCommitmentKind::kWithoutOrder;
  letter.FBetreff = "Ihre Zusage für unsere Kreisschau";
  ASSERT_TRUE(letter.Ausgeben(1, rpt::TReportOutput::kPreview));
  ASSERT_FALSE(host.Pages().empty());
  text = kwtest::SavePage(host.Pages().front(), "QRVvpfl_Seite1");
  ASSERT_FALSE(text.empty());
  for (const char* expected : {"Kleintierzuchtverein Schauort e.V.", "Anton Adler", "Ansprechpartner:", "Karla Kontakt",
                               "Ihre Zusage für unsere Kreisschau", "Sehr geehrter Herr Adler,", "Richttag ist", "danke für die Zusage", "Mit freundlichen Grüßen"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(text.find("Fax:"), std::string::npos);
}

TEST_F(JudgesQtSmokeTest, PrintMenuAndTextBlocksRenderAsPng) {
  Run("update KONDA1 set POSERFKEY1 = 'J'");
  TFTBVpflPR text_blocks;
  TFPRDruckProgramme print_menu(Executor());
  Snapshot(print_menu, [&] {
    print_menu.FormShow();
    print_menu.RBA4.SetChecked(true);
    print_menu.EdBetreff.SetText("Ihr Bewertungsauftrag für unsere Kreisschau");
  });
  // Drawn in the size it is given also with the maker's groups, so that it fits a 768-pixel screen.
  const kwtest::TPngSize drawn = kwtest::PngSize(kwtest::SnapshotDir() / "TFPRDruckProgramme.png");
  EXPECT_LE(drawn.width, print_menu.Width());
  EXPECT_LE(drawn.height, print_menu.Height());
  Snapshot(text_blocks);
  Run("update KONDA1 set POSERFKEY1 = 'N'");
}

// The print menu of the maker mode under real clicks, its choices laid out in rows: each shows
// in the widget what the window holds, a radio button unticks only its own group, and "Ende"
// closes the menu.
TEST_F(JudgesQtSmokeTest, PrintMenuChoicesUnderRealClicks) {
  Run("update KONDA1 set POSERFKEY1 = 'J'");
  TFPRDruckProgramme menu(Executor());
  qtfe::TQtFrontEnd front_end;
  const std::vector<ui::TRadioButton*> radios = {&menu.RBA4,     &menu.RB12Zoll,   &menu.RBFoermlich,
                                                 &menu.RBHallo,  &menu.RBohneAnrede, &menu.RBPRName,
                                                 &menu.RBTierzahl, &menu.RBRassen, &menu.RBSVNr};
  const std::vector<ui::TCheckBox*> boxes = {&menu.CBohneRassen, &menu.CBKaefigvonbis, &menu.CBTelEMail,
                                             &menu.CBmitAdresse, &menu.CBmitSVNr};
  qtfe::Soon([&] {
    for (ui::TRadioButton* clicked : radios) {
      EXPECT_TRUE(qtfe::MouseClick(*clicked)) << clicked->Name();
      for (ui::TRadioButton* r : radios) {
        EXPECT_EQ(qtfe::WidgetChecked(*r), r->Checked()) << r->Name() << " after " << clicked->Name();
        if (r->Parent() == clicked->Parent()) EXPECT_EQ(r->Checked(), r == clicked) << r->Name();
      }
    }
    for (ui::TCheckBox* box : boxes) {
      EXPECT_TRUE(qtfe::MouseClick(*box)) << box->Name();
      EXPECT_TRUE(box->Checked()) << box->Name();
      EXPECT_TRUE(qtfe::WidgetChecked(*box)) << box->Name();
    }
    EXPECT_TRUE(qtfe::MouseClick(menu.BtnEnde));
  });
  menu.ShowModal();
  EXPECT_FALSE(menu.Showing());
  Run("update KONDA1 set POSERFKEY1 = 'N'");
}

// A judge with two general prizes and 60 detail prizes: his further page holds the rest of the
// detail slots and no empty general blocks.
TEST_F(JudgesQtSmokeTest, DistributionListPagesAsPdf) {
  qtfe::TQtFrontEnd front_end;
  rpt::THeadlessReportHost host;
  Run("delete from PRPREISE");
  Run("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ANZAHL, PRP_BEZ, PRP_PREISNR, PRP_PREISNRBIS, PRP_TEXT) values "
      "('1-01', 1, 2, 'VPR', 11, 0, 'Verbandspreis')");
  Run("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ANZAHL, PRP_BEZ, PRP_PREISNR, PRP_PREISNRBIS, PRP_TEXT) values "
      "('1-02', 1, 60, 'E', 101, 0, 'Ehrenpreis')");
  TFQR_PRPVListe list(Executor());
  list.QRPRPVListe.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  TJudgePrintSettings adler;
  adler.name_from = adler.name_to = "Adler Anton";
  ASSERT_TRUE(list.Ausgeben(adler, rpt::TReportOutput::kPreview));
  ASSERT_EQ(host.Pages().size(), 2u);
  const std::string first = kwtest::SavePage(host.Pages().at(0), "QRPRPVListe_Seite1");
  for (const char* expected : {"Preisrichter:", "VPR 11", "VPR 12", "BR-Nr.", "E 101", "E 151"})
    EXPECT_NE(first.find(expected), std::string::npos) << expected << "\n" << first;
  const std::string further = kwtest::SavePage(host.Pages().at(1), "QRPRPVListe_Seite2");
  EXPECT_NE(further.find("E 160"), std::string::npos) << further;
  EXPECT_EQ(further.find("BR-Nr."), std::string::npos) << further;
}

// The judges' search shown twice, closed with a click on "Abbrechen": each showing empties the
// name and puts the focus into it, so the name typed lands there.
TEST_F(JudgesQtSmokeTest, EachShowingOfTheSearchTakesTheNameTyped) {
  TFStamm_PRRSuchen search(Executor());
  for (int showing = 1; showing <= 2; ++showing) {
    const ui::TControl* focus = nullptr;
    std::string typed;
    const auto closed = qtfe::ShowAndRun(search, [&] {
      focus = qtfe::FocusedControl();
      qtfe::TypeAtKeyboard("Ad");
      typed = search.EdName.Text();
      EXPECT_TRUE(qtfe::MouseClick(search.BtnAbbrechen));
    });
    EXPECT_EQ(closed, std::vector<std::string>{}) << "showing " << showing;
    EXPECT_EQ(focus, &search.EdName) << "showing " << showing;
    EXPECT_EQ(typed, "Ad") << "showing " << showing;
  }
}

// Each judges' window whose show handler chooses the focus, shown twice with the focus moved
// elsewhere before it closes: the keys typed at each showing go to the handler's control.
TEST_F(JudgesQtSmokeTest, EveryShowingTakesItsFocusAndTheKeysGoThere) {
  TFPreint preint(Executor());
  TFStamm_PRRSuchen search(Executor());
  TFStamm_PRR register_window(Executor());
  TFPRPreisVerteilung correction(Executor());
  TFPreintSuch preint_search(Executor());
  TFEingaben count_dialog;
  const kwtest::TShowFocusRow rows[] = {
      // Return presses "Einen Preisrichter suchen"; the judge picked there is loaded.
      {"Einteilen der Preisrichter", preint, preint.BtnPRSuchen, "\r",
       [&] { return preint.LName.Caption(); }, "Berg Berta",
       [&] {
         EXPECT_TRUE(qtfe::MouseClickCell(preint.SGrdPreint, 0, 1));
         EXPECT_TRUE(qtfe::MouseClick(preint.BtnEnde));
       },
       [&] {
         qtfe::WhenShown(search, [&] {
           qtfe::TypeAtKeyboard("Berg");
           EXPECT_TRUE(qtfe::MouseClick(search.BtnPRSuchen));
           qtfe::TypeAtKeyboard("\r");
         });
       }},
      {"Preisrichter suchen", search, search.EdName, "Ad", [&] { return search.EdName.Text(); },
       "Ad",
       [&] {
         EXPECT_TRUE(qtfe::MouseClick(search.BtnPRSuchen));
         EXPECT_TRUE(qtfe::MouseClick(search.BtnAbbrechen));
       }},
      {"Preisrichter-Adressen", register_window, register_window.EdName, "Kurz",
       [&] { return register_window.EdName.Text(); }, "Kurz",
       [&] {
         qtfe::TypeAtKeyboard("\t");
         EXPECT_TRUE(qtfe::MouseClick(register_window.BtnEnde));
       }},
      {"zugeteilte Rassen", correction, correction.EdName, "Adl",
       [&] { return correction.EdName.Text(); }, "Adl",
       [&] {
         qtfe::TypeAtKeyboard("\t");
         EXPECT_TRUE(qtfe::MouseClick(correction.BtnEnde));
       }},
      // The name handed over is replaced by the one typed, and the list follows it.
      {"verpflichteten PR suchen", preint_search, preint_search.EdName, "Ad",
       [&] { return preint_search.EdName.Text(); }, "Ad",
       [&] {
         EXPECT_TRUE(qtfe::MouseClick(preint_search.BtnSuchen));
         EXPECT_TRUE(qtfe::MouseClickCell(preint_search.DBGrid1, 0, 1));
         EXPECT_EQ(preint_search.FPRID, 1);
       },
       [&] { preint_search.EdName.SetText("Berg"); }},
      // "3" typed over the "0" is 3 prizes, not 30.
      {"Anzahl der Preise", count_dialog, count_dialog.EdAnzahl, "3",
       [&] { return count_dialog.EdAnzahl.Text(); }, "3",
       [&] {
         qtfe::TypeAtKeyboard("\t ");
         EXPECT_EQ(count_dialog.FAnzahl, 3);
       }},
  };
  for (const kwtest::TShowFocusRow& row : rows) kwtest::ShowTwice(row);
}

// "Preise je PR vorbelegen" opens with the E per 80 numbers in "Anzahl": the "0" it shows is
// selected, so "8" typed makes 8 E per 80 numbers, not 80.
TEST_F(JudgesQtSmokeTest, ACountTypedOverTheZeroReplacesIt) {
  TFPRPreisVorbelegung prefill(Executor());
  const ui::TControl* focus = nullptr;
  std::string typed;
  EXPECT_EQ(qtfe::ShowAndRun(prefill,
                             [&] {
                               focus = qtfe::FocusedControl();
                               qtfe::TypeAtKeyboard("8");
                               typed = prefill.EdAnzahlEje80.Text();
                               qtfe::TypeAtKeyboard("\x1b");
                             }),
            std::vector<std::string>{});
  EXPECT_EQ(focus, &prefill.EdAnzahlEje80);
  EXPECT_EQ(typed, "8");
}

// Two judges' ranges typed at the keyboard as an organiser types them: the judge picked, Tab on
// into the grid, "von" Tab "bis", Alt+S. Tab moves from cell to cell inside the grid, and the
// second judge's typing starts in row 1 again after the first one's save.
TEST_F(JudgesQtSmokeTest, RangesTypedWithTabBetweenTheCellsAreStored) {
  Run("delete from PREINT");
  TFPreint preint(Executor());
  TFStamm_PRRSuchen search(Executor());
  auto& grid = preint.SGrdPreint;
  const auto assign = [&](const std::string& name, const std::string& keys) {
    qtfe::WhenShown(search, [&] {
      qtfe::TypeAtKeyboard(name);
      EXPECT_TRUE(qtfe::MouseClick(search.BtnPRSuchen));
      qtfe::TypeAtKeyboard("\r");
    });
    qtfe::PressAlt('p');
    for (int tabs = 0; tabs < 8 && qtfe::FocusedControl() != &grid; ++tabs) qtfe::TypeAtKeyboard("\t");
    EXPECT_EQ(qtfe::FocusedControl(), &grid) << name;
    EXPECT_EQ(grid.Col(), 0) << name;
    EXPECT_EQ(grid.Row(), 1) << name;
    qtfe::TypeAtKeyboard(keys);
    EXPECT_EQ(qtfe::FocusedControl(), &grid) << name;
    qtfe::PressAlt('s');
  };
  EXPECT_EQ(qtfe::ShowAndRun(preint,
                             [&] {
                               assign("Berg", "1\t15");
                               assign("Adler", "16\t20");
                               EXPECT_TRUE(qtfe::MouseClick(preint.BtnEnde));
                             }),
            std::vector<std::string>{});
  EXPECT_EQ(Rows("select PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID from PREINT order by KAEFIG_VON"),
            (std::vector<TSqlRow>{{"Berg Berta", "1", "15", "2"}, {"Adler Anton", "16", "20", "1"}}));
}

// The animals and prizes per judge with a breed that a judge has in both departments: a line
// for each department on the printed page.
TEST_F(JudgesQtSmokeTest, AnimalsPerJudgePageAsPdf) {
  qtfe::TQtFrontEnd front_end;
  rpt::THeadlessReportHost host;
  Animals(21, 24, "2 010 020 030");
  Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Adler Anton', 21, 24, 1)");
  TAssignmentStore(Executor()).Rebuild();
  TFPRAnzTiere counts(Executor());
  counts.QRPRAnzTiere.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  ASSERT_TRUE(counts.Ausgeben(TJudgePrintSettings{}, rpt::TReportOutput::kPreview));
  ASSERT_FALSE(host.Pages().empty());
  const std::string text = kwtest::SavePage(host.Pages().front(), "QRPRAnzTiere_Seite1");
  std::vector<std::string> breed_lines;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find("Rasse020") != std::string::npos) breed_lines.push_back(line.substr(0, line.find("Rasse020")));
  ASSERT_EQ(breed_lines.size(), 3u) << text;
  // Adler's seniors and youth, then Berg's seniors: count and department before the breed.
  for (const auto& [line, words] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {breed_lines[0], {"9", "1"}}, {breed_lines[1], {"4", "2"}}, {breed_lines[2], {"3", "1"}}}) {
    std::istringstream in(line);
    EXPECT_EQ(std::vector<std::string>(std::istream_iterator<std::string>(in), {}), words) << text;
  }
}

TEST_F(JudgesQtSmokeTest, JudgingListAndLetterPagesAsPdf) {
  qtfe::TQtFrontEnd front_end;
  rpt::THeadlessReportHost host;
  Run("update AUSPOS set KEY2_GESCHLECHT = '2'");
  TFPRListA4 list;
  list.QRPRList.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  ASSERT_TRUE(list.Ausgeben(TJudgePrintSettings{}, rpt::TReportOutput::kPreview));
  ASSERT_FALSE(host.Pages().empty());
  std::string text = kwtest::SavePage(host.Pages().front(), "QRPRList_Seite1");
  ASSERT_FALSE(text.empty());
  for (const char* expected : {"Preisrichter-", "Bewertungsliste", "Adler Anton", "Rasse020", "Farbe030", "1,0 alt", "9"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

  Run("insert into AUSSTELLUNG (AUS_NAME, AUS_VORNAME, AUS_STRASSE, AUS_PLZ, AUS_ORT, AUS_EMAIL, AUS_BRIEFKOPF) values"
      " ('Kontakt', 'Karla', 'Hauptstraße 1', '12345', 'Schauort', 'schau@example.org',"
      " 'Kleintierzuchtverein Schauort e.V.\nKreisschau')");
  TFTBVpflPR text_blocks;
  text_blocks.Speichern(text_blocks.RichEdit1, 1);
  text_blocks.Speichern(text_blocks.RichEdit2, 2);
  TFPRAnzRasseFarbe letter(Executor());
  letter.QRPRAnzRasseFarbe.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  TJudgePrintSettings settings;
  settings.subject = "Ihr Bewertungsauftrag für unsere Kreisschau";
  ASSERT_TRUE(letter.Ausgeben(settings, rpt::TReportOutput::kPreview));
  ASSERT_FALSE(host.Pages().empty());
  text = kwtest::SavePage(host.Pages().front(), "QRPRAnzRasseFarbe_Seite1");
  ASSERT_FALSE(text.empty());
  for (const char* expected : {"Kleintierzuchtverein Schauort e.V.", "Anton Adler", "Karla Kontakt", "E-Mail:",
                               "Ihr Bewertungsauftrag für unsere Kreisschau", "Sehr geehrter Herr Adler,",
                               "Wir danken Ihnen", "Rasse020 Farbe030", "gesamter Bewertungsauftrag",
                               "15.00 Uhr abzugeben.", "Mit freundlichen Grüßen"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}
#endif

}  // namespace
}  // namespace kw
