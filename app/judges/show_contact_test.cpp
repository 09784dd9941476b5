/*
 * Saves a contact twice through the store and reads it back, checking the insert into an empty
 * table, the update of the existing row and the refusal of a bad rate. The steps build on each
 * other in one table, so their order matters.
 */
#include "app/judges/show_contact.h"

#include <gtest/gtest.h>

#include "app/judges/judges_test_support.h"

namespace kw {
namespace {

using ShowContactTest = kwtest::TJudgesSuite;

TEST_F(ShowContactTest, RoundTripKeepsTheSubjectAndRates) {
  TShowContactStore store(Executor());
  EXPECT_FALSE(store.Load());
  TShowContact contact;
  // Seven empty texts are accepted and stored as zeros.
  contact.rates = ParseRates({"", "", "", "", "", "", ""});
  store.Save(contact);
  const std::optional<TShowContact> first = store.Load();
  ASSERT_TRUE(first);
  for (double rate : first->rates) EXPECT_EQ(FormatRate(rate), "0,00");
  // Written past the store, since Save doesn't touch these columns; the second save must leave
  // them as they are.
  Run("update AUSSTELLUNG set AUS_REKLTEXT1 = 'Betreff Teil 1', AUS_REKLTEXT2 = 'Teil 2'");
  contact.surname = "Öztürk";
  contact.town = "Groß Gerau";
  contact.letterhead = "Kleintierzuchtverein\nMusterstadt e.V.";
  contact.rates = ParseRates({"0,30", "0,05", "24", "12,5", "40", "0,5", "55,00"});
  store.Save(contact);
  const TShowContact back = *store.Load();
  EXPECT_EQ(back.surname, "Öztürk");
  EXPECT_EQ(back.town, "Groß Gerau");
  EXPECT_EQ(back.letterhead, "Kleintierzuchtverein\nMusterstadt e.V.");
  EXPECT_EQ(back.subject1 + back.subject2, "Betreff Teil 1Teil 2");
  std::string shown;
  // Shows that the rates keep their order and are filled up to two decimals: "12,5" returns as
  // "12,50".
  for (double rate : back.rates) shown += FormatRate(rate) + " ";
  EXPECT_EQ(shown, "0,30 0,05 24,00 12,50 40,00 0,50 55,00 ");
  // Still one row, so the second save updated it and didn't insert another.
  EXPECT_EQ(Column("select COUNT(*) as N from AUSSTELLUNG"), (std::vector<std::string>{"1"}));
  // A bad rate raises before anything is stored.
  EXPECT_THROW(ParseRates({"1", "x,5", "", "", "", "", ""}), rtl::EConvertError);
}

}  // namespace
}  // namespace kw
