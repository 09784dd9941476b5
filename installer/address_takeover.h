// The address take-over of a first installation beside an older show file: the rows of ADRESSE
// in the show file (connection DB) go into ADRESSE of the new address book (connection DBADR).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kw {
class TSqlExecutor;
}

namespace kl {

// Copies every row: ID as a number, the text columns NAME, STRASSE, PLZ, ORT, LAND, TELEFON, FAX,
// EMAIL, BANKNAME, BLZ, KONTONR, REGVETNR, VEREIN, VEREIN_VST, KREIS, KREIS_VST as they are, and
// BIC and IBAN empty where the address book has them (its base layout does not; the program's
// first start adds them empty). All rows go in one transaction of DBADR: a row that cannot be
// written rolls every row back and raises its error. The show file is only read. `on_name` hears
// each address's name as it is written. The number of addresses taken over; nothing when the show
// file holds no ADRESSE.
std::optional<int> AdressenUebernehmen(kw::TSqlExecutor& executor, const std::function<void(const std::string&)>& on_name);

}  // namespace kl
