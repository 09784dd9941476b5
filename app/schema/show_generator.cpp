/*
 * Turns a breed file's model into a flat list of colours, and that list with a show's shape into
 * one SQL script. For each exhibitor the script holds the animal rows first and then the entry
 * form, because the form's totals are summed while the animals are written. One random generator,
 * seeded from the shape, feeds all the draws in turn, so adding, dropping or moving a draw gives
 * another show for the same seed. The columns are added before the transaction starts; the rows
 * are written inside it.
 */
#include "app/schema/show_generator.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <sstream>

#include <map>

#include "app/core/row_reader.h"
#include "app/core/take_over_rows.h"
#include "app/schema/schema_model.h"
#include "platform/rtl/exceptions.h"

namespace kw {
namespace {

// The result goes into the SQL unquoted, so it needs a dot as decimal point, which snprintf takes
// from the C locale in force. 2.5 becomes 2.50.
std::string Money(double amount) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", amount);
  return buffer;
}

// Names are picked by position and list length, so editing this or the lists below changes the
// show that a seed gives.
constexpr const char* kSurnames[] = {"Albers", "Brandt", "Claasen", "Dierks", "Ehlers", "Fischer", "Gerdes",
                                     "Hinrichs", "Janssen", "Köhler", "Lange", "Meyer", "Neumann", "Oltmanns",
                                     "Peters", "Rieck", "Schulte", "Thiele", "Uhlig", "Vogt", "Weber", "Zander"};
constexpr const char* kFirstNames[] = {"Anke", "Bernd", "Christa", "Dieter", "Elke", "Frank", "Gisela", "Hans",
                                       "Ingrid", "Jürgen", "Karin", "Lutz", "Monika", "Norbert", "Petra", "Rolf"};
constexpr const char* kStreets[] = {"Am Anger", "Bahnhofstraße", "Dorfstraße", "Feldweg", "Gartenstraße",
                                    "Hauptstraße", "Kirchweg", "Lindenallee", "Mühlenweg", "Schulstraße"};
constexpr const char* kTowns[] = {"Musterstadt", "Beispielhausen", "Probstadt", "Neudorf", "Altenbach"};
// The position plus 1 becomes the club's VER_NR. The first name is written out again as the
// organiser in the KONDA4 update, so change both together.
constexpr const char* kClubs[] = {"GZV Musterstadt (Beispiel)", "RGZV Beispielhausen (Beispiel)",
                                  "KTZV Probstadt (Beispiel)"};

// Takes exactly one number from the generator and reads the list's length from its type. The
// result refers into the list, so nothing is copied.
template <typename T, std::size_t N>
const T& Pick(std::mt19937_64& random, const T (&list)[N]) {
  return list[random() % N];
}

}  // namespace

// Joins the three tables in memory, one entry per row of FARBE and in that order. The order
// matters: GenerateShowSql picks colours by position.
std::vector<TBreedColour> BreedColours(const schema::TSchemaModel& breeds) {
  // Trimmed, as the entry form reads the breed file.
  std::map<std::string, std::string> groups;
  for (const TSqlRow& r : breeds.Select("select GRUPPE_KEY1_GRUPPE, GRUPPE_TEXT_GRUPPE from GRUPPE"))
    groups[cells::Text(r, 0)] = cells::Text(r, 1);
  // Keyed by group and breed together, as the colour rows name both; the value is the breed's text
  // and its cage size.
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> names;
  for (const TSqlRow& r : breeds.Select(
           "select RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE, RASSE_KAEFIGGROESSE from RASSE"))
    names[{cells::Text(r, 0), cells::Text(r, 1)}] = {cells::Text(r, 2), cells::Text(r, 3)};
  std::vector<TBreedColour> out;
  for (const TSqlRow& r :
       breeds.Select("select FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE, FARBE_TEXT_FARBE from FARBE")) {
    const std::string group = cells::Text(r, 0), breed = cells::Text(r, 1);
    // A colour whose breed or group has no row isn't an error: the look-up adds an empty entry and
    // the colour gets empty texts.
    const auto& [breed_text, cage_size] = names[{group, breed}];
    out.push_back({group, breed, cells::Text(r, 2), breed_text, cells::Text(r, 3), groups[group], cage_size});
  }
  return out;
}

std::string GenerateShowSql(const TShowShape& shape, const std::vector<TBreedColour>& breeds) {
  // These two checks also keep the divisors of the random draws below from being zero. 5
  // exhibitors with 5 animals pass, with 4 they raise.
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
         "alter Table AUSPOS add (VORNAME varchar(30));\n"
         "alter Table AUSPOS add (MSTR_FARBE char(3));\n"
         "alter Table AUSPOS add (GRUPPETEXT varchar(40));\n"
         "alter Table AUSPOS add (KAEFIGGROESSE char(3));\n";
  // One transaction: the show lands whole, with one commit instead of one per row.
  sql << "start transaction;\n";
  // The organiser is the first of the clubs.
  sql << "update KONDA4 set AUSSTELLUNG = " << SqlText(shape.name)
      << ", VERANSTALER = 'GZV Musterstadt (Beispiel)', ZEITRAUM = '07.11.2026-08.11.2026',"
         " AUSSTELLUNGSORT = 'Musterstadt';\n";
  // The youth costs of 0 and catalogue price of 3.00 stand here as text and again as numbers where
  // the form's total is worked out; the two places must agree.
  sql << "update KONDA1 set KAEFIG_DM = " << Money(kCage) << ", VOLIERE_DM = 12.00, STAMM_DM = 15.00, ZIERGEF_DM = 6.00,"
      << " EIER_DM = 4.00, NEUZUCHT_DM = 5.00, UNKOSTEN_DM = " << Money(kCosts) << ", KATALOG_DM = " << Money(kCatalogue)
      << ", JUG_KAEFIG_DM = " << Money(kCageYouth) << ", JUG_UNKOSTEN_DM = 0, JUG_KATALOG_DM = 3.00;\n";
  for (std::size_t i = 0; i < std::size(kClubs); ++i)
    sql << "insert into VEREINE (VER_NR, VER_NAME, GESPUNKTE) values (" << i + 1 << ", " << SqlText(kClubs[i])
        << ", 0);\n";

  // Every exhibitor gets one animal, the rest are spread at random.
  std::vector<int> counts(shape.exhibitors, 1);
  // The counts add up to shape.animals exactly: with 12 exhibitors and 100 animals, 12 are given
  // out above and 88 are drawn here.
  for (int i = shape.exhibitors; i < shape.animals; ++i) ++counts[random() % shape.exhibitors];
  for (int e = 0; e < shape.exhibitors; ++e) {
    const int ausnr = e + 1;
    // About one exhibitor in eight is a youth, entered in department 5 with the lower cage fee, no
    // costs and the cheaper catalogue.
    const bool youth = random() % 8 == 0;
    const std::string abt = youth ? "5" : "1";
    // Drawn once per exhibitor and used for the animal rows, the form and the account holder, so
    // that they agree.
    const std::string name = Pick(random, kSurnames);
    const std::string vorname = Pick(random, kFirstNames);
    const double cage = youth ? kCageYouth : kCage;
    double stand_pos = 0;
    // The animals come as the entry form takes them over: runs of one breed, colour and sex.
    int posnr = 0;
    while (posnr < counts[e]) {
      const TBreedColour& b = breeds[random() % breeds.size()];
      TTakeOver t;
      t.ausnr = ausnr;
      t.first_row = posnr + 1;
      // A run has 1 to 6 animals but never more than are left. With 8 animals, 6 of them placed, a
      // draw of 5 is cut to 2, giving positions 7 and 8, and the loop ends exactly at the count.
      t.count = std::min<int>(counts[e] - posnr, 1 + static_cast<int>(random() % 6));
      t.code = std::string(1, static_cast<char>('1' + random() % 4));
      t.department = abt;
      t.group = b.gruppe;
      t.breed = b.rasse;
      t.colour = b.farbe;
      t.group_text = b.gruppetext;
      t.breed_text = b.rassetext;
      t.colour_text = b.farbetext;
      t.cage_size = b.kaefiggroesse;
      t.name = name;
      t.vorname = vorname;
      t.fee = static_cast<float>(cage);
      // The price must be set before the row is turned into SQL. About one animal in four is for
      // sale, at 20 to 50 in steps of 5 (20 + 6 * 5 = 50); the others get 0.
      for (TRowValues& row : TakeOverRows(t)) {
        // The sale price as typed into the grid before "Bogen ist fertig".
        RowValue(row, "VK_PREIS") =
            std::to_string(random() % 4 == 0 ? 20 + static_cast<int>(random() % 7) * 5 : 0);
        sql << InsertWithValues("AUSPOS", row) << ";\n";
        // Added once per written row, so the form's sum follows the rows themselves.
        stand_pos += cage;
      }
      // Moves on by the capped length, so that the next run starts at the following number and
      // positions have no gaps.
      posnr += t.count;
    }
    const double costs = youth ? 0.0 : kCosts;
    const double catalogue = youth ? 3.0 : kCatalogue;
    // Three animals cost an adult 15 + 8 + 6 = 29.00 and a youth 7.50 + 0 + 3 = 10.50. The total
    // is stored in both STANDGELD and STANDGELD_ERR, the cage fees alone in STANDGELD_POS.
    const double total = stand_pos + costs + catalogue;
    // No address number: the address file is the user's, and its numbers are the user's addresses.
    // The entry form makes the form's address at its first save.
    sql << "insert into AUSKOPF (AUSNR, ABTJUG, NAME, VORNAME, STRASSE, LAND, PLZ, ORT, TELEFON, EMAIL,"
           " BANKNAME, BLZ, KONTONR, IBAN, KONTOINHABER, REGVETNR, KATALOG, UNKOSTEN, STANDGELD, VER_NR, ZAHLART,"
           " SACHESTATTE, DIVK1, DIVK2, DIVK3, DIVK4, DIVK5, DIVK6, DIVK7, DIVK8, DIVK9, DIVK10, DIVK1_DM, DIVK2_DM,"
           " DIVK3_DM, DIVK4_DM, DIVK5_DM, DIVK6_DM, DIVK7_DM, DIVK8_DM, DIVK9_DM, DIVK10_DM, KATALOG_DM,"
           " UNKOSTEN_DM, STIFTDM1, STIFTDM2, STIFTDM3, MEISTER, MEISTER_DM, STANDGELD_POS, STANDGELD_ERR, PREISGELD,"
           " TVKGELD, PREISUNDTVKGELD, TIERVERKAUFT) values ("
        << ausnr << ", " << SqlText(abt) << ", " << SqlText(name) << ", " << SqlText(vorname) << ", "
        << SqlText(std::string(Pick(random, kStreets)) + " " + std::to_string(1 + random() % 60)) << ", 'D', "
        << SqlText(std::to_string(10000 + random() % 89999)) << ", " << SqlText(Pick(random, kTowns))
        << ", '', '', '', '', '', '', " << SqlText(name + " " + vorname) << ", '', 'J', 'J', " << Money(total) << ", "
        << 1 + random() % std::size(kClubs) << ", " << (random() % 3 == 0 ? "'S'" : "'B'")
        << ", 'N', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, " << Money(catalogue) << ", "
        << Money(costs) << ", 0, 0, 0, 0, 0, " << Money(stand_pos) << ", " << Money(total) << ", 0, 0, 0, ' ');\n";
  }
  // Without this the rows would stay in an open transaction after the script's end.
  sql << "commit;\n";
  return sql.str();
}

}  // namespace kw
