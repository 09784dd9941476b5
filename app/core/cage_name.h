// A cage number with its letter names one animal: the score entry and the sales find the animal
// by it. A show numbered by hand before cages were checked may still hold a cage that two animals
// share; what is typed for such a cage cannot tell its animal, so nothing is written to either.
#pragma once

#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "platform/rtl/exceptions.h"

namespace kw {

// A cage as the lists name it: "59", "41a".
std::string CageName(int cage, const std::string& letter);
// "Käfig-Nummer 59 ist mehrfach vergeben".
std::string SharedCageText(const std::string& name);

// A look-up refused because more than one animal holds the cage; nothing was written.
class ECageShared : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// The one row of `found`, the animals a cage number and letter select; nullptr when there is
// none. Raises ECageShared, naming the cage, when there are more.
const TSqlRow* TheAnimalOfCage(const std::vector<TSqlRow>& found, int cage, const std::string& letter);

}  // namespace kw
