// TCatalogueHeadingStore: the reads and writes of the organiser's catalogue headings (KATUEBSCHR
// of the show file), keyed by department and the breed's standard key (group, breed, colour;
// "000" for a department's own row). KUNPC is "C" for a new column and "P" for a new page before
// the heading's department or breed.
//
// Every write is one transaction: giving the departments in use their rows, saving one heading
// and deleting one all commit whole or roll back whole, and the engine's error reaches the caller.
#pragma once

#include <optional>
#include <string>

#include "app/core/sql_executor.h"

namespace kw {

struct THeadingKey {
  std::string abt, gruppe = "000", rasse = "000", farbe = "000";
};

struct THeading {
  std::string text;
  std::string npc;  // "C", "P" or blank
};

class TCatalogueHeadingStore {
 public:
  explicit TCatalogueHeadingStore(TSqlExecutor& executor) : executor_(executor) {}

  // Every department with animals that has no row of its own gets one: its name, a new column.
  void AddMissingDepartments();
  std::optional<THeading> Read(const THeadingKey& key);
  // Inserts or updates the heading; a checked break replaces the stored one, none keeps it.
  void Save(const THeadingKey& key, const std::string& text, bool new_column, bool new_page);
  void Remove(const THeadingKey& key);

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw
