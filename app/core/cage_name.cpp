/*
 * Builds a cage's label and reduces the rows a look-up found to one animal, none, or an exception
 * carrying that label.
 */
#include "app/core/cage_name.h"

#include "platform/rtl/utf8_string.h"

namespace kw {

std::string CageName(int cage, const std::string& letter) { return std::to_string(cage) + rtl::TrimRight(letter); }

std::string SharedCageText(const std::string& name) { return "Käfig-Nummer " + name + " ist mehrfach vergeben"; }

// The result points into `found`, so it is valid only while that vector lives unchanged.
const TSqlRow* TheAnimalOfCage(const std::vector<TSqlRow>& found, int cage, const std::string& letter) {
  if (found.size() > 1) throw ECageShared(SharedCageText(CageName(cage, letter)));
  return found.empty() ? nullptr : &found.front();
}

}  // namespace kw
