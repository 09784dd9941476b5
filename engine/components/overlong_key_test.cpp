// A text longer than an indexed Char column, looked up through Locate and a filter: the key
// would be cut to the column and find the wrong rows; the comparison decides each row instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components/sql_test_target.h"
#include "engine/components/table_component.h"

namespace krb {
namespace {

class OverlongKey : public ::testing::TestWithParam<bool> {};

TEST_P(OverlongKey, LocateAndFilterCompareTheWholeText) {
  sqltest::QueryTarget target(GetParam());
  target.Execute("create table T (A char(3), N integer)");
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "not indexed");
    if (indexed) target.Execute("create index T_A on T (A)");
    else target.Execute("insert into T values ('abc', 1); insert into T values ('abd', 2); insert into T values ('ab', 3)");
    TKRBTable t;
    t.SetDatabaseName(target.Database().Alias());
    t.SetTableName("T");
    t.Open();
    EXPECT_FALSE(t.Locate("A", db::Variant("abcd"), {}));
    EXPECT_TRUE(t.Locate("A", db::Variant("abc"), {}));
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 1);
    const std::pair<const char*, std::vector<int>> filters[] = {
        {"A = 'abcd'", {}}, {"A >= 'abcd'", {2}}, {"A < 'abcd'", {1, 3}}, {"A <= 'abcd' and A > 'ab'", {1}}};
    for (const auto& [filter, expected] : filters) {
      t.SetFilter(filter);
      t.SetFiltered(true);
      std::vector<int> found;
      for (t.First(); !t.Eof(); t.Next()) found.push_back(t.FieldByName("N").AsInteger());
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, expected) << filter;
      t.SetFiltered(false);
    }
    t.Close();
  }
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, OverlongKey, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

}  // namespace
}  // namespace krb
