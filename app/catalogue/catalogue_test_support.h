// Test support of the catalogue: one data folder per suite (the six files from the schema
// scripts, the schema upgrade run once), a show of thirteen animals in two departments put back
// before every test, and an executor that lets the engine fail at a chosen write (each run of a
// prepared statement counts as one).
//
// The fixture (order key = standard key, KEY2_FOLGE "10", no cage numbers yet):
//   ausnr-posnr  abt gruppe rasse farbe sex
//   101-1..3     1   030    005   012   1     the class of six: 101 three, 102 two, 103 one
//   102-1..2     1   030    005   012   1
//   103-1        1   030    005   012   1
//   102-3        1   030    005   013   3
//   104-1        1   030    005   013   3
//   105-1        1   150    020   001   1
//   104-2        2   100    005   002   1
//   101-4        2   150    007   001   2
//   105-2        2   150    007   001   2
//   106-1        ''  030    005   012   1     no order department: left out of every pass
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/aliases.h"
#include "app/core/sql_executor.h"
#include "app/masterdata/show_test_suite.h"
#include "app/masterdata/test_master_data.h"
#include "engine/components/database_component.h"
#include "platform/rtl/exceptions.h"

namespace kwtest {

struct TFixtureAnimal {
  int ausnr, posnr;
  const char *abt, *gruppe, *rasse, *farbe, *sex;
};

inline const std::vector<TFixtureAnimal>& FixtureAnimals() {
  static const std::vector<TFixtureAnimal> animals = {
      {101, 1, "1", "030", "005", "012", "1"}, {101, 2, "1", "030", "005", "012", "1"},
      {101, 3, "1", "030", "005", "012", "1"}, {102, 1, "1", "030", "005", "012", "1"},
      {102, 2, "1", "030", "005", "012", "1"}, {103, 1, "1", "030", "005", "012", "1"},
      {102, 3, "1", "030", "005", "013", "3"}, {104, 1, "1", "030", "005", "013", "3"},
      {105, 1, "1", "150", "020", "001", "1"}, {104, 2, "2", "100", "005", "002", "1"},
      {101, 4, "2", "150", "007", "001", "2"}, {105, 2, "2", "150", "007", "001", "2"},
      {106, 1, "", "030", "005", "012", "1"}};
  return animals;
}

class TCatalogueSuite : public TShowSuite {
 protected:
  void SetUp() override { PutFixture(); }

  static void PutFixture() {
    Run("delete from AUSPOS");
    Run("update KONDA1 set KATALOGISIERT = 'N', POSERFKEY1 = 'N'");
    for (const TFixtureAnimal& a : FixtureAnimals()) AddAnimal(a);
  }
  static void AddAnimal(const TFixtureAnimal& a, const std::string& folge = "10", int kaefignr = 0) {
    const std::string abt = a.abt;
    Engine().Execute(
        kw::kAliasShow,
        "insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, "
        "KEY2_FOLGE, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, ABT, GRUPPE, RASSE, FARBE, NAME, VORNAME, PR_NAME, "
        "GRUPPETEXT, RASSETEXT, FARBETEXT) values (:a, :p, :abt, :g, :r, :f, :s, :folge, :nr, ' ', :abt, :g, :r, :f, "
        ":name, 'Vor', ' ', :gt, :rt, :ft)",
        {{"a", std::to_string(a.ausnr)},
         {"p", std::to_string(a.posnr)},
         {"abt", abt},
         {"g", a.gruppe},
         {"r", a.rasse},
         {"f", a.farbe},
         {"s", a.sex},
         {"folge", folge},
         {"nr", std::to_string(kaefignr)},
         {"name", "Zuechter" + std::to_string(a.ausnr)},
         {"gt", std::string("Gruppe ") + a.gruppe},
         {"rt", std::string("Rasse ") + a.rasse},
         {"ft", std::string("Farbe ") + a.farbe}});
  }
  // "ausnr-posnr" of the rows in the order of the select's first two columns.
  static std::vector<std::string> Keys(const std::string& select) {
    std::vector<std::string> keys;
    for (const kw::TSqlRow& r : Rows(select)) keys.push_back(r.at(0) + "-" + r.at(1));
    return keys;
  }
  // "ausnr-posnr:cage" of every row by exhibitor and position.
  static std::vector<std::string> Cages() {
    std::vector<std::string> cages;
    for (const kw::TSqlRow& r :
         Rows("select KEY1_AUSNR, KEY1_POSNR, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA from AUSPOS order by KEY1_AUSNR, KEY1_POSNR"))
      cages.push_back(r.at(0) + "-" + r.at(1) + ":" + r.at(2) + (r.at(3) == " " ? "" : r.at(3)));
    return cages;
  }
  static std::string Flag() { return Rows("select KATALOGISIERT from KONDA1").at(0).at(0); }

  TFailingExecutor& Failing() { return Executor(); }
};

}  // namespace kwtest
