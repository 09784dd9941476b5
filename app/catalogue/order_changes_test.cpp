/*
 * Checks re-keying, moving and the step to a neighbouring key against the suite's show file. The
 * tests compare the order key of chosen rows next to their standard group, which shows both what
 * was written and what had to stay. Steps within one test build on each other, so their order
 * matters.
 */
#include "app/catalogue/order_changes.h"

#include <gtest/gtest.h>

#include "app/catalogue/catalogue_test_support.h"

namespace kw {
namespace {

using kwtest::TCatalogueSuite;
using Strings = std::vector<std::string>;

class OrderChangesTest : public TCatalogueSuite {
 protected:
  // "ausnr-posnr abt/gruppe/rasse/farbe" of the order key of every row.
  static Strings OrderKeys(const std::string& where) {
    // The condition goes into the statement as given, and the rows come back by exhibitor and
    // number. The standard group closes each line in parentheses.
    Strings keys;
    for (const TSqlRow& r : Rows("select KEY1_AUSNR, KEY1_POSNR, KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, GRUPPE "
                                 "from AUSPOS where " + where + " order by KEY1_AUSNR, KEY1_POSNR"))
      keys.push_back(r[0] + "-" + r[1] + " " + r[2] + "/" + r[3] + "/" + r[4] + "/" + r[5] + " (" + r[6] + ")");
    return keys;
  }
};

TEST_F(OrderChangesTest, RekeyingTakesTheRowsByTheirStandardKey) {
  TRekeying rekeying(Engine());
  // Group 030 of department 1 becomes order group 029, keeping breed and colour; GRUPPE stays.
  EXPECT_EQ(rekeying.Rekey({"1", "030", "", ""}, {"1", "029", "", ""}), 8);
  // Row 104-2 has standard group 100, so it lies outside the re-keyed group and keeps its order
  // key.
  EXPECT_EQ(OrderKeys("KEY1_AUSNR = 104"), (Strings{"104-1 1/029/005/013 (030)", "104-2 2/100/005/002 (100)"}));
  // Only one colour, found by its standard key although the order key changed.
  EXPECT_EQ(rekeying.Rekey({"1", "030", "005", "013"}, {"1", "", "", "020"}), 2);
  // The order group stays 029 from the step before, because the target leaves group and breed
  // empty.
  EXPECT_EQ(OrderKeys("KEY1_AUSNR = 104 and KEY1_POSNR = 1"), (Strings{"104-1 1/029/005/020 (030)"}));
  // Department only.
  EXPECT_EQ(rekeying.Rekey({"2", "", "", ""}, {"4", "", "", ""}), 3);
  EXPECT_EQ(OrderKeys("KEY2_ABT = '4'").size(), 3u);
  // A key no row carries re-keys nothing.
  EXPECT_EQ(rekeying.Rekey({"1", "999", "", ""}, {"1", "001", "", ""}), 0);
}

TEST_F(OrderChangesTest, RekeyingRefusesAnEmptyDepartment) {
  // One pair lacks the standard department, the other the new one; either must be refused.
  for (const auto& [standard, target] : std::vector<std::pair<TOrderKey, TOrderKey>>{
           {{"", "030", "", ""}, {"1", "", "", ""}}, {{"1", "030", "", ""}, {"", "029", "", ""}}}) {
    try {
      TRekeying(Engine()).Rekey(standard, target);
      // Reached only if Rekey returns, since the expected exception leaves the block before it.
      ADD_FAILURE() << "no refusal";
    } catch (const rtl::Exception& e) {
      EXPECT_STREQ(e.what(), "Abteilung muss erfasst werden");
    }
  }
  // Group 030 still has all its rows, so neither refused call wrote anything.
  EXPECT_EQ(OrderKeys("KEY2_GRUPPE = '030'").size(), 9u);
}

TEST_F(OrderChangesTest, StepKeyTable) {
  // 029 and 030 are adjacent and produce the warnings, 001 and 999 are the limits, and the gap
  // after 001 gives a free key: 029 steps back to 028.
  const Strings groups = {"001", "029", "030", "999"};
  struct Case {
    TMoveLevel level;
    TMoveSide side;
    std::size_t target;
    bool refused;
    std::string key;
    bool warned;
    std::string message;
  } cases[] = {
      {TMoveLevel::Gruppe, TMoveSide::Davor, 2, false, "029", true, ""},   // 030 -> 029, taken by the neighbour
      {TMoveLevel::Gruppe, TMoveSide::Dahinter, 1, false, "030", true, ""},
      {TMoveLevel::Gruppe, TMoveSide::Dahinter, 2, false, "031", false, ""},
      {TMoveLevel::Gruppe, TMoveSide::Davor, 0, true, "001", false,
       "Umstellen der Gruppe nicht möglich, Schlüssel < 1 geht nicht"},
      {TMoveLevel::Rasse, TMoveSide::Dahinter, 3, true, "999", false,
       "Umstellen der Rasse nicht möglich, Schlüssel > 999 geht nicht"},
      {TMoveLevel::Farbe, TMoveSide::Davor, 1, false, "028", false, ""},
  };
  for (const Case& c : cases) {
    const TStepResult r = StepKey(c.level, c.side, groups, c.target);
    EXPECT_EQ(r.refused, c.refused) << c.target;
    // A refused step returns the target's own key unchanged.
    EXPECT_EQ(r.key, c.key) << c.target;
    EXPECT_EQ(r.message, c.message) << c.target;
    EXPECT_EQ(!r.neighbour_warning.empty(), c.warned) << c.target;
  }
  EXPECT_EQ(StepKey(TMoveLevel::Gruppe, TMoveSide::Davor, groups, 2).neighbour_warning,
            (Strings{"Umstellen der Gruppe nicht möglich, weil der", "Schlüssel Nr. 029schon belegt ist"}));
  // No neighbour check at the ends of the list.
  EXPECT_TRUE(StepKey(TMoveLevel::Farbe, TMoveSide::Davor, {"005"}, 0).neighbour_warning.empty());
  // 006 is the last entry, so its successor 007 has nothing to be compared with.
  EXPECT_TRUE(StepKey(TMoveLevel::Farbe, TMoveSide::Dahinter, {"005", "006"}, 1).neighbour_warning.empty());
}

TEST_F(OrderChangesTest, MovingRekeysTheSelectedOrderKey) {
  TClassMove move(Engine());
  // The colour of 105-1 "hinter die Farbe" 012 of breed 005 in group 030 (the colours there are
  // 012 and 013): 030/005/013, next to the target.
  const TStepResult behind = StepKey(TMoveLevel::Farbe, TMoveSide::Dahinter, {"012", "013"}, 0);
  EXPECT_EQ(behind.key, "013");
  // The occupied key can still be used: the move that follows puts 105-1 beside the rows already
  // there.
  EXPECT_FALSE(behind.neighbour_warning.empty()) << "013 is taken: a warning only";
  EXPECT_EQ(move.Move({"1", "150", "020", "001"}, {"1", "030", "005", behind.key}), 1);
  // The order key is new in group, breed and colour, while the standard group 150 remains.
  EXPECT_EQ(OrderKeys("KEY1_AUSNR = 105 and KEY1_POSNR = 1"), (Strings{"105-1 1/030/005/013 (150)"}));
  // A group before group 030: only department and group are written.
  EXPECT_EQ(move.Move({"2", "100", "", ""}, {"1", "029", "", ""}), 1);
  // Breed 005 and colour 002 stay, as the target gives neither.
  EXPECT_EQ(OrderKeys("KEY1_AUSNR = 104 and KEY1_POSNR = 2"), (Strings{"104-2 1/029/005/002 (100)"}));
  // A department only.
  EXPECT_EQ(move.Move({"2", "", "", ""}, {"3", "", "", ""}), 2);
  // Two rows, because the move before took 104-2 out of department 2.
  EXPECT_EQ(OrderKeys("KEY2_ABT = '3'").size(), 2u);
  EXPECT_EQ(move.Move({"", "", "", ""}, {"1", "", "", ""}), 0);
  // Re-keying finds moved rows by their standard key.
  EXPECT_EQ(TRekeying(Engine()).Rekey({"1", "150", "", ""}, {"1", "151", "", ""}), 1);
  // Found by standard group 150 although its order group had become 030; breed and colour keep the
  // values of the move.
  EXPECT_EQ(OrderKeys("KEY1_AUSNR = 105 and KEY1_POSNR = 1"), (Strings{"105-1 1/151/005/013 (150)"}));
}

TEST_F(OrderChangesTest, FailureRollsTheWalkBack) {
  // The condition holds for every row, so the comparison also covers rows the walks should not
  // touch.
  const Strings before = OrderKeys("1 = 1");
  // The re-keyed group has eight rows, so the failures fall at the start, in the middle and late
  // in the walk.
  for (int k : {1, 5, 8}) {
    Failing().FailAt(k);
    EXPECT_THROW(TRekeying(Failing()).Rekey({"1", "030", "", ""}, {"1", "029", "", ""}), rtl::Exception);
    // The failure is armed again, so that the second walk has one of its own.
    Failing().FailAt(k);
    EXPECT_THROW(TClassMove(Failing()).Move({"1", "030", "", ""}, {"1", "029", "", ""}), rtl::Exception);
    EXPECT_EQ(OrderKeys("1 = 1"), before) << k;
  }
}

}  // namespace
}  // namespace kw
