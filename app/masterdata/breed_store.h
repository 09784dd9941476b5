// TBreedReader and TBreedStore: the reads and writes of the breed standard (GRUPPE, RASSE, FARBE of the breed
// file, alias "DBRAS") that the breed windows share.
//
// Every write runs in one transaction of the breed file's connection, committed with flush, and
// is rolled back whole when any of its statements fails; the engine's error then reaches the
// caller, which shows it. Reads take every key and text as a parameter.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/masterdata/breed_rules.h"

namespace kw {

struct TBreed {
  std::string group;
  std::string breed;
  std::string name;
  std::string remark;
  std::string cage_size;
  std::string latin;
};

struct TColour {
  std::string group;
  std::string breed;
  std::string colour;
  std::string name;
  std::string remark;
};

// The reads, each a select with parameters through the executor on "DBRAS".
class TBreedReader {
 public:
  explicit TBreedReader(TSqlExecutor& executor) : executor_(executor) {}

  // The group's name; nothing when GRUPPE lacks the key.
  std::optional<std::string> GroupName(const std::string& group) const;
  std::optional<TBreed> FindBreed(const std::string& group, const std::string& breed) const;
  std::optional<TColour> FindColour(const std::string& group, const std::string& breed, const std::string& colour) const;
  // The breed's colours in key order.
  std::vector<TColour> Colours(const std::string& group, const std::string& breed) const;
  bool HasColours(const std::string& group, const std::string& breed) const;
  // The next colour key of the breed (see NextColourKey).
  TColourKeyProposal NextColourKey(const std::string& group, const std::string& breed) const;

 protected:
  TSqlExecutor& executor_;

 private:
  std::vector<TSqlRow> Read(const std::string& select, const TSqlParams& params) const;
};

class TBreedStore : public TBreedReader {
 public:
  // Writes go through `executor` (its transactions on "DBRAS").
  explicit TBreedStore(TSqlExecutor& executor) : TBreedReader(executor) {}

  // Inserts the RASSE row or updates its name, remark and cage size.
  void SaveBreed(const TBreed& breed);
  // Deletes every colour of the breed and the breed.
  void DeleteBreed(const std::string& group, const std::string& breed);
  // Inserts the FARBE row or updates its name and remark.
  void SaveColour(const TColour& colour);
  void DeleteColour(const std::string& group, const std::string& breed, const std::string& colour);
  // Copies every colour of `source` under the keys of `copy`, then inserts the copy's RASSE row
  // (keys, name, cage size): all or nothing.
  void CopyBreed(const TBreed& source, const TBreed& copy);
  // Replaces the breed's stored colours by the named rows (each with its three-digit key) and
  // writes the breed's name and cage size back: all or nothing, so that a failure keeps the
  // old colours. Raises rtl::Exception before touching anything when two rows share a key
  // ("Farbschlüssel <name> schon vergeben").
  void ReplaceColours(const TBreed& breed, const std::vector<TColourRow>& rows);
  // Writes the Latin name of an existing breed; false (nothing written) when RASSE lacks it.
  bool SaveLatin(const std::string& group, const std::string& breed, const std::string& latin);
};

}  // namespace kw
