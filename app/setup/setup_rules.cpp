/*
 * Turns typed or stored texts into checked values and answers set-up questions without touching a
 * database. Refusals come back as an empty optional or as message lines, while AmountOfField and
 * NumberOf leave unreadable text to the exception of the conversion. Numbers pass between the
 * German notation of the fields and the decimal point of SQL. The functions keep no state besides
 * the constant button table.
 */
#include "app/setup/setup_rules.h"

#include <cmath>
#include <string_view>

#include "app/core/show_folder_rules.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/float_format.h"

namespace kw {

std::optional<std::string> VK2NK2(const std::string& text) {
  double typed = 0;
  // Empty text skips the parse and leaves typed at 0, so it ends as "0" instead of being refused.
  if (!text.empty() && !rtl::TryStrToFloat(text, typed)) return std::nullopt;
  // The fee columns hold single precision: 2,345 lies just above the half there.
  const float single = static_cast<float>(typed);
  // A negative amount beyond the amount columns would overflow the rounding to cents.
  if (single > 99 || !AmountProblem("", typed).empty()) return std::nullopt;
  // Rounding happens on whole cents: 0,125 gives 12.5, which goes to the even 12 and shows as
  // 0,12, while 2,345 gives slightly more than 234.5 and shows as 2,35.
  const double cents = static_cast<double>(rtl::Round(static_cast<double>(single) * 100));
  return rtl::FloatToStrF(cents / 100, rtl::ffGeneral, 7, 0);
}

// The number is printed anew from the parsed value, so the answer is in plain form whatever way it
// was typed.
std::optional<std::string> BuyerNumberCheck(const std::string& text) {
  if (text.empty()) return "0";
  int number = 0;
  if (!rtl::TryStrToInt(text, number) || number > 9999) return std::nullopt;
  return rtl::IntToStr(number);
}

// Each dot is dropped as a thousands mark, so 1.250,00 is parsed as 1250,00. A dot is never a
// decimal point here: 2.5 reads as 25. NumberOf is the one for stored values.
double AmountOfField(const std::string& text) {
  std::string plain;
  for (char c : text)
    if (c != '.') plain += c;
  return plain.empty() ? 0 : SavableAmount("Der Betrag " + text, rtl::StrToFloat(plain));
}

// The text is first tried as it stands. Only when that fails are dots turned into commas, so a
// stored 2.5 becomes 2,5 and reads as 2.5. Text that fails both ways raises the conversion error.
double NumberOf(const std::string& text) {
  if (text.empty()) return 0;
  double value = 0;
  if (rtl::TryStrToFloat(text, value)) return value;
  // Plain notation with a decimal point.
  std::string german = text;
  for (char& c : german)
    if (c == '.') c = ',';
  return rtl::StrToFloat(german);
}

// The reverse of the German reading: 2.5 is formatted as 2,5 and returned as 2.5.
std::string SqlNumber(double value) {
  std::string text = rtl::FloatToStr(value);
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

TNameCheck CheckShowName(const std::string& name) {
  const std::string kFolder = "Beim Auslagern der Ausstellung wird ein Verzeichnis mit diesem Namen angelegt";
  if (name.empty() || name == kDefaultShowName)
    return {false, {"Bitte unbedingt die 1. Zeile bei der Ausstellungsbezeichnung verändern"}};
  // back() needs a name that is not empty, which the check before this one ensures.
  if (name.back() == ' ')
    return {false,
            {"Am Ende der 1. Zeile darf kein Leerzeichen stehen.",
             kFolder + " und bei Verzeichnisnamen ist dieses Zeichen am Ende nicht erlaubt"}};
  if (name.find_first_of("/\\:*?\"<>|") != std::string::npos)
    return {false,
            {"In der 1. Zeile der Ausstellungsbezeichnung dürfen die Sonderzeichen \\ / : * ? \" < > | nicht enthalten "
             "sein.",
             kFolder + " und bei Verzeichnisnamen sind diese Zeichen nicht erlaubt"}};
  // Whatever else the archive could not use as its folder name.
  const std::string problem = ShowNameProblem(name);
  // Runs last, so the more specific messages above win for the faults they cover.
  if (!problem.empty()) return {false, {problem, kFolder + "."}};
  return {};
}

bool IsDepartmentNumber(const std::string& text) { return text.size() == 1 && text[0] >= '0' && text[0] <= '9'; }

// Lines are checked from the top, and within a line the digit comes first, then the missing
// number, then the duplicate. A number without a name passes.
std::optional<std::string> CheckDepartments(const std::array<TDepartment, 9>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TDepartment& line = lines[i];
    if (!IsDepartmentNumber(line.number)) return std::string(kDepartmentDigitsOnly);
    if (!line.name.empty() && line.number == "0")
      return "Bitte zum Text in Zeile " + std::to_string(i + 1) + " auch eine Nummer vergeben";
    // Unused lines all carry "0", so they must be left out before the search for duplicates.
    if (line.number == "0") continue;
    for (std::size_t j = 0; j < i; ++j)
      if (lines[j].number == line.number)
        return "die Abteilung " + line.number + " wurde doppelt vergeben - bitte berichtigen";
  }
  return std::nullopt;
}

// The table is built once and lives until the program ends, so callers may keep the reference.
// SplitUseKey cuts each key into three parts of three digits. The last two buttons share one key,
// so only their text tells them apart.
const std::vector<TUseButton>& UseButtons() {
  // The texts are stored with the donation and printed as they stand.
  static const std::vector<TUseButton> buttons = {
      {"BtnGrossgefluegel", "Großgeflügel", "005000000", "Großgeflügel"},
      {"BtnGaense", "Gänse", "010000000", "Gänse"},
      {"BtnEnten", "Enten", "020000000", "Enten"},
      {"BtnHuehner", "Hühner", "030000000", "Hühner"},
      {"BtnZwerghuehner", "Zwerghühner", "040000000", "Zwerghühner"},
      {"BtnZiergefluegel", "Ziergeflügel", "600000000", "Ziergeflügel"},
      {"BtnGrosseFormentauben", "GrosseFormentauben", "050000000", "große Formentaubentauben"},
      {"BtnFormentauben", "Formentauben", "051000000", "Formentauben"},
      {"BtnWarzentauben", "Warzentauben", "052000000", "Warzentauben"},
      {"BtnHuhntauben", "Huhntauben", "053000000", "Hauhntauben"},
      {"BtnKropftauben", "Kropftauben", "054000000", "Kropftauben"},
      {"BtnFarbentauben", "Farbentauben", "055000000", "Farbentauben"},
      {"BtnTrommeltauben", "Trommeltauben", "056000000", "Trommeltauben"},
      {"BtnStrukturtauben", "Strukturtauben", "057000000", "Strukturtauben"},
      {"BtnMoevchentauben", "Mövchentauben", "058000000", "Mövchentauben"},
      {"BtnTuemmlertauben", "Tümmlertauben", "059000000", "Tümmlertauben"},
      {"BtnSpielflugtauben", "Spielflugtauben", "060000000", "Spielflugtauben"},
      {"BtnFreieVerfuegung", "zur freien Verfügung", "000000000", " zur freien Verfügung"},
      {"BtnManuell", "wird manuell erfasst", "000000000", "bitte hier die Verwendung eingeben"},
  };
  return buttons;
}

bool IsNewBreedGroup(const std::string& group) {
  for (const char* g : {"007", "015", "025", "035", "045"})
    if (group == g) return true;
  // This compares text, which matches the numeric order only for codes of three digits: "072" lies
  // inside, "081" and "600" outside.
  return group >= "070" && group <= "080";
}

TUseKey SplitUseKey(const std::string& key) {
  TUseKey split;
  const auto part = [&](std::size_t at) {
    // The size check keeps substr from throwing on a short key: "030012" has nothing at position
    // 6, so the colour becomes "000".
    std::string p = key.size() > at ? key.substr(at, 3) : std::string();
    return p.empty() ? std::string("000") : p;
  };
  split.group = part(0);
  split.breed = part(3);
  split.colour = part(6);
  return split;
}

// The loop runs on after a match so that a later line overrides an earlier one. Names must match
// exactly, including case, and an empty short name matches the lines without a name.
std::optional<double> PrizeValueFor(const TPrizeTable& table, const std::string& short_name) {
  std::optional<double> value;
  for (std::size_t i = 0; i < table.names.size(); ++i)
    if (table.names[i] == short_name) value = table.values[i];
  return value;
}

// Both ends count: 3 pieces from 10 take 10 to 12, and 13 is next. With 0 pieces the end lies one
// below the start and next stays unchanged, so no number is used up.
TPrizeRange NumberDonation(int next, int pieces) {
  TPrizeRange range;
  range.from = next;
  range.to = next + pieces - 1;
  range.next = range.to + 1;
  return range;
}

// The main show wins when both boxes are ticked.
std::string SpecialShowKind(bool main_show, bool special_show, const std::string& stored) {
  if (main_show) return "Hauptsonderschau";
  if (special_show) return "Sonderschau";
  return stored;
}

}  // namespace kw
