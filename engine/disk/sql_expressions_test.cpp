// The tests of this folder build their lookups, filters and searches with the SQL
// subsystem's expressions, as the engine does once it has started.
#include <gtest/gtest.h>

#include "engine/disk/disk_table_fixture.h"
#include "engine/sql/sql_expression.h"

namespace {
const bool registered = (krb::RegisterSQLExpressions(), true);
}  // namespace

namespace krb::disktest {
namespace {

class DiskExpressionTest : public DiskTableFixture {};

TEST_F(DiskExpressionTest, FilterAndLocateUseTheRealExpression) {
  TKRBLocalSession& s = Connect();
  CreateAnimals(s);
  TKRBLocalCursor& c = Open(s, "ANIMALS");
  const char* names[] = {"Meier", "meier", "Meister", "Zander", "Abel"};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Insert(c, i + 1, names[i]), 0) << c.LastError;

  TKRBSQLExpression filter;
  filter.ParseFilter(&c, "NAME = 'Mei*' AND ID > 1", true, true);
  c.FilterExpression = &filter;  // lent, not handed over
  c.ResetRecordBitmap();
  std::vector<std::int64_t> ids;
  c.SetBOF();
  while (c.GetRecord(grmNext) == grrRead) {
    TKRBVariant id;
    c.GetField("ID", id);
    ids.push_back(id.AsLargeInt());
  }
  c.FilterExpression = nullptr;
  c.ResetRecordBitmap();
  EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 3}));

  auto key = testing_support::Text("zan");
  ASSERT_TRUE(c.Locate({"NAME"}, {key.get()}, {true, true}));
  TKRBVariant id;
  c.GetField("ID", id);
  EXPECT_EQ(id.AsLargeInt(), 4);
  EXPECT_FALSE(c.Locate({"NAME"}, {key.get()}, {true, false}));
}

}  // namespace
}  // namespace krb::disktest
