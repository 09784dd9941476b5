// Every window of the program with radio buttons: each group it draws is a group of its own, with
// the choice ticked on opening that the window starts with. A click on a radio button unticks
// exactly the others of its own group, in every window, as a user clicks them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/program/program_test_support.h"

namespace kw {
namespace {

using TGroups = std::vector<std::vector<std::string>>;

struct TRadioWindow {
  TGroups groups;                    // the radio buttons of each group
  std::set<std::string> ticked;      // ticked on opening
};

// By the window's class name.
const std::map<std::string, TRadioWindow>& Expected() {
  static const std::map<std::string, TRadioWindow> windows = {
      {"TFKonda2", {{{"RBName", "RBNummer", "RBAusNr", "RBText", "RB2spaltig"}}, {"RBName"}}},
      {"TFAbwPreisgeld", {{{"RBAnzIDdesc", "RBAnzAbwName"}}, {"RBAnzIDdesc"}}},
      {"TFAbwPreisgeldVW", {{{"RBSenioren", "RBJugend"}}, {"RBSenioren"}}},
      {"TFKatalog", {{{"RBKomplett", "RBTeilweise"}}, {"RBKomplett"}}},
      {"TFKatalogVorarbeiten", {{{"RBGeschlechtJa", "RBGeschlechtNein"}}, {"RBGeschlechtNein"}}},
      {"TFReihenfgKomfort",
       {{{"RBGruppe_davor", "RBGruppe_dahinter", "RBRasse_davor", "RBRasse_dahinter", "RBFarbe_davor",
          "RBFarbe_dahinter"}},
        {}}},
      {"TFKatalogDruckAufruf",
       {{{"RBGeschlechtNein", "RBGeschlechtJa"}, {"RBRB", "RBKR"}, {"RBDINA4", "RBDINA5"}},
        {"RBGeschlechtNein", "RBRB", "RBDINA4"}}},
      {"TFVorverpflichtung",
       {{{"RBPVV", "RBPRO"}, {"RBFoermlich", "RBHallo", "RBohneAnrede"}}, {"RBPRO", "RBFoermlich"}}},
      {"TFPRDruckProgramme",
       {{{"RBA4", "RB12Zoll"}, {"RBFoermlich", "RBHallo", "RBohneAnrede"}, {"RBPRName", "RBTierzahl"},
         {"RBRassen", "RBSVNr"}},
        {"RBFoermlich", "RBPRName", "RBRassen"}}},
      {"TFBewert", {{{"RBA4", "RB6Zoll"}, {"RBTelefon", "RBVkPreis"}}, {"RBTelefon"}}},
      {"TFVereinsmeister",
       {{{"RBVereinJung", "RBVereinJungundAlt"},
         {"RBSenioren", "RBJugend"},
         {"RBEinzelJungundAlt", "RBEinzelJung"},
         {"RBGesamtleistung", "RBDurchschnitt"},
         {"RBAbsolut", "RBGRF"}},
        {"RBVereinJung", "RBSenioren", "RBEinzelJung", "RBGesamtleistung", "RBAbsolut"}}},
      {"TFBewertPG",
       {{{"RBAusNr", "RBAlpha"}, {"RBAlle", "RBmitBV", "RBohneBV"}, {"RBAlleSP", "RBDiesenSP"}},
        {"RBAusNr", "RBAlle", "RBDiesenSP"}}},
      {"TFAdrAufklFormat", {{{"RBA4", "RBEndlos"}}, {"RBA4"}}},
      {"TFAusFormulare",
       {{{"RBMeldeNr", "RBAlphabetisch"}, {"RBmitRasse", "RBohneRasse"}, {"RBAlpha", "RBAusNr", "RBPLZ"}},
        {"RBMeldeNr", "RBmitRasse", "RBAlpha"}}},
      {"TFTierverkauf", {{{"RBAlle", "RBVerkauft"}}, {"RBAlle"}}},
      {"TFSEPA", {{{"RBFRST", "RBRCUR"}}, {}}},
      {"TFTextdatei_erzeugen", {{{"RBAUK", "RBPVV", "RBPRO", "RBPRR"}}, {}}},
  };
  return windows;
}

void CollectRadios(const ui::TWinControl& container, std::vector<ui::TRadioButton*>& out) {
  for (ui::TControl* c : container.Controls()) {
    if (auto* r = dynamic_cast<ui::TRadioButton*>(c)) out.push_back(r);
    if (auto* w = dynamic_cast<ui::TWinControl*>(c)) CollectRadios(*w, out);
  }
}

// The groups as the platform forms them (by parent), in the order of the table's groups.
TGroups ActualGroups(const std::vector<ui::TRadioButton*>& radios, const TGroups& expected) {
  std::map<const ui::TControl*, std::vector<std::string>> by_parent;
  for (ui::TRadioButton* r : radios) by_parent[r->Parent()].push_back(r->Name());
  TGroups groups;
  for (auto& [parent, names] : by_parent) groups.push_back(names);
  auto rank = [&](const std::vector<std::string>& g) {
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (std::find(expected[i].begin(), expected[i].end(), g.front()) != expected[i].end()) return i;
    return expected.size();
  };
  std::sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
  return groups;
}

std::set<std::string> Ticked(const std::vector<ui::TRadioButton*>& radios) {
  std::set<std::string> names;
  for (ui::TRadioButton* r : radios)
    if (r->Checked()) names.insert(r->Name());
  return names;
}

class RadioGroupsTest : public kwtest::TProgramSuite {
 protected:
  void SetUp() override {
    TProgramSuite::SetUp();
    driver.OnWindow("TFLogoHaupt", [&](ui::TForm&) { driver.AdvanceTime(3000); });
    // Notes a window shows on opening (no commission set, ...) are read and closed.
    driver.OnWindow("TFNR", [&](ui::TForm&) { driver.CloseBox(windows.nr); });
    // "teilweise" opens the choice of the range at once; the range is handed over as its
    // "Auswahl bis" does, or the whole show would stay the choice.
    driver.OnWindow("TFKatalogisieren", [&](ui::TForm& form) {
      if (FKatalog) FKatalog->TeilUebernehmen({}, "1");
      driver.CloseBox(form);
    });
  }
};

TEST_F(RadioGroupsTest, EachGroupUnticksOnlyItsOwnRadioButtons) {
  std::vector<ui::TForm*> forms = windows.Forms();
  forms.push_back(&windows.catalogue.katalog_druck_aufruf);
  forms.push_back(&windows.judges.pr_druck_programme);
  std::set<std::string> seen;
  for (ui::TForm* form : forms) {
    std::vector<ui::TRadioButton*> radios;
    CollectRadios(*form, radios);
    if (radios.empty()) continue;
    const std::string window = form->ClassName();
    SCOPED_TRACE(window);
    seen.insert(window);
    const auto expected = Expected().find(window);
    ASSERT_NE(expected, Expected().end()) << "radio buttons of a window the table does not know";
    const TRadioWindow& want = expected->second;
    EXPECT_EQ(ActualGroups(radios, want.groups), want.groups);
    driver.ExpectWindow(window, [&](ui::TForm&) {
      EXPECT_EQ(Ticked(radios), want.ticked);
      for (const auto& group : want.groups) {
        for (const std::string& name : group) {
          auto* radio = *std::find_if(radios.begin(), radios.end(), [&](auto* r) { return r->Name() == name; });
          const std::set<std::string> before = Ticked(radios);
          // Radio buttons a user cannot reach yet are set as the program sets them.
          if (radio->VisibleInTree() && radio->EnabledInTree() && form->Showing() && form->Active()) {
            driver.Click(*radio);
          } else {
            radio->SetChecked(true);
          }
          std::set<std::string> want_after;
          for (const std::string& t : before)
            if (std::find(group.begin(), group.end(), t) == group.end()) want_after.insert(t);
          want_after.insert(name);
          EXPECT_EQ(Ticked(radios), want_after) << "after clicking " << name;
        }
      }
      if (form->Showing()) driver.CloseBox(*form);
    });
    form->ShowModal();
  }
  std::set<std::string> all;
  for (const auto& [window, _] : Expected()) all.insert(window);
  EXPECT_EQ(seen, all);
}

}  // namespace
}  // namespace kw
