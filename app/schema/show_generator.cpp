#include "app/schema/show_generator.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <sstream>

#include <map>

#include "app/schema/schema_model.h"
#include "platform/rtl/exceptions.h"

namespace kw {
namespace {

// A text as an SQL literal; an empty text is NULL in the dialect anyway.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string Money(double amount) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", amount);
  return buffer;
}

constexpr const char* kSurnames[] = {"Albers", "Brandt", "Claasen", "Dierks", "Ehlers", "Fischer", "Gerdes",
                                     "Hinrichs", "Janssen", "Köhler", "Lange", "Meyer", "Neumann", "Oltmanns",
                                     "Peters", "Rieck", "Schulte", "Thiele", "Uhlig", "Vogt", "Weber", "Zander"};
constexpr const char* kFirstNames[] = {"Anke", "Bernd", "Christa", "Dieter", "Elke", "Frank", "Gisela", "Hans",
                                       "Ingrid", "Jürgen", "Karin", "Lutz", "Monika", "Norbert", "Petra", "Rolf"};
constexpr const char* kStreets[] = {"Am Anger", "Bahnhofstraße", "Dorfstraße", "Feldweg", "Gartenstraße",
                                    "Hauptstraße", "Kirchweg", "Lindenallee", "Mühlenweg", "Schulstraße"};
constexpr const char* kTowns[] = {"Musterstadt", "Beispielhausen", "Probstadt", "Neudorf", "Altenbach"};
constexpr const char* kClubs[] = {"GZV Musterstadt (Beispiel)", "RGZV Beispielhausen (Beispiel)",
                                  "KTZV Probstadt (Beispiel)"};

template <typename T, std::size_t N>
const T& Pick(std::mt19937_64& random, const T (&list)[N]) {
  return list[random() % N];
}

}  // namespace

std::vector<TBreedColour> BreedColours(const schema::TSchemaModel& breeds) {
  std::map<std::pair<std::string, std::string>, std::string> names;
  for (const TSqlRow& r : breeds.Select("select RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE from RASSE"))
    names[{r[0], r[1]}] = r[2];
  std::vector<TBreedColour> out;
  for (const TSqlRow& r :
       breeds.Select("select FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE, FARBE_TEXT_FARBE from FARBE"))
    out.push_back({r[0], r[1], r[2], names[{r[0], r[1]}], r[3]});
  return out;
}

std::string GenerateShowSql(const TShowShape& shape, const std::vector<TBreedColour>& breeds) {
  if (breeds.empty()) throw rtl::Exception("Keine Rassen und Farben für die Ausstellung");
  if (shape.exhibitors < 1 || shape.animals < shape.exhibitors)
    throw rtl::Exception("Jeder Aussteller braucht mindestens ein Tier");
  std::mt19937_64 random(shape.seed);
  constexpr double kCage = 5.0, kCageYouth = 2.5, kCosts = 8.0, kCatalogue = 6.0;
  std::ostringstream sql;
  // The columns of the later layout that the entry form writes, added as the upgrade adds them:
  // the upgrade finds them and only records its steps, so the show reads as the entry form left it.
  sql << "alter Table AUSKOPF add (STANDGELD_POS float);\n"
         "alter Table AUSKOPF add (EMAIL varchar(40));\n"
         "ALTER TABLE AUSKOPF\nADD (BIC varchar(11), IBAN varchar(22));\n"
         "alter Table AUSKOPF add (VORNAME varchar(30));\n"
         "alter Table AUSPOS add (VORNAME varchar(30));\n";
  // One transaction: the show lands whole, with one commit instead of one per row.
  sql << "start transaction;\n";
  sql << "update KONDA4 set AUSSTELLUNG = " << Quote(shape.name)
      << ", VERANSTALER = 'Geflügelzuchtverein Musterstadt (Beispiel)', ZEITRAUM = '07.11.2026-08.11.2026',"
         " AUSSTELLUNGSORT = 'Musterstadt';\n";
  sql << "update KONDA1 set KAEFIG_DM = " << Money(kCage) << ", VOLIERE_DM = 12.00, STAMM_DM = 15.00, ZIERGEF_DM = 6.00,"
      << " EIER_DM = 4.00, NEUZUCHT_DM = 5.00, UNKOSTEN_DM = " << Money(kCosts) << ", KATALOG_DM = " << Money(kCatalogue)
      << ", JUG_KAEFIG_DM = " << Money(kCageYouth) << ", JUG_UNKOSTEN_DM = 0, JUG_KATALOG_DM = 3.00;\n";
  for (std::size_t i = 0; i < std::size(kClubs); ++i)
    sql << "insert into VEREINE (VER_NR, VER_NAME, GESPUNKTE) values (" << i + 1 << ", " << Quote(kClubs[i])
        << ", 0);\n";

  // Every exhibitor gets one animal, the rest are spread at random.
  std::vector<int> counts(shape.exhibitors, 1);
  for (int i = shape.exhibitors; i < shape.animals; ++i) ++counts[random() % shape.exhibitors];
  for (int e = 0; e < shape.exhibitors; ++e) {
    const int ausnr = e + 1;
    const bool youth = random() % 8 == 0;
    const std::string abt = youth ? "5" : "1";
    const std::string name = Pick(random, kSurnames);
    const std::string vorname = Pick(random, kFirstNames);
    const double cage = youth ? kCageYouth : kCage;
    double stand_pos = 0;
    // The animals come in runs of one breed and colour, as a breeder enters them.
    int posnr = 0;
    while (posnr < counts[e]) {
      const TBreedColour& b = breeds[random() % breeds.size()];
      const int run = std::min<int>(counts[e] - posnr, 1 + static_cast<int>(random() % 6));
      for (int r = 0; r < run; ++r) {
        ++posnr;
        const char sex = static_cast<char>('1' + random() % 4);
        const int price = random() % 4 == 0 ? 20 + static_cast<int>(random() % 7) * 5 : 0;
        char folge[3];
        std::snprintf(folge, sizeof folge, "%d", 10 * (r / 2 + 1) % 100);
        stand_pos += cage;
        sql << "insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE,"
               " KEY2_GESCHLECHT, KEY2_FOLGE, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, ABT, GRUPPE, RASSE, FARBE, RASSETEXT,"
               " FARBETEXT, NAME, VORNAME, STANDGELD, VK_PREIS, PREISNR, PUNKTE, PREISGELD, PR_NAME, NOTE, PREIS,"
               " F_KLASSE, VERKAUFT, LFDNR_TVK) values ("
            << ausnr << ", " << posnr << ", " << Quote(abt) << ", " << Quote(b.gruppe) << ", " << Quote(b.rasse) << ", "
            << Quote(b.farbe) << ", '" << sex << "', " << Quote(folge) << ", 0, ' ', " << Quote(abt) << ", "
            << Quote(b.gruppe) << ", " << Quote(b.rasse) << ", " << Quote(b.farbe) << ", " << Quote(b.rassetext)
            << ", " << Quote(b.farbetext) << ", " << Quote(name) << ", " << Quote(vorname) << ", " << Money(cage)
            << ", " << price
            << ", 0, 0, 0, ' ', ' ', ' ', ' ', 'N', 0);\n";
      }
    }
    const double costs = youth ? 0.0 : kCosts;
    const double catalogue = youth ? 3.0 : kCatalogue;
    const double total = stand_pos + costs + catalogue;
    sql << "insert into AUSKOPF (AUSNR, ADRNR, ABTJUG, NAME, VORNAME, STRASSE, LAND, PLZ, ORT, TELEFON, EMAIL,"
           " BANKNAME, BLZ, KONTONR, IBAN, KONTOINHABER, REGVETNR, KATALOG, UNKOSTEN, STANDGELD, VER_NR, ZAHLART,"
           " SACHESTATTE, DIVK1, DIVK2, DIVK3, DIVK4, DIVK5, DIVK6, DIVK7, DIVK8, DIVK9, DIVK10, DIVK1_DM, DIVK2_DM,"
           " DIVK3_DM, DIVK4_DM, DIVK5_DM, DIVK6_DM, DIVK7_DM, DIVK8_DM, DIVK9_DM, DIVK10_DM, KATALOG_DM,"
           " UNKOSTEN_DM, STIFTDM1, STIFTDM2, STIFTDM3, MEISTER, MEISTER_DM, STANDGELD_POS, STANDGELD_ERR, PREISGELD,"
           " TVKGELD, PREISUNDTVKGELD, TIERVERKAUFT) values ("
        << ausnr << ", " << ausnr << ", " << Quote(abt) << ", " << Quote(name) << ", " << Quote(vorname) << ", "
        << Quote(std::string(Pick(random, kStreets)) + " " + std::to_string(1 + random() % 60)) << ", 'D', "
        << Quote(std::to_string(10000 + random() % 89999)) << ", " << Quote(Pick(random, kTowns))
        << ", '', '', '', '', '', '', " << Quote(name + " " + vorname) << ", '', 'J', 'J', " << Money(total) << ", "
        << 1 + random() % std::size(kClubs) << ", " << (random() % 3 == 0 ? "'S'" : "'B'")
        << ", 'N', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, " << Money(catalogue) << ", "
        << Money(costs) << ", 0, 0, 0, 0, 0, " << Money(stand_pos) << ", " << Money(total) << ", 0, 0, 0, ' ');\n";
  }
  sql << "commit;\n";
  return sql.str();
}

}  // namespace kw
