/*
 * Numbers the animals, taken in cage order, so that sorting by number draws one from each quarter
 * of the list in turn, and keeps a heading text in KONDA4. StackNumbers works out the sequence and
 * Build stores it in LFDNR_TVK. Build and Write each commit a transaction of their own.
 */
#include "app/judging/stack_numbering.h"

#include "app/core/schema_upgrade.h"

namespace kw {

// Ten animals get 1 5 9, 2 6 10, 3 7, 4 8: the first n % 4 runs are one longer, so each number
// from 1 to n occurs once.
std::vector<int> StackNumbers(int n) {
  std::vector<int> numbers;
  if (n <= 0) return numbers;
  numbers.reserve(static_cast<std::size_t>(n));
  const int base = n / 4, longer = n % 4;
  for (int k = 0; k < 4; ++k) {
    const int rows = base + (k < longer ? 1 : 0);
    for (int j = 0; j < rows; ++j) numbers.push_back(4 * j + k + 1);
  }
  return numbers;
}

int TStackNumbering::Build(const std::function<void(int)>& progress) {
  const auto rows = executor_.Query(kAliasShow,
                                    "select KEY1_AUSNR, KEY1_POSNR from AUSPOS order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA");
  const std::vector<int> numbers = StackNumbers(static_cast<int>(rows.size()));
  TTransactionGuard transaction(executor_, kAliasShow);
  executor_.Execute(kAliasShow, "update AUSPOS set LFDNR_TVK = 0");
  const std::unique_ptr<TSqlStatement> number =
      executor_.Prepare(kAliasShow, "update AUSPOS set LFDNR_TVK = :n where KEY1_AUSNR = :a and KEY1_POSNR = :p");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    number->Execute({{"n", std::to_string(numbers[i])}, {"a", rows[i].at(0)}, {"p", rows[i].at(1)}});
    if (progress && (i + 1) % 100 == 0) progress(static_cast<int>(i + 1));
  }
  transaction.Commit();
  // Reports the total after the commit, also for lists under 100; a multiple of 100 is reported
  // twice.
  if (progress) progress(static_cast<int>(rows.size()));
  return static_cast<int>(rows.size());
}

}  // namespace kw

namespace kw {

std::string TCardHeading::Read() const {
  const auto rows = executor_.Query(kAliasShow, "select BEWKARTENTEXT from KONDA4");
  return rows.empty() ? std::string() : rows.front().at(0);
}

void TCardHeading::Write(const std::string& heading) {
  TTransactionGuard transaction(executor_, kAliasShow);
  // Without a where clause each row gets the heading, including the first one, which Read returns.
  executor_.Execute(kAliasShow, "update KONDA4 set BEWKARTENTEXT = :t", {{"t", heading}});
  transaction.Commit();
}

}  // namespace kw
