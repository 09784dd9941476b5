/*
 * Sorts a show's animals into championship classes and groups, scores the championship entries and
 * exports the best of them. BuildGroups counts the classes from AUSPOS, numbers them, replaces
 * MSTRGRUPPE and writes each entry's group into AUSMSTR. FillEntries then counts an entry's young
 * animals per grade and stores the points of its best five. The text file is read from these
 * stored results, so both steps have to run before it is written.
 */
#include "app/judging/championship_groups.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {


}  // namespace

// Makes one pass and compares each animal only with the class last opened, so the animals of a
// class must be adjacent and, within it, those of an exhibitor as well. Exhibitors 1, 1, 2 count
// as two, but 1, 2, 1 would count as three.
std::vector<TChampionshipClass> CountClasses(const std::vector<TClassAnimal>& animals) {
  std::vector<TChampionshipClass> classes;
  int last_exhibitor = 0;
  for (const TClassAnimal& a : animals) {
    if (classes.empty() || a.group != classes.back().group || a.breed != classes.back().breed ||
        a.colour != classes.back().colour) {
      classes.push_back({0, a.group, a.breed, a.colour, 0, 0, "", ""});
      last_exhibitor = 0;
    }
    TChampionshipClass& c = classes.back();
    if (a.ausnr != last_exhibitor) {
      ++c.exhibitors;
      last_exhibitor = a.ausnr;
    }
    ++c.animals;
  }
  return classes;
}

std::vector<TChampionshipClass> NumberGroups(std::vector<TChampionshipClass> classes, const TGroupStageSink& stage) {
  if (stage) stage(TGroupStage::kOneColour);
  // The second pass needs a breed's classes side by side. BuildGroups reads its animals by
  // department first, so the incoming order does not ensure that.
  std::stable_sort(classes.begin(), classes.end(), [](const TChampionshipClass& a, const TChampionshipClass& b) {
    return std::tie(a.group, a.breed, a.colour) < std::tie(b.group, b.breed, b.colour);
  });
  int number = 0;
  // Eight animals of two exhibitors get a number; eight of one exhibitor or seven of two do not.
  for (TChampionshipClass& c : classes)
    if (c.animals > 7 && c.exhibitors > 1) c.group_number = ++number;
  if (stage) stage(TGroupStage::kSeveralColours);
  const TChampionshipClass* previous = nullptr;
  for (TChampionshipClass& c : classes) {
    // Skipped classes do not touch previous, so a breed's remaining colours share a number even
    // around a class that has its own: with colours 010, 020 and 030 and only 020 large enough,
    // 020 gets 1 and the other two both get 2.
    if (c.group_number != 0) continue;
    // One group per group and breed: equal breed keys of different groups are different breeds.
    if (!previous || previous->group != c.group || previous->breed != c.breed) ++number;
    c.group_number = number;
    previous = &c;
  }
  return classes;
}

// The index is twice the distance from 97, plus 0 for 1,0 or 1 for 0,1: SG9501 is (97 - 95) * 2 +
// 1 = 5. FillEntries and BestFive compute with the same layout, so the order must not be changed
// here alone.
const std::array<const char*, 16>& YoungCountColumns() {
  static const std::array<const char*, 16> columns = {"V10",    "V01",    "HV10",   "HV01",   "SG9510", "SG9501",
                                                      "SG9410", "SG9401", "SG9310", "SG9301", "G9210",  "G9201",
                                                      "G9110",  "G9101",  "B9010",  "B9001"};
  return columns;
}

// Takes animals from the best counter downwards. With six 1,0 at 97 and one 0,1 at 90, four 97s
// are kept, the fifth and sixth are given back in turn, and the 90 completes the five: 388 + 90 =
// 478.
int BestFive(const TYoungCounts& counts) {
  TYoungCounts left = counts;
  int n = 0;
  for (int c : counts) n += c;
  int sum = 0, picked = 0;
  bool has[2] = {false, false};
  // Each round uses up one animal, so n rounds offer all of them; this bound also ends the loop
  // when only one sex is present and picked never stays at five.
  for (int call = 0; call < n && picked < 5; ++call) {
    for (int c = 0; c < 16; ++c) {
      if (left[c] <= 0) continue;
      const int points = 97 - c / 2;
      sum += points;
      ++picked;
      has[c % 2] = true;
      --left[c];
      // The five must hold both sexes: a fifth of the sex already present is given back (and
      // not offered again), so that the best of the other sex can take the place.
      if (picked == 5 && !(has[0] && has[1])) {
        // The has flags need no reset: the four animals kept are of the same sex as the one given
        // back.
        sum -= points;
        picked = 4;
      }
      break;
    }
  }
  return sum;
}

std::vector<TChampionshipClass> TChampionshipGroups::BuildGroups(const std::function<void(const std::string&)>& progress,
                                                                 const TGroupStageSink& stage) {
  std::vector<TClassAnimal> animals;
  // GRUPPE is compared as text, so '030' is in and '040' is out. CountClasses relies on the sort
  // order.
  for (const TSqlRow& r : executor_.Query(kAliasShow,
                                          "select KEY1_AUSNR, GRUPPE, RASSE, MSTR_FARBE from AUSPOS "
                                          "where ABT <> '8' and GRUPPE < '031' and KEY2_GESCHLECHT < '5' "
                                          "order by KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, MSTR_FARBE, KEY1_AUSNR"))
    animals.push_back({cells::Int(r, 0), cells::Text(r, 1), cells::Text(r, 2), cells::Text(r, 3)});
  std::vector<TChampionshipClass> classes = CountClasses(animals);
  // Texts from the breed file; a text not found keeps the previous class's.
  std::string breed_text, colour_text;
  for (TChampionshipClass& c : classes) {
    const auto breed = executor_.Query(kAliasBreeds,
                                       "select RASSE_KEY2_TEXT_RASSE from RASSE where RASSE_KEY1_GRUPPE = :g and "
                                       "RASSE_KEY1_RASSE = :r",
                                       {{"g", c.group}, {"r", c.breed}});
    if (!breed.empty()) breed_text = rtl::TrimRight(breed.front().at(0));
    const auto colour = executor_.Query(kAliasBreeds,
                                        "select FARBE_TEXT_FARBE from FARBE where FARBE_KEY1_GRUPPE = :g and "
                                        "FARBE_KEY1_RASSE = :r and FARBE_KEY1_FARBE = :f",
                                        {{"g", c.group}, {"r", c.breed}, {"f", c.colour}});
    if (!colour.empty()) colour_text = rtl::TrimRight(colour.front().at(0));
    c.breed_text = breed_text;
    c.colour_text = colour_text;
    if (progress) progress(c.breed_text + " " + c.colour_text);
  }
  classes = NumberGroups(std::move(classes), stage);

  // Opened only after the classes are numbered. The delete, the inserts and the entries' numbers
  // are committed together, so a failure in between must not leave MSTRGRUPPE emptied.
  TTransactionGuard transaction(executor_, kAliasShow);
  executor_.Execute(kAliasShow, "delete from MSTRGRUPPE");
  for (const TChampionshipClass& c : classes)
    executor_.Execute(kAliasShow,
                      "insert into MSTRGRUPPE (MG_MSTRGRP, MG_GRUPPE, MG_RASSE, MG_FARBE, MG_ANZ_TIERE, "
                      "MG_ANZ_AUSSTELLER, MG_RASSETEXT, MG_FARBETEXT) values (:n, :g, :r, :f, :t, :a, :rt, :ft)",
                      {{"n", std::to_string(c.group_number)},
                       {"g", c.group},
                       {"r", c.breed},
                       {"f", c.colour},
                       {"t", std::to_string(c.animals)},
                       {"a", std::to_string(c.exhibitors)},
                       {"rt", c.breed_text},
                       {"ft", c.colour_text}});
  if (stage) stage(TGroupStage::kAssign);
  for (const TSqlRow& entry : executor_.Query(
           kAliasShow,
           "select AUSNR, POSNR, GRUPPE, RASSE, FARBE from AUSMSTR where ART = 'DM' and GRUPPE = '040' "
           "order by AUSNR, POSNR")) {
    // An entry whose class is not among those counted gets 0, which also replaces a number from an
    // earlier run.
    int number = 0;
    for (const TChampionshipClass& c : classes)
      if (c.group == cells::Text(entry, 2) && c.breed == cells::Text(entry, 3) &&
          c.colour == cells::Text(entry, 4)) {
        number = c.group_number;
        break;
      }
    executor_.Execute(kAliasShow, "update AUSMSTR set MSTRGRP = :n where AUSNR = :a and POSNR = :p",
                      {{"n", std::to_string(number)}, {"a", entry.at(0)}, {"p", entry.at(1)}});
  }
  transaction.Commit();
  return classes;
}

int TChampionshipGroups::FillEntries(const std::function<void(int, int)>& progress) {
  const auto entries = executor_.Query(kAliasShow,
                                       "select AUSNR, POSNR, GRUPPE, RASSE, FARBE from AUSMSTR "
                                       "where ART = 'DM' and GRUPPE = '040' order by AUSNR, POSNR");
  TTransactionGuard transaction(executor_, kAliasShow);
  for (const TSqlRow& entry : entries) {
    // Starts at zero for each entry, so an entry without matching animals has its old counts
    // overwritten by zeros.
    TYoungCounts counts{};
    for (const TSqlRow& animal : executor_.Query(
             kAliasShow,
             "select KEY2_GESCHLECHT, PUNKTE from AUSPOS where KEY1_AUSNR = :a and GRUPPE = :g and RASSE = :r "
             "and MSTR_FARBE = :f order by PUNKTE desc",
             {{"a", entry.at(0)}, {"g", entry.at(2)}, {"r", entry.at(3)}, {"f", entry.at(4)}})) {
      const std::string code = rtl::Trim(animal.at(0));
      const int points = cells::Int(animal, 1);
      // Also keeps the index in range: 97 with code 1 gives 0 and 90 with code 3 gives 15, while
      // 89 would point past the array.
      if (points < 90 || points > 97 || (code != "1" && code != "3")) continue;
      ++counts[(97 - points) * 2 + (code == "1" ? 0 : 1)];
    }
    std::string sql = "update AUSMSTR set PUNKTE5TIERE = :s";
    TSqlParams params = {{"s", std::to_string(BestFive(counts))}, {"a", entry.at(0)}, {"p", entry.at(1)}};
    for (int c = 0; c < 16; ++c) {
      sql += std::string(", ") + YoungCountColumns()[c] + " = :c" + std::to_string(c);
      params.push_back({"c" + std::to_string(c), std::to_string(counts[c])});
    }
    executor_.Execute(kAliasShow, sql + " where AUSNR = :a and POSNR = :p", params);
    if (progress) progress(cells::Int(entry, 0), cells::Int(entry, 1));
  }
  transaction.Commit();
  return static_cast<int>(entries.size());
}

std::vector<std::string> TChampionshipGroups::TextFileLines() const {
  // AUSNR is qualified because both joined tables have it; the left join keeps an entry whose
  // exhibitor is missing from AUSKOPF.
  std::string select = "select MSTRGRP, AUSMSTR.AUSNR, PUNKTE5TIERE, NAME, STRASSE, PLZ, ORT, AMRASSETEXT, AMFARBETEXT";
  for (const char* column : YoungCountColumns()) select += std::string(", ") + column;
  select +=
      " from AUSMSTR left join AUSKOPF on AUSKOPF.AUSNR = AUSMSTR.AUSNR where PUNKTE5TIERE >= 472 "
      "order by MSTRGRP, GRUPPE, RASSE, FARBE, PUNKTE5TIERE desc";
  std::vector<std::string> lines;
  for (const TSqlRow& r : executor_.Query(kAliasShow, select)) {
    std::string line;
    for (const std::string& value : r) line += value + "; ";
    lines.push_back(line);
  }
  return lines;
}

void TChampionshipGroups::WriteTextFile(const std::string& path) const {
  const std::vector<std::string> lines = TextFileLines();
  const std::string temporary = path + ".neu";
  {
    // Binary mode keeps the written CRLF as it is on Windows. The surrounding block closes the
    // stream before the rename, which Windows can refuse for an open file.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw rtl::Exception("Die Datei " + path + " kann nicht angelegt werden: " + std::strerror(errno));
    for (const std::string& line : lines) out << rtl::Utf8ToCp1252(line) << "\r\n";
    // Brings out errors of buffered output before the stream state is tested.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw rtl::Exception("Die Datei " + path + " konnte nicht geschrieben werden");
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  // A failing removal is ignored so that the rename error is the one reported.
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw rtl::Exception("Die Datei " + path + " konnte nicht geschrieben werden: " + error.message());
  }
}

}  // namespace kw
