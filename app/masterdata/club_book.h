// The clubs of the current show (table VEREINE of the show file, alias DB): the rules of the club
// window without the window. A club is found by its number; saving a number that exists renames
// that club, saving a new number inserts it.
//
// Every write runs in a transaction of DB committed with flush and rolled back when it fails; the
// error then raised carries the window's own text for the step that failed, followed by the
// engine's text.
#pragma once

#include <optional>
#include <string>

#include "app/core/sql_executor.h"

namespace kw {

class TClubBook {
 public:
  explicit TClubBook(TSqlExecutor& executor) : executor_(executor) {}

  // The name of club `nr`; nothing when there is no such club.
  std::optional<std::string> Find(int nr);
  // Renames club `nr`, or inserts it when there is none.
  void Save(int nr, const std::string& name);
  // Deletes club `nr`; false when there was none.
  bool Delete(int nr);

 private:
  std::optional<std::string> FindClub(int nr);
  TSqlExecutor& executor_;
};

constexpr const char* kClubReadFailed = "Fehler beim Lesen";
constexpr const char* kClubUpdateFailed = "Fehler beim Ändern des Datensatzes";
constexpr const char* kClubInsertFailed = "Fehler beim einfügen des Datensatzes";
constexpr const char* kClubNotFound = "Keinen Datensatz gefunden";

}  // namespace kw
