/*
 * Maps rows of ADRAUFKLFORMAT to TStoredLabelFormat and back. Formats reads the columns by
 * position, while Add and Change share Params, which names the values for both statements.
 * AKL_NUMMER ties a struct to its row: Add assigns it, Change and Delete only look it up. The
 * store holds nothing but a reference to the executor, which must therefore outlive it.
 */
#include "app/papers/label_format_store.h"

#include "app/core/aliases.h"
#include "app/setup/setup_rules.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

std::vector<TStoredLabelFormat> TLabelFormatStore::Formats() {
  std::vector<TStoredLabelFormat> formats;
  for (const TSqlRow& row : executor_.Query(kAliasShow,
                                            "select AKL_NUMMER, AKL_SPALTEN, AKL_ANZJESPALTE, AKL_ROBEN, AKL_RUNTEN, "
                                            "AKL_RLINKS, AKL_RRECHTS, AKL_BREITE, AKL_HOEHE, AKL_ENDLOS "
                                            "from ADRAUFKLFORMAT order by AKL_NUMMER")) {
    // The indexes follow the select list, so a column put in the middle shifts those after it.
    TStoredLabelFormat f;
    f.nummer = static_cast<int>(NumberOf(row[0]));
    f.format.columns = static_cast<int>(NumberOf(row[1]));
    f.format.rows = static_cast<int>(NumberOf(row[2]));
    f.format.top = NumberOf(row[3]);
    f.format.bottom = NumberOf(row[4]);
    f.format.left = NumberOf(row[5]);
    f.format.right = NumberOf(row[6]);
    f.breite = NumberOf(row[7]);
    f.hoehe = NumberOf(row[8]);
    // Trailing blanks are cut before the comparison, so "J " counts as continuous too; other
    // values mean false.
    f.format.continuous = rtl::TrimRight(row[9]) == "J";
    formats.push_back(f);
  }
  return formats;
}

// The names must match the placeholders in both statements. Only the measurements depend on
// `update`; the whole numbers have no decimal sign and read the same either way.
TSqlParams TLabelFormatStore::Params(const TStoredLabelFormat& f, bool update) const {
  // An insert converts a text parameter by its column (German notation); an update's set clause
  // casts it as the dialect does (a decimal point).
  const auto number = [update](double value) { return update ? SqlNumber(value) : rtl::FloatToStr(value); };
  return {{"nummer", std::to_string(f.nummer)},       {"spalten", std::to_string(f.format.columns)},
          {"anzahl", std::to_string(f.format.rows)},   {"oben", number(f.format.top)},
          {"unten", number(f.format.bottom)},       {"links", number(f.format.left)},
          {"rechts", number(f.format.right)},       {"breite", number(f.breite)},
          {"hoehe", number(f.hoehe)},               {"endlos", f.format.continuous ? "J" : "N"}};
}

// Ignores the number in `format` and works on a copy, so the caller learns the new one only from
// the result. With 2 and 7 stored the next is 8: gaps are not filled.
int TLabelFormatStore::Add(const TStoredLabelFormat& format) {
  const std::vector<TSqlRow> max = executor_.Query(kAliasShow, "select max (AKL_NUMMER) as MAXNUMMER from ADRAUFKLFORMAT");
  TStoredLabelFormat row = format;
  row.nummer = static_cast<int>(max.empty() ? 0 : NumberOf(max.front()[0])) + 1;
  executor_.Execute(kAliasShow,
                    "insert into ADRAUFKLFORMAT (AKL_NUMMER, AKL_SPALTEN, AKL_ANZJESPALTE, AKL_ROBEN, AKL_RUNTEN, "
                    "AKL_RLINKS, AKL_RRECHTS, AKL_BREITE, AKL_HOEHE, AKL_ENDLOS) values (:nummer, :spalten, :anzahl, "
                    ":oben, :unten, :links, :rechts, :breite, :hoehe, :endlos)",
                    Params(row, false));
  return row.nummer;
}

// The number selects the row and is not changed itself; if no row has it, nothing is updated.
void TLabelFormatStore::Change(const TStoredLabelFormat& format) {
  executor_.Execute(kAliasShow,
                    "update ADRAUFKLFORMAT set AKL_SPALTEN = :spalten, AKL_ANZJESPALTE = :anzahl, AKL_ROBEN = :oben, "
                    "AKL_RUNTEN = :unten, AKL_RLINKS = :links, AKL_RRECHTS = :rechts, AKL_BREITE = :breite, "
                    "AKL_HOEHE = :hoehe, AKL_ENDLOS = :endlos where AKL_NUMMER = :nummer",
                    Params(format, true));
}

// The other formats keep their numbers. Deleting the highest one lets the next Add use that number
// again.
void TLabelFormatStore::Delete(int nummer) {
  executor_.Execute(kAliasShow, "delete from ADRAUFKLFORMAT where AKL_NUMMER = :nummer", {{"nummer", std::to_string(nummer)}});
}

}  // namespace kw
