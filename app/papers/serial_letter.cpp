/*
 * Reads what a letter run needs through the executor and turns a recipient plus the user's choices
 * into a salutation. Recipients maps a source to rows and fills one struct for exhibitors and
 * judges alike: exhibitors get their country through CountryName, the judge sources go through
 * Judge. Rows that are not found become empty values or an empty list. No result is kept between
 * calls.
 */
#include "app/papers/serial_letter.h"

#include "app/core/aliases.h"

namespace kw {

std::string Salutation(const TSalutationChoice& choice, const TLetterRecipient& recipient) {
  if (choice.none) return "";
  if (!choice.surname) return choice.neutral;
  std::string text = choice.male + " Herr ";
  // The first name counts only together with the surname, because the neutral text has already
  // returned above. Skipping an empty one avoids a double space after "Herr".
  if (choice.first_name && !recipient.first_name.empty()) text += recipient.first_name + " ";
  return text + recipient.name;
}

std::string TSerialLetterStore::Sender() const {
  const auto rows = executor_.Query(kAliasShow, "select ABSENDER from KONDA4");
  return rows.empty() ? std::string() : rows.front().at(0);
}

TLetterContact TSerialLetterStore::Contact() const {
  if (!executor_.Probe(kAliasShow, "select AUS_NAME from AUSSTELLUNG")) return {};
  const auto rows =
      executor_.Query(kAliasShow, "select AUS_VORNAME, AUS_NAME, AUS_STRASSE, AUS_PLZ, AUS_ORT, AUS_EMAIL from AUSSTELLUNG");
  if (rows.empty()) return {};
  const TSqlRow& r = rows.front();
  // Six columns fold into five fields, so the select's column order must stay as it is.
  return {r[0] + " " + r[1], r[2], r[3], r[4], r[5]};
}

std::string TSerialLetterStore::CountryName(const std::string& code) const {
  if (code.empty()) return "";
  const auto rows = executor_.Query(kAliasAddresses, "select LAN_NAME from LAND where LAN_KUERZEL = :paland", {{"paland", code}});
  return rows.empty() ? std::string() : rows.front().at(0);
}

std::optional<TLetterRecipient> TSerialLetterStore::Judge(const std::string& id) const {
  const auto rows = executor_.Query(
      kAliasJudges, "select PRR_NAME, PRR_VORNAME, PRR_STRASSE, PRR_PLZ, PRR_ORT from PREISRICHTER where PRR_ID = :paid",
      {{"paid", id}});
  if (rows.empty()) return std::nullopt;
  const TSqlRow& r = rows.front();
  return TLetterRecipient{r[0], r[1], r[2], r[3], r[4], ""};
}

std::vector<TLetterRecipient> TSerialLetterStore::Recipients(TLetterSource source, int number) const {
  std::vector<TLetterRecipient> out;
  switch (source) {
    case TLetterSource::kNone:
      break;
    case TLetterSource::kExhibitors: {
      // 0 widens the range to 0 to 9999, while 17 gives 17 to 17. TFQR_Serienbrief::Vorschau binds
      // the same limits.
      const std::string from = number == 0 ? "0" : std::to_string(number);
      const std::string to = number == 0 ? "9999" : std::to_string(number);
      // Each code is looked up once per call, however many exhibitors share it.
      std::map<std::string, std::string> countries;
      for (const TSqlRow& r : executor_.Query(kAliasShow,
                                              "select NAME, VORNAME, STRASSE, LAND, PLZ, ORT from AUSKOPF\n"
                                              "where AUSNR >= :paausnr_von and AUSNR <= :paausnr_bis order by AUSNR",
                                              {{"paausnr_von", from}, {"paausnr_bis", to}})) {
        auto it = countries.find(r[3]);
        if (it == countries.end()) it = countries.emplace(r[3], CountryName(r[3])).first;
        out.push_back({r[0], r[1], r[2], r[4], r[5], it->second});
      }
      break;
    }
    case TLetterSource::kRegister:
      if (auto judge = Judge(std::to_string(number))) out.push_back(*judge);
      break;
    case TLetterSource::kCommitments:
    case TLetterSource::kWithoutOrder: {
      const bool committed = source == TLetterSource::kCommitments;
      const char* table = committed ? "PRVORVERPFLICHTET" : "PROHNEAUFTRAG";
      if (!executor_.Probe(kAliasShow, std::string("select * from ") + table)) break;
      const auto rows = executor_.Query(
          kAliasShow, committed ? "select PVV_PRID from PRVORVERPFLICHTET where PVV_STATUS <> '' order by PVV_NAME"
                          : "select PRO_PRID from PROHNEAUFTRAG order by PRO_NAME");
      // An id without a judge still yields a blank recipient, so positions match the rows: with
      // ids 5, 9, 6 and no judge 9, judge 6 stays third.
      for (const TSqlRow& r : rows)
        out.push_back(Judge(r[0]).value_or(TLetterRecipient{}));
      break;
    }
  }
  return out;
}

}  // namespace kw
