// The generated show against the entry form: every exhibitor's animals entered again through the
// entry form's rules (its breed-file look-ups, department, fees, take-overs and "Bogen ist fertig")
// give the same rows, column by column, as the generator wrote; a form saved in the entry form
// keeps its header and touches no address but the one its save makes.
#include <gtest/gtest.h>

#include "app/core/message_box.h"
#include "app/core/row_reader.h"
#include "app/entries/animal_window.h"
#include "app/entries/entries_test_support.h"
#include "app/entries/header_store.h"
#include "app/entries/header_window.h"
#include "app/entries/position_store.h"
#include "app/masterdata/breed_store.h"
#include "app/masterdata/generated_test_show.h"

namespace kw {
namespace {

class SampleShowTest : public kwtest::TShowSuite {
 protected:
  static void SetUpTestSuite() {
    TShowSuite::SetUpTestSuite();
    kwtest::UseGeneratedShow(Folder(), {"Musterschau", 20, 400, 3});
  }

  // Every column of `table` but `left_out`, the rows in the given order; each row begins with the
  // column names, so that a failure names them.
  std::vector<TSqlRow> AllColumns(const std::string& table, const std::string& rest,
                                  const std::string& left_out = "") {
    const std::vector<TColumnInfo> names = Engine().Columns(kAliasShow, table).value();
    std::string columns;
    for (const TColumnInfo& c : names)
      if (c.name != left_out) columns += (columns.empty() ? "" : ", ") + c.name;
    std::vector<TSqlRow> rows = Rows("select " + columns + " from " + table + " " + rest);
    for (TSqlRow& row : rows) row.insert(row.begin(), columns);
    return rows;
  }
  // Every column of every animal, in the order of the forms and positions.
  std::vector<TSqlRow> AllAnimals() { return AllColumns("AUSPOS", "order by KEY1_AUSNR, KEY1_POSNR"); }

  // One form entered as the animal window takes it: each run of one code, breed and colour whose
  // sequence numbers go on as one take-over's do is one take-over, then the form is finished with
  // the typed sale prices.
  void EnterForm(int ausnr) {
    TEntryHeaderStore headers(Executor());
    const TBreedReader breeds(Executor());
    const TGebuehren fees = ReadFees(Executor());
    const auto header = Rows("select ABTJUG, NAME, VORNAME, UNKOSTEN, KATALOG from AUSKOPF where AUSNR = " +
                             std::to_string(ausnr)).at(0);
    const std::string abtjug = cells::Text(header, 0);
    const bool jugend = headers.Department(abtjug)->zeile == 5;
    constexpr TColumnList kKeys("KEY1_POSNR, KEY2_GESCHLECHT, GRUPPE, RASSE, FARBE, KEY2_FOLGE, VK_PREIS");
    const std::vector<TSqlRow> positions =
        Rows(kKeys.Select("AUSPOS where KEY1_AUSNR = " + std::to_string(ausnr) + " order by KEY1_POSNR"));
    Run("delete from AUSPOS where KEY1_AUSNR = " + std::to_string(ausnr));

    TPositionStore store(Executor());
    std::vector<TCheckedPosition> grid;
    for (std::size_t i = 0; i < positions.size();) {
      const TRowReader first(kKeys, positions[i]);
      TTakeOver t;
      t.ausnr = ausnr;
      t.first_row = first.Int("KEY1_POSNR");
      t.code = first.Text("KEY2_GESCHLECHT");
      t.group = first.Text("GRUPPE");
      t.breed = first.Text("RASSE");
      t.colour = first.Text("FARBE");
      const auto same_take_over = [&](const TRowReader& r) {
        return r.Text("KEY2_GESCHLECHT") == t.code && r.Text("GRUPPE") == t.group && r.Text("RASSE") == t.breed &&
               r.Text("FARBE") == t.colour && FolgeValues(t.count + 1).back() == r.Text("KEY2_FOLGE");
      };
      for (; i < positions.size() && same_take_over(TRowReader(kKeys, positions[i])); ++i) {
        ++t.count;
        grid.push_back({t.first_row + t.count - 1, false, t.code, TRowReader(kKeys, positions[i]).Int("VK_PREIS")});
      }
      ASSERT_GT(t.count, 0) << "form " << ausnr << " row " << i << ": not a take-over's sequence number";
      // What the animal window fills in from the header and the breed file.
      t.department = PositionDepartment(t.code, abtjug, headers.Departments());
      const auto breed = breeds.FindBreed(t.group, t.breed);
      ASSERT_TRUE(breed.has_value());
      t.group_text = breeds.GroupName(t.group).value_or("");
      t.breed_text = breed->name;
      t.colour_text = breeds.FindColour(t.group, t.breed, t.colour)->name;
      t.cage_size = breed->cage_size;
      t.name = cells::Text(header, 1);
      t.vorname = cells::Text(header, 2);
      t.fee = CageFee(fees, std::stoi(t.group), SignOf(t.code) == "X" ? "" : t.code, jugend);
      store.TakeOver(t);
    }
    TFormTotals totals;
    totals.ausnr = ausnr;
    totals.name = cells::Text(header, 1);
    totals.vorname = cells::Text(header, 2);
    totals.jugend = jugend;
    totals.summe_errechnet =
        HeaderCharge(fees, jugend, cells::Text(header, 3), cells::Text(header, 4), {}, 0).total;
    store.Finish(totals, grid, fees);
  }
};

TEST_F(SampleShowTest, EveryAnimalRowIsWhatTheEntryFormWritesForIt) {
  const std::vector<TSqlRow> generated = AllAnimals();
  const std::string totals_select = "select AUSNR, STANDGELD_POS, STANDGELD_ERR, MEISTER_DM from AUSKOPF order by AUSNR";
  const std::vector<TSqlRow> generated_totals = Rows(totals_select);
  ASSERT_EQ(generated.size(), 400u);
  for (const TSqlRow& form : generated_totals) EnterForm(std::stoi(form.at(0)));
  const std::vector<TSqlRow> entered = AllAnimals();
  ASSERT_EQ(entered.size(), generated.size());
  for (std::size_t i = 0; i < entered.size(); ++i) EXPECT_EQ(generated[i], entered[i]) << "row " << i;
  EXPECT_EQ(Rows(totals_select), generated_totals);
}

// The address file is the installation's: the user's own addresses hold the numbers from 1 on.
// A sample form names none of them; saving it unchanged in the entry form makes its own address
// with the next free number and keeps every other address and the rest of its header as they were.
TEST_F(SampleShowTest, ASampleFormSavedInTheEntryFormMakesItsOwnAddress) {
  for (int id = 1; id <= 13; ++id)
    Run("insert into ADRESSE (ID, NAME, VORNAME, STRASSE, KREIS_VST) values (" + std::to_string(id) +
            ", 'Neu', 'Karl " + std::to_string(id) + "', 'Eigener Weg', 'NE')",
        kAliasAddresses);
  const std::string all_addresses = "select ID, NAME, VORNAME, STRASSE, KREIS_VST from ADRESSE order by ID";
  std::vector<TSqlRow> addresses = Rows(all_addresses, kAliasAddresses);
  const std::vector<TSqlRow> header = AllColumns("AUSKOPF", "where AUSNR = 2", "ADRNR");
  const TSqlRow form = Rows("select NAME, VORNAME, STRASSE from AUSKOPF where AUSNR = 2").at(0);

  ui::THeadlessDriver driver;
  TFNR box;
  TFAuskopf window{Executor()};
  TFAuspos animals{Executor(), window};
  const auto save_form_2 = [&](const std::string& street) {
    driver.ExpectWindow("TFAuskopf", [&](ui::TForm&) {
      driver.Type(window.EdAusnr, "2");
      driver.Click(window.BtnAusNr);
      EXPECT_EQ(window.EdName.Text(), form.at(0));
      if (!street.empty()) driver.Type(window.EdStrasse, street);
      driver.Click(window.BtnSpeichern);
      driver.Click(window.BtnEnde);
    });
    window.ShowModal();
  };
  save_form_2("");
  addresses.push_back({"14", form.at(0), form.at(1), form.at(2), "NE"});
  EXPECT_EQ(Rows(all_addresses, kAliasAddresses), addresses);
  EXPECT_EQ(Value("select ADRNR from AUSKOPF where AUSNR = 2"), "14");
  EXPECT_EQ(AllColumns("AUSKOPF", "where AUSNR = 2", "ADRNR"), header);
  // The next save updates the form's own address.
  save_form_2("Neuer Weg 1");
  addresses.back().at(3) = "Neuer Weg 1";
  EXPECT_EQ(Rows(all_addresses, kAliasAddresses), addresses);
  EXPECT_EQ(Value("select ADRNR from AUSKOPF where AUSNR = 2"), "14");
  EXPECT_TRUE(driver.Failures().empty()) << ::testing::PrintToString(driver.Failures());
}

}  // namespace
}  // namespace kw
