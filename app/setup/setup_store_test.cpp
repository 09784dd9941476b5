// The set-up stores on the real engine, and on an executor that fails at the n-th statement:
// every write is all or nothing and leaves no transaction open.
#include "app/core/aliases.h"
#include "app/setup/setup_store.h"

#include <gtest/gtest.h>

#include "app/setup/donation_store.h"
#include "app/setup/setup_test_support.h"

namespace kw {
namespace {

// SetUp empties the donations, special shows and preferred breeds before each test, so their
// expected ids and counts start afresh. The fee, show, department, prize and address tables keep
// what an earlier test of the suite wrote; a test that changes them must restore whatever another
// test relies on.
class SetupStoreTest : public kwtest::TSetupSuite {
 protected:
  // With both exhibitor and club left at 0 the donation counts as a general one. A value of 0
  // matters too: it decides whether a numbering run with the flag set includes the donation.
  TDonation Donation(const std::string& name, int pieces, double value, int exhibitor = 0, int club = 0) {
    TDonation d;
    d.name = name;
    d.short_name = "SE";
    d.pieces = pieces;
    d.value = value;
    d.exhibitor = exhibitor;
    d.club = club;
    d.text = "Hühner";
    d.use = SplitUseKey("030000000");
    return d;
  }
  std::string Range(int id) {
    const auto d = donations.Find(id);
    return d ? std::to_string(d->number_from) + "-" + std::to_string(d->number_to) : "<none>";
  }

  // Both stores run on the same executor, so FailAt counts the statements of whichever store is
  // called next.
  TShowSetupStore store{Executor()};
  TDonationStore donations{Executor()};
};

TEST_F(SetupStoreTest, FeesRoundTripWithAmountsAndHiddenFees) {
  TColumnValues texts = {{"DIVK1_TEXT", "Katalogversand"}, {"DIVK7_TEXT", "Züchterabend"},
                         {"KAEUFERNR", "9999"},           {"KATALOGISIERT", "J"}};
  std::map<std::string, double> amounts = {{"KAEFIG_DM", 1250}, {"DIVK7_DM", 2.5}, {"PROV_TVK", 12.25}};
  store.SaveFees(amounts, texts);
  TColumnValues fees = store.ReadFees();
  EXPECT_EQ(AmountText(NumberOf(fees["KAEFIG_DM"])), "1.250,00");
  EXPECT_DOUBLE_EQ(NumberOf(fees["DIVK7_DM"]), 2.5);
  EXPECT_DOUBLE_EQ(NumberOf(fees["PROV_TVK"]), 12.25);
  EXPECT_EQ(fees["DIVK7_TEXT"], "Züchterabend");
  EXPECT_EQ(fees["KAEUFERNR"], "9999");
  EXPECT_EQ(fees["KATALOGISIERT"], "J");
  // A failure keeps the row as it was.
  Executor().FailAt(1);
  amounts["KAEFIG_DM"] = 3;
  EXPECT_THROW(store.SaveFees(amounts, texts), rtl::Exception);
  // Zero switches the failure off again; the read that follows has to reach the engine.
  Executor().FailAt(0);
  EXPECT_EQ(AmountText(NumberOf(store.ReadFees()["KAEFIG_DM"])), "1.250,00");
}

TEST_F(SetupStoreTest, ShowDataAndSenderLinesGoToTheirOwnFiles) {
  // Needs the default name still in KONDA4, which SetUp does not reset, so no earlier test of this
  // suite may have renamed the show.
  TColumnValues show = store.ReadShowData();
  EXPECT_EQ(show["AUSSTELLUNG"], "Name der Ausstellung");
  show["AUSSTELLUNG"] = "Kreisschau 2025";
  show["ZEITRAUM"] = "01.11.2025-02.11.2025";
  show["GLAEUBID"] = "DE98ZZZ09999999999";
  store.SaveShowData(show);
  EXPECT_EQ(store.ShowName(), "Kreisschau 2025");
  EXPECT_EQ(store.ReadShowData()["ZEITRAUM"], "01.11.2025-02.11.2025");
  EXPECT_EQ(store.ReadShowData()["GLAEUBID"], "DE98ZZZ09999999999");
  // The address file's table starts empty: the first save inserts its row, the next updates it.
  EXPECT_EQ(store.ReadSenderLines()["AUS_ABSENDER"], "");
  store.SaveSenderLines({{"AUS_ABSENDER", "GZV Musterstadt"}, {"AUS_REKLTEXT1", "Hans Huhn"}});
  store.SaveSenderLines({{"AUS_ABSENDER", "GZV Musterstadt 1890"}, {"AUS_REKLTEXT1", "Hans Huhn"}});
  // One row after two saves shows that the second one updated instead of inserting.
  EXPECT_EQ(Value("select count(*) from AUSSTELLUNG", kw::kAliasAddresses), "1");
  EXPECT_EQ(store.ReadSenderLines()["AUS_ABSENDER"], "GZV Musterstadt 1890");
  // SetUp leaves the address file alone, so the test empties the table itself, as its own first
  // read expects.
  Run("delete from AUSSTELLUNG", kw::kAliasAddresses);
}

TEST_F(SetupStoreTest, DepartmentsAreWrittenAllOrNone) {
  std::array<TDepartment, 9> lines = store.ReadDepartments();
  EXPECT_EQ(lines[4].name, "Jugendgruppe");
  const auto before = lines;
  for (auto& line : lines) line.name += "X";
  // Failing at the fifth statement instead of the first means earlier ones have already run, so
  // the unchanged names below depend on the rollback.
  Executor().FailAt(5);
  EXPECT_THROW(store.SaveDepartments(lines), rtl::Exception);
  Executor().FailAt(0);
  const auto after = store.ReadDepartments();
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(after[i].name, before[i].name) << i;
  store.SaveDepartments(lines);
  EXPECT_EQ(store.ReadDepartments()[0].name, "SeniorenX");
  // The departments outlast the test, so the names without the "X" go back in.
  store.SaveDepartments(before);
  const auto in_use = store.DepartmentsInUse();
  ASSERT_EQ(in_use.size(), 6u);
  EXPECT_EQ(in_use.front().number, "1");
}

TEST_F(SetupStoreTest, PreferredBreedsHoldEachBreedOnce) {
  EXPECT_TRUE(store.AddPreferredBreed({"030", "012", "Italiener"}));
  EXPECT_FALSE(store.AddPreferredBreed({"030", "012", "Italiener"}));
  EXPECT_TRUE(store.AddPreferredBreed({"020", "010", "Pekingenten"}));
  const auto breeds = store.PreferredBreeds();
  ASSERT_EQ(breeds.size(), 2u);
  // Sorting is by name: by group, the Pekingenten of 020 would come before the Italiener of 030.
  EXPECT_EQ(breeds[0].name, "Italiener");
  store.DeletePreferredBreed("030", "012");
  EXPECT_EQ(store.PreferredBreeds().size(), 1u);
}

TEST_F(SetupStoreTest, PrizeTableForcesEAndZ) {
  TPrizeTable table = store.ReadPrizeTable();
  table.names[0] = "X";
  table.names[3] = "SE";
  table.values[3] = 5;
  // Values other than 0 are planted here so that the clearing by the save can be seen.
  Run("update KONDA2 set SACHPRNR_VON = 4, SACHPRNR_BIS = 9");
  store.SavePrizeTable(table);
  const TPrizeTable stored = store.ReadPrizeTable();
  EXPECT_EQ(stored.names[0], "E");
  EXPECT_EQ(stored.names[1], "Z");
  EXPECT_EQ(stored.names[3], "SE");
  EXPECT_DOUBLE_EQ(stored.values[3], 5);
  // The two cells are joined as text, so "00" means that each holds 0.
  EXPECT_EQ(Value("select SACHPRNR_VON from KONDA2") + Value("select SACHPRNR_BIS from KONDA2"), "00");
}

TEST_F(SetupStoreTest, DonationsInsertUpdateDelete) {
  EXPECT_EQ(donations.Insert(Donation("GZV Musterstadt", 2, 10)), 1);
  EXPECT_EQ(donations.Insert(Donation("Meier, Anton", 1, 0, 17)), 2);
  TDonation changed = *donations.Find(2);
  EXPECT_EQ(changed.exhibitor, 17);
  changed.pieces = 4;
  changed.text = "anders";
  changed.use = SplitUseKey("");
  // With false the new piece count is stored, but text and use stay as they were; the same record
  // passed with true replaces the text as well.
  donations.Update(changed, false);
  const TDonation kept = *donations.Find(2);
  EXPECT_EQ(kept.pieces, 4);
  EXPECT_EQ(kept.exhibitor, 17);
  EXPECT_EQ(kept.text, "Hühner");
  EXPECT_EQ(kept.use.Joined(), "030000000");
  donations.Update(changed, true);
  EXPECT_EQ(donations.Find(2)->text, "anders");
  // The first flag brings in the donation that has an exhibitor; the second changes which row
  // leads the list.
  EXPECT_EQ(donations.GeneralDonations(false, false).size(), 1u);
  EXPECT_EQ(donations.GeneralDonations(true, false).front().id, 2);
  EXPECT_EQ(donations.GeneralDonations(true, true).front().name, "GZV Musterstadt");
  // A negative count is refused before anything is written.
  changed.pieces = -1;
  EXPECT_THROW(donations.Update(changed, false), rtl::Exception);
  EXPECT_THROW(donations.Insert(changed), rtl::Exception);
  donations.Delete(1);
  EXPECT_FALSE(donations.Find(1));
  // The id freed by deleting donation 1 is not given out again while 2 exists.
  EXPECT_EQ(donations.Insert(Donation("X", 1, 0)), 3);
}

TEST_F(SetupStoreTest, NumberingIsAllOrNothing) {
  EXPECT_EQ(donations.NextPrizeNumber(), 1);
  // Inserted in a different order from the numbering, which takes general donations first, then
  // the exhibitor's, then the club's.
  const int club = donations.Insert(Donation("SV", 1, 0, 0, 5));
  const int exhibitor = donations.Insert(Donation("Meier", 2, 0, 17));
  const int general = donations.Insert(Donation("GZV", 3, 0));
  const int none = donations.Insert(Donation("Null", 0, 0));
  const int money = donations.Insert(Donation("Geld", 1, 10));
  // From 10 on, 3, 0, 2 and 1 pieces use up six numbers, so the next free one is 16. The flag
  // leaves out the donation with a value.
  EXPECT_EQ(donations.NumberDonations(10, true), 16);
  EXPECT_EQ(Range(general), "10-12");
  // Without pieces the end falls one below the start, 13 + 0 - 1 = 12, and the next donation still
  // begins at 13.
  EXPECT_EQ(Range(none), "13-12");
  EXPECT_EQ(Range(exhibitor), "13-14");
  EXPECT_EQ(Range(club), "15-15");
  EXPECT_EQ(Range(money), "0-0");
  EXPECT_EQ(donations.NextPrizeNumber(), 16);
  // A failure in mid-run numbers nothing.
  const int later = donations.Insert(Donation("Später", 2, 10));
  Executor().FailAt(2);
  EXPECT_THROW(donations.NumberDonations(16, false), rtl::Exception);
  Executor().FailAt(0);
  EXPECT_EQ(Range(money), "0-0");
  EXPECT_EQ(Range(later), "0-0");
  std::vector<int> seen;
  // Donations already numbered are passed over. Without the flag the two with a value get theirs:
  // one piece takes 16, two take 17 and 18, and the callback reports the next free number after
  // each.
  EXPECT_EQ(donations.NumberDonations(16, false, [&](int next) { seen.push_back(next); }), 19);
  EXPECT_EQ(seen, (std::vector<int>{17, 19}));
  donations.RemoveNumbers();
  EXPECT_EQ(Range(general), "0-0");
  EXPECT_EQ(donations.NextPrizeNumber(), 1);
}

TEST_F(SetupStoreTest, SpecialShowsAndClubs) {
  const auto club = donations.FindClub(101);
  ASSERT_TRUE(club);
  EXPECT_FALSE(club->name.empty());
  EXPECT_FALSE(donations.FindClub(987654));
  EXPECT_FALSE(donations.SpecialShowKind(club->id));
  donations.SaveSpecialShow(*club, "Sonderschau");
  // Saving the same club again replaces the kind and adds no second row.
  donations.SaveSpecialShow(*club, "Hauptsonderschau");
  EXPECT_EQ(donations.SpecialShowKind(club->id).value_or(""), "Hauptsonderschau");
  EXPECT_EQ(Value("select count(*) from SONDERSCHAUEN"), "1");
  EXPECT_EQ(Value("select HSS_PRIMAERRASSE from SONDERSCHAUEN"), club->primary_breed);
}

}  // namespace
}  // namespace kw
