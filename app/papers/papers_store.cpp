/*
 * Runs the look-up queries of the papers and turns their rows into trimmed texts, mostly grouped
 * by exhibitor number. Bank codes and countries are loaded whole on first use and kept in the
 * object, so later changes to those tables are not seen by it. The other methods query on each
 * call, and their caller holds the result. No method has to be called before another.
 */
#include "app/papers/papers_store.h"

#include "app/core/aliases.h"
#include "app/papers/papers_rules.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

// A missing row or column reads as an empty text, so a show without settings still gets papers.
// Only trailing blanks go; leading ones are kept.
std::string TPapersStore::FirstValue(const std::vector<TSqlRow>& rows, size_t column) {
  return rows.empty() || rows.front().size() <= column ? std::string() : rtl::TrimRight(rows.front()[column]);
}

TPaperShowTexts TPapersStore::ShowTexts() {
  TPaperShowTexts texts;
  // The columns are read back by position: 0 to 3 are the single texts, 4 to 8 REKLTEXT1 to 5, and
  // 9 to 18 TEXT1 to 10. A column added in the middle shifts every offset after it.
  std::string select = "select AUSSTELLUNG, VERANSTALER, ZEITRAUM, ABSENDER";
  for (int i = 1; i <= 5; ++i) select += ", REKLTEXT" + std::to_string(i);
  for (int i = 1; i <= 10; ++i) select += ", TEXT" + std::to_string(i);
  const std::vector<TSqlRow> show = executor_.Query(kAliasShow, select + " from KONDA4");
  texts.ausstellung = FirstValue(show, 0);
  texts.veranstalter = FirstValue(show, 1);
  texts.zeitraum = FirstValue(show, 2);
  texts.absender = FirstValue(show, 3);
  for (size_t i = 0; i < 5; ++i) texts.reklamation[i] = FirstValue(show, 4 + i);
  for (size_t i = 0; i < 10; ++i) texts.texte[i] = FirstValue(show, 9 + i);
  const std::vector<TSqlRow> fees =
      executor_.Query(kAliasShow, "select DIVK1_TEXT, DIVK2_TEXT, DIVK3_TEXT, DIVK4_TEXT, DIVK5_TEXT from KONDA1");
  for (size_t i = 0; i < 5; ++i) texts.divers[i] = FirstValue(fees, i);
  return texts;
}

// Both bounds are inclusive. An exhibitor without donations has no entry in the map, so look up
// with find or be ready for a missing key.
std::map<int, std::vector<std::string>> TPapersStore::DonationLines(int von, int bis) {
  std::map<int, std::vector<std::string>> lines;
  const TSqlParams range{{"von", std::to_string(von)}, {"bis", std::to_string(bis)}};
  for (const TSqlRow& row : executor_.Query(kAliasShow,
                                            "select ABWAUSNR, ABWANZAHL, ABWBEZ, ABWTEXT, ABWABT from ABWPREISGELD "
                                            "where ABWAUSNR >= :von and ABWAUSNR <= :bis order by ABWID",
                                            range)) {
    // With count 2, name "Band" and text "Italiener" the line reads "2 Band auf Italiener"; "J" in
    // the last column adds the youth group.
    std::string line = rtl::Trim(row[1]) + " " + rtl::TrimRight(row[2]) + " auf " + rtl::TrimRight(row[3]);
    if (rtl::TrimRight(row[4]) == "J") line += " in der Jugendgruppe";
    lines[std::stoi(row[0])].push_back(std::move(line));
  }
  return lines;
}

std::map<int, std::vector<std::string>> TPapersStore::ChampionshipLines(int von, int bis) {
  std::map<int, std::vector<std::string>> lines;
  const TSqlParams range{{"von", std::to_string(von)}, {"bis", std::to_string(bis)}};
  for (const TSqlRow& row : executor_.Query(kAliasShow,
                                            "select AUSNR, ART, AMRASSETEXT, AMFARBETEXT from AUSMSTR "
                                            "where AUSNR >= :von and AUSNR <= :bis order by AUSNR, POSNR",
                                            range))
    lines[std::stoi(row[0])].push_back(rtl::TrimRight(row[1]) + " " + rtl::TrimRight(row[2]) + " " +
                                       rtl::TrimRight(row[3]));
  return lines;
}

std::map<int, std::vector<std::string>> TPapersStore::BreedTexts() {
  std::map<int, std::vector<std::string>> breeds;
  // There is no range here: one query covers the whole show, and the sorting in SQL fixes the
  // order within each list.
  for (const TSqlRow& row :
       executor_.Query(kAliasShow, "select distinct KEY1_AUSNR, RASSETEXT from AUSPOS order by KEY1_AUSNR, RASSETEXT"))
    breeds[std::stoi(row[0])].push_back(rtl::TrimRight(row[1]));
  return breeds;
}

std::optional<std::string> TPapersStore::Bic(const std::string& iban) {
  const std::optional<std::string> code = BankCodeOf(iban);
  if (!code) return std::nullopt;
  if (!banks_) {
    // An engaged but empty map marks the table as read, so a table without rows is not queried
    // again for the next IBAN.
    banks_.emplace();
    // A bank code may have several rows; the first one answers, as a look-up by key would.
    for (const TSqlRow& row : executor_.Query(kAliasBankCodes, "select RBB_BLZ, RBB_BIC from REFBLZBIC"))
      banks_->emplace(rtl::TrimRight(row[0]), rtl::TrimRight(row[1]));
  }
  const auto found = banks_->find(*code);
  if (found == banks_->end()) return std::nullopt;
  // A row with a blank BIC returns an empty text, which differs from the missing value of an
  // unknown code.
  return found->second;
}

std::string TPapersStore::CountryName(const std::string& code) {
  const std::string key = rtl::TrimRight(code);
  // A blank code is answered before the table is loaded, so a run without country codes never
  // reads it.
  if (key.empty()) return "";
  if (!countries_) {
    countries_.emplace();
    for (const TSqlRow& row : executor_.Query(kAliasAddresses, "select LAN_KUERZEL, LAN_NAME from LAND"))
      countries_->emplace(rtl::TrimRight(row[0]), rtl::TrimRight(row[1]));
  }
  const auto found = countries_->find(key);
  return found == countries_->end() ? std::string() : found->second;
}

}  // namespace kw
