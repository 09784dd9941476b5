/*
 * Reads and writes the sale state of a cage's animal through the SQL executor, with values passed
 * as named text parameters. Writes addressed to a cage look the animal up with Animal inside their
 * transaction, and reach Commit only after their statements have run. Refusals are returned before
 * anything is written. AUSPOS holds flag and price, VERKTIERE the buyer, and Sell and Cancel are
 * the two methods that change both tables.
 */
#include "app/papers/sale_store.h"

#include "app/core/aliases.h"
#include "app/core/cage_name.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"

namespace kw {

namespace {
// Fits AUSPOS only; VERKTIERE has its own column names but uses the same two parameter names, so
// CageParams serves both.
constexpr const char* kCageCondition = "KEY3_KAEFIGNR = :pakaefignr and KEY3_KAEFIGALPHA = :pakaefigalpha";
}  // namespace

// An empty letter becomes a blank, the form a plain cage is looked up by: cage 12 with "" gives
// "12" and " ".
TSqlParams TSaleStore::CageParams(const TCage& cage) const {
  return {{"pakaefignr", std::to_string(cage.number)}, {"pakaefigalpha", cage.letter.empty() ? " " : cage.letter}};
}

// Returns the stored value and leaves it one higher: 17 is handed out and 18 stored. The draw
// commits by itself, so a number stays spent even if the sale it was meant for is refused.
int TSaleStore::DrawBuyerNumber() {
  TTransactionGuard guard(executor_, kAliasShow);
  const auto rows = executor_.Query(kAliasShow, "select KAEUFERNR from KONDA1");
  const int number = rows.empty() ? 0 : rtl::StrToIntDef(rows.front().at(0), 0);
  executor_.Execute(kAliasShow, "update KONDA1 set KAEUFERNR = :n", {{"n", std::to_string(number + 1)}});
  guard.Commit();
  return number;
}

// An empty table or a text that is no number counts as 0 percent.
double TSaleStore::CommissionRate() const {
  const auto rows = executor_.Query(kAliasShow, "select PROV_TVK from KONDA1");
  return rows.empty() ? 0.0 : rtl::StrToFloatDef(rows.front().at(0), 0);
}

std::optional<TSaleAnimal> TSaleStore::Animal(const TCage& cage) const {
  const auto rows = executor_.Query(
      kAliasShow, std::string("select KEY2_GESCHLECHT, RASSETEXT, FARBETEXT, VK_PREIS, VERKAUFT, NAME from AUSPOS where ") +
                kCageCondition,
      CageParams(cage));
  const TSqlRow* animal = TheAnimalOfCage(rows, cage.number, cage.letter);
  if (!animal) return std::nullopt;
  const TSqlRow& r = *animal;
  // Values are taken by position, so the select's column order must match the fields of
  // TSaleAnimal. A price that is no integer becomes 0, which makes the animal not for sale.
  return TSaleAnimal{r.at(0), r.at(1), r.at(2), rtl::StrToIntDef(r.at(3), 0), r.at(4), r.at(5)};
}

std::optional<TSaleBuyer> TSaleStore::BuyerOf(const TCage& cage) const {
  const auto rows = executor_.Query(
      kAliasShow,
      "select VTKAEUFERNR, VTNAME, VTSTRASSE, VTPLZ, VTORT, VTLAND, VTTELEFON from VERKTIERE\n"
      "where VTKAEFIGNR = :pakaefignr and VTKAEFIGALPHA = :pakaefigalpha",
      CageParams(cage));
  if (rows.empty()) return std::nullopt;
  const TSqlRow& r = rows.front();
  return TSaleBuyer{rtl::StrToIntDef(r.at(0), 0), r.at(1), r.at(2), r.at(3), r.at(4), r.at(5), r.at(6)};
}

// Price is tested before the sold flag, so a sold animal whose price is 0 answers kNotForSale.
// `found` is written once the animal proves to be for sale, and is emptied when no buyer row
// exists.
TSaleOutcome TSaleStore::Sell(const TCage& cage, const TSaleBuyer& buyer, std::optional<TSaleBuyer>* found) {
  TTransactionGuard guard(executor_, kAliasShow);
  const std::optional<TSaleAnimal> animal = Animal(cage);
  if (!animal) return TSaleOutcome::kUnknownCage;
  if (!animal->ForSale()) return TSaleOutcome::kNotForSale;
  std::optional<TSaleBuyer> existing = BuyerOf(cage);
  if (found) *found = existing;
  if (animal->sold == "J") return TSaleOutcome::kAlreadySold;
  if (existing) return TSaleOutcome::kBuyerOfUnsold;
  TSqlParams params = CageParams(cage);
  executor_.Execute(kAliasShow, std::string("update AUSPOS set VERKAUFT = 'J' where ") + kCageCondition, params);
  // Extended only after the update, which needs just the cage; the insert uses both cage
  // parameters and these seven. The printed flag starts as 'N' until MarkPrinted sets it.
  params.insert(params.end(), {{"n", buyer.name},
                               {"s", buyer.street},
                               {"p", buyer.postcode},
                               {"o", buyer.town},
                               {"l", buyer.country},
                               {"t", buyer.telephone},
                               {"k", std::to_string(buyer.number)}});
  executor_.Execute(kAliasShow,
                    "insert into VERKTIERE (VTKAEFIGNR, VTKAEFIGALPHA, VTNAME, VTSTRASSE, VTPLZ, VTORT, VTLAND,\n"
                    " VTTELEFON, VTGEDRUCKT, VTKAEUFERNR)\n"
                    "values (:pakaefignr, :pakaefigalpha, :n, :s, :p, :o, :l, :t, 'N', :k)",
                    params);
  guard.Commit();
  return TSaleOutcome::kDone;
}

// Does not ask whether the animal is sold, so it also clears a buyer row left beside an unsold
// animal, the state Sell reports as kBuyerOfUnsold.
bool TSaleStore::Cancel(const TCage& cage) {
  TTransactionGuard guard(executor_, kAliasShow);
  if (!Animal(cage)) return false;
  executor_.Execute(kAliasShow, std::string("update AUSPOS set VERKAUFT = 'N' where ") + kCageCondition, CageParams(cage));
  executor_.Execute(kAliasShow, "delete from VERKTIERE where VTKAEFIGNR = :pakaefignr and VTKAEFIGALPHA = :pakaefigalpha",
                    CageParams(cage));
  guard.Commit();
  return true;
}

std::optional<TSaleBuyer> TSaleStore::Address(int id) const {
  const auto rows = executor_.Query(kAliasAddresses, "select NAME, STRASSE, PLZ, ORT, LAND, TELEFON from ADRESSE where ID = :dbID",
                                    {{"dbID", std::to_string(id)}});
  if (rows.empty()) return std::nullopt;
  const TSqlRow& r = rows.front();
  // The address book supplies no buyer number, so it stays 0 for the caller to fill.
  return TSaleBuyer{0, r.at(0), r.at(1), r.at(2), r.at(3), r.at(4), r.at(5)};
}

void TSaleStore::MarkPrinted(int buyer_number) {
  TTransactionGuard guard(executor_, kAliasShow);
  executor_.Execute(kAliasShow, "update VERKTIERE set VTGEDRUCKT = 'J' where VTKAEUFERNR = :pakaeufernr",
                    {{"pakaeufernr", std::to_string(buyer_number)}});
  guard.Commit();
}

// Writes no buyer row, so a later kAlreadySold can come with an empty `found`. On other outcomes
// `found` is left untouched.
TSaleOutcome TSaleStore::MarkSold(const TCage& cage, std::optional<TSaleBuyer>* found) {
  TTransactionGuard guard(executor_, kAliasShow);
  const std::optional<TSaleAnimal> animal = Animal(cage);
  if (!animal) return TSaleOutcome::kUnknownCage;
  if (!animal->ForSale()) return TSaleOutcome::kNotForSale;
  if (animal->sold == "J") {
    if (found) *found = BuyerOf(cage);
    return TSaleOutcome::kAlreadySold;
  }
  executor_.Execute(kAliasShow, std::string("update AUSPOS set VERKAUFT = 'J' where ") + kCageCondition, CageParams(cage));
  guard.Commit();
  return TSaleOutcome::kDone;
}

// Changes the flag alone. Setting "N" on an animal sold at the desk keeps its buyer row, and Sell
// then answers kBuyerOfUnsold; Cancel removes both.
bool TSaleStore::SetSold(const TCage& cage, const std::string& flag) {
  if (flag != "J" && flag != "N") throw rtl::Exception("verkauft muss J oder N sein");
  TTransactionGuard guard(executor_, kAliasShow);
  if (!Animal(cage)) return false;
  TSqlParams params = CageParams(cage);
  params.emplace_back("v", flag);
  executor_.Execute(kAliasShow, std::string("update AUSPOS set VERKAUFT = :v where ") + kCageCondition, params);
  guard.Commit();
  return true;
}

// A price of 0 is accepted and takes the animal off sale; the sold flag is neither checked nor
// changed.
bool TSaleStore::SetPrice(const TCage& cage, int price) {
  if (price < 0) throw rtl::Exception(kNegativePrice);
  TTransactionGuard guard(executor_, kAliasShow);
  if (!Animal(cage)) return false;
  TSqlParams params = CageParams(cage);
  params.emplace_back("preis", std::to_string(price));
  executor_.Execute(kAliasShow, std::string("update AUSPOS set VK_PREIS = :preis where ") + kCageCondition, params);
  guard.Commit();
  return true;
}

}  // namespace kw
