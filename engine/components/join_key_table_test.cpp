/*
 * Checks that a lookup gives the numbers of the matching rows in the order they were added. Small
 * setters fill the variants a Key owns, and Found copies the rows of a lookup for comparison. Each
 * test calls Start, Add and Finish before Find, and the keys are chosen to lead through dense,
 * hashed and text storage.
 */
#include "engine/components/join_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace krb {
namespace {

using Setter = std::function<void(TKRBVariant&)>;

Setter Int(std::int32_t v) {
  return [v](TKRBVariant& x) { x.SetAsInteger(v); };
}
Setter Big(std::int64_t v) {
  return [v](TKRBVariant& x) { x.SetAsLargeInt(v); };
}
Setter Real(double v) {
  return [v](TKRBVariant& x) { x.SetAsDouble(v); };
}
Setter Text(const char* v) {
  return [v](TKRBVariant& x) { x.SetAsString(v); };
}
Setter Null() {
  return [](TKRBVariant& x) {
    x.SetAsInteger(0);
    x.SetNull();
  };
}

// A key of one or more values, held for the calls that take pointers.
struct Key {
  explicit Key(std::initializer_list<Setter> setters) {
    for (const Setter& set : setters) {
      // Each variant has its own heap place, so the pointers taken stay valid when the vector
      // grows.
      values.push_back(std::make_unique<TKRBVariant>());
      set(*values.back());
      pointers.push_back(values.back().get());
    }
  }
  std::vector<std::unique_ptr<TKRBVariant>> values;
  std::vector<const TKRBVariant*> pointers;
};

std::vector<std::uint32_t> Found(TKRBJoinKeyTable& table, const Key& key) {
  const std::span<const std::uint32_t> rows = table.Find(key.pointers);
  return {rows.begin(), rows.end()};
}

using Rows = std::vector<std::uint32_t>;

TEST(JoinKeyTable, IntegerKeysKeepTheOrderOfTheirRowsAndMatchIntegralNumbersOnly) {
  TKRBJoinKeyTable table;
  table.Start({3});
  // Five rows get numbers and the keys span -7 to 5: a width of 12 is below 5 * 2 + 16, so they
  // are stored densely in 13 slots. Probing -8 wraps to a huge unsigned place and 6 gives place
  // 13, both past the end.
  const Key keys[] = {Key{Int(5)}, Key{Int(3)}, Key{Big(5)}, Key{Null()}, Key{Int(5)}, Key{Int(-7)}};
  std::vector<bool> added;
  for (const Key& key : keys) added.push_back(table.Add(key.pointers));
  table.Finish();
  EXPECT_EQ(added, (std::vector<bool>{true, true, true, false, true, true}));
  EXPECT_TRUE(table.IsReadyFor({3}));
  EXPECT_FALSE(table.IsReadyFor({2}));
  // Rows are numbered as they are added: the NULL key has no number.
  EXPECT_EQ(Found(table, Key{Int(5)}), (Rows{0, 2, 3}));
  EXPECT_EQ(Found(table, Key{Big(-7)}), (Rows{4}));
  EXPECT_EQ(Found(table, Key{Real(3.0)}), (Rows{1}));
  // Keys inside their range without rows, and just outside it, find nothing.
  for (const Key& none : {Key{Real(3.5)}, Key{Int(4)}, Key{Int(-8)}, Key{Int(6)}, Key{Null()}, Key{Text("5")}})
    EXPECT_TRUE(Found(table, none).empty());
  table.Clear();
  EXPECT_FALSE(table.IsReadyFor({3}));
}

TEST(JoinKeyTable, IntegerKeysFarApartAndAtTheEndsOfTheRangeAreFound) {
  constexpr std::int64_t kLow = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int64_t>::max();
  const std::vector<std::vector<std::int64_t>> cases = {
      {kLow, kHigh, 0, std::int64_t{1} << 40, 0},  // far apart: hashed
      {kHigh - 2, kHigh, kHigh - 1, kHigh},         // dense at the top of the range
      {kLow, kLow + 3, kLow},                       // dense at the bottom
  };
  // The first case spans the whole 64-bit range, which only an unsigned difference can hold; the
  // second needs 3 slots and the third 4, two of them empty.
  for (const std::vector<std::int64_t>& keys : cases) {
    TKRBJoinKeyTable table;
    table.Start({0});
    for (std::int64_t key : keys) table.Add(Key{Big(key)}.pointers);
    table.Finish();
    for (std::int64_t key : keys) {
      Rows expected;
      for (std::uint32_t row = 0; row < keys.size(); ++row)
        if (keys[row] == key) expected.push_back(row);
      EXPECT_EQ(Found(table, Key{Big(key)}), expected) << key;
      // Neighbours of a key must miss unless they were added too; the guards keep key - 1 and key
      // + 1 from overflowing at the ends.
      std::vector<std::int64_t> near;
      if (key != kLow) near.push_back(key - 1);
      if (key != kHigh) near.push_back(key + 1);
      for (std::int64_t other : near)
        if (std::count(keys.begin(), keys.end(), other) == 0) {
          EXPECT_TRUE(Found(table, Key{Big(other)}).empty()) << other;
        }
    }
  }
}

TEST(JoinKeyTable, OtherKeysCompareByValueWhateverCameFirst) {
  TKRBJoinKeyTable table;
  table.Start({0});
  // Row 0 starts as an integer key, then 2.5 turns the stored keys into texts. The later 1.0 gets
  // the same value key as the integer 1, so both rows are found together.
  const Key keys[] = {Key{Int(1)}, Key{Real(2.5)}, Key{Text("a")}, Key{Real(1.0)}, Key{Text("A")}};
  for (const Key& key : keys) table.Add(key.pointers);
  table.Finish();
  EXPECT_EQ(Found(table, Key{Big(1)}), (Rows{0, 3}));
  EXPECT_EQ(Found(table, Key{Real(2.5)}), (Rows{1}));
  EXPECT_EQ(Found(table, Key{Text("a")}), (Rows{2}));
  EXPECT_EQ(Found(table, Key{Text("A")}), (Rows{4}));
  EXPECT_TRUE(Found(table, Key{Text("b")}).empty());

  // Start drops the earlier rows, and two key fields mean text keys from the first row. The pair
  // with a NULL takes no number, so the last pair is row 2.
  table.Start({0, 1});
  const Key pairs[] = {Key{Int(1), Text("a")}, Key{Int(1), Text("b")}, Key{Int(1), Null()}, Key{Int(1), Text("a")}};
  for (const Key& pair : pairs) table.Add(pair.pointers);
  table.Finish();
  EXPECT_EQ(Found(table, Key{Int(1), Text("a")}), (Rows{0, 2}));
  EXPECT_TRUE(Found(table, Key{Int(1), Null()}).empty());
  EXPECT_TRUE(Found(table, Key{Int(2), Text("a")}).empty());
}

}  // namespace
}  // namespace krb
