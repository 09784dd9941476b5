/*
 * Turns typed texts and amounts into the forms a SEPA file carries and checks bank and creditor
 * identifiers by their shape. A name passes two stages: UmlauteWandeln writes out the German
 * letters and '&', then SepaLatin maps the rest to plain letters or blanks; SepaText joins both
 * and tidies the blanks. Amounts stay whole cents between ToCents and FormatCents. No function
 * keeps state between calls.
 */
#include "app/papers/sepa_text.h"

#include <cmath>

#include "app/core/field_routines.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

// Without a match the scan moves on by one byte, so other multibyte characters are copied whole,
// byte after byte.
std::string UmlauteWandeln(std::string_view text) {
  struct Pair {
    std::string_view from, to;
  };
  static constexpr Pair kPairs[] = {{"é", "e"},   {"è", "e"},   {"ß", "ss"},  {"&", "und"}, {"Ä", "Ae"},
                                    {"ä", "ae"},  {"Ü", "Ue"},  {"ü", "ue"},  {"Ö", "Oe"},  {"ö", "oe"}};
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (const Pair& p : kPairs) {
      if (text.substr(i, p.from.size()) == p.from) {
        out += p.to;
        i += p.from.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

namespace {

// The plain letter of U+00C0 to U+017F; '*' marks the letters that become two, a blank the signs
// among them (multiplication and division).
constexpr std::string_view kLatin1Letters = "AAAAAA*CEEEEIIIIDNOOOOO OUUUUY**aaaaaa*ceeeeiiiidnooooo ouuuuy*y";
// Indexed by code point minus 0x100, so no letter may shift: U+0141 (Ł) reads index 65, an 'L'.
constexpr std::string_view kLatinExtendedALetters =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi**JjKkkLlLlLlLlLlNnNnNnnNnOoOoOo**RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUu"
    "WwYyYZzZzZzs";
// SepaLatin indexes without a check of its own; these sizes keep U+00FF and U+017F inside the
// tables.
static_assert(kLatin1Letters.size() == 0x40 && kLatinExtendedALetters.size() == 0x80);

// The letters outside the tables' single letters; a blank where there is no plain letter.
std::string_view OtherLetters(char32_t c) {
  switch (c) {
    case U'Æ': return "AE";
    case U'æ': return "ae";
    case U'Þ': return "TH";
    case U'þ': return "th";
    case U'ß': return "ss";
    case U'Ĳ': return "IJ";
    case U'ĳ': return "ij";
    case U'Œ': return "OE";
    case U'œ': return "oe";
    case U'Ș': return "S";
    case U'ș': return "s";
    case U'Ț': return "T";
    case U'ț': return "t";
    case U'ƒ': return "f";
    default: return " ";
  }
}

bool SepaCharacter(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c == '/' || c == '-' || c == '?' || c == ':' || c == '(' || c == ')' || c == '.' || c == ',' || c == '\'' ||
         c == '+' || c == ' ';
}

}  // namespace

std::string SepaLatin(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = rtl::DecodeUtf8(text, pos);
    // '*' sends the character to OtherLetters. A typed '*' is no SEPA character, takes the same
    // way and becomes a blank.
    char letter = '*';
    if (SepaCharacter(c)) letter = static_cast<char>(c);
    else if (c >= 0xC0 && c < 0x100) letter = kLatin1Letters[c - 0xC0];
    else if (c >= 0x100 && c < 0x180) letter = kLatinExtendedALetters[c - 0x100];
    if (letter == '*') out += OtherLetters(c);
    else out += letter;
  }
  return out;
}

// The order matters: SepaLatin alone would make "ü" a "u" and "&" a blank. "Müller & Söhne"
// becomes "Mueller und Soehne".
std::string SepaText(std::string_view text) {
  const std::string latin = SepaLatin(UmlauteWandeln(text));
  std::string out;
  out.reserve(latin.size());
  for (char c : latin)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string CutChars(std::string_view text, std::size_t chars) {
  if (text.size() <= chars) return std::string(text);  // never more characters than bytes
  return rtl::Utf8Copy(text, 1, static_cast<int64_t>(chars));
}

// Rounding, not truncating, absorbs binary fractions: 0.29 * 100.0 lies just below 29 and still
// gives 29.
std::int64_t ToCents(double euros) { return std::llround(euros * 100.0); }

std::string FormatCents(std::int64_t cents) {
  const bool negative = cents < 0;
  // Negating in unsigned arithmetic also covers the smallest int64, which has no positive
  // counterpart.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string fraction = std::to_string(magnitude % 100);
  if (fraction.size() < 2) fraction.insert(0, "0");
  // The sign comes from the flag because the quotient can lose it: -5 has the quotient 0 and gives
  // "-0.05".
  return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

// Minutes are "nn", as "mm" means the month; the quotes keep the T literal.
std::string CreationDateTime(rtl::TDateTime now) { return rtl::FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss.zzz", now); }

namespace {
bool Upper(char c) { return c >= 'A' && c <= 'Z'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// The length test comes first because the fixed indexes below rely on it. Lower case is refused,
// as are 0 and 1 in seventh place and the letter O in eighth.
bool IsValidBic(std::string_view bic) {
  if (bic.size() != 8 && bic.size() != 11) return false;
  for (std::size_t i = 0; i < 6; ++i)
    if (!Upper(bic[i])) return false;
  if (!Upper(bic[6]) && !(bic[6] >= '2' && bic[6] <= '9')) return false;
  if (!(Upper(bic[7]) && bic[7] != 'O') && !Digit(bic[7])) return false;
  for (std::size_t i = 8; i < bic.size(); ++i)
    if (!Upper(bic[i]) && !Digit(bic[i])) return false;
  return true;
}

// The minimum of 8 leaves at least one character after the business code. For the check the first
// four characters move to the end: "DE98ZZZ09999999999" is tested as "09999999999DE98".
bool IsValidCreditorId(std::string_view id) {
  if (id.size() < 8 || id.size() > 35) return false;
  if (!Upper(id[0]) || !Upper(id[1]) || !Digit(id[2]) || !Digit(id[3])) return false;
  for (char c : id)
    if (!Upper(c) && !Digit(c)) return false;
  // The business code (characters 5 to 7) takes no part in the check digits.
  return Mod97(std::string(id.substr(7)) + std::string(id.substr(0, 4))) == 1;
}

}  // namespace kw
