// Generated SELECTs over small generated tables, run on Korbis and on SQLite: both must find the
// same rows (generator, reference and the documented differences: sql_differential.h). The
// long seeded run is bench/sql_differential_soak.cpp.
#ifdef KW_HAVE_SQLITE

#include <gtest/gtest.h>

#include "engine/components/sql_differential.h"

namespace krb::sqltest {
namespace {

TEST(SQLDifferential, GeneratedSelectsFindTheSameRowsAsSQLite) {
  int compared = 0;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    std::mt19937 random(seed);
    Round round(random);
    std::vector<Case> cases = Queries(random);
    QueryMaker maker(random);
    for (int i = 0; i < 10; ++i) cases.push_back(maker.Next());
    for (const Case& c : cases) {
      EXPECT_EQ(Compare(round, c), "") << "seed " << seed;
      ++compared;
    }
  }
  EXPECT_GE(compared, 300);
}

}  // namespace
}  // namespace krb::sqltest

#endif  // KW_HAVE_SQLITE
