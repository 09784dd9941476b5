/*
 * Turns typed texts, stored codes and amounts into checked input, printable wording, sums and
 * positions for the papers. The free functions work from their arguments alone; TRingCardSlots is
 * the part with memory, collecting rows into a block, placing it and carrying an overflow to the
 * next page. RangeRefusal and CheckConditionLine hand a refusal back as a message, whereas RangeOf
 * converts directly and so relies on fields already checked.
 */
#include "app/papers/papers_rules.h"

#include <cmath>
#include <cstdint>

#include "platform/rtl/convert.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

// An empty result means the text is accepted. "5x" already fails to parse, while "-1" parses and
// is refused by the lower bound.
std::optional<std::string> RangeRefusal(const std::string& text, int highest, const char* what) {
  int number = 0;
  if (rtl::TryStrToInt(text, number) && number >= 0 && number <= highest) return std::nullopt;
  return "'" + text + "' ist keine " + what + " (0 bis " + std::to_string(highest) + ")";
}

// Compares text, not value: "12" and "0" give "12", while a "00" stays as typed.
std::string CopiedUpperBound(const std::string& von, const std::string& bis) { return bis == "0" ? von : bis; }

TExhibitorRange RangeOf(const std::string& von, const std::string& bis) {
  return {rtl::StrToInt(von), rtl::StrToInt(bis)};
}

namespace {

// Expects `word` in lower case, since capitals are folded in `text` alone. The character after the
// word must end it: "AND(" matches "and", "android" does not.
bool StartsWithWord(const std::string& text, const std::string& word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != word[i]) return false;
  }
  if (text.size() == word.size()) return true;
  const char next = text[word.size()];
  return next == ' ' || next == '\t' || next == '(';
}

TConditionCheck Refused(const std::string& why) {
  TConditionCheck check;
  check.message = "Die SQL-Bedingung wird nicht ausgeführt: " + why;
  return check;
}

}  // namespace

TConditionCheck CheckConditionLine(const std::string& text, TConditionLine kind) {
  // One pass over the text keeps what is no comment; quotes and comments must close on the line.
  std::string kept;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') return Refused("sie muss auf einer Zeile stehen.");
    if (c == ';') return Refused("ein \";\" ist nicht erlaubt.");
    if (c == '\'' || c == '"') {
      // Quoted text is copied whole and skipped, so a ";" or parenthesis in it does not count. A
      // doubled quote, as in 'O''B', reads as two quoted texts in a row and comes out unchanged.
      const size_t close = text.find(c, i + 1);
      if (close == std::string::npos) return Refused("ein Text in Anführungszeichen ist nicht geschlossen.");
      kept.append(text, i, close - i + 1);
      i = close;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t close = text.find("*/", i + 2);
      if (close == std::string::npos) return Refused("ein Kommentar ist nicht geschlossen.");
      kept += ' ';
      i = close + 1;
      continue;
    }
    if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') return Refused("ein Kommentar ist nicht geöffnet.");
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-')
      return Refused("ein Zeilenkommentar \"--\" ist nicht erlaubt.");
    if (c == '(') ++depth;
    // Checked at each ")" and not just at the end: "and A) or (B" balances in total, but would
    // close the parenthesis put around the condition below.
    if (c == ')' && --depth < 0) return Refused("die Klammern passen nicht zusammen.");
    kept += c;
  }
  if (depth != 0) return Refused("die Klammern passen nicht zusammen.");
  const std::string condition = rtl::Trim(kept);
  TConditionCheck check;
  if (condition.empty()) {
    check.ok = true;
    return check;
  }
  const std::string keyword = kind == TConditionLine::kAnd ? "and" : "where";
  if (!StartsWithWord(condition, keyword))
    return Refused("sie muss mit \"" + keyword + "\" beginnen und genau eine Bedingung sein.");
  const std::string rest = rtl::Trim(condition.substr(keyword.size()));
  if (rest.empty()) return Refused("nach \"" + keyword + "\" fehlt die Bedingung.");
  check.ok = true;
  // The parentheses hold an "or" together: "and A=1 or B=2" becomes "and (A=1 or B=2)".
  check.line = keyword + " (" + rest + ")";
  return check;
}

namespace {

// Rounds half a cent away from zero: 12.375 gives 1238.
std::int64_t Cents(double value) { return std::llround(value * 100.0); }

}  // namespace

std::string PaperAmount(double value) {
  return rtl::FormatFloat("#,##0.00", static_cast<double>(Cents(value)) / 100.0);
}

// Rounds before adding, so the sum agrees with the printed amounts: twice 0.125 gives 13 + 13
// cents, 0.26 and not 0.25.
double CentSum(const std::vector<double>& amounts) {
  std::int64_t cents = 0;
  for (double amount : amounts) cents += Cents(amount);
  return static_cast<double>(cents) / 100.0;
}

std::string MaskedIban(const std::string& iban, bool whole) {
  if (whole || iban.empty()) return iban;
  // Adds up to the 22 characters of a German IBAN: DE89370400440532013000 shows as DE8, 15 X and
  // 3000.
  return rtl::Utf8Copy(iban, 1, 3) + std::string(15, 'X') + rtl::Utf8Copy(iban, 19, 4);
}

std::optional<std::string> BankCodeOf(const std::string& iban) {
  const std::string plain = rtl::Trim(iban);
  const std::string country = rtl::Utf8UpperCase(rtl::Utf8Copy(plain, 1, 2));
  size_t length = 0;
  if (country == "DE") length = 8;
  if (country == "AT") length = 5;
  // Skips the country and check digits: DE89370400440532013000 yields 37040044.
  if (length == 0 || plain.size() < 4 + length) return std::nullopt;
  return plain.substr(4, length);
}

namespace {

std::optional<std::string> CommonSexText(const std::string& code) {
  if (code == "V") return "Voliere";
  if (code == "Z") return "Paar";
  if (code == "E") return "Eier";
  if (code == "1") return "1,0 jung";
  if (code == "2") return "1,0 alt";
  if (code == "3") return "0,1 jung";
  if (code == "4") return "0,1 alt";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> SexTextBSheet(const std::string& code) {
  if (code == "S") return "Stamm ZB";
  if (code == "P") return "Stamm PR";
  if (code == "L") return "Stamm RL";
  if (code == "A") return "Stamm";
  return CommonSexText(code);
}

std::optional<std::string> SexTextRingCard(const std::string& code) {
  if (code == "S" || code == "P" || code == "L" || code == "A") return "Stamm";
  return CommonSexText(code);
}

bool IsSingleAnimal(const std::string& code) { return code == "1" || code == "2" || code == "3" || code == "4"; }

std::string AwardText(const std::string& code) {
  if (code == "J") return "Hannover-Medaille statt eines Ehrenpreises";
  if (code == "B") return "Blaues Band 2020/2021 statt eines Ehrenpreises";
  return "";
}

TVetCount VetCount(const std::string& code, const std::string& group) {
  if (code == "1" || code == "2") return {1, 0, 1};
  if (code == "3" || code == "4") return {0, 1, 1};
  if (code == "Z") return {1, 1, 2};
  // Text order matches number order just for three-digit groups: "020" is in the middle band, but
  // "9" sorts above "081" and counts nothing.
  const bool low = group < "016";
  const bool middle = group > "016" && group < "046";
  const bool high = group > "046" && group < "081";
  if (code == "V") {
    if (low) return {1, 2, 3};
    if (middle) return {1, 4, 5};
    if (high) return {4, 4, 8};
  }
  if (code == "S") {
    if (low) return {1, 1, 2};
    if (middle) return {1, 2, 3};
    if (high) return {1, 1, 2};
  }
  return {};
}

// Must run before the next page's first Place, since a carried block takes the top slots and
// `used_` goes on from there.
void TRingCardSlots::NewPage() {
  slots_.fill(TCardSlot{});
  used_ = 0;
  for (TCardSlot& slot : carried_) slots_[static_cast<size_t>(used_++)] = std::move(slot);
  carried_.clear();
}

void TRingCardSlots::Heading(const std::string& breed) { block_.push_back({"", "", breed, true}); }

void TRingCardSlots::Row(const std::string& cage, const std::string& letter, const std::string& sex) {
  block_.push_back({cage, letter, sex, false});
}

int TRingCardSlots::Place() {
  const int size = static_cast<int>(block_.size());
  const int in_column = used_ % kRowsPerColumn;
  // With 9 rows used, a block of 2 skips the column's last slot, which stays blank, and starts at
  // slot 11. A column just filled gives 0 here and needs no skip.
  if (in_column != 0 && in_column + size > kRowsPerColumn) used_ += kRowsPerColumn - in_column;
  // Tested after the column skip: with 19 used, the skip makes it 20, so a block of 2 is carried
  // over.
  if (used_ + size > kSlots) {
    carried_ = std::move(block_);
    block_.clear();
    return 0;
  }
  const int first = used_ + 1;
  for (TCardSlot& slot : block_) slots_[static_cast<size_t>(used_++)] = std::move(slot);
  block_.clear();
  return first;
}

std::optional<TLabelSize> LabelSize(const TLabelFormat& format) {
  if (format.columns < 1 || format.rows < 1) return std::nullopt;
  // The designed format gives (210 - 10 - 5) / 3 = 65 mm by 297 / 7, about 42.4 mm.
  return TLabelSize{(210.0 - format.left - format.right) / format.columns,
                    (297.0 - format.top - format.bottom) / format.rows};
}

std::string LabelMeasure(double mm) { return rtl::FloatToStrF(mm, rtl::ffFixed, 3, 1); }

std::string LabelSummary(const TLabelSize& size) { return LabelMeasure(size.width) + " x " + LabelMeasure(size.height); }

std::string AddressFileValue(const std::string& value) {
  if (value.find_first_of(";\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    // An inner quote is written twice, so A"B becomes "A""B".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string AddressFileLine(const std::vector<std::string>& values) {
  std::string line;
  for (const std::string& value : values) line += AddressFileValue(value) + ";";
  return line;
}

}  // namespace kw
