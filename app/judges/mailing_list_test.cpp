/*
 * Drives the judges' mailing list against a real EMPFAENGER table, emptied first. Judge 7 is
 * written and read back with umlauts and ß intact, then replaced by judge 8, first with forced
 * failures and then without, and Clear leaves no row.
 */
#include "app/core/aliases.h"
#include "app/judges/mailing_list.h"

#include <gtest/gtest.h>

#include "app/judges/judges_test_support.h"

namespace kw {
namespace {

using JudgeMailingListTest = kwtest::TJudgesSuite;

TEST_F(JudgeMailingListTest, EachJudgeIsTheOnlyRecipientAndAFailedWriteKeepsThePreviousOne) {
  Folder().Execute(kw::kAliasMail, "delete from EMPFAENGER");
  TJudgeMailingList list(Executor());
  ASSERT_TRUE(list.Available());
  TJudge judge;
  judge.salutation = "Herrn";
  judge.surname = "Müller-Lüdenscheidt";
  judge.first_name = "Jörg";
  judge.town = "Groß Gerau";
  list.AddressTo(7, judge);
  const std::string select = "select EML_ID, EML_ANREDE, EML_NAME, EML_VORNAME, EML_ORT from EMPFAENGER";
  const std::vector<TSqlRow> first{{"7", "Herrn", "Müller-Lüdenscheidt", "Jörg", "Groß Gerau"}};
  EXPECT_EQ(Folder().Rows(kw::kAliasMail, select), first);
  judge.surname = "Berg";
  // Either failure position has to leave judge 7's row and no open transaction; a half-done
  // replacement would show as an empty table or as two rows.
  for (int fail_at : {1, 2}) {
    Executor().FailAt(fail_at);
    EXPECT_THROW(list.AddressTo(8, judge), rtl::Exception) << fail_at;
    EXPECT_EQ(Folder().Rows(kw::kAliasMail, select), first) << fail_at;
    EXPECT_FALSE(Folder().databases.Database(kw::kAliasMail).InTransaction());
  }
  // Zero switches the forced failure off, so the same call now has to succeed.
  Executor().FailAt(0);
  list.AddressTo(8, judge);
  EXPECT_EQ(Folder().Rows(kw::kAliasMail, "select EML_ID, EML_NAME from EMPFAENGER"), (std::vector<TSqlRow>{{"8", "Berg"}}));
  list.Clear();
  EXPECT_TRUE(Folder().Rows(kw::kAliasMail, "select * from EMPFAENGER").empty());
}

}  // namespace
}  // namespace kw
