/*
 * Checks how donated prizes are listed, matched to judges, given and taken back, against tables
 * seeded with three judges. SetUp builds animals, cage ranges and prefilled slots; the tests add
 * prizes and read the tables back as joined text, cells parted by commas and rows by bars. The
 * first test calls nothing that changes a prize. The second is one running scenario in which a
 * step starts from the rows its predecessor left, so reordering steps changes the expected values.
 */
#include "app/judges/prize_distribution.h"

#include <gtest/gtest.h>

#include "app/judges/assignment_store.h"
#include "app/judges/judges_test_support.h"
#include "app/judges/prize_prefill.h"

namespace kw {
namespace {

class PrizeDistributionTest : public kwtest::TJudgesSuite {
 protected:
  // Rebuild runs once the animals, judges and cage ranges are in, and the prefill comes last,
  // after the assignment it follows on from.
  void SetUp() override {
    TJudgesSuite::SetUp();
    TAssignmentStore store(Executor());
    store.PrepareTables();
    Animals(1, 10, "1 010 020 030");
    Animals(11, 14, "1 010 020 040");
    Animals(15, 17, "5 010 020 030");  // the same breed in the youth department
    Animals(18, 25, "1 011 001 001");
    Judge(3, "Anders", "Anna");
    Judge(4, "Berger", "Bodo");
    Judge(9, "Chef", "Carl");
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Berger Bodo', 1, 17, 4)");
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Anders Anna', 18, 25, 3)");
    // Chef's cages 5 to 7 lie inside Berger's 1 to 17, so three animals count for both judges and
    // a total can exceed the 25 animals seeded.
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Chef Carl', 5, 7, 9)");
    store.Rebuild();
    TPrefillInput input{"8", "8", {}};
    TPrizePrefill(Executor()).Run(input);
  }
  // Flattens a list for one comparison: 1010020030 is department 1, group 010, breed 020 and
  // colour 030. The number after the last bar is the total.
  std::string Lines(const TEligibleList& list) {
    std::string out;
    for (const auto& j : list.judges)
      out += j.key + "," + j.department + j.group + j.breed + j.colour + "," + j.text + "," + std::to_string(j.animals) +
             "," + j.judge_name + "|";
    return out + std::to_string(list.total);
  }
  std::string Given() { return Joined("select ABWID, ABWVERGEBEN, ABWDRUFO from ABWPREISGELD order by ABWID"); }
};

TEST_F(PrizeDistributionTest, ListsTheKindsPrizesAndFoldsTheJudges) {
  Donated(1, "SE", 2, 0, "010 020 030");
  Donated(2, "SE", 1, 0, "010 020 000");
  Donated(3, "BLP", 1, 0, "010 000 000");
  Donated(4, "BLP", 1, 0, "011 000 000");
  Donated(5, "SZ", 1, 0, "000 000 000");
  Donated(6, "SE", 1, 0, "010 020 040", 1);  // fully given
  TPrizeDistribution distribution(Executor());
  const auto ids = [](const std::vector<TDonatedPrize>& prizes) {
    std::vector<int> out;
    for (const auto& p : prizes) out.push_back(p.id);
    return out;
  };
  EXPECT_EQ(ids(distribution.OpenPrizes(TPrizeKind::kBreedAndColour)), (std::vector<int>{1}));
  EXPECT_EQ(ids(distribution.OpenPrizes(TPrizeKind::kBreed)), (std::vector<int>{2}));
  EXPECT_EQ(ids(distribution.OpenPrizes(TPrizeKind::kGroup)), (std::vector<int>{3, 4}));
  EXPECT_EQ(ids(distribution.OpenPrizes(TPrizeKind::kGroup, "011")), (std::vector<int>{4}));
  EXPECT_EQ(ids(distribution.OpenPrizes(TPrizeKind::kWithout)), (std::vector<int>{5}));

  // Colour 030 is in cages 1 to 10 and 15 to 17: ten and three animals for Berger, and cages 5 to
  // 7 again for Chef, which makes 16.
  const TDonatedPrize colour = *distribution.Store().Prize(1);
  // A judge judging two departments of the breed is listed once per department; names ordered.
  EXPECT_EQ(Lines(distribution.Eligible(TPrizeKind::kBreedAndColour, colour, true)),
            "00041010020000,1010020030,Rasse020 Farbe030,10,Berger Bodo|"
            "00045010020000,5010020030,Rasse020 Farbe030,3,Berger Bodo|"
            "00091010020000,1010020030,Rasse020 Farbe030,3,Chef Carl|16");
  // Without the colour, cages 11 to 14 join in, so Berger has 10 + 4 = 14 in department 1, while
  // the line keeps the text of colour 030.
  EXPECT_EQ(Lines(distribution.Eligible(TPrizeKind::kBreed, *distribution.Store().Prize(2), true)),
            "00041010020000,1010020030,Rasse020 Farbe030,14,Berger Bodo|"
            "00045010020000,5010020030,Rasse020 Farbe030,3,Berger Bodo|"
            "00091010020000,1010020030,Rasse020 Farbe030,3,Chef Carl|20");
  EXPECT_EQ(Lines(distribution.Eligible(TPrizeKind::kGroup, *distribution.Store().Prize(4), true)),
            "00031011000000,1011001001,Rasse001 Farbe001,8,Anders Anna|8");
  // Any animal matches here, folded by judge and department: 8 + 14 + 3 + 3 = 28.
  EXPECT_EQ(Lines(distribution.Eligible(TPrizeKind::kWithout, *distribution.Store().Prize(5), true)),
            "00031000000000,1000000000,,8,Anders Anna|00041000000000,1000000000,,14,Berger Bodo|"
            "00045000000000,5000000000,,3,Berger Bodo|00091000000000,1000000000,,3,Chef Carl|28");
  // Prize 6 is missing from the open prizes but can still be fetched by its number. With
  // first_listing false the key keeps colour 040 where the first listing has 000.
  EXPECT_EQ(Lines(distribution.Eligible(TPrizeKind::kBreedAndColour, *distribution.Store().Prize(6), false)),
            "00041010020040,1010020040,Rasse020 Farbe040,4,Berger Bodo|4");
  EXPECT_EQ(TPrizeDistribution::NoJudgeMessage(TPrizeKind::kGroup), "dieser Gruppe ist kein PR zugeteilt");
}

TEST_F(PrizeDistributionTest, GivesIntoTheFirstFreeSlotAndTakesBack) {
  // Five pieces numbered from 201 with two given: 201 and 202 are gone, so the next two are 203
  // and 204.
  Donated(1, "SE", 5, 201, "010 020 030", 2);
  Donated(2, "SZ", 3, 0, "000 000 000", 1);
  Donated(3, "SVB", 20);
  TPrizeDistribution distribution(Executor());
  // A numbered prize of which 2 are given: the next numbers.
  TGiveResult give = distribution.Give(1, 4, 2);
  EXPECT_TRUE(give.given);
  EXPECT_EQ(Joined("select PRP_ID, PRP_BEZ, PRP_ANZAHL, PRP_PREISNR, PRP_PREISNRBIS, PRP_ABWID, PRP_TEXT from PRPREISE "
                   "where PRP_ABWID <> 0"),
            "0004012,SE,2,203,204,1,Stiftung 1");
  // Asking for 3 of a prize with 2 open: 1 with the message.
  give = distribution.Give(2, 3, 3);
  EXPECT_EQ(give.messages, (std::vector<std::string>{"die Zuteilung ist zu hoch, sie wird auf den Wert 1 gesetzt"}));
  EXPECT_EQ(give.count, 1);
  EXPECT_EQ(Column("select PRP_ID from PRPREISE where PRP_ABWID = 2"), (std::vector<std::string>{"0003022"}));
  EXPECT_EQ(Given(), "1,4,4|2,2,3|3,0,0");
  // A full section: nothing placed, the prize stays open, the message names the section.
  Run("update PRPREISE set PRP_BEZ = 'X' where PRP_PRID = 9 and PRP_ID <= '0009010'");
  give = distribution.Give(3, 9, 1);
  EXPECT_FALSE(give.given);
  EXPECT_EQ(give.messages, (std::vector<std::string>{"SVB.. usw konnten nicht untergebracht werden"}));
  // ABWVERGEBEN stays at 0 but ABWDRUFO is now 9: a refused give still notes the judge it was
  // tried for.
  EXPECT_EQ(Given(), "1,4,4|2,2,3|3,0,9");
  // A judge without slots gets nothing.
  Run("delete from PRPREISE where PRP_PRID = 9");
  give = distribution.Give(1, 9, 1);
  EXPECT_FALSE(give.given);
  ASSERT_EQ(give.messages.size(), 1u);
  EXPECT_EQ(give.messages[0].substr(0, 50), "diesem PR sind noch keine Preise der AL zugeordnet");
  // An engine failure rolls the slot back with the count.
  Executor().FailAt(2);
  // Four of the five pieces are given, so one is still open and the exception comes from the
  // injected failure, not from a refusal.
  EXPECT_THROW(distribution.Give(1, 4, 1), rtl::Exception);
  Executor().FailAt(0);
  EXPECT_EQ(Given(), "1,4,4|2,2,3|3,0,9");
  EXPECT_EQ(Column("select COUNT(*) as N from PRPREISE where PRP_ABWID = 1"), (std::vector<std::string>{"1"}));
  // Removing a line blanks it and takes its count back.
  EXPECT_TRUE(distribution.RemoveSlot("0004012"));
  // The slot held two pieces, so 4 - 2 leaves 2 given, and ABWDRUFO goes back to 0.
  EXPECT_EQ(Given(), "1,2,0|2,2,3|3,0,9");
  EXPECT_EQ(Joined("select PRP_BEZ, PRP_ANZAHL, PRP_ABWID, PRP_PREISNR from PRPREISE where PRP_ID = '0004012'"), ",0,0,0");
  EXPECT_FALSE(distribution.RemoveSlot("0099001"));
}

}  // namespace
}  // namespace kw
