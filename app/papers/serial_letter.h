// The serial letter's data: its recipients from one of four sources (the exhibitors, the
// judges' pre-commitments, the judges without order, one judge of the register), the show's
// contact block and sender line, and the salutation built from the user's choices.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"

namespace kw {

enum class TLetterSource { kNone, kExhibitors, kCommitments, kWithoutOrder, kRegister };

struct TLetterRecipient {
  std::string name, first_name, street, postcode, town;
  std::string country;  // the country's postal name; empty without a country code
};

struct TLetterContact {
  std::string name, street, postcode, town, email;
};

struct TSalutationChoice {
  std::string neutral;  // "Sehr geehrte Damen und Herren," ...
  std::string male;     // "Sehr geehrter" ...
  bool first_name = false, surname = false, none = false;
};

// Empty with "ohne Anrede"; the neutral text without "Nachname"; else the male form with
// " Herr ", the first name when "Vorname" is ticked, and the name.
std::string Salutation(const TSalutationChoice& choice, const TLetterRecipient& recipient);

class TSerialLetterStore {
 public:
  explicit TSerialLetterStore(TSqlExecutor& executor) : executor_(executor) {}

  std::string Sender() const;  // KONDA4.ABSENDER
  TLetterContact Contact() const;
  // The recipients in their order: exhibitors by entry-form number (`number` 0: all, else only
  // that one), the judge of the register with number `number`, the pre-committed judges by
  // name, the judges without order by name.
  std::vector<TLetterRecipient> Recipients(TLetterSource source, int number) const;

 private:
  std::optional<TLetterRecipient> Judge(const std::string& id) const;
  std::string CountryName(const std::string& code) const;
  TSqlExecutor& executor_;
};

}  // namespace kw
