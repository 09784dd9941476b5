#include "app/judging/stack_numbering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/judging/judging_test_support.h"

namespace kw {
namespace {

// The piles an A4 stack print cuts: cards printed in stack-number order, four to a sheet, in
// the places top left, bottom left, top right, bottom right; pile k holds place k of every sheet.
std::vector<std::vector<int>> Piles(const std::vector<int>& numbers) {
  std::vector<int> by_number(numbers.size());
  for (std::size_t row = 0; row < numbers.size(); ++row) by_number.at(numbers[row] - 1) = static_cast<int>(row) + 1;
  std::vector<std::vector<int>> piles(4);
  for (std::size_t i = 0; i < by_number.size(); ++i) piles[i % 4].push_back(by_number[i]);
  return piles;
}

TEST(StackNumbers, EveryPileIsARunOfCagesInOrder) {
  EXPECT_EQ(StackNumbers(8), (std::vector<int>{1, 5, 2, 6, 3, 7, 4, 8}));
  EXPECT_EQ(StackNumbers(10), (std::vector<int>{1, 5, 9, 2, 6, 10, 3, 7, 4, 8}));
  EXPECT_EQ(StackNumbers(3), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(StackNumbers(0).empty());
  for (int n : {3, 5, 8, 10, 13}) {
    SCOPED_TRACE(n);
    std::vector<int> sorted = StackNumbers(n);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i) EXPECT_EQ(sorted[i], i + 1);
    // Laid one on another, the piles give the cages 1 ... N in order.
    std::vector<int> stacked;
    for (const auto& pile : Piles(StackNumbers(n))) stacked.insert(stacked.end(), pile.begin(), pile.end());
    std::vector<int> expected(n);
    for (int i = 0; i < n; ++i) expected[i] = i + 1;
    EXPECT_EQ(stacked, expected);
  }
}

using StackNumberingTest = kwtest::TJudgingSuite;

TEST_F(StackNumberingTest, NumbersTheShowInCageOrderInOneTransaction) {
  // Entered out of cage order, with a letter.
  for (int cage : {4, 2, 5, 1, 3}) {
    kwtest::TAnimal a;
    a.posnr = cage;
    a.cage = cage;
    Add(a);
  }
  kwtest::TAnimal b;
  b.posnr = 9;
  b.cage = 2;
  b.letter = "a";
  Add(b);
  Run("update AUSPOS set LFDNR_TVK = 77");
  TStackNumbering numbering(Executor());
  Executor().FailAt(3);
  EXPECT_THROW(numbering.Build(), rtl::Exception);
  EXPECT_EQ(Value("select count(*) from AUSPOS where LFDNR_TVK = 77"), "6");
  Executor().FailAt(0);
  EXPECT_EQ(numbering.Build(), 6);
  // Six rows: quarters of 2, 2, 1, 1.
  EXPECT_EQ(Rows("select KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, LFDNR_TVK from AUSPOS order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA"),
            (std::vector<TSqlRow>{{"1", " ", "1"},
                                  {"2", " ", "5"},
                                  {"2", "a", "2"},
                                  {"3", " ", "6"},
                                  {"4", " ", "3"},
                                  {"5", " ", "4"}}));
}

}  // namespace
}  // namespace kw
