/*
 * Maps the breed tables GRUPPE, RASSE and FARBE to plain structs and writes them back. Reads build
 * a select with bound parameters, pass it through Read and turn rows into TBreed or TColour by
 * column name. Writes open a TTransactionGuard first, run their statements and call Commit last,
 * so an exception on the way leaves the stored data as it was. The save methods look the row up by
 * its keys to choose between update and insert.
 */
#include "app/masterdata/breed_store.h"

#include <map>
#include <set>

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"
#include "platform/rtl/exceptions.h"

namespace kw {
namespace {

// Fixed-width texts come back with their blanks; the windows show and compare them trimmed.
constexpr TColumnList kColourColumns(
    "FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE, FARBE_TEXT_FARBE, FARBE_BEMERKUNG");
// The same list builds the select and tells TRowReader which cell carries which name, so a column
// read by name in FindBreed has to appear here too.
constexpr TColumnList kBreedColumns(
    "RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE, RASSE_BEMERKUNG, RASSE_KAEFIGGROESSE, "
    "RASSE_LATEINTEXT");

// Expects a row selected through kColourColumns. The values are listed in the field order of
// TColour, so a change to the struct's order must be repeated here.
TColour ColourOf(const TSqlRow& row) {
  const TRowReader r(kColourColumns, row);
  return {r.Text("FARBE_KEY1_GRUPPE"), r.Text("FARBE_KEY1_RASSE"), r.Text("FARBE_KEY1_FARBE"),
          r.Text("FARBE_TEXT_FARBE"), r.Text("FARBE_BEMERKUNG")};
}

}  // namespace

// The one place where the reads name their database alias.
std::vector<TSqlRow> TBreedReader::Read(const std::string& select, const TSqlParams& params) const {
  return executor_.Query(kAliasBreeds, select, params);
}

// An absent group gives nullopt, while a group stored with a blank name gives an empty string;
// CopyBreed relies on that difference.
std::optional<std::string> TBreedReader::GroupName(const std::string& group) const {
  const auto rows = Read("select GRUPPE_TEXT_GRUPPE from GRUPPE where GRUPPE_KEY1_GRUPPE = :g", {{"g", group}});
  if (rows.empty()) return std::nullopt;
  return cells::Text(rows.front(), 0);
}

std::optional<TBreed> TBreedReader::FindBreed(const std::string& group, const std::string& breed) const {
  const auto rows = Read(kBreedColumns.Select("RASSE where RASSE_KEY1_GRUPPE = :g and RASSE_KEY1_RASSE = :r"),
                         {{"g", group}, {"r", breed}});
  // The select names both key fields, so the first row is the breed looked for.
  if (rows.empty()) return std::nullopt;
  const TRowReader r(kBreedColumns, rows.front());
  return TBreed{r.Text("RASSE_KEY1_GRUPPE"),     r.Text("RASSE_KEY1_RASSE"),
                r.Text("RASSE_KEY2_TEXT_RASSE"), r.Text("RASSE_BEMERKUNG"),
                r.Text("RASSE_KAEFIGGROESSE"),   r.Text("RASSE_LATEINTEXT")};
}

std::optional<TColour> TBreedReader::FindColour(const std::string& group, const std::string& breed,
                                               const std::string& colour) const {
  const auto rows = Read(
      kColourColumns.Select("FARBE where FARBE_KEY1_GRUPPE = :g and FARBE_KEY1_RASSE = :r and FARBE_KEY1_FARBE = :f"),
                         {{"g", group}, {"r", breed}, {"f", colour}});
  if (rows.empty()) return std::nullopt;
  return ColourOf(rows.front());
}

// The keys are sorted as text, which matches their numeric order only while they have equal width:
// "020" comes before "100", but "20" would come after it. An unknown breed and a breed without
// colours both give an empty list.
std::vector<TColour> TBreedReader::Colours(const std::string& group, const std::string& breed) const {
  std::vector<TColour> colours;
  for (const TSqlRow& row :
       Read(kColourColumns.Select("FARBE where FARBE_KEY1_GRUPPE = :g and FARBE_KEY1_RASSE = :r order by FARBE_KEY1_FARBE"),
            {{"g", group}, {"r", breed}}))
    colours.push_back(ColourOf(row));
  return colours;
}

bool TBreedReader::HasColours(const std::string& group, const std::string& breed) const {
  return !Colours(group, breed).empty();
}

TColourKeyProposal TBreedReader::NextColourKey(const std::string& group, const std::string& breed) const {
  std::vector<std::string> keys;
  for (const TColour& c : Colours(group, breed)) keys.push_back(c.colour);
  // The qualification is needed: inside the class the plain name finds this method and hides the
  // free function that works on the list of keys.
  return kw::NextColourKey(keys);
}

// The Latin name in `breed` is not written; SaveLatin is the way to store it, and an update here
// leaves the stored one alone.
void TBreedStore::SaveBreed(const TBreed& breed) {
  TTransactionGuard transaction(executor_, kAliasBreeds);
  // Both statements below use all five parameters, so one list serves either branch.
  const TSqlParams params = {{"g", breed.group},      {"r", breed.breed},          {"t", breed.name},
                             {"b", breed.remark},     {"k", breed.cage_size}};
  if (FindBreed(breed.group, breed.breed))
    executor_.Execute(kAliasBreeds,
                      "update RASSE set RASSE_KEY2_TEXT_RASSE = :t, RASSE_BEMERKUNG = :b, RASSE_KAEFIGGROESSE = :k "
                      "where RASSE_KEY1_GRUPPE = :g and RASSE_KEY1_RASSE = :r",
                      params);
  else
    executor_.Execute(kAliasBreeds,
                      "insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE, RASSE_BEMERKUNG, "
                      "RASSE_KAEFIGGROESSE) values (:g, :r, :t, :b, :k)",
                      params);
  transaction.Commit();
}

void TBreedStore::DeleteBreed(const std::string& group, const std::string& breed) {
  TTransactionGuard transaction(executor_, kAliasBreeds);
  const TSqlParams params = {{"g", group}, {"r", breed}};
  // The colours go before their breed, and the shared transaction keeps a failure of the second
  // delete from leaving a breed stripped of its colours.
  executor_.Execute(kAliasBreeds, "delete from FARBE where FARBE_KEY1_GRUPPE = :g and FARBE_KEY1_RASSE = :r", params);
  executor_.Execute(kAliasBreeds, "delete from RASSE where RASSE_KEY1_GRUPPE = :g and RASSE_KEY1_RASSE = :r", params);
  transaction.Commit();
}

void TBreedStore::SaveColour(const TColour& colour) {
  TTransactionGuard transaction(executor_, kAliasBreeds);
  const TSqlParams params = {{"g", colour.group}, {"r", colour.breed},  {"f", colour.colour},
                             {"t", colour.name},  {"b", colour.remark}};
  // All three keys decide: the same colour key under another breed is a different row and leads to
  // an insert.
  if (FindColour(colour.group, colour.breed, colour.colour))
    executor_.Execute(kAliasBreeds,
                      "update FARBE set FARBE_TEXT_FARBE = :t, FARBE_BEMERKUNG = :b "
                      "where FARBE_KEY1_GRUPPE = :g and FARBE_KEY1_RASSE = :r and FARBE_KEY1_FARBE = :f",
                      params);
  else
    executor_.Execute(kAliasBreeds,
                      "insert into FARBE (FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE, FARBE_TEXT_FARBE, "
                      "FARBE_BEMERKUNG) values (:g, :r, :f, :t, :b)",
                      params);
  transaction.Commit();
}

void TBreedStore::DeleteColour(const std::string& group, const std::string& breed, const std::string& colour) {
  TTransactionGuard transaction(executor_, kAliasBreeds);
  executor_.Execute(kAliasBreeds,
                    "delete from FARBE where FARBE_KEY1_GRUPPE = :g and FARBE_KEY1_RASSE = :r and FARBE_KEY1_FARBE = :f",
                    {{"g", group}, {"r", breed}, {"f", colour}});
  transaction.Commit();
}

void TBreedStore::CopyBreed(const TBreed& source, const TBreed& copy) {
  // A breed under a group the standard does not have could never be found by its group.
  if (!GroupName(copy.group)) throw rtl::Exception("Die Gruppe " + copy.group + " gibt es nicht");
  // Only the two keys of `source` are used; the name and cage size of the new breed come from
  // `copy`.
  const std::vector<TColour> colours = Colours(source.group, source.breed);
  TTransactionGuard transaction(executor_, kAliasBreeds);
  for (const TColour& c : colours)
    executor_.Execute(kAliasBreeds,
                      "insert into FARBE (FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE, FARBE_TEXT_FARBE) "
                      "values (:g, :r, :f, :t)",
                      {{"g", copy.group}, {"r", copy.breed}, {"f", c.colour}, {"t", c.name}});
  // There is no lookup before this insert. If the key is already taken, the engine refuses the
  // row, and the colours inserted above are rolled back with it instead of joining the existing
  // breed.
  executor_.Execute(kAliasBreeds,
                    "insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE, RASSE_KAEFIGGROESSE) "
                    "values (:g, :r, :t, :k)",
                    {{"g", copy.group}, {"r", copy.breed}, {"t", copy.name}, {"k", copy.cage_size}});
  transaction.Commit();
}

void TBreedStore::ReplaceColours(const TBreed& breed, const std::vector<TColourRow>& rows) {
  // Rows without a key are left out of the check, since blank grid rows all share the empty key.
  // The message names the later of two rows with the same key.
  std::set<std::string> keys;
  for (const TColourRow& row : rows)
    if (!row.key.empty() && !keys.insert(row.key).second)
      throw rtl::Exception("Farbschlüssel " + row.name + " schon vergeben");
  // The remarks of the stored colours, which move with their colours to the new keys.
  std::map<std::string, std::string> remarks;
  // Has to run before the delete below, which removes the remarks from the table.
  for (const TColour& c : Colours(breed.group, breed.breed)) remarks[c.colour] = c.remark;
  TTransactionGuard transaction(executor_, kAliasBreeds);
  const TSqlParams keys_of_breed = {{"g", breed.group}, {"r", breed.breed}};
  // Clearing all colours first lets new keys reuse old ones. If "010" and "020" change places,
  // updating them one by one would meet a key still in use.
  executor_.Execute(kAliasBreeds, "delete from FARBE where FARBE_KEY1_GRUPPE = :g and FARBE_KEY1_RASSE = :r",
                    keys_of_breed);
  for (const TColourRow& row : rows) {
    // A row whose name was cleared is no colour any more.
    if (row.key.empty() || row.name.empty()) continue;
    // The lookup goes by the key the colour had when it was loaded. A row loaded as "010" and now
    // numbered "020" keeps the remark of "010"; a newly typed row has no stored key and gets an
    // empty remark.
    const auto remark = remarks.find(row.stored_key);
    executor_.Execute(kAliasBreeds,
                      "insert into FARBE (FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE, FARBE_TEXT_FARBE, "
                      "FARBE_BEMERKUNG) values (:g, :r, :f, :t, :b)",
                      {{"g", breed.group},
                       {"r", breed.breed},
                       {"f", row.key},
                       {"t", row.name},
                       {"b", remark == remarks.end() ? std::string() : remark->second}});
  }
  // Remark and Latin name are not in the statement, so the breed keeps both whatever the caller
  // passes in those fields.
  executor_.Execute(kAliasBreeds,
                    "update RASSE set RASSE_KEY2_TEXT_RASSE = :t, RASSE_KAEFIGGROESSE = :k "
                    "where RASSE_KEY1_GRUPPE = :g and RASSE_KEY1_RASSE = :r",
                    {{"g", breed.group}, {"r", breed.breed}, {"t", breed.name}, {"k", breed.cage_size}});
  transaction.Commit();
}

bool TBreedStore::SaveLatin(const std::string& group, const std::string& breed, const std::string& latin) {
  TTransactionGuard transaction(executor_, kAliasBreeds);
  // Leaves without Commit, which is harmless because nothing has been written at this point.
  if (!FindBreed(group, breed)) return false;
  executor_.Execute(kAliasBreeds,
                    "update RASSE set RASSE_LATEINTEXT = :l where RASSE_KEY1_GRUPPE = :g and RASSE_KEY1_RASSE = :r",
                    {{"g", group}, {"r", breed}, {"l", latin}});
  transaction.Commit();
  return true;
}

}  // namespace kw
