/*
 * Reads and writes the show's contact row in AUSSTELLUNG and converts the fee rates between text
 * and number. Load and Save share two column lists, whose order ties a column to its field in
 * TShowContact. Rate texts go through ParseRates before they reach a contact, so a bad one raises
 * before Save is called. Save leaves the subject columns out, and SaveSubject writes only those.
 */
#include "app/judges/show_contact.h"

#include <charconv>

#include "app/core/field_routines.h"
#include "app/core/schema_upgrade.h"
#include "app/judges/print_rules.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/float_format.h"

namespace kw {
namespace {

// Must keep the same order and number as the pointers in Texts, because the two are matched by
// index alone.
constexpr const char* kTextColumns[] = {"AUS_NAME", "AUS_VORNAME", "AUS_STRASSE", "AUS_PLZ", "AUS_ORT", "AUS_TELEFON",
                                        "AUS_FAX", "AUS_HANDY", "AUS_EMAIL", "AUS_BEWERTUNGSTAG", "AUS_ABSENDER",
                                        "AUS_BRIEFKOPF"};
// The order of TShowContact::rates: the night rate comes last, after the two rates per number of
// entries.
constexpr const char* kRateColumns[] = {"AUS_EURPRPKW",   "AUS_EURPRMIF",  "AUS_EURPRTAGVOLL", "AUS_EURPRTAGHALB",
                                        "AUS_EURPRBIS80", "AUS_EURPRAB81", "AUS_EURPRUEBNACHT"};

// The pointers lead into c and are valid only as long as it lives; writing through them fills the
// contact.
std::array<std::string*, 12> Texts(TShowContact& c) {
  return {&c.surname, &c.first_name, &c.street, &c.postcode, &c.town, &c.telephone,
          &c.fax,     &c.mobile,     &c.email,  &c.judging_days, &c.sender, &c.letterhead};
}

}  // namespace

std::array<double, 7> ParseRates(const std::array<std::string, 7>& texts) {
  std::array<double, 7> rates{};
  // An empty text counts as 0. The texts are converted from first to last, so {"1", "x,5", ...}
  // raises at the second.
  for (std::size_t i = 0; i < texts.size(); ++i)
    rates[i] = texts[i].empty() ? 0.0 : SavableAmount("Der Betrag " + texts[i], rtl::StrToFloat(texts[i]));
  return rates;
}

// The point in the pattern marks the decimal place, and the output has a comma: 12.5 becomes
// "12,50".
std::string FormatRate(double rate) { return rtl::FormatFloat("0.00", rate); }

// Cells follow the select list: 0 and 1 are the subject, 2 to 13 the twelve texts, 14 to 20 the
// seven rates. A rate that can't be read as a number becomes 0.
std::optional<TShowContact> TShowContactStore::Load() const {
  std::string select = "select AUS_REKLTEXT1, AUS_REKLTEXT2";
  for (const char* c : kTextColumns) select += std::string(", ") + c;
  for (const char* c : kRateColumns) select += std::string(", ") + c;
  const auto rows = executor_.Query(kAliasShow, select + " from AUSSTELLUNG");
  if (rows.empty()) return std::nullopt;
  const TSqlRow& r = rows.front();
  TShowContact contact;
  contact.subject1 = r[0];
  contact.subject2 = r[1];
  auto texts = Texts(contact);
  for (std::size_t i = 0; i < texts.size(); ++i) *texts[i] = r[2 + i];
  for (std::size_t i = 0; i < contact.rates.size(); ++i) contact.rates[i] = rtl::StrToFloatDef(r[2 + texts.size() + i], 0);
  return contact;
}

void TShowContactStore::Save(const TShowContact& contact) {
  // Texts needs a contact it may change, so it is given a copy.
  TShowContact copy = contact;
  auto texts = Texts(copy);
  TSqlParams params;
  std::string assignments, columns, values;
  const auto add = [&](const std::string& column, const std::string& value) {
    // The size before the push numbers the parameters: the texts become p0 to p11.
    const std::string name = "p" + std::to_string(params.size());
    params.push_back({name, value});
    const std::string placeholder = ":" + name;
    assignments += (assignments.empty() ? "" : ", ") + column + " = " + placeholder;
    columns += (columns.empty() ? "" : ", ") + column;
    values += (values.empty() ? "" : ", ") + placeholder;
  };
  for (std::size_t i = 0; i < texts.size(); ++i) add(kTextColumns[i], *texts[i]);
  // The rates as number literals: a decimal text such as "0,3" in a parameter is taken by an
  // insert but refused by an update, so a kept contact with a rate below one could not be
  // saved again.
  const auto add_number = [&](const std::string& column, double value) {
    char text[64];
    // to_chars writes a decimal point whatever the locale, as SQL expects: 0.3 becomes "0.3", not
    // "0,3".
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    const std::string literal(text, end);
    assignments += (assignments.empty() ? "" : ", ") + column + " = " + literal;
    columns += (columns.empty() ? "" : ", ") + column;
    values += (values.empty() ? "" : ", ") + literal;
  };
  for (std::size_t i = 0; i < contact.rates.size(); ++i) add_number(kRateColumns[i], contact.rates[i]);
  // Opened before the count, so that counting and writing belong to one transaction. An exception
  // on the way skips Commit.
  TTransactionGuard transaction(executor_, kAliasShow);
  if (executor_.Query(kAliasShow, "select COUNT(*) as N from AUSSTELLUNG").front()[0] == "0")
    executor_.Execute(kAliasShow, "insert into AUSSTELLUNG (" + columns + ") values (" + values + ")", params);
  else
    executor_.Execute(kAliasShow, "update AUSSTELLUNG set " + assignments, params);
  transaction.Commit();
}

bool TShowContactStore::SaveSubject(const std::string& subject) {
  // An update of an empty table would change nothing without an error, hence the count first.
  if (executor_.Query(kAliasShow, "select COUNT(*) as N from AUSSTELLUNG").front()[0] == "0") return false;
  const auto [first, second] = SplitSubject(subject);
  executor_.Execute(kAliasShow, "update AUSSTELLUNG set AUS_REKLTEXT1 = :a, AUS_REKLTEXT2 = :b",
                    {{"a", first}, {"b", second}});
  return true;
}

}  // namespace kw
