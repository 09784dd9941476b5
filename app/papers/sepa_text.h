// Text and number forms of the SEPA files: the name conversion the banks expect of German
// names, cutting to the schema's limits in characters, amounts in whole cents and the stamps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rtl/datetime.h"

namespace kw {

// "é" and "è" to "e", "ß" to "ss", "&" to "und", the umlauts to "Ae", "ae" ...; every other
// character stays. Works on UTF-8 and never cuts a character.
std::string UmlauteWandeln(std::string_view text);
// The character set every SEPA bank takes (a-z A-Z 0-9 / - ? : ( ) . , ' + blank): a letter with
// an accent or stroke becomes its plain letter (ë e, ł l, ø o, Æ AE), every other character a
// blank.
std::string SepaLatin(std::string_view text);
// A name or typed text as the files carry it: UmlauteWandeln, then SepaLatin, runs of blanks as
// one and no blanks at either end.
std::string SepaText(std::string_view text);
// The first `chars` characters of a UTF-8 text.
std::string CutChars(std::string_view text, std::size_t chars);

// An amount in euros as whole cents, rounded once (a half cent away from zero).
std::int64_t ToCents(double euros);
// Cents as the files write them: "12.50", "-3.05", "1234.00".
std::string FormatCents(std::int64_t cents);
// The creation stamp "yyyy-mm-ddThh:nn:ss.zzz" (local time, milliseconds with three digits).
std::string CreationDateTime(rtl::TDateTime now);

// BIC form: four letters of the bank, two of the country, two of the place, three of the branch
// (optional).
bool IsValidBic(std::string_view bic);
// A SEPA creditor identifier: country, check digits, three characters of business code and the
// national identifier; the check digits are the national identifier's and the country's mod 97.
bool IsValidCreditorId(std::string_view id);

}  // namespace kw
