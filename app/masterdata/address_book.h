// The rules of the address book (table ADRESSE of the address file, alias DBADR) that the
// address window and the entry form share: the next address number, finding an address by
// name, loading, saving and deleting one, the IBAN proposed for an address of the layout before
// IBAN, and the postcode check.
//
// Every write runs in a transaction of DBADR that is committed with flush; when the write fails
// the transaction is rolled back before the engine's error reaches the caller, so the
// connection is never left with a transaction open.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/schema_upgrade.h"
#include "app/core/sql_executor.h"

namespace kw {

class TEngineDatabases;
class TFFn;

// The fields of an address that the address window shows and writes.
struct TAddress {
  std::string Name;
  std::string Vorname;
  std::string Strasse;
  std::string PLZ;
  std::string Ort;
  std::string Telefon;
  std::string EMail;
  std::string Bankname;
  std::string IBAN;
  std::string RegVetNr;
  std::string Land;
  // Read only: bank code and account number of the layout before IBAN.
  std::string BLZ;
  std::string KontoNr;

  bool operator==(const TAddress&) const = default;
};

class TAddressBook {
 public:
  explicit TAddressBook(TSqlExecutor& executor) : executor_(executor) {}
  // On the engine's executor of these connections.
  explicit TAddressBook(TEngineDatabases& databases);

  // The highest ID plus one; 1 in an empty address book.
  int NaechsteAdrNr();
  // The IDs of the addresses with exactly this name and first name, ordered by ID.
  std::vector<int> FindExact(const std::string& name, const std::string& vorname);
  // The address of this ID; nothing when there is none.
  std::optional<TAddress> Load(int id);
  // Inserts the address under the next number and returns that number.
  int Insert(const TAddress& address);
  // Writes the eleven fields back into the address of this ID. Raises when the address is gone
  // (deleted elsewhere since it was loaded), so that a save is never reported that wrote nothing.
  void Update(int id, const TAddress& address);
  void Delete(int id);

 private:
  TSqlExecutor& executor_;
};

// The German IBAN proposed for an address that has an account number but no IBAN: the bank code
// followed by the account number right-aligned in ten digits, with ISO 13616 check digits as
// TFFn::IbanDeBerechnen computes them. Empty when there is nothing sound to propose: no account
// number, ten zeros, an account number of more than ten digits, or a bank code or account number
// that is not all digits (a bank code must have eight).
std::string ProposeIban(TFFn& fn, const std::string& blz, const std::string& kontonr);

// A postcode of one to four characters is refused when its field is left; empty or five is fine.
bool PostcodeIncomplete(const std::string& plz);
constexpr const char* kPostcodeMessage = "Die Postleitzahl muss 5 stellig sein!";

}  // namespace kw
