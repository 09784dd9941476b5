#include "engine/foundation/date_pattern.h"

#include <cmath>
#include <cstdio>

#include "engine/base/krb_exception.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

namespace krb {

const char* const EnglishDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
const char* const EnglishMonthNames[12] = {"January", "February", "March", "April",
                                           "May", "June", "July", "August",
                                           "September", "October", "November", "December"};

namespace {

// Element names by kind.
const char* const kNames[28] = {"YYYY", "YY", "YEAR", "Q", "MONTH", "MON", "MM", "M", "RM", "DDD",
                                "DD", "DAY", "DY", "DW", "D", "HH12", "HH24", "HH", "H12",
                                "H24", "H", "NN", "N", "SS", "S", "ZZZ", "Z", "AMPM"};

const char* const kRoman[12] = {"I", "II", "III", "IV", "V", "VI",
                                "VII", "VIII", "IX", "X", "XI", "XII"};

int FindElement(std::string_view upper) {
  for (int k = 0; k < 28; ++k)
    if (upper == kNames[k]) return k;
  return -1;
}

std::string Digits(int value, int width) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*d", width, value);
  return b;
}

// The platform's names are UTF-8; engine text is cp1252.
std::string Cp1252Name(std::string_view utf8) { return rtl::Utf8ToCp1252(utf8); }

// Twelve-hour clock: noon and midnight are 12.
int Hour12(int hour) { return hour % 12 == 0 ? 12 : hour % 12; }

// Cursor over the text being parsed.
struct Reader {
  std::string_view text;
  size_t pos = 0;

  // The first character whatever it is, then digits, at most `k` in all.
  int ReadNumber(size_t k) {
    size_t start = pos;
    if (pos < text.size()) ++pos;
    while (pos < text.size() && pos - start < k && text[pos] >= '0' && text[pos] <= '9') ++pos;
    return rtl::StrToInt(text.substr(start, pos - start));
  }
  // Exactly `k` characters (fewer at the end of the text).
  std::string_view Take(size_t k) {
    std::string_view s = text.substr(std::min(pos, text.size()), k);
    pos += k;
    return s;
  }
};

int ParseRoman(Reader& r) {
  size_t start = r.pos;
  while (r.pos < r.text.size() && r.pos - start < 4) {
    char c = static_cast<char>(rtl::Cp1252Upper(static_cast<unsigned char>(r.text[r.pos])));
    if (c != 'I' && c != 'V' && c != 'X') break;
    ++r.pos;
  }
  std::string numeral = rtl::Cp1252UpperCase(r.text.substr(start, r.pos - start));
  for (int m = 0; m < 12; ++m)
    if (numeral == kRoman[m]) return m + 1;
  throw rtl::EConvertError("'" + numeral + "' ist kein gültiger Integerwert");
}

}  // namespace

TDateFormater::TDateFormater(std::string_view pattern) {
  std::string literal;
  auto flush = [&] {
    if (!literal.empty()) tokens_.push_back({dfLiteral, literal});
    literal.clear();
  };
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\'' || c == '"') {
      flush();
      size_t close = pattern.find(c, i + 1);
      if (close == std::string_view::npos) close = pattern.size();
      tokens_.push_back({dfLiteral, std::string(pattern.substr(i + 1, close - i - 1))});
      i = close + 1;
      continue;
    }
    bool matched = false;
    for (size_t b = std::min<size_t>(5, pattern.size() - i); b >= 1; --b) {
      const int kind = FindElement(rtl::Cp1252UpperCase(pattern.substr(i, b)));
      if (kind >= 0) {
        flush();
        tokens_.push_back({static_cast<uint8_t>(kind), std::string(pattern.substr(i, b))});
        i += b;
        matched = true;
        break;
      }
    }
    if (!matched) literal += pattern[i++];
  }
  flush();
}

std::string TDateFormater::DateTimeToStr(double value) const {
  int year, month, day, hour, minute, second, msec;
  rtl::DecodeDate(value, year, month, day);
  rtl::DecodeTime(value, hour, minute, second, msec);
  std::string out;
  for (const auto& t : tokens_) {
    switch (t.Kind) {
      case dfYYYY:
      case dfYEAR: out += Digits(year, 4); break;
      case dfYY: out += Digits(year % 100, 2); break;
      case dfQ: out += std::to_string((month - 1) / 3 + 1); break;
      case dfMONTH: out += Cp1252Name(rtl::kLongMonthNames[(month + 11) % 12]); break;
      case dfMON: out += Cp1252Name(rtl::kShortMonthNames[(month + 11) % 12]); break;
      case dfMM: out += Digits(month, 2); break;
      case dfM: out += std::to_string(month); break;
      case dfRM: out += kRoman[(month + 11) % 12]; break;
      case dfDDD: {
        double first = 0;
        rtl::TryEncodeDate(year, 1, 1, first);
        out += std::to_string(static_cast<long long>(std::trunc(value) - first) + 1);
        break;
      }
      case dfDD: out += Digits(day, 2); break;
      case dfDAY: out += Cp1252Name(rtl::kLongDayNames[rtl::DayOfWeek(value) - 1]); break;
      case dfDY: out += Cp1252Name(rtl::kShortDayNames[rtl::DayOfWeek(value) - 1]); break;
      case dfDW: out += std::to_string((rtl::DayOfWeek(value) + 5) % 7 + 1); break;
      case dfD: out += std::to_string(day); break;
      case dfHH12:
      case dfHH: out += Digits(Hour12(hour), 2); break;
      case dfHH24: out += Digits(hour, 2); break;
      case dfH12:
      case dfH: out += std::to_string(Hour12(hour)); break;
      case dfH24: out += std::to_string(hour); break;
      case dfNN: out += Digits(minute, 2); break;
      case dfN: out += std::to_string(minute); break;
      case dfSS: out += Digits(second, 2); break;
      case dfS: out += std::to_string(second); break;
      case dfZZZ: out += Digits(msec, 3); break;
      case dfZ: out += std::to_string(msec); break;
      case dfAMPM: out += hour > 11 ? "PM" : "AM"; break;
      case dfLiteral: out += t.Text; break;
      default: throw rtl::Exception("Unknown DateFormatType");
    }
  }
  return out;
}

double TDateFormater::StrToDateTime(std::string_view text) const {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  enum { kNoMeridiem, kAM, kPM } meridiem = kNoMeridiem;
  Reader r{text};
  for (const auto& t : tokens_) {
    switch (t.Kind) {
      case dfYYYY:
      case dfYEAR: year = rtl::StrToInt(r.Take(4)); break;
      case dfYY: {
        const int y = rtl::StrToInt(r.Take(2));
        year = y < 30 ? y + 2000 : y + 1900;
        break;
      }
      case dfQ: month = (rtl::StrToInt(r.Take(1)) - 1) * 3 + 1; break;
      case dfMONTH: r.Take(5); break;
      case dfMON: r.Take(3); break;
      case dfMM:
      case dfM: month = r.ReadNumber(2); break;
      case dfRM: month = ParseRoman(r); break;
      case dfDDD: r.Take(3); break;
      case dfDD:
      case dfD: day = r.ReadNumber(2); break;
      case dfDAY: r.Take(3); break;
      case dfDY:
      case dfDW: r.Take(2); break;
      case dfHH12:
      case dfHH24:
      case dfHH:
      case dfH12:
      case dfH24:
      case dfH: hour = r.ReadNumber(2); break;
      case dfNN:
      case dfN: minute = r.ReadNumber(2); break;
      case dfSS:
      case dfS: second = r.ReadNumber(2); break;
      case dfZZZ:
      case dfZ: msec = r.ReadNumber(3); break;
      case dfAMPM: {
        const std::string word = std::string(r.Take(2));
        const std::string upper = rtl::Cp1252UpperCase(word);
        if (upper == "PM")
          meridiem = kPM;
        else if (upper == "AM")
          meridiem = kAM;
        else
          throw EKRBException("AM/PM word expected, but '" + word + "' found", 30129);
        break;
      }
      default: r.Take(t.Text.size()); break;
    }
  }
  // 12 PM is noon and 12 AM midnight; other hours move by 12 after PM.
  if (meridiem == kPM && hour != 12) hour += 12;
  if (meridiem == kAM && hour == 12) hour = 0;
  if (year == 0 || month == 0 || day == 0) {
    year = 1899;
    month = 12;
    day = 30;
  }
  const double date = rtl::EncodeDate(year, month, day);
  const double time = rtl::EncodeTime(hour, minute, second, msec);
  return date < 0 ? date - time : date + time;
}

int32_t TDateFormater::GetMaxLength() const {
  int32_t n = 0;
  for (const auto& t : tokens_) {
    switch (t.Kind) {
      case dfYYYY:
      case dfYEAR:
      case dfRM:  // VIII
        n += 4;
        break;
      case dfQ: n += 1; break;
      case dfMONTH: n += 9; break;
      case dfMON:
      case dfDDD:
      case dfDY:
      case dfZZZ:
      case dfZ: n += 3; break;
      case dfDAY: n += 12; break;
      case dfLiteral: n += static_cast<int32_t>(t.Text.size()); break;
      default:
        if (t.Kind > dfLiteral) throw rtl::Exception("Unknown DateFormatType");
        n += 2;
    }
  }
  return n;
}

int DayOfWeekMondayFirst(int32_t days) {
  return static_cast<int>(((static_cast<int64_t>(days) - 1) % 7 + 7) % 7) + 1;
}

int DayOfWeekSundayFirst(int32_t days) {
  return static_cast<int>((static_cast<int64_t>(days) % 7 + 7) % 7) + 1;
}

}  // namespace krb
