/*
 * Checks the name and key helpers as plain functions, then drives TJudgeRegister through one
 * continuous sequence of searches, saves and removals. The numbers expected late in that sequence
 * follow from the rows stored earlier, so its steps cannot be reordered or split without changing
 * the expectations.
 */
#include "app/judges/judge_register.h"

#include <gtest/gtest.h>

#include "app/judges/judge_keys.h"
#include "app/judges/judges_test_support.h"

namespace kw {
namespace {

// The cut counts characters, not UTF-8 bytes: Müller-Lüdenscheidt has 19, so the separating space
// is the twentieth and stays at the end. A breed key joins 0007 + 1 + 010 + 020 + 030.
TEST(JudgeKeysTest, NamesAreCutToTwentyCharactersAndKeysFormatted) {
  EXPECT_EQ(JudgeShowName("Müller-Lüdenscheidt", "Jürgen"), "Müller-Lüdenscheidt ");
  EXPECT_EQ(JudgeShowName("Groß", "Björn"), "Groß Björn");
  EXPECT_EQ(JudgeShowName("Ää", "Öööööööööööööööööööö"), "Ää Ööööööööööööööööö");
  EXPECT_EQ(BreedKeyId(7, "1", "010", "020", "030"), "00071010020030");
  EXPECT_EQ(BreedKeyId(7, "", "", "", ""), "0007");
  EXPECT_EQ(SlotId(12, 3), "0012003");
  EXPECT_EQ(PreCommitmentId(42), "0000042");
}

using JudgeRegisterTest = kwtest::TJudgesSuite;

TEST_F(JudgeRegisterTest, SavesSearchesAndDeletes) {
  Judge(5, "Meier", "Anton", 17);
  Judge(9, "Meier%", "Berta");
  Judge(3, "Schmeier", "Carl");
  Judge(4, "Me_er", "Dora");
  TJudgeRegister reg(Executor());
  const auto names = [&](const std::string& part) {
    std::vector<std::string> out;
    for (const TJudge& j : reg.Search(part)) out.push_back(j.surname + "/" + std::to_string(j.id));
    return out;
  };
  EXPECT_EQ(names("eier"), (std::vector<std::string>{"Meier/5", "Meier%/9", "Schmeier/3"}));
  // Taken as SQL wildcards, % and _ would match all four judges; here they are ordinary
  // characters.
  EXPECT_EQ(names("%"), (std::vector<std::string>{"Meier%/9"}));
  EXPECT_EQ(names("_"), (std::vector<std::string>{"Me_er/4"}));
  EXPECT_EQ(names("meier"), (std::vector<std::string>{"Schmeier/3"}));  // case-sensitive
  EXPECT_TRUE(names("' or 1=1 --").empty());

  // Saving a found judge keeps his association number; a new one gets max + 1 and 0.
  TJudge anton = *reg.Find(5);
  anton.street = "Lindenweg 3";
  anton.association = "Bayern";
  anton.special_judge = "Zwerghühner\nTauben";
  EXPECT_EQ(reg.Save(anton), 5);
  EXPECT_EQ(reg.Find(5)->association_number, 17);
  EXPECT_EQ(reg.Find(5)->special_judge, "Zwerghühner\nTauben");
  TJudge fresh;
  fresh.surname = "Neu";
  fresh.first_name = "Nina";
  // The highest number stored is 9, so the new judge becomes 10.
  EXPECT_EQ(reg.Save(fresh), 10);
  EXPECT_EQ(reg.Save(fresh), 11);  // twice after "Abbrechen": two judges
  EXPECT_EQ(reg.Find(11)->association_number, 0);
  // A failing write leaves the register as it was.
  Executor().FailAt(1);
  // The refused insert would have been number 12, hence the lookup of 12 below.
  EXPECT_THROW(reg.Save(fresh), rtl::Exception);
  Executor().FailAt(0);
  EXPECT_FALSE(reg.Find(12));
  EXPECT_TRUE(reg.Remove(11));
  EXPECT_FALSE(reg.Find(11));
  EXPECT_FALSE(reg.Remove(0));
  EXPECT_FALSE(reg.Remove(11));
  EXPECT_EQ(JudgeAssociations().size(), 20u);
}

}  // namespace
}  // namespace kw
