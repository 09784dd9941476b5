// Renders the entry form's windows under Qt's offscreen platform as PNGs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/entries/animal_window.h"
#include "app/entries/championship_window.h"
#include "app/entries/donation_window.h"
#include "app/entries/email_window.h"
#include "app/entries/entries_test_support.h"
#include "app/entries/entries_windows.h"
#include "app/entries/header_window.h"
#include "app/masterdata/breed_search.h"
#include "app/masterdata/email_settings_store.h"
#include "platform/testing/snapshot_support.h"

#ifdef KW_HAVE_QT
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "platform/qt/qt_focus_test_support.h"
#include "platform/qt/qt_keyboard_table_support.h"
#include "platform/qt/qt_smoke_support.h"
#include "platform/qt/qt_user.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class EntriesQtSmokeTest : public kwtest::TEntriesSuite {
 protected:
  // The header window handing Hanna Huhn's form `ausnr` on to the animals' window, with the
  // total `declared` on the paper form.
  void HandOver(TFAuskopf& header, int ausnr, bool stored, float declared) {
    header.FGebuehren = Fees();
    header.FAbtNr = {"1", "2", "3", "4", "5", "6", "0", "0", "0"};
    header.FAusnr = ausnr;
    header.FName = "Huhn";
    header.FVorname = "Hanna";
    header.FMeldungVorhanden = stored;
    header.FSummeLautBogen = declared;
    header.FSummeErrechnet = 0;
  }
  // A new form `ausnr` of Hanna Huhn in department 1, whose sheet sums to `sum`; the one
  // preferred breed, Italiener, opens its colours as soon as the animals' window shows.
  void NewFormOfOneBreed(TFAuskopf& header, int ausnr, float sum) {
    Run("insert into KONDA3 (K3GRUPPE, K3RASSE, K3RASSETEXT) values ('030', '010', 'Italiener')");
    Run("insert into AUSKOPF (AUSNR, NAME, VORNAME) values (" + std::to_string(ausnr) + ", 'Huhn', 'Hanna')");
    HandOver(header, ausnr, false, sum);
    header.EdAbtNr.SetText("1");
  }
  // Runs `answer` with the text of the platform's message box once it has the keyboard.
  static void WhenMessage(std::function<void(const std::string&)> answer) {
    QTimer::singleShot(10, [answer = std::move(answer)]() mutable {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box && box->isVisible() && QApplication::activeWindow() == box)
        answer(box->text().toStdString());
      else
        WhenMessage(std::move(answer));
    });
  }
  // BackSpace pressed and released in the widget that has the keyboard.
  static void PressBackSpace() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace); }
};

TEST_F(EntriesQtSmokeTest, EntryWindowsRenderAsPng) {
  const auto dir = kwtest::OffscreenSnapshotDir();
  Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_GESCHLECHT, KEY3_KAEFIGNR, "
      "KEY3_KAEFIGALPHA, RASSETEXT, "
      "FARBETEXT, VK_PREIS, STANDGELD) values (1201, 1, '1', 0, ' ', 'Italiener', 'rebhuhnfarbig', "
      "0, 3)");
  Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_GESCHLECHT, KEY3_KAEFIGNR, "
      "KEY3_KAEFIGALPHA, RASSETEXT, "
      "FARBETEXT, VK_PREIS, STANDGELD) values (1201, 2, 'V', 0, ' ', 'Zwerg-Wyandotten', 'weiß', "
      "25, 8)");
  Run("insert into AUSMSTR (AUSNR, POSNR, ART, AMRASSETEXT, AMFARBETEXT, MSTR_DM) values "
      "(1201, 1, 'DM', 'Italiener', 'rebhuhnfarbig', 2)");
  Run("insert into ABWPREISGELD (ABWID, ABWAUSNR, ABWBEZ, ABWWERT, ABWANZAHL, ABWTEXT, ABWABT) "
      "values "
      "(1201, 1201, 'SE', 5, 2, 'Italiener', 'S')");
  Run("insert into AUSKOPF (AUSNR, NAME, VORNAME, EMAIL, STANDGELD_POS, STANDGELD_ERR, STIFTDM1, "
      "IBAN, STRASSE, PLZ, "
      "ORT) values (1201, 'Hühnerbein', 'Jörg', 'joerg@example.org', 11, 33, 10, "
      "'DE89370400440532013000', "
      "'Am Teich 1', '12345', 'Entenhausen')");
  kwtest::ScopedTempFolder keys;
  TSmtpPasswordCipher cipher(keys.Path() + "/smtp.key");
  TEmailSettingsStore(Folder().databases.Executor(), cipher)
      .Write({"smtp.example.org", "al@example.org", {}, 587});
  TFNR box;
  TFAuskopf header(Executor());
  TFAuspos animals(Executor(), header);
  TFAusmstr championships(Executor(), header);
  TFAusStiftungen donations(Executor(), header);
  TFEMailErzeugen email(Executor());
  email.FSchluesseldatei = keys.Path() + "/smtp.key";
  {
    qtfe::TQtFrontEnd front_end;
    ASSERT_TRUE(front_end.SaveSnapshot(header, (dir / "TFAuskopf.png").string()));
    header.EdAusnr.SetText("1201");
    header.EdAbtNr.SetText("1");
    header.EdAbtText.SetText("Senioren");
    header.EdName.SetText("Hühnerbein");
    header.EdVorname.SetText("Jörg");
    header.EdStrasse.SetText("Am Teich 1");
    header.EdStandgeld.SetText("33,00");
    ASSERT_TRUE(front_end.SaveSnapshot(header, (dir / "TFAuskopf_Meldung.png").string()));
    header.Hide();
    header.FAusnr = 1201;
    header.FName = "Hühnerbein";
    header.FVorname = "Jörg";
    header.FMeldungVorhanden = true;
    ASSERT_TRUE(front_end.SaveSnapshot(animals, (dir / "TFAuspos.png").string()));
    animals.Hide();
    ASSERT_TRUE(front_end.SaveSnapshot(championships, (dir / "TFAusmstr.png").string()));
    championships.Hide();
    header.FAusnr = 1201;
    ASSERT_TRUE(front_end.SaveSnapshot(donations, (dir / "TFAusStiftungen.png").string()));
    donations.Hide();
    email.EdAusnr.SetText("1201");
    email.FAusstellung = "Kreisschau Musterstadt";
    ASSERT_TRUE(front_end.SaveSnapshot(email, (dir / "TFEMailErzeugen.png").string()));
    email.BtnAnhangClick();
    ASSERT_TRUE(front_end.SaveSnapshot(email, (dir / "TFEMailErzeugen_Anhang.png").string()));
    email.Hide();
  }
  for (const char* name :
       {"TFAuskopf.png", "TFAuskopf_Meldung.png", "TFAuspos.png", "TFAusmstr.png",
        "TFAusStiftungen.png", "TFEMailErzeugen.png", "TFEMailErzeugen_Anhang.png"})
    EXPECT_GT(std::filesystem::file_size(dir / name), 1000u) << name;
}

// "Bogen ist fertig" clicked in the real widgets: the finishing pass ends in the e-mail window,
// whose closing does not finish the form again.
TEST_F(EntriesQtSmokeTest, FinishingWithAnEMailAddressRunsOnceUnderQt) {
  kwtest::OffscreenSnapshotDir();
  Run("insert into AUSKOPF (AUSNR, NAME, VORNAME, EMAIL) values (1202, 'Huhn', 'Hanna', 'hanna@example.org')");
  Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_GESCHLECHT, KEY2_GRUPPE, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, "
      "RASSETEXT, FARBETEXT, VK_PREIS, STANDGELD, NOTE) values (1202, 1, '1', '030', 0, ' ', 'Italiener', "
      "'rebhuhnfarbig', 0, 3, ' ')");
  kwtest::ScopedTempFolder keys;
  TSmtpPasswordCipher cipher(keys.Path() + "/smtp.key");
  TEmailSettingsStore(Folder().databases.Executor(), cipher).Write({"smtp.example.org", "al@example.org", {}, 587});
  TFNR box;
  TFAuskopf header(Executor());
  TFAuspos animals(Executor(), header);
  TFEMailErzeugen email(Executor());
  email.FSchluesseldatei = keys.Path() + "/smtp.key";
  HandOver(header, 1202, true, 3);
  animals.FEMail = "hanna@example.org";
  int shown = 0;
  animals.ShowEMail = [&](int ausnr, const std::string& address) {
    if (++shown > 3) return;  // the fault opened the window again and again
    email.EdAusnr.SetText(std::to_string(ausnr));
    email.EdEmpfaenger.SetText(address);
    qtfe::Soon([&] { EXPECT_TRUE(qtfe::MouseClick(email.BtnEnde)); });
    email.ShowModal();
  };
  {
    qtfe::TQtFrontEnd front_end;
    qtfe::Soon([&] { EXPECT_TRUE(qtfe::MouseClick(animals.BtnFertig)); });
    animals.ShowModal();
  }
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(animals.Showing());
  EXPECT_EQ(Rows("select STANDGELD_POS, STANDGELD_ERR from AUSKOPF where AUSNR = 1202"),
            (std::vector<TSqlRow>{{"3", "3"}}));
}

// The keyboard path of the animals: breed and colour chosen (the one preferred breed opens its
// colours at once), then "1", "2", Return and "3", "1", Return typed at the keyboard take two
// batches over; each time the focus is back in "Spalte", so the next key lands there and not in
// the grid.
TEST_F(EntriesQtSmokeTest, AfterTakingOverTheKeyboardIsInSpalte) {
  kwtest::OffscreenSnapshotDir();
  TFNR box;
  TFFarbsuch farbsuch;
  TFAuskopf header(Executor());
  TFAuspos animals(Executor(), header);
  NewFormOfOneBreed(header, 1203, 9);  // three cages at 3.00: no difference to report
  std::vector<const ui::TControl*> focus;
  std::string typed;
  {
    qtfe::TQtFrontEnd front_end;
    // Long enough for the window's own steps on a slow (sanitizer) build: the watch only ends a hang.
    qtfe::TModalWatch watch(10000);
    qtfe::WhenShown(farbsuch, [&] {
      qtfe::TypeAtKeyboard("\r");  // the colour list: Return takes the first colour
      qtfe::WhenShown(animals, [&] {
        focus.push_back(qtfe::FocusedControl());
        qtfe::TypeAtKeyboard("12\r");
        focus.push_back(qtfe::FocusedControl());
        qtfe::TypeAtKeyboard("31\r");
        focus.push_back(qtfe::FocusedControl());
        qtfe::TypeAtKeyboard("4");
        typed = animals.EdSpalte.Text();
        EXPECT_TRUE(qtfe::MouseClick(animals.BtnFertig));
      });
    });
    animals.ShowModal();
    EXPECT_EQ(watch.Closed(), std::vector<std::string>{});
  }
  const std::vector<const ui::TControl*> spalte(3, &animals.EdSpalte);
  EXPECT_EQ(focus, spalte);
  EXPECT_EQ(typed, "4");
  EXPECT_EQ(Rows("select KEY1_POSNR, KEY2_GESCHLECHT from AUSPOS where KEY1_AUSNR = 1203 order by KEY1_POSNR"),
            (std::vector<TSqlRow>{{"1", "1"}, {"2", "1"}, {"3", "3"}}));
  Run("delete from KONDA3");
}

// A price typed into the grid's "Vk-Preis" cell and the form finished with Alt+B ("Bogen ist
// fertig"), as an organiser types it: the price is stored.
TEST_F(EntriesQtSmokeTest, APriceTypedIntoTheGridIsStoredWhenAltBFinishesTheForm) {
  kwtest::OffscreenSnapshotDir();
  TFNR box;
  TFFarbsuch farbsuch;
  TFAuskopf header(Executor());
  TFAuspos animals(Executor(), header);
  NewFormOfOneBreed(header, 1204, 3);
  {
    qtfe::TQtFrontEnd front_end;
    qtfe::TModalWatch watch(10000);
    qtfe::WhenShown(farbsuch, [&] {
      qtfe::TypeAtKeyboard("\r");
      qtfe::WhenShown(animals, [&] {
        qtfe::TypeAtKeyboard("11\r");
        EXPECT_TRUE(qtfe::MouseClickCell(animals.SGrdAuspos, kVkPreis, 1));
        qtfe::TypeAtKeyboard("30");
        qtfe::PressAlt('b');
      });
    });
    animals.ShowModal();
    EXPECT_EQ(watch.Closed(), std::vector<std::string>{});
  }
  EXPECT_EQ(Value("select VK_PREIS from AUSPOS where KEY1_AUSNR = 1204"), "30");
  Run("delete from KONDA3");
}

// A new entry number typed at the keyboard and left with Return or Tab: the focus goes to
// "Abteilung" without a word when no department is kept, else to "Name"; a refusal of the empty
// department comes only when "Abteilung" is left.
TEST_F(EntriesQtSmokeTest, ANewEntryNumberLeadsToTheDepartmentOrTheName) {
  kwtest::OffscreenSnapshotDir();
  TFNR box;
  TFAuskopf header(Executor());
  const struct {
    const char* department;
    const char* key;
    const ui::TControl* focus;
  } cases[] = {{"", "\r", &header.EdAbtNr},
               {"", "\t", &header.EdAbtNr},
               {"1", "\r", &header.EdName},
               {"1", "\t", &header.EdName}};
  int number = 1210;
  for (const auto& c : cases) {
    header.EdAbtNr.SetText(c.department);
    const ui::TControl* focus = nullptr;
    std::vector<std::string> closed;
    {
      qtfe::TQtFrontEnd front_end;
      qtfe::TModalWatch watch(10000);
      qtfe::WhenShown(header, [&] {
        qtfe::TypeAtKeyboard(std::to_string(++number) + c.key);
        focus = qtfe::FocusedControl();
        EXPECT_TRUE(qtfe::MouseClick(header.BtnAbbrechen));
        EXPECT_TRUE(qtfe::MouseClick(header.BtnEnde));
      });
      header.ShowModal();
      closed = watch.Closed();
    }
    EXPECT_EQ(focus, c.focus) << c.department << " " << (c.key[0] == '\r' ? "Return" : "Tab");
    EXPECT_EQ(closed, std::vector<std::string>{}) << c.department << " " << (c.key[0] == '\r' ? "Return" : "Tab");
  }
  // Leaving an empty department is refused.
  header.EdAbtNr.SetText("");
  std::vector<std::string> closed, boxes;
  const ui::TControl* focus = nullptr;
  {
    qtfe::TQtFrontEnd front_end;
    qtfe::TModalWatch watch(10000);
    // The refusal is noted and closed unanswered as soon as it comes up.
    std::optional<kwtest::TBoxCounter> refusals;
    refusals.emplace(header);
    qtfe::WhenShown(header, [&] {
      qtfe::TypeAtKeyboard(std::to_string(++number) + "\r\t");
      qtfe::WhenShown(header, [&] {
        focus = qtfe::FocusedControl();
        boxes = refusals->Texts();
        refusals.reset();
        EXPECT_TRUE(qtfe::MouseClick(header.BtnAbbrechen));
        EXPECT_TRUE(qtfe::MouseClick(header.BtnEnde));
      });
    });
    header.ShowModal();
    closed = watch.Closed();
  }
  EXPECT_EQ(boxes, std::vector<std::string>{"TFNR: " + std::string(TFNR::kProgramStyle.caption)});
  EXPECT_EQ(closed, std::vector<std::string>{});
  EXPECT_EQ(focus, &header.EdAbtNr);
}

// Each entry window is shown twice, the focus moved elsewhere before it closes: every showing
// puts Qt's focus where the window's show handler does, and the field's text is selected, so
// the keys typed at the keyboard replace it ("Melde-Nummer" shows "0": "5" makes 5, not 50).
// A "Z" typed into the breed search becomes "Zwerg-" and the keys after it follow it.
TEST_F(EntriesQtSmokeTest, EveryShowingTakesItsFocusAndTheKeysReplaceTheText) {
  kwtest::OffscreenSnapshotDir();
  TFNR box;
  TFAuskopf header(Executor());
  TFAuspos animals(Executor(), header);
  TFAusmstr championships(Executor(), header);
  HandOver(header, 1207, false, 0);
  const kwtest::TShowFocusRow rows[] = {
      {"Melde-Nummer", header, header.EdAusnr, "5", {}, "5", [&] { EXPECT_TRUE(qtfe::MouseClick(header.BtnEnde)); }},
      {"Tiere: Rasse", animals, animals.EdSuchRasse_Text, "ZWy", {}, "Zwerg-Wy",
       [&] {
         EXPECT_TRUE(qtfe::MouseClick(animals.EdSpalte));
         animals.EdSuchRasse_Text.SetText("");
         EXPECT_TRUE(qtfe::MouseClick(animals.BtnFertig));
       }},
      {"Meisterschaft: Rasse", championships, championships.EdSuchRasse_Text, "Wy", {}, "Wy",
       [&] {
         EXPECT_TRUE(qtfe::MouseClick(championships.EdArt));
         championships.EdSuchRasse_Text.SetText("");
         EXPECT_TRUE(qtfe::MouseClick(championships.BtnFertig));
       }},
  };
  for (const kwtest::TShowFocusRow& row : rows) kwtest::ShowTwice(row);
}

// Tab goes through the address as it stands: from "Land" to "PLZ", never to a button beside the
// fields, so a space typed into the town never presses "Land Suchen"; a button that has the focus
// shows it. Both are saved as pictures.
TEST_F(EntriesQtSmokeTest, TabGoesThroughTheAddressAndAFocusedButtonShowsIt) {
  const auto dir = kwtest::OffscreenSnapshotDir();
  TFNR box;
  TFAuskopf header(Executor());
  header.EdAbtNr.SetText("1");
  std::vector<const ui::TControl*> focus;
  const ui::TControl* button = nullptr;
  {
    qtfe::TQtFrontEnd front_end;
    qtfe::TModalWatch watch(10000);
    qtfe::WhenShown(header, [&] {
      qtfe::TypeAtKeyboard("1299\r");  // a new form: the focus goes to "Name"
      EXPECT_TRUE(qtfe::MouseClick(header.EdLand));
      for (int i = 0; i < 3; ++i) {
        qtfe::TypeAtKeyboard("\t");
        focus.push_back(qtfe::FocusedControl());
      }
      EXPECT_TRUE(front_end.SaveSnapshot(header, (dir / "TFAuskopf_Tab_nach_Telefon.png").string()));
      // On through the fields to the first button.
      for (int i = 0; i < 40 && !dynamic_cast<const ui::TButton*>(qtfe::FocusedControl()); ++i)
        qtfe::TypeAtKeyboard("\t");
      button = qtfe::FocusedControl();
      EXPECT_TRUE(front_end.SaveSnapshot(header, (dir / "TFAuskopf_Knopf_im_Fokus.png").string()));
      EXPECT_TRUE(qtfe::MouseClick(header.BtnAbbrechen));
      EXPECT_TRUE(qtfe::MouseClick(header.BtnEnde));
    });
    header.ShowModal();
    EXPECT_EQ(watch.Closed(), std::vector<std::string>{});
  }
  EXPECT_EQ(focus, (std::vector<const ui::TControl*>{&header.EdPLZ, &header.EdOrt, &header.EdTelefon}));
  EXPECT_NE(dynamic_cast<const ui::TButton*>(button), nullptr);
}

// An Alt combination that is no shortcut of the window leaves the field as it was, the focus
// where it stands: Alt+S in "Spalte" takes no Stamm over, Alt+B in the championships' breed and
// Alt+M in "Melde-Nummer" type nothing. A character typed with AltGr still types.
TEST_F(EntriesQtSmokeTest, AnAltLetterThatIsNoShortcutNeverTypesIntoAField) {
  kwtest::OffscreenSnapshotDir();
  Run("delete from KONDA3");
  TFNR box;
  TFAuskopf header(Executor());
  TFAuspos animals(Executor(), header);
  TFAusmstr championships(Executor(), header);
  HandOver(header, 1208, false, 0);
  const struct {
    const char* name;
    ui::TForm& window;
    ui::TEdit& field;
    std::function<void()> keys;
    const char* expected;
    ui::TButton& leave;
  } rows[] = {
      {"Tiere: Alt+S in Spalte", animals, animals.EdSpalte, [] { qtfe::PressAlt('s'); }, "", animals.BtnFertig},
      {"Meisterschaft: Alt+B in Rasse", championships, championships.EdSuchRasse_Text, [] { qtfe::PressAlt('b'); },
       "", championships.BtnFertig},
      {"Kopf: Alt+M in Melde-Nummer", header, header.EdAusnr, [] { qtfe::PressAlt('m'); }, "0", header.BtnEnde},
      {"Kopf: AltGr+Q in Melde-Nummer", header, header.EdAusnr, [] { qtfe::TypeWithAltGr("@"); }, "@",
       header.BtnEnde},
  };
  for (const auto& row : rows) {
    std::string text;
    const ui::TControl* focus = nullptr;
    const auto closed = qtfe::ShowAndRun(row.window, [&] {
      if (qtfe::FocusedControl() != &row.field) {
        EXPECT_TRUE(qtfe::MouseClick(row.field)) << row.name;
      }
      row.keys();
      text = qtfe::WidgetText(row.field);
      focus = qtfe::FocusedControl();
      row.field.SetText(row.field.Name() == "EdAusnr" ? "0" : "");
      EXPECT_TRUE(qtfe::MouseClick(row.leave)) << row.name;
    });
    EXPECT_EQ(text, row.expected) << row.name;
    EXPECT_EQ(focus, &row.field) << row.name;
    EXPECT_EQ(closed, std::vector<std::string>{}) << row.name;
  }
}

// Tab and Shift+Tab go from field to field as the form shows them and then to the window's
// buttons, along the main path of the header (a new form, the department kept) and of the
// animals: never to a button beside a field nor to a read-only field. Each row starts where the
// one before ended, else with a click into its field.
TEST_F(EntriesQtSmokeTest, TabGoesFromFieldToFieldThenToTheWindowsButtons) {
  kwtest::OffscreenSnapshotDir();
  Run("delete from KONDA3");
  TFNR box;
  TFAuskopf header(Executor());
  TFAuspos animals(Executor(), header);
  header.EdAbtNr.SetText("1");
  struct TStep {
    ui::TControl& from;
    bool back;  // Shift+Tab
    ui::TControl& to;
  };
  const auto walk = [](const char* window, const std::vector<TStep>& steps) {
    for (const TStep& s : steps) {
      if (qtfe::FocusedControl() != &s.from) {
        EXPECT_TRUE(qtfe::MouseClick(s.from)) << s.from.Name();
      }
      if (s.back)
        qtfe::PressShiftTab();
      else
        qtfe::TypeAtKeyboard("\t");
      const ui::TControl* focus = qtfe::FocusedControl();
      EXPECT_EQ(focus ? focus->Name() : "(keines)", s.to.Name())
          << window << ": " << (s.back ? "Shift+Tab" : "Tab") << " from " << s.from.Name();
    }
  };
  auto& h = header;
  const std::vector<TStep> header_steps = {
      {h.EdName, false, h.EdVorname},         {h.EdVorname, false, h.EdStrasse},
      {h.EdStrasse, false, h.EdLand},         {h.EdLand, false, h.EdPLZ},
      {h.EdPLZ, false, h.EdOrt},              {h.EdOrt, false, h.EdTelefon},
      {h.EdTelefon, false, h.EdEMail},        {h.EdEMail, false, h.EdBankname},
      {h.EdBankname, false, h.EdIBAN},        {h.EdIBAN, false, h.EdKontoinhaber},
      {h.EdKontoinhaber, false, h.EdRegVetNr}, {h.EdRegVetNr, false, h.EdKatalog},
      {h.EdKatalog, false, h.EdUnkosten},     {h.EdUnkosten, false, h.EdStandgeld},
      {h.EdStandgeld, false, h.EdDivK1},      {h.EdDivK5, false, h.EdZahlart},
      {h.EdZahlart, false, h.EdSachestattE},  {h.EdSachestattE, false, h.EdVer_Nr},
      {h.EdVer_Nr, false, h.BtnSpeichern},    {h.BtnSpeichern, true, h.EdVer_Nr},
      {h.EdKatalog, true, h.EdRegVetNr},      {h.EdVorname, true, h.EdName},
      {h.EdName, true, h.EdAbtNr},
  };
  std::vector<std::string> closed;
  closed = qtfe::ShowAndRun(header, [&] {
    qtfe::TypeAtKeyboard("1298\r");  // a new form: the focus goes to "Name"
    walk("Kopf", header_steps);
    EXPECT_TRUE(qtfe::MouseClick(header.BtnAbbrechen));
    EXPECT_TRUE(qtfe::MouseClick(header.BtnEnde));
  });
  EXPECT_EQ(closed, std::vector<std::string>{});
  HandOver(header, 1298, false, 0);
  auto& a = animals;
  const std::vector<TStep> animal_steps = {
      {a.EdSuchRasse_Text, false, a.BtnRasseSuchen}, {a.BtnRasseSuchen, false, a.BtnRasseFragmentSuchen},
      {a.BtnRasseFragmentSuchen, false, a.EdSpalte}, {a.EdSpalte, false, a.EdAnzahl},
      {a.EdAnzahl, false, a.SGrdAuspos},             {a.SGrdAuspos, false, a.BtnFertig},
      {a.EdSpalte, true, a.BtnRasseFragmentSuchen},  {a.BtnRasseSuchen, true, a.EdSuchRasse_Text},
  };
  closed = qtfe::ShowAndRun(animals, [&] {
    walk("Tiere", animal_steps);
    EXPECT_TRUE(qtfe::MouseClick(animals.BtnFertig));
  });
  EXPECT_EQ(closed, std::vector<std::string>{});
}

// The organiser's evening: two entry forms typed one after the other at the keyboard through the
// program's chain of windows (the header saved with Return opens the championships and then the
// animals, and takes the keyboard back for the next form), the mouse only on the grid's
// "Vk-Preis" cell. The show holds what was typed: the numbers typed over the "0" of
// "Melde-Nummer", each breed typed where the window shown again puts the focus, the price typed
// into the grid when Alt+B finishes the sheet, the championships and the fee sums.
TEST_F(EntriesQtSmokeTest, TwoEntryFormsTypedOneAfterTheOtherAreStoredAsTyped) {
  kwtest::OffscreenSnapshotDir();
  Run("delete from KONDA3");  // no preferred breed: each breed is typed into the search
  TFNR box;
  TFRassuch rassuch;
  TFFarbsuch farbsuch;
  TFVeradirad main{Folder().databases};
  TEntriesWindows entries(Executor());
  entries.Register(main);
  TFAuskopf& header = entries.auskopf;
  TFAusmstr& championships = entries.ausmstr;
  TFAuspos& animals = entries.auspos;
  // Where the keyboard is when each championship and animal window has been shown.
  std::vector<const ui::TControl*> focus;
  // The breed list and then the colour list, each taking its first row with Return.
  auto first_breed_and_colour = [&] {
    qtfe::WhenShown(rassuch, [] { qtfe::TypeAtKeyboard("\r"); });
    qtfe::WhenShown(farbsuch, [] { qtfe::TypeAtKeyboard("\r"); });
  };
  // Breed typed, "&Rasse suchen", the kind, "&Uebernehmen", "&Meister fertig".
  auto championship = [&](std::string breed, std::string art) {
    qtfe::WhenShown(championships, [&, breed, art] {
      focus.push_back(qtfe::FocusedControl());
      qtfe::TypeAtKeyboard(breed);
      first_breed_and_colour();
      qtfe::PressAlt('r');
      qtfe::TypeAtKeyboard(art);
      qtfe::PressAlt('u');
      qtfe::PressAlt('m');
    });
  };
  // Breed typed, Tab to the search by the name's beginning, Space; the code and
  // the count take the animals over; the price typed into its row's "Vk-Preis" cell, and Alt+B
  // ("&Bogen ist fertig").
  auto animal = [&](std::string breed, std::string code_and_count, int row, std::string price) {
    qtfe::WhenShown(animals, [&, breed, code_and_count, row, price] {
      focus.push_back(qtfe::FocusedControl());
      qtfe::TypeAtKeyboard(breed + "\t");
      first_breed_and_colour();
      qtfe::TypeAtKeyboard(" ");
      qtfe::TypeAtKeyboard(code_and_count + "\r");
      EXPECT_TRUE(qtfe::MouseClickCell(animals.SGrdAuspos, kVkPreis, row));
      qtfe::TypeAtKeyboard(price);
      qtfe::PressAlt('b');
    });
  };
  // Past the empty "Land" to "PLZ", whose five digits move on to "Ort"; past the empty fields
  // from "Telefon" to the registration number and on to "Katalog", whose "J" moves on to
  // "Kostenbeitrag", whose "J" moves on to "Gesamtbetrag laut A-Bogen".
  auto address_and_fees = [](std::string street, std::string postcode_and_town, std::string total) {
    qtfe::TypeAtKeyboard(street + "\t\t" + postcode_and_town + "\t\t\t\t\t\t\tJJ" + total);
  };
  std::vector<std::string> closed;
  {
    qtfe::TQtFrontEnd front_end;
    qtfe::TModalWatch watch(10000);
    qtfe::WhenShown(header, [&] {
      // Form 1: Return after the number looks it up; no department yet, so it leads to
      // "Abteilung", and from "Vorname" to "Straße" (an address not in the address book).
      qtfe::TypeAtKeyboard("1\r1\tHahn\tGustav\t");
      address_and_fees("Am Teich 1", "12345Musterstadt", "17,50");
      championship("Wyandotten", "DM");
      animal("Italiener", "11", 1, "30");
      qtfe::TypeAtKeyboard("\r");  // "&Speichern", the default button: both windows in turn
      // Form 2: the department stays, so the number leads to "Name".
      qtfe::TypeAtKeyboard("2\rHenne\tGreta\t");
      address_and_fees("Am Bach 2", "54321Entenhausen", "19,50");
      championship("Orpington", "LM");
      animal("ZWy", "32", 2, "45");  // "Z" becomes "Zwerg-"
      qtfe::TypeAtKeyboard("\r");
      qtfe::PressAlt('e');
    });
    header.ShowModal();
    closed = watch.Closed();
  }
  EXPECT_EQ(closed, std::vector<std::string>{});
  EXPECT_EQ(focus, (std::vector<const ui::TControl*>{
                       &championships.EdSuchRasse_Text, &animals.EdSuchRasse_Text,
                       &championships.EdSuchRasse_Text, &animals.EdSuchRasse_Text}));
  // Catalogue 7.50 and cost contribution 5.00 each; form 1: one cage 3.00 and DM 2.00, form 2:
  // two cages and LM 1.00. Each declared total matches, so no difference was reported.
  EXPECT_EQ(Rows("select AUSNR, NAME, VORNAME, ABTJUG, STRASSE, PLZ, ORT, KATALOG, UNKOSTEN, "
                 "STANDGELD, KATALOG_DM, UNKOSTEN_DM, MEISTER_DM, STANDGELD_POS, STANDGELD_ERR "
                 "from AUSKOPF where NAME in ('Hahn', 'Henne') order by AUSNR"),
            (std::vector<TSqlRow>{{"1", "Hahn", "Gustav", "1", "Am Teich 1", "12345", "Musterstadt",
                                   "J", "J", "17,5", "7,5", "5", "2", "3", "17,5"},
                                  {"2", "Henne", "Greta", "1", "Am Bach 2", "54321", "Entenhausen",
                                   "J", "J", "19,5", "7,5", "5", "1", "6", "19,5"}}));
  EXPECT_EQ(
      Rows("select KEY1_AUSNR, KEY1_POSNR, KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, "
           "KEY2_GESCHLECHT, RASSETEXT, FARBETEXT, VK_PREIS, STANDGELD from AUSPOS "
           "where NAME in ('Hahn', 'Henne') order by KEY1_AUSNR, KEY1_POSNR"),
      (std::vector<TSqlRow>{
          {"1", "1", "1", "030", "010", "020", "1", "Italiener", "rebhuhnfarbig", "30", "3"},
          {"2", "1", "1", "040", "010", "020", "3", "Zwerg-Wyandotten", "blau-gesäumt", "0", "3"},
          {"2", "2", "1", "040", "010", "020", "3", "Zwerg-Wyandotten", "blau-gesäumt", "45",
           "3"}}));
  EXPECT_EQ(
      Rows("select AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE, AMRASSETEXT, AMFARBETEXT, MSTR_DM "
           "from AUSMSTR where AUSNR in (select AUSNR from AUSKOPF where NAME in ('Hahn', "
           "'Henne')) order by AUSNR, POSNR"),
      (std::vector<TSqlRow>{
          {"1", "1", "DM", "030", "030", "020", "Wyandotten", "silber-schwarzgesäumt", "2"},
          {"2", "1", "LM", "030", "020", "020", "Orpington", "gelb", "1"}}));
}

// "Vorname" left with a name the address book knows once: the address is taken over whichever
// way the field is left, and the focus goes where the user went unless that was on into the
// form's fields (then to the registration number, after the address taken over).
TEST_F(EntriesQtSmokeTest, LeavingTheFirstNameAnyWayTakesAKnownAddressOver) {
  kwtest::OffscreenSnapshotDir();
  Run("insert into ADRESSE (ID, NAME, VORNAME, STRASSE, PLZ, ORT, KREIS_VST) values (9101, 'Neumann', "
      "'Dieter', 'Kirchweg 39', '12345', 'Musterstadt', 'AE')",
      kw::kAliasAddresses);
  TFNR box;
  TFAuskopf header(Executor());
  auto& h = header;
  const struct {
    const char* way;
    std::function<void()> leave;
    const ui::TControl* focus;
  } rows[] = {
      {"Shift+Tab", [] { qtfe::PressShiftTab(); }, &h.EdName},
      {"Tab", [] { qtfe::TypeAtKeyboard("\t"); }, &h.EdRegVetNr},
      {"click into Abteilung", [&] { EXPECT_TRUE(qtfe::MouseClick(h.EdAbtNr)); }, &h.EdAbtNr},
      {"click into Ort", [&] { EXPECT_TRUE(qtfe::MouseClick(h.EdOrt)); }, &h.EdRegVetNr},
      {"click on Land Suchen", [&] { EXPECT_TRUE(qtfe::MouseClick(h.BtnLand)); }, &h.BtnLand},
  };
  for (const auto& row : rows) {
    header.EdAbtNr.SetText("1");  // the department kept from the form before
    std::string street, keiner;
    const ui::TControl* focus = nullptr;
    const auto closed = qtfe::ShowAndRun(header, [&] {
      qtfe::TypeAtKeyboard("1401\rNeumann\tDieter");
      row.leave();
      focus = qtfe::FocusedControl();
      street = qtfe::WidgetText(h.EdStrasse);
      keiner = h.BtnKeiner.Visible() ? "shown" : "hidden";
      qtfe::PressAlt('a');
      qtfe::PressAlt('e');
    });
    EXPECT_EQ(street, "Kirchweg 39") << row.way;
    EXPECT_EQ(keiner, "shown") << row.way;
    EXPECT_EQ(focus ? focus->Name() : "(keines)", row.focus->Name()) << row.way;
    EXPECT_EQ(closed, std::vector<std::string>{}) << row.way;
  }
  // Saved at once (from the field or after Shift+Tab): the declared total is asked for, and the
  // form is stored with the known address, which stays the only one of that name.
  const struct {
    const char* way;
    const char* keys;
  } saves[] = {{"Shift+Tab, Alt+S", "1402\rNeumann\tDieter"}, {"Alt+S in Vorname", "1403\rNeumann\tDieter"}};
  for (const auto& save : saves) {
    header.EdAbtNr.SetText("1");
    std::vector<std::string> messages;
    const auto closed = qtfe::ShowAndRun(header, [&] {
      qtfe::TypeAtKeyboard(save.keys);
      if (save.keys == saves[0].keys) qtfe::PressShiftTab();
      WhenMessage([&](const std::string& text) {
        messages.push_back(text);
        qtfe::TypeAtKeyboard("\r");
      });
      qtfe::PressAlt('s');
      qtfe::TypeAtKeyboard("10");
      qtfe::PressAlt('s');
      qtfe::PressAlt('e');
    });
    EXPECT_EQ(messages, std::vector<std::string>{"Gesamtbetrag laut A-Bogen muss erfasst werden"}) << save.way;
    EXPECT_EQ(closed, std::vector<std::string>{}) << save.way;
  }
  EXPECT_EQ(Rows("select ID, STRASSE from ADRESSE where NAME = 'Neumann'", kw::kAliasAddresses),
            (std::vector<TSqlRow>{{"9101", "Kirchweg 39"}}));
  EXPECT_EQ(Rows("select AUSNR, ADRNR, STRASSE, STANDGELD from AUSKOPF where NAME = 'Neumann' order by AUSNR"),
            (std::vector<TSqlRow>{{"1402", "9101", "Kirchweg 39", "10"}, {"1403", "9101", "Kirchweg 39", "10"}}));
}

// "Abbrechen" and "Ende", by Alt letter and by mouse, from "Katalog" and "Kostenbeitrag" holding
// nothing, "J" or a wrong letter: no check of the field runs; "Abbrechen" leaves the keyboard in
// "Melde-Nummer" with its "0" selected for the next number, "Ende" closes the window.
TEST_F(EntriesQtSmokeTest, AbbrechenAndEndeRunNoCheckOfTheFieldTheyLeave) {
  kwtest::OffscreenSnapshotDir();
  TFNR box;
  TFAuskopf header(Executor());
  auto& h = header;
  const struct {
    const char* name;
    ui::TControl& before;  // Tab from here leads into the field, its text selected
    ui::TEdit& field;
  } fields[] = {{"Katalog", h.EdRegVetNr, h.EdKatalog}, {"Kostenbeitrag", h.EdKatalog, h.EdUnkosten}};
  const struct {
    const char* name;
    std::function<void()> keys;
  } values[] = {{"leer", [] { PressBackSpace(); }}, {"J", [] {}}, {"X", [] { qtfe::TypeAtKeyboard("X"); }}};
  const struct {
    const char* name;
    std::function<void()> press;
    bool ende;
  } leaves[] = {{"Alt+A", [] { qtfe::PressAlt('a'); }, false},
                {"Klick auf Abbrechen", [&] { EXPECT_TRUE(qtfe::MouseClick(h.BtnAbbrechen)); }, false},
                {"Alt+E", [] { qtfe::PressAlt('e'); }, true},
                {"Klick auf Ende", [&] { EXPECT_TRUE(qtfe::MouseClick(h.BtnEnde)); }, true}};
  for (const auto& field : fields)
    for (const auto& value : values)
      for (const auto& leave : leaves) {
        const std::string name = std::string(field.name) + " " + value.name + ", " + leave.name;
        header.EdAbtNr.SetText("1");
        std::string held, selected;
        const ui::TControl* focus = nullptr;
        const auto closed = qtfe::ShowAndRun(
            header,
            [&] {
              qtfe::TypeAtKeyboard("1501\r");
              EXPECT_TRUE(qtfe::MouseClick(field.before)) << name;
              qtfe::TypeAtKeyboard("\t");
              value.keys();
              held = qtfe::WidgetText(field.field);
              leave.press();
              if (leave.ende) return;
              focus = qtfe::FocusedControl();
              selected = qtfe::SelectedWidgetText(h.EdAusnr);
              qtfe::PressAlt('e');
            },
            3000);
        EXPECT_EQ(held, value.name == std::string("leer") ? "" : value.name) << name;
        EXPECT_EQ(closed, std::vector<std::string>{}) << name;
        if (leave.ende) continue;
        EXPECT_EQ(focus ? focus->Name() : "(keines)", "EdAusnr") << name;
        EXPECT_EQ(selected, "0") << name;
      }
}

// Return in the "Melde-Nummer" of a fresh form ("0", or a letter typed over it) is refused once,
// as 0 or as no number, and the field takes the next number typed.
TEST_F(EntriesQtSmokeTest, ReturnOnANumberRefusedLeavesTheNumberReadyForTheNext) {
  kwtest::OffscreenSnapshotDir();
  TFNR box;
  TFAuskopf header(Executor());
  for (const char* keys : {"\r", "x\r"}) {
    header.EdAbtNr.SetText("1");
    std::vector<std::string> messages;
    const ui::TControl* after_message = nullptr;
    bool enabled = false;
    const ui::TControl* focus = nullptr;
    const auto closed = qtfe::ShowAndRun(header, [&] {
      qtfe::WhenShown(box, [&] {
        messages.push_back(box.MNR.Text());
        qtfe::TypeAtKeyboard("\r");
      });
      qtfe::WhenMessageShown([&] {
        messages.push_back(qtfe::ShownMessageText());
        qtfe::TypeAtKeyboard("\r");
      });
      qtfe::TypeAtKeyboard(keys);
      after_message = qtfe::FocusedControl();
      enabled = header.EdAusnr.Enabled();
      qtfe::TypeAtKeyboard("1601\r");
      focus = qtfe::FocusedControl();
      qtfe::PressAlt('a');
      qtfe::PressAlt('e');
    });
    EXPECT_EQ(messages, std::vector<std::string>{std::string(keys) == "\r" ? "Meldenummer 0 ist nicht erlaubt"
                                                                           : "'x' ist kein gültiger Integerwert"})
        << keys;
    EXPECT_EQ(after_message ? after_message->Name() : "(keines)", "EdAusnr") << keys;
    EXPECT_TRUE(enabled) << keys;
    EXPECT_EQ(header.FAusnr, 1601) << keys;
    EXPECT_EQ(focus ? focus->Name() : "(keines)", "EdName") << keys;
    EXPECT_EQ(closed, std::vector<std::string>{}) << keys;
  }
}
#endif

}  // namespace
}  // namespace kw
