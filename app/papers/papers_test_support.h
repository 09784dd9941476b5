// Test support of the papers: one data folder per suite (the medium's schema scripts, upgraded
// as at the program's start), the headless driver and report host, the papers menu with its
// reports, and a few statements that enter exhibitors and animals.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/aliases.h"
#include "app/masterdata/show_test_suite.h"
#include "app/papers/papers_windows.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/utf8_string.h"

namespace kwtest {

struct TExhibitor {
  int ausnr = 0;
  std::string name = "Huhn";
  std::string vorname = "Hans";
  std::string iban = "";
  int ver_nr = 0;
  double katalog = 0;
  double unkosten = 0;
  std::string zahlart = "B";
  std::string land = "";
};

struct TAnimal {
  int ausnr = 0;
  int posnr = 0;
  std::string geschlecht = "1";
  int cage = 0;
  std::string group = "010";
  std::string breed = "020";
  std::string colour = "001";
  std::string breed_text = "Italiener";
  std::string colour_text = "rebhuhnfarbig";
  double fee = 0;
};

class TPapersSuite : public TWindowSuite<> {
 protected:
  void SetUp() override {
    for (const char* table : {"AUSKOPF", "AUSPOS", "AUSMSTR", "ABWPREISGELD", "VEREINE"}) Run(std::string("delete from ") + table);
    Run("update KONDA1 set POSERFKEY1 = 'N'");
    std::filesystem::create_directories(rtl::MapPath("C:\\ZRW\\Veradirad\\Vorlagen"));
  }

  void Add(const TExhibitor& e) {
    Executor().Execute(kw::kAliasShow,
                       "insert into AUSKOPF (AUSNR, NAME, VORNAME, STRASSE, PLZ, ORT, LAND, IBAN, VER_NR, KATALOG_DM, "
                       "UNKOSTEN_DM, ZAHLART, STIFTDM1, MEISTER_DM, DIVK1, DIVK1_DM, DIVK2, DIVK2_DM, DIVK3, DIVK3_DM, "
                       "DIVK4, DIVK4_DM, DIVK5, DIVK5_DM) values (:n, :name, :vorname, 'Weg 1', '12345', 'Ort', :land, "
                       ":iban, :ver, :kat, :unk, :zahlart, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                       {{"n", std::to_string(e.ausnr)}, {"name", e.name}, {"vorname", e.vorname}, {"land", e.land},
                        {"iban", e.iban}, {"ver", std::to_string(e.ver_nr)}, {"kat", Num(e.katalog)},
                        {"unk", Num(e.unkosten)}, {"zahlart", e.zahlart}});
  }
  void Add(const TAnimal& a) {
    Executor().Execute(kw::kAliasShow,
                       "insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_GESCHLECHT, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, "
                       "GRUPPE, RASSE, FARBE, MSTR_FARBE, RASSETEXT, FARBETEXT, STANDGELD, VK_PREIS, PUNKTE, NOTE, PREIS) "
                       "values (:n, :p, :g, :c, '', :gr, :ra, :fa, :fa, :rt, :ft, :fee, 0, 0, ' ', ' ')",
                       {{"n", std::to_string(a.ausnr)}, {"p", std::to_string(a.posnr)}, {"g", a.geschlecht},
                        {"c", std::to_string(a.cage)}, {"gr", a.group}, {"ra", a.breed}, {"fa", a.colour},
                        {"rt", a.breed_text}, {"ft", a.colour_text}, {"fee", Num(a.fee)}});
  }
  // An exhibitor whose texts are as long as their columns hold, with umlauts: title, names,
  // street, place, e-mail, bank and club, and three animals of 40-character breed and colour
  // texts with five-digit cages, the highest fees, points, prize and sale price.
  void AddLongExhibitor(int ausnr) {
    Add(TExhibitor{.ausnr = ausnr, .name = "Müller-Lüdenscheidt-Großhäuser",
                   .vorname = "Hans-Jürgen Maximilian Ödönä", .iban = "DE89370400440532013000", .ver_nr = 7, .katalog = 5});
    if (Rows("select VER_NR from VEREINE where VER_NR = 7").empty())
      Run("insert into VEREINE (VER_NR, VER_NAME) values (7, 'Geflügelzuchtverein Großkrähwü')");
    Run("update AUSKOPF set TITEL = 'Dr. med. vet.', STRASSE = 'Königsbrücker Landstraße 1234', PLZ = '01109', "
        "ORT = 'Dresden-Weißer Hirsch Süd', TELEFON = '0351 123456789', "
        "EMAIL = 'hans-juergen.mueller-luedenscheidt@züchter', BANKNAME = 'Ostsächsische Sparkasse Dresde', "
        "SACHESTATTE = 'B', REGVETNR = '276 14 612 0001' where AUSNR = " + std::to_string(ausnr));
    for (int i = 1; i <= 3; ++i)
      Add(TAnimal{.ausnr = ausnr, .posnr = i, .geschlecht = i == 3 ? "S" : "4", .cage = 29990 + i, .breed = "040",
                  .breed_text = "Thüringer Zwerg-Barthühner goldbraun wei",
                  .colour_text = "Millefleurs blau-weiß gescheckt gesäumt", .fee = 12345.5});
    Run("update AUSPOS set VK_PREIS = 9999, PUNKTE = 97, NOTE = 'hv', PREIS = 'VHGWB' where KEY1_AUSNR = " +
        std::to_string(ausnr));
  }
  static std::string Num(double value) {
    return rtl::FloatToStr(value);
  }

  // Shows the menu modally and runs `act` in it; the menu is closed afterwards.
  void InMenu(const std::function<void()>& act) {
    driver.ExpectWindow("TFAusFormulare", [&](ui::TForm& f) {
      act();
      driver.CloseBox(f);
    });
    menu.ShowModal();
  }
  // All texts of a page, joined by "|".
  static std::string PageText(const rpt::TPage& page) {
    std::string all;
    for (const std::string& text : page.Texts()) all += text + "|";
    return all;
  }
  static bool Has(const rpt::TPage& page, const std::string& text) {
    for (const std::string& t : page.Texts())
      if (t == text) return true;
    return false;
  }
  // The cut line through the text "hier  trennen": the rules on its line left and right of the
  // text's ink, and the scissors at its ends.
  struct TCutLine {
    bool found = false;
    int left_rules = 0, right_rules = 0;
    bool gaps = true;          // every rule of the line stands apart from the next
    int scissors_outside = 0;  // scissors beyond the outermost rules
  };
  static TCutLine CutLineOf(const rpt::TPage& page) {
    TCutLine cut;
    const rpt::TTextItem* caption = nullptr;
    for (const rpt::TPageItem& item : page.items)
      if (const auto* t = std::get_if<rpt::TTextItem>(&item); t && t->text == "hier  trennen")
        caption = t;
    if (caption == nullptr) return cut;
    cut.found = true;
    std::vector<std::pair<double, double>> rules;
    for (const rpt::TPageItem& item : page.items) {
      const auto* l = std::get_if<rpt::TLineItem>(&item);
      if (l == nullptr || l->y1 != l->y2 || l->y1 < caption->y ||
          l->y1 > caption->y + caption->height)
        continue;
      rules.emplace_back(std::min(l->x1, l->x2), std::max(l->x1, l->x2));
      if (rules.back().second <= caption->ink_x) ++cut.left_rules;
      if (rules.back().first >= caption->ink_x + caption->ink_width) ++cut.right_rules;
    }
    std::sort(rules.begin(), rules.end());
    for (std::size_t i = 1; i < rules.size(); ++i)
      cut.gaps = cut.gaps && rules[i].first > rules[i - 1].second;
    for (const rpt::TPageItem& item : page.items) {
      const auto* t = std::get_if<rpt::TTextItem>(&item);
      if (t == nullptr || t->text != "✂" || rules.empty() || std::abs(t->y - caption->y) > 2)
        continue;
      if (t->ink_x + t->ink_width <= rules.front().first || t->ink_x >= rules.back().second)
        ++cut.scissors_outside;
    }
    return cut;
  }

  kw::TPapersWindows windows{Executor()};
  kw::TFAusFormulare& menu = windows.aus_formulare;
  kw::TFBBogen& bbogen = windows.bbogen;
  kw::TFEinzahlListe& einzahl_liste = windows.einzahl_liste;
  kw::TFAusver& ausver = windows.ausver;
  kw::TFRingkarte& ringkarte = windows.ringkarte;
  kw::TFRingkarteMstr& ringkarte_mstr = windows.ringkarte_mstr;
  kw::TFVeterinaer& veterinaer = windows.veterinaer;
  kw::TFAdrAufkl& adr_aufkl = windows.adr_aufkl;
  kw::TFAdrAufkl_Endlos& adr_aufkl_endlos = windows.adr_aufkl_endlos;
  kw::TFAdrAufklStamm& adr_aufkl_stamm = windows.adr_aufkl_stamm;
  kw::TFAdrAufklSachPreise& adr_aufkl_sach_preise = windows.adr_aufkl_sach_preise;
  kw::TFAdrAufklFormat& adr_aufkl_format = windows.adr_aufkl_format;
  kw::TFAusver2spaltig& ausver2 = windows.ausver2spaltig;
};

}  // namespace kwtest
