// TPapersStore: what the exhibitor papers look up beside their main queries: the show's texts
// (KONDA4, KONDA1), the maker mode, the donations and championship entries of the exhibitors
// in a range, the bank codes and the country names. Each is read once per run and kept by its
// key, so a run over every exhibitor of a large show asks the engine a handful of times, not
// once per exhibitor. Values reach SQL only as parameters.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"

namespace kw {

struct TPaperShowTexts {
  std::string ausstellung, veranstalter, zeitraum, absender;
  std::array<std::string, 5> reklamation;  // REKLTEXT1 to 5
  std::array<std::string, 10> texte;       // TEXT1 to 10
  std::array<std::string, 5> divers;       // KONDA1.DIVK1_TEXT to DIVK5_TEXT
};

class TPapersStore {
 public:
  explicit TPapersStore(TSqlExecutor& executor) : executor_(executor) {}

  TPaperShowTexts ShowTexts();

  // "ABWANZAHL ABWBEZ auf ABWTEXT" (and " in der Jugendgruppe") per donor exhibitor, in ABWID order.
  std::map<int, std::vector<std::string>> DonationLines(int von, int bis);
  // "ART AMRASSETEXT AMFARBETEXT" per exhibitor, in POSNR order.
  std::map<int, std::vector<std::string>> ChampionshipLines(int von, int bis);

  // The distinct breed texts of each exhibitor's animals, in the order of the texts.
  std::map<int, std::vector<std::string>> BreedTexts();

  // The BIC of an IBAN's bank code (German and Austrian IBANs), read from the bank-code file on
  // first use; nothing when the code has no row or the IBAN none.
  std::optional<std::string> Bic(const std::string& iban);
  // The postal name of a country code; empty when unknown.
  std::string CountryName(const std::string& code);

 private:
  std::string FirstValue(const std::vector<TSqlRow>& rows, size_t column);

  TSqlExecutor& executor_;
  std::optional<std::map<std::string, std::string>> banks_;
  std::optional<std::map<std::string, std::string>> countries_;
};

}  // namespace kw
