// The printed text of an entry's sex and kind code (KEY2_GESCHLECHT), shared by every list,
// card and letter of the program.
#pragma once

#include <string>

namespace kw {

// "1" "1,0 jung", "2" "1,0 alt", "3" "0,1 jung", "4" "0,1 alt", "Z" "Paar", "V" "Voliere",
// "E" "Eier", and "S", "P", "L", "A" "Stamm"; any other code gives an empty text.
std::string SexKindText(const std::string& code);

}  // namespace kw
