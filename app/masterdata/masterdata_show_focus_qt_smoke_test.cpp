// The master data's windows that choose their focus as they show, each shown twice under Qt's
// offscreen platform with real keys typed at the keyboard.
#include <gtest/gtest.h>

#include <string>

#include "app/core/message_box.h"
#include "app/masterdata/address_search.h"
#include "app/masterdata/address_window.h"
#include "app/masterdata/breed_editor.h"
#include "app/masterdata/breed_latin.h"
#include "app/masterdata/breed_quick_search.h"
#include "app/masterdata/breed_search.h"
#include "app/masterdata/breed_tools.h"
#include "app/masterdata/club_search.h"
#include "app/masterdata/club_window.h"
#include "app/masterdata/show_test_suite.h"
#include "app/masterdata/special_club_search.h"
#include "platform/rtl/utf8_string.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_focus_test_support.h"
#include "platform/qt/qt_smoke_support.h"
#include "platform/qt/qt_user.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
using MasterDataShowFocusQtSmokeTest = kwtest::TQtSmokeSuite<kwtest::TShowSuite>;

// Each window shown twice, the focus moved elsewhere before it closes: every showing starts
// where its show handler puts the focus, so the keys typed land there. In the pick lists that
// open on their list or on "OK", Tab and Space take the row the list stands on, or "Keiner".
TEST_F(MasterDataShowFocusQtSmokeTest, EveryShowingTakesItsFocusAndTheKeysGoThere) {
  const auto first = [](const std::string& select) {
    return rtl::TrimRight(Value(select, kAliasBreeds));
  };
  const std::string breed_from_orp = first(
      "select RASSE_KEY2_TEXT_RASSE from RASSE where RASSE_KEY2_TEXT_RASSE >= 'Orp' order by "
      "RASSE_KEY2_TEXT_RASSE");
  const TSqlRow coloured =
      Rows("select FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE from FARBE", kAliasBreeds).at(0);
  const std::string first_colour =
      first("select FARBE_TEXT_FARBE from FARBE where FARBE_KEY1_GRUPPE = '" + coloured.at(0) +
            "' and FARBE_KEY1_RASSE = '" + coloured.at(1) + "' order by FARBE_TEXT_FARBE");
  const std::string first_group =
      first("select GRUPPE_KEY1_GRUPPE from GRUPPE order by GRUPPE_KEY1_GRUPPE");
  ASSERT_FALSE(breed_from_orp.empty());
  TFNR box;
  TFAdrSuch pick;
  TFAdresse address(Folder().databases);
  TFVerein club(Folder().databases);
  TFVerein_Suchen club_search;
  TFStamm_VereinSuchen special_club_search;
  TFRassuch rassuch;
  TFFarbsuch farbsuch;
  TFGruppenAnz gruppen;
  TFRasseFarbe editor(Engine());
  TFRasse tools(Engine());
  TFRasse_Latein latin(Engine());
  TFCodieren codieren(Engine());
  const auto click = [](ui::TControl& control) {
    EXPECT_TRUE(qtfe::MouseClick(control)) << control.Name();
  };
  const kwtest::TShowFocusRow rows[] = {
      {"Adresse suchen",
       pick,
       pick.BtnOK,
       "\t ",
       [&] { return pick.FKeiner ? std::string("Keiner") : std::to_string(pick.FAdrNr); },
       "Keiner",
       {}},
      {"Verwalten der Adressen", address, address.EdName, "Huhn",
       [&] { return address.EdName.Text(); }, "Huhn",
       [&] {
         click(address.EdOrt);
         click(address.BtnEnde);
       }},
      {"Verwalten der Vereine", club, club.Ed_nr, "7", [&] { return club.Ed_nr.Text(); }, "7",
       [&] {
         click(club.Ed_Name);
         click(club.Btn_Ende);
       }},
      {"Verein suchen", club_search, club_search.EdVereinname, "Zwerg",
       [&] { return club_search.EdVereinname.Text(); }, "Zwerg",
       [] { qtfe::TypeAtKeyboard("\t\x1b"); }},
      {"Sonder-Verein suchen", special_club_search, special_club_search.EdVereinname, "Zwerg",
       [&] { return special_club_search.EdVereinname.Text(); }, "Zwerg",
       [] { qtfe::TypeAtKeyboard("\t\x1b"); }},
      {"Rasse suchen", rassuch, rassuch.EdRassetext, "Orp",
       [&] { return rassuch.EdRassetext.Text(); }, "Orp",
       [&] {
         click(rassuch.BtnSuchenBeginn);
         qtfe::TypeAtKeyboard("\x1b");
       },
       [&] { rassuch.FRasseText.clear(); }},
      // Handed a name, the list opens on the first breed from it on.
      {"Rasse suchen ab einem Namen",
       rassuch,
       rassuch.DBGrdRasse,
       "\t ",
       [&] { return rassuch.FRasseText; },
       breed_from_orp,
       {},
       [&] { rassuch.FRasseText = "Orp"; }},
      {"Farbe auswählen",
       farbsuch,
       farbsuch.DBGrdFarbe,
       "\t ",
       [&] { return farbsuch.FFarbeText; },
       first_colour,
       {},
       [&] {
         farbsuch.FGruppe = coloured.at(0);
         farbsuch.FRasse = coloured.at(1);
       }},
      {"alle Geflügel-Gruppen",
       gruppen,
       gruppen.DBGrdGruppe,
       "\t ",
       [&] { return gruppen.FGruppe; },
       first_group,
       {}},
      // A "Z" typed as the breed's name becomes "Zwerg-", and the keys after it follow it.
      {"Rassen und Farben", editor, editor.EdRassetext, "ZWy",
       [&] { return editor.EdRassetext.Text(); }, "Zwerg-Wy",
       [&] {
         click(editor.EdRassebemerkung);
         click(editor.BtnEnde);
       }},
      {"Rasse kopieren", tools, tools.EdSuchRasse_Text, "ZWy",
       [&] { return tools.EdSuchRasse_Text.Text(); }, "Zwerg-Wy",
       [&] {
         click(tools.EdKopieRasse_Text);
         click(tools.BtnEnde);
       }},
      {"lateinische Bezeichnungen", latin, latin.EdRassetext, "Pek",
       [&] { return latin.EdRassetext.Text(); }, "Pek",
       [&] {
         click(latin.EdLateintext);
         click(latin.BtnEnde);
       }},
      {"Schnellsuche", codieren, codieren.EdSuchRasse_Text, "Wy",
       [&] { return codieren.EdSuchRasse_Text.Text(); }, "Wy",
       [&] {
         qtfe::TypeAtKeyboard("\t");
         click(codieren.BtnEnde);
       }},
  };
  for (const kwtest::TShowFocusRow& row : rows) kwtest::ShowTwice(row);
}
#endif

}  // namespace
}  // namespace kw
