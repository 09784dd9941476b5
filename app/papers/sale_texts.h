// Texts the sales print: the sex and kind of an entry, amounts and cage numbers.
#pragma once

#include <string>

namespace kw {

// "1" "1,0 jung", "2" "1,0 alt", "3" "0,1 jung", "4" "0,1 alt", "Z" "Paar", "V" "Voliere",
// "E" "Eier", the group codes "S", "P", "L", "A" "Stamm"; anything else as it stands.
std::string SexText(const std::string& code);
// An amount exact to the cent with thousands separators: 1.234,50.
std::string Euro(double amount);
// A cage number with thousands separator and its letter: "1.234", "12a".
std::string CageText(int number, const std::string& letter);

}  // namespace kw
