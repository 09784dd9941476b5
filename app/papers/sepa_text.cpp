#include "app/papers/sepa_text.h"

#include <cmath>

#include "app/core/field_routines.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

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

std::string CutChars(std::string_view text, std::size_t chars) {
  if (text.size() <= chars) return std::string(text);  // never more characters than bytes
  return rtl::Utf8Copy(text, 1, static_cast<int64_t>(chars));
}

std::int64_t ToCents(double euros) { return std::llround(euros * 100.0); }

std::string FormatCents(std::int64_t cents) {
  const bool negative = cents < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string fraction = std::to_string(magnitude % 100);
  if (fraction.size() < 2) fraction.insert(0, "0");
  return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

std::string CreationDateTime(rtl::TDateTime now) { return rtl::FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss.zzz", now); }

namespace {
bool Upper(char c) { return c >= 'A' && c <= 'Z'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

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

bool IsValidCreditorId(std::string_view id) {
  if (id.size() < 8 || id.size() > 35) return false;
  if (!Upper(id[0]) || !Upper(id[1]) || !Digit(id[2]) || !Digit(id[3])) return false;
  for (char c : id)
    if (!Upper(c) && !Digit(c)) return false;
  // The business code (characters 5 to 7) takes no part in the check digits.
  return Mod97(std::string(id.substr(7)) + std::string(id.substr(0, 4))) == 1;
}

}  // namespace kw
