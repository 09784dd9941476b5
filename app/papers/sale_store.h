// TSaleStore: the sales of a show: animals offered for sale (AUSPOS.VK_PREIS, VERKAUFT), the
// desk's buyers (VERKTIERE) and the buyer-number counter and commission rate (KONDA1).
//
// A sale and its cancellation each write the animal's sold flag and its buyer row in one
// transaction, so the two never disagree after a failure.
#pragma once

#include <optional>
#include <string>

#include "app/core/sql_executor.h"

namespace kw {

// A cage: its number and its letter (a blank for a plain cage).
struct TCage {
  int number = 0;
  std::string letter = " ";
};

struct TSaleAnimal {
  std::string sex_code, breed, colour;
  int price = 0;       // whole euros; 0 = not for sale
  std::string sold;    // "J" or "N"
  std::string exhibitor;  // NAME kept in the animal's row
  // Only a price above 0 is one to sell at: a negative one (from older data) would settle as a
  // negative price and commission.
  bool ForSale() const { return price > 0; }
};

// The refusal of a negative sale price.
inline constexpr char kNegativePrice[] = "Der Vk-Preis darf nicht kleiner als 0 sein";

struct TSaleBuyer {
  int number = 0;
  std::string name = "", street = "", postcode = "", town = "", country = "", telephone = "";
};

enum class TSaleOutcome {
  kDone,
  kUnknownCage,     // "diese Käfig-Nummer gibt es nicht"
  kNotForSale,      // "dieses Tier ist unverkäuflich"
  kAlreadySold,     // the animal is marked sold (buyer row when the desk sold it)
  kBuyerOfUnsold,   // a buyer row stands for an animal marked unsold
};

class TSaleStore {
 public:
  explicit TSaleStore(TSqlExecutor& executor) : executor_(executor) {}

  // The next free buyer number, the counter moved on by one (numbers are never reused).
  int DrawBuyerNumber();
  double CommissionRate() const;  // KONDA1.PROV_TVK, percent

  // The animal of the cage; raises ECageShared, naming the cage, when more than one animal holds
  // it. Every write below looks its animal up so: a shared cage is written to neither.
  std::optional<TSaleAnimal> Animal(const TCage& cage) const;
  std::optional<TSaleBuyer> BuyerOf(const TCage& cage) const;

  // Sells the animal to `buyer`: checks it again, then marks it sold and writes the buyer row
  // in one transaction. On kAlreadySold / kBuyerOfUnsold `found` receives the buyer row found.
  TSaleOutcome Sell(const TCage& cage, const TSaleBuyer& buyer, std::optional<TSaleBuyer>* found = nullptr);
  // Frees the animal and deletes its buyer row in one transaction; false for an unknown cage.
  bool Cancel(const TCage& cage);
  // A buyer's data from the address book (ADRESSE of DBADR): the name without first name.
  std::optional<TSaleBuyer> Address(int id) const;
  // Every row of the buyer is marked printed.
  void MarkPrinted(int buyer_number);

  // The sale recording outside the desk: marks an animal for sale sold.
  TSaleOutcome MarkSold(const TCage& cage, std::optional<TSaleBuyer>* found = nullptr);
  // Writes "J" or "N" into the sold flag of an existing animal; false for an unknown cage.
  // Raises rtl::Exception for any other letter.
  bool SetSold(const TCage& cage, const std::string& flag);
  // Writes the price of an existing animal; false for an unknown cage. A negative price is
  // refused with rtl::Exception.
  bool SetPrice(const TCage& cage, int price);

 private:
  TSqlParams CageParams(const TCage& cage) const;
  TSqlExecutor& executor_;
};

}  // namespace kw
