/*
 * Writes exhibitors or animals as semicolon-separated text files. Select checks the typed
 * condition and order against the table's columns and builds the query; ExhibitorText and
 * AnimalText turn its rows into lines, each of which Emit also reports to the progress callback;
 * the Write methods convert the finished text and store it. Heads and fields are listed separately
 * under the same option flags, so a column added to one has to be added to the other at the same
 * place.
 */
#include "app/papers/export_csv.h"

#include <map>
#include <vector>

#include "app/core/aliases.h"
#include "app/papers/export_filter.h"
#include "app/papers/sale_texts.h"
#include "platform/report/text_export.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

namespace {

// One line: every field followed by ";".
class TLine {
 public:
  void Add(const std::string& value) { text_ += rpt::CsvField(value) + ";"; }
  // Text that is not a number comes out as 0, and leading zeros are lost: "007" gives "7".
  void AddInt(const std::string& value) { Add(std::to_string(rtl::StrToIntDef(value, 0))); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Maps the first selected column to the second. On a duplicate key emplace keeps the first row.
std::map<std::string, std::string> Lookup(TSqlExecutor& executor, const char* alias, const std::string& select) {
  std::map<std::string, std::string> out;
  for (const TSqlRow& r : executor.Query(alias, select)) out.emplace(r.at(0), r.at(1));
  return out;
}

void Emit(std::string& out, const std::string& line, const TCsvExport::TProgress& progress) {
  out += line;
  out += "\r\n";
  if (progress) progress(line);
}

// Gives an empty list when the executor has no column information for the table.
std::vector<std::string> ColumnNames(TSqlExecutor& executor, const char* table) {
  std::vector<std::string> names;
  if (const auto columns = executor.Columns(kAliasShow, table))
    for (const TColumnInfo& c : *columns) names.push_back(c.name);
  return names;
}

}  // namespace

// Keeps the first three characters and those at positions 19 to 22, with fifteen X between. An
// IBAN of 22 characters keeps its length, as 3 + 15 + 4 = 22; an empty one stays empty.
std::string MaskedIban(const std::string& iban) {
  if (iban.empty()) return iban;
  return rtl::Utf8Copy(iban, 1, 3) + std::string(15, 'X') + rtl::Utf8Copy(iban, 19, 4);
}

// Creates the folder if needed, so a caller can write to the returned path directly.
std::string ExportPath(const char* file) {
  const std::string folder = rtl::MapPath(kExportFolder);
  rtl::ForceDirectories(folder);
  return rtl::IncludeTrailingPathDelimiter(folder) + file;
}

// Throws with the refusal text when the condition or the order is turned down. An empty condition
// leaves a blank line in the query, and an empty order is replaced by default_order.
std::string TCsvExport::Select(const char* table, const char* columns, const std::string& where,
                               const std::string& order, const char* default_order) {
  const std::vector<std::string> names = ColumnNames(executor_, table);
  if (auto refusal = WhereRefusal(rtl::Trim(where), names)) throw rtl::Exception(*refusal);
  if (auto refusal = OrderRefusal(rtl::Trim(order), names)) throw rtl::Exception(*refusal);
  return std::string("select ") + columns + " from " + table + "\n" + rtl::Trim(where) + "\n" +
         (rtl::Trim(order).empty() ? std::string(default_order) : rtl::Trim(order));
}

// Builds the whole text in memory. Without a championship kind each exhibitor gives one line; with
// one, a line for each of the exhibitor's entries of that kind, and none for an exhibitor without
// entries.
std::string TCsvExport::ExhibitorText(const TExhibitorExport& o, const TProgress& progress) {
  const std::string select = Select(
      "AUSKOPF", "AUSNR, NAME, VORNAME, STRASSE, LAND, PLZ, ORT, TELEFON, EMAIL, BANKNAME, IBAN, BIC, REGVETNR, VER_NR",
      o.where, o.order, "order by PLZ");
  std::map<std::string, std::string> countries, clubs;
  if (o.country) countries = Lookup(executor_, kAliasAddresses, "select LAN_KUERZEL, LAN_NAME from LAND");
  if (o.club) clubs = Lookup(executor_, kAliasShow, "select VER_NR, VER_NAME from VEREINE");
  // Entries with the same key stay in the order they were inserted, so the query's sort by POSNR
  // carries through to the output.
  std::multimap<std::string, std::string> entries;  // AUSNR -> breed and colour of the championship kind
  if (!o.championship.empty())
    for (const TSqlRow& r : executor_.Query(kAliasShow, "select AUSNR, AMRASSETEXT, AMFARBETEXT from AUSMSTR where ART = :paart order by AUSNR, POSNR",
                                            {{"paart", o.championship}}))
      entries.emplace(r.at(0), r.at(1) + " " + r.at(2));

  std::string out;
  TLine head;
  // Heads in output order, each group tied to its flag. Country appears twice, as the code and
  // further on as the full name, and bank and club bring several heads for one flag.
  const struct {
    bool on;
    std::vector<const char*> heads;
  } columns[] = {{o.ausnr, {"Melde-Nr"}},   {o.name, {"Name"}},
                 {o.street, {"Straße"}},    {o.country, {"Land"}},
                 {o.postcode, {"PLZ"}},     {o.town, {"Ort"}},
                 {o.country, {"Landname"}}, {o.telephone, {"Telefon"}},
                 {o.email, {"E-Mail"}},     {o.bank, {"Bankname", "IBAN", "BIC"}},
                 {o.regvet, {"Registrier-Nr."}}, {o.club, {"Ver-Nr.", "Verein"}}};
  for (const auto& c : columns)
    if (c.on)
      for (const char* h : c.heads) head.Add(h);
  if (!o.championship.empty()) head.Add("Meisterschaft");
  Emit(out, head.Text(), progress);

  for (const TSqlRow& r : executor_.Query(kAliasShow, select)) {
    // An unknown key gives an empty field, so the following columns stay in place.
    auto value = [&](std::map<std::string, std::string>& map, const std::string& key) {
      const auto it = map.find(key);
      return it == map.end() ? std::string() : it->second;
    };
    // The indexes follow the column list passed to Select above; a change there shifts them.
    TLine line;
    if (o.ausnr) line.AddInt(r[0]);
    if (o.name) line.Add(r[1] + " " + r[2]);
    if (o.street) line.Add(r[3]);
    if (o.country) line.Add(r[4]);
    if (o.postcode) line.Add(r[5]);
    if (o.town) line.Add(r[6]);
    if (o.country) line.Add(value(countries, r[4]));
    if (o.telephone) line.Add(r[7]);
    if (o.email) line.Add(r[8]);
    if (o.bank) {
      line.Add(r[9]);
      // The IBAN is masked unless bank_clear is set.
      line.Add(o.bank_clear ? r[10] : MaskedIban(r[10]));
      line.Add(r[11]);
    }
    if (o.regvet) line.Add(r[12]);
    if (o.club) {
      line.AddInt(r[13]);
      // The number is brought to plain decimal form before the lookup, since the map compares keys
      // as text and "007" would not match "7".
      line.Add(value(clubs, std::to_string(rtl::StrToIntDef(r[13], 0))));
    }
    if (o.championship.empty()) {
      Emit(out, line.Text(), progress);
      continue;
    }
    const auto [from, to] = entries.equal_range(std::to_string(rtl::StrToIntDef(r[0], 0)));
    for (auto it = from; it != to; ++it) {
      // Each entry starts from a copy of the shared fields, so the championship text of one line
      // does not run into the next.
      TLine entry = line;
      entry.Add(it->second);
      Emit(out, entry.Text(), progress);
    }
  }
  return out;
}

// The ticked keys rank in the fixed order of the list. Department and cage give "order by
// KEY2_ABT, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA"; with none ticked the result is empty, for which
// Select uses its default order.
std::string AnimalSortOrder(bool department, bool ausnr, bool cage, bool exhibitor) {
  std::string keys;
  const std::pair<bool, const char*> parts[] = {{department, "KEY2_ABT"},
                                                {ausnr, "KEY1_AUSNR"},
                                                {cage, "KEY3_KAEFIGNR, KEY3_KAEFIGALPHA"},
                                                {exhibitor, "NAME, VORNAME"}};
  for (const auto& [ticked, columns] : parts)
    if (ticked) keys += (keys.empty() ? "" : ", ") + std::string(columns);
  return keys.empty() ? keys : "order by " + keys;
}

// Works like ExhibitorText, with one line per animal and the addresses joined here in memory
// rather than in SQL.
std::string TCsvExport::AnimalText(const TAnimalExport& o, const TProgress& progress) {
  const std::string select =
      Select("AUSPOS", "KEY2_ABT, KEY1_AUSNR, KEY2_GESCHLECHT, RASSETEXT, FARBETEXT, KEY3_KAEFIGNR, NAME, VORNAME, VK_PREIS, PUNKTE, NOTE",
             o.where, o.order, "order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA");
  struct TAddress {
    std::string street, postcode, town;
  };
  // Keyed by the number as an integer, so both tables match however the digits are written. It is
  // filled only when addresses are wanted.
  std::map<int, TAddress> addresses;
  if (o.address)
    for (const TSqlRow& r : executor_.Query(kAliasShow, "select AUSNR, STRASSE, PLZ, ORT from AUSKOPF"))
      addresses.emplace(rtl::StrToIntDef(r[0], 0), TAddress{r[1], r[2], r[3]});

  std::string out;
  TLine head;
  const struct {
    bool on;
    std::vector<const char*> heads;
  } columns[] = {{o.department, {"Abt."}},      {o.ausnr, {"Melde-Nr."}},
                 {o.sex, {"Geschlecht"}},       {o.breed, {"Rasse", "Farbe"}},
                 {o.cage, {"Käfig-Nr"}},        {o.exhibitor, {"Aussteller"}},
                 {o.address, {"Straße", "PLZ", "Ort"}}, {o.price, {"Vk-Preis"}},
                 {o.points, {"Punkte"}},        {o.note, {"Note"}}};
  for (const auto& c : columns)
    if (c.on)
      for (const char* h : c.heads) head.Add(h);
  Emit(out, head.Text(), progress);

  for (const TSqlRow& r : executor_.Query(kAliasShow, select)) {
    TLine line;
    if (o.department) line.Add(r[0]);
    if (o.ausnr) line.AddInt(r[1]);
    if (o.sex) line.Add(SexText(r[2]) + " " + r[2]);
    if (o.breed) {
      line.Add(r[3]);
      line.Add(r[4]);
    }
    if (o.cage) line.AddInt(r[5]);
    if (o.exhibitor) line.Add(r[6] + " " + r[7]);
    if (o.address) {
      // An animal whose exhibitor row is missing keeps its columns with three empty fields.
      const auto it = addresses.find(rtl::StrToIntDef(r[1], 0));
      const TAddress address = it == addresses.end() ? TAddress{} : it->second;
      line.Add(address.street);
      line.Add(address.postcode);
      line.Add(address.town);
    }
    if (o.price) line.Add(rtl::FormatFloat("0.00", rtl::StrToIntDef(r[8], 0)));
    if (o.points) line.AddInt(r[9]);
    if (o.note) line.Add(r[10]);
    Emit(out, line.Text(), progress);
  }
  return out;
}

void TCsvExport::WriteExhibitors(const TExhibitorExport& options, const TProgress& progress) {
  // The text is complete before the file is touched, so a refused condition throws and leaves an
  // earlier export as it was.
  const std::string text = ExhibitorText(options, progress);
  // The text is UTF-8 until here and is stored in code page 1252.
  rtl::WriteFileReplacing(ExportPath(kExhibitorFile), rtl::Utf8ToCp1252(text), kExhibitorFile);
}

void TCsvExport::WriteAnimals(const TAnimalExport& options, const TProgress& progress) {
  const std::string text = AnimalText(options, progress);
  rtl::WriteFileReplacing(ExportPath(kAnimalFile), rtl::Utf8ToCp1252(text), kAnimalFile);
}

}  // namespace kw
