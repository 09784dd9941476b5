#include "engine/sql/record_comparison.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/sql/sql_test_util.h"

namespace krb {
namespace {

using Setter = std::function<void(TKRBVariant&)>;

// Hands a row of fresh values to the detector and asks whether it is new.
bool IsNew(TKRBRecordComparison& rows, std::initializer_list<Setter> values) {
  std::int32_t i = 0;
  for (const Setter& set : values) {
    TKRBVariant v;
    set(v);
    rows.SetFieldValue(v, i++);
  }
  return rows.IsNewRow();
}

TEST(RecordComparison, EqualValuesOfDifferentStorageTypesAreOneRow) {
  TKRBRecordComparison rows(2, 10);
  const Setter x = [](TKRBVariant& v) { v.SetAsString("x"); };
  EXPECT_TRUE(IsNew(rows, {[](TKRBVariant& v) { v.SetAsInteger(7); }, x}));
  EXPECT_FALSE(IsNew(rows, {[](TKRBVariant& v) { v.SetAsLargeInt(7); }, x}));
  EXPECT_FALSE(IsNew(rows, {[](TKRBVariant& v) { v.SetAsDouble(7.0); }, x}));
  EXPECT_TRUE(IsNew(rows, {[](TKRBVariant& v) { v.SetAsDouble(7.5); }, x}));
  EXPECT_TRUE(IsNew(rows, {[](TKRBVariant& v) { v.SetAsInteger(7); }, [](TKRBVariant& v) { v.SetAsString("X"); }}));
}

TEST(RecordComparison, NullsAreAlikeAndNoDistinctRowIsEverDropped) {
  TKRBRecordComparison rows(2, 100000);
  const Setter null_value = [](TKRBVariant&) {};
  EXPECT_TRUE(IsNew(rows, {null_value, null_value}));
  EXPECT_FALSE(IsNew(rows, {null_value}));  // an unset column counts as NULL
  // Far more rows than a 32-bit row hash keeps apart reliably.
  int new_rows = 0;
  for (int i = 0; i < 200000; ++i)
    new_rows += IsNew(rows, {[i](TKRBVariant& v) { v.SetAsInteger(i); },
                         [i](TKRBVariant& v) { v.SetAsString(std::to_string(i % 7)); }})
                ? 1
                : 0;
  EXPECT_EQ(new_rows, 200000);
  // Field boundaries are part of the key: ("ab", "c") differs from ("a", "bc").
  TKRBRecordComparison texts(2, 0);
  EXPECT_TRUE(IsNew(texts, {[](TKRBVariant& v) { v.SetAsString("ab"); }, [](TKRBVariant& v) { v.SetAsString("c"); }}));
  EXPECT_TRUE(IsNew(texts, {[](TKRBVariant& v) { v.SetAsString("a"); }, [](TKRBVariant& v) { v.SetAsString("bc"); }}));
  TKRBVariant v;
  EXPECT_TRUE(sqltest::RaisesEngineError([&] { texts.SetFieldValue(v, 2); }, 11661,
                                         "Invalid item number - ItemNo = 2, ItemCount = 2"));
}

}  // namespace
}  // namespace krb
