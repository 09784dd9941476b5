// The sort numbers order rows as a sort index does: NULL first (last for DESC), integers of
// every width by value, texts by the collation with NOCASE-equal texts tied, ties in the order
// the rows came; a value the numbers cannot stand for is refused without a trace.
#include "engine/sql/sort_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace krb {
namespace {

using Column = TKRBSortKeys::Column;
// Both ends of the range are used as real values beside NULL, so a NULL that was encoded as the
// smallest integer would tie with kMin instead of coming before it.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Values whose bytes live as long as the maker.
class Values {
 public:
  // The byte count comes from T and the type tag from `type`, and nothing checks that they agree.
  // The refusal test uses this to hand over two bytes tagged as bftInteger.
  template <typename T>
  TKRBSortKeys::Value Int(std::optional<T> v, TKRBBaseFieldType type) {
    if (!v) return Null(type);
    std::string& bytes = bytes_.emplace_back(sizeof(T), '\0');
    // Copies the integer in the machine's own byte order, so the keys get the bytes as they lie in
    // memory and not in an order that already sorts.
    std::memcpy(bytes.data(), &*v, sizeof(T));
    return {reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<std::int32_t>(sizeof(T)),
            static_cast<std::uint8_t>(type), false};
  }
  // The default slot of 21 bytes is a 20-character column plus one closing zero.
  TKRBSortKeys::Value Text(std::optional<std::string> v, std::int32_t slot = 21, TKRBBaseFieldType type = bftString) {
    if (!v) return Null(type);
    std::string& bytes = bytes_.emplace_back(*v);
    // Pads the text with zeros up to the slot, or cuts it there when it is longer. "ab" in a slot
    // of 21 becomes two letters and 19 zeros.
    bytes.resize(static_cast<std::size_t>(slot), '\0');
    return {reinterpret_cast<const unsigned char*>(bytes.data()), slot, static_cast<std::uint8_t>(type), false};
  }
  // A NULL has no bytes at all, only its type and the flag, so it needs no storage and can be
  // static.
  static TKRBSortKeys::Value Null(TKRBBaseFieldType type) { return {nullptr, 0, static_cast<std::uint8_t>(type), true}; }

 private:
  // Must be a container that leaves its elements in place when it grows. The values hold raw
  // pointers into these strings, and a vector would move short strings, whose characters lie
  // inside the string object, and leave the pointers dangling.
  std::deque<std::string> bytes_;
};

// Ends the adding of rows and returns row numbers, counted from 0 in the order of the Add calls,
// listed in sorted order.
std::vector<std::uint32_t> Order(TKRBSortKeys& keys) {
  keys.Finish();
  const auto order = keys.StableOrder();
  return {order.begin(), order.end()};
}

TEST(SortKeys, OneColumnOrdersLikeAnIndexInBothDirections) {
  using I = std::optional<std::int32_t>;
  using L = std::optional<std::int64_t>;
  using S = std::optional<std::int16_t>;
  using T = std::optional<std::string>;
  struct Case {
    const char* what;
    TKRBBaseFieldType type;
    bool no_case;
    // A plain function pointer, so the rows are built anew for each direction from the Values of
    // that run.
    std::vector<TKRBSortKeys::Value> (*rows)(Values&);
    // The descending list is not the ascending one reversed: tied rows keep their arrival order
    // both ways. In the first case rows 0 and 3 both hold 5 and stand as 0, 3 in either list.
    std::vector<std::uint32_t> ascending;
    std::vector<std::uint32_t> descending;
  };
  const Case cases[] = {
      {"integers with ties and NULL", bftInteger, false,
       [](Values& v) {
         return std::vector{v.Int<std::int32_t>(I{5}, bftInteger), v.Int<std::int32_t>(I{}, bftInteger),
                            v.Int<std::int32_t>(I{-7}, bftInteger), v.Int<std::int32_t>(I{5}, bftInteger),
                            v.Int<std::int32_t>(I{INT32_MIN}, bftInteger), v.Int<std::int32_t>(I{INT32_MAX}, bftInteger)};
       },
       {1, 4, 2, 0, 3, 5},
       {5, 0, 3, 2, 4, 1}},
      {"small integers", bftSmallInt, false,
       [](Values& v) {
         // Negative numbers catch a comparison of raw bits: as unsigned 16-bit values -1 is 65535
         // and would come after 300, where the expected order is -300, -1, 300.
         return std::vector{v.Int<std::int16_t>(S{-1}, bftSmallInt), v.Int<std::int16_t>(S{300}, bftSmallInt),
                            v.Int<std::int16_t>(S{-300}, bftSmallInt)};
       },
       {2, 0, 1},
       {1, 0, 2}},
      {"64-bit integers at their ends", bftInt64, false,
       [](Values& v) {
         return std::vector{v.Int<std::int64_t>(L{kMax}, bftInt64), v.Int<std::int64_t>(L{0}, bftInt64),
                            v.Int<std::int64_t>(L{}, bftInt64), v.Int<std::int64_t>(L{kMin}, bftInt64),
                            v.Int<std::int64_t>(L{-1}, bftInt64)};
       },
       {2, 3, 4, 1, 0},
       {0, 1, 4, 3, 2}},
      {"texts without case, equal ones tied", bftString, true,
       [](Values& v) {
         // "A" and "a" tie and stay as rows 1, 3, and "b" and "B" as rows 0, 4. The empty text in
         // row 5 is a value of its own, after NULL and before "A".
         return std::vector{v.Text(T{"b"}), v.Text(T{"A"}), v.Text(T{}), v.Text(T{"a"}), v.Text(T{"B"}), v.Text(T{""})};
       },
       {2, 5, 1, 3, 0, 4},
       {0, 4, 1, 3, 5, 2}},
      {"fixed-length texts", bftFixedChar, false,
       [](Values& v) {
         return std::vector{v.Text(T{"ba"}, 21, bftFixedChar), v.Text(T{"ab"}, 21, bftFixedChar),
                            v.Text(T{""}, 21, bftFixedChar), v.Text(T{}, 21, bftFixedChar)};
       },
       {3, 2, 1, 0},
       {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    for (const bool descending : {false, true}) {
      // Declared before the rows and keys that use its bytes, so it is destroyed after them.
      Values values;
      const std::vector<TKRBSortKeys::Value> rows = c.rows(values);
      TKRBSortKeys keys({Column{c.type, 20, descending, c.no_case}}, rows.size());
      // Each row is a span over the one value of its single column.
      for (const TKRBSortKeys::Value& value : rows) ASSERT_TRUE(keys.Add({&value, 1})) << c.what;
      EXPECT_EQ(Order(keys), descending ? c.descending : c.ascending) << c.what << (descending ? " DESC" : "");
    }
  }
}

// A later column decides only among rows the earlier one ties; 300 rows need two byte passes.
TEST(SortKeys, LaterColumnsBreakTiesAndManyRowsSortStably) {
  Values values;
  // The first column is DESC, so both "y" rows lead. Within them NULL (row 1) precedes 1 (row 3),
  // and within "x" -9 (row 2) precedes 9 (row 0), because the second column is ascending.
  TKRBSortKeys keys({Column{bftString, 10, true, false}, Column{bftInt64, 0, false, false}}, 4);
  const std::vector<std::vector<TKRBSortKeys::Value>> rows{
      {values.Text("x"), values.Int<std::int64_t>(9, bftInt64)},
      {values.Text("y"), values.Int<std::int64_t>(std::nullopt, bftInt64)},
      {values.Text("x"), values.Int<std::int64_t>(-9, bftInt64)},
      {values.Text("y"), values.Int<std::int64_t>(1, bftInt64)}};
  for (const auto& row : rows) ASSERT_TRUE(keys.Add(row));
  EXPECT_EQ(Order(keys), (std::vector<std::uint32_t>{1, 3, 2, 0}));

  // The 0 is no limit on the rows, since 300 are added below.
  TKRBSortKeys many({Column{bftInteger, 0, false, false}}, 0);
  for (std::int32_t i = 0; i < 300; ++i) {
    // 37 and 100 share no factor, so every 100 consecutive rows hit each remainder once and each
    // value occurs three times, at i, i + 100 and i + 200. The factor 1000 spreads the values up
    // to 99000, beyond what two bytes hold.
    const TKRBSortKeys::Value v = values.Int<std::int32_t>((i * 37) % 100 * 1000, bftInteger);
    ASSERT_TRUE(many.Add({&v, 1}));
  }
  const std::vector<std::uint32_t> order = Order(many);
  for (std::size_t i = 1; i < order.size(); ++i) {
    const std::int32_t a = (static_cast<std::int32_t>(order[i - 1]) * 37) % 100;
    const std::int32_t b = (static_cast<std::int32_t>(order[i]) * 37) % 100;
    // Recomputes the value from the row number, without the factor 1000, which does not change the
    // order. Equal values must have rising row numbers, which is the stability being tested.
    ASSERT_TRUE(a < b || (a == b && order[i - 1] < order[i])) << i;
  }
}

TEST(SortKeys, RefusedValuesLeaveNoRowBehindAndClearKeepsTheColumns) {
  Values values;
  TKRBSortKeys keys({Column{bftString, 3, false, false}, Column{bftInteger, 0, false, false}}, 0);
  // In the second and third rows the first value is good and the second is bad, so a refusal must
  // also take back what the first column had already accepted.
  const std::vector<std::vector<TKRBSortKeys::Value>> refused{
      {values.Text("abcd"), values.Int<std::int32_t>(1, bftInteger)},               // longer than its column
      {values.Text("ab"), values.Int<std::int64_t>(1, bftInt64)},                   // another type
      {values.Text("ab"), values.Int<std::int16_t>(1, bftInteger)},                   // too few bytes
      {values.Text("ab")}};                                                          // a value missing
  for (const auto& row : refused) EXPECT_FALSE(keys.Add(row));
  EXPECT_EQ(keys.Rows(), 0u);
  ASSERT_TRUE(keys.Add(std::vector{values.Text("b"), values.Int<std::int32_t>(2, bftInteger)}));
  // "abc" fills the column of 3 exactly and is accepted although its slot has 21 bytes: the limit
  // applies to the text, not to the slot.
  ASSERT_TRUE(keys.Add(std::vector{values.Text("abc"), values.Int<std::int32_t>(1, bftInteger)}));
  EXPECT_EQ(Order(keys), (std::vector<std::uint32_t>{1, 0}));

  // Comes after Finish, so this also shows that cleared keys take rows again. The tie on "c" is
  // then decided by the integer, which proves that both columns are still there.
  keys.Clear();
  EXPECT_EQ(keys.Rows(), 0u);
  ASSERT_TRUE(keys.Add(std::vector{values.Text("c"), values.Int<std::int32_t>(1, bftInteger)}));
  ASSERT_TRUE(keys.Add(std::vector{values.Text("c"), values.Int<std::int32_t>(0, bftInteger)}));
  EXPECT_EQ(Order(keys), (std::vector<std::uint32_t>{1, 0}));
}

}  // namespace
}  // namespace krb
