#include "app/core/key_names.h"

#include "app/core/aliases.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

std::optional<std::string> TKeyNames::Department(const std::string& abt) {
  return First(kAliasShow, "select TEXT from ABTEILUNG where ABTNR = :abt", {{"abt", abt}});
}

std::optional<std::string> TKeyNames::Group(const std::string& group) {
  return First(kAliasBreeds, "select GRUPPE_TEXT_GRUPPE from GRUPPE where GRUPPE_KEY1_GRUPPE = :g", {{"g", group}});
}

std::optional<std::string> TKeyNames::Breed(const std::string& group, const std::string& breed) {
  return First(kAliasBreeds,
               "select RASSE_KEY2_TEXT_RASSE from RASSE where RASSE_KEY1_GRUPPE = :g and RASSE_KEY1_RASSE = :r",
               {{"g", group}, {"r", breed}});
}

std::optional<std::string> TKeyNames::Colour(const std::string& group, const std::string& breed,
                                             const std::string& colour) {
  return First(kAliasBreeds,
               "select FARBE_TEXT_FARBE from FARBE where FARBE_KEY1_GRUPPE = :g and FARBE_KEY1_RASSE = :r and "
               "FARBE_KEY1_FARBE = :f",
               {{"g", group}, {"r", breed}, {"f", colour}});
}

std::optional<std::string> TKeyNames::First(const char* alias, const std::string& select, const TSqlParams& params) {
  const std::vector<TSqlRow> rows = executor_.Query(alias, select, params);
  if (rows.empty()) return std::nullopt;
  return rtl::TrimRight(rows.front().at(0));
}

}  // namespace kw
