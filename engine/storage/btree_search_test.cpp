// Key searches of the B-tree index: every search kind in both directions for keys that are
// present, absent between keys, and beyond either end, over equal keys that span leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/storage/btree_test_table.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using test::TestTable;
using test::Value;

using test::S;

// Takes the key of the table's row `row` out of the index.
void RemoveKeyOf(TestTable& table, TKRBBTreeIndex& index, std::int32_t row) {
  TestTable::Cursor c(table);
  c.Buffer() = table.rows_.at(row);
  c.id = TKRBRecordID{row, 0};
  index.DeleteKey(c);
  table.pages_.CommitPages(S);
}

class SearchFixture : public ::testing::Test {
 protected:
  SearchFixture() : table(128, {{"NUM", aftInteger, 0}, {"SUB", aftInteger, 0}}), index(&table) {
    index.Open(table.index_def_);
    // 10 entries per 128-byte leaf: the 25 twenties span three leaves.
    std::vector<std::pair<int, int>> keys = {{10, 1}, {10, 2}, {30, 1}, {40, 1}};
    for (int i = 0; i < 25; ++i) keys.emplace_back(20, i);
    for (auto [num, sub] : keys) {
      TestTable::Cursor c(table);
      c.Buffer() = table.MakeRecord({Value(std::int64_t{num}), Value(std::int64_t{sub})});
      c.id = table.AddRow(c.Buffer());
      index.InsertKey(c);
      table.pages_.CommitPages(S);
      num_of[c.id.PageNo] = num;
    }
    index.CheckIntegrity(S);
  }

  // The NUM values a search on NUM alone returns, in order.
  std::vector<int> Run(std::uint8_t kind, int key, bool forward) {
    std::vector<std::uint8_t> key_buffer = table.MakeRecord({Value(std::int64_t{key}), std::nullopt});
    TKRBScanSearchCondition c;
    c.Kind = kind;
    c.KeyBuffer = key_buffer.data();
    c.KeyFieldCount = 1;
    auto state = index.CreateSearchState();
    std::vector<int> out;
    TKRBRecordID id;
    for (bool first = true; index.FindKey(S, first, state.get(), id, nullptr, nullptr, &c, forward); first = false)
      out.push_back(num_of.at(id.PageNo));
    return out;
  }

  TestTable table;
  TKRBBTreeIndex index;
  std::map<std::int32_t, int> num_of;
};

bool Holds(std::uint8_t kind, int value, int key) {
  switch (kind) {
    case sckEqual: return value == key;
    case sckLess: return value < key;
    case sckGreater: return value > key;
    case sckLessOrEqual: return value <= key;
    case sckGreaterOrEqual: return value >= key;
  }
  return false;
}

TEST_F(SearchFixture, EveryKindDirectionAndKeyPosition) {
  std::vector<int> all = {10, 10, 30, 40};
  all.insert(all.end(), 25, 20);
  std::sort(all.begin(), all.end());
  struct Probe {
    int key;
    const char* where;
  };
  for (Probe p : {Probe{5, "below all"}, Probe{10, "first key"}, Probe{20, "equal run over leaves"},
                  Probe{25, "absent between"}, Probe{40, "last key"}, Probe{45, "above all"}}) {
    for (std::uint8_t kind : {sckEqual, sckLess, sckGreater, sckLessOrEqual, sckGreaterOrEqual}) {
      for (bool forward : {true, false}) {
        SCOPED_TRACE(::testing::Message() << p.where << " kind " << int(kind) << (forward ? " forward" : " backward"));
        std::vector<int> want;
        for (int v : all)
          if (Holds(kind, v, p.key)) want.push_back(v);
        if (!forward) std::reverse(want.begin(), want.end());
        EXPECT_EQ(Run(kind, p.key, forward), want);
      }
    }
  }
}

TEST_F(SearchFixture, EqualKeysComeBackInTheTreesOwnOrderBothWays) {
  std::vector<std::uint8_t> key_buffer = table.MakeRecord({Value(std::int64_t{20}), std::nullopt});
  TKRBScanSearchCondition c;
  c.Kind = sckEqual;
  c.KeyBuffer = key_buffer.data();
  c.KeyFieldCount = 1;
  auto collect = [&](bool forward) {
    auto state = index.CreateSearchState();
    std::vector<std::int32_t> ids;
    TKRBRecordID id;
    for (bool first = true; index.FindKey(S, first, state.get(), id, nullptr, nullptr, &c, forward); first = false)
      ids.push_back(id.PageNo);
    return ids;
  };
  std::vector<std::int32_t> fwd = collect(true), back = collect(false);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(fwd, back);
  // With the second column in the key the run is ordered by it.
  std::vector<std::int32_t> by_sub = fwd;
  std::sort(by_sub.begin(), by_sub.end());  // rows were added in SUB order
  EXPECT_EQ(fwd, by_sub);
}

TEST_F(SearchFixture, ContinuingFromTheCursorsRecord) {
  auto record_of = [&](int num, int sub) {
    for (auto& [row, n] : num_of)
      if (n == num) {
        std::int32_t s;
        std::memcpy(&s, table.rows_.at(row).data() + table.fields_.GetFieldDef(1)->BufferOffset, 4);
        if (s == sub) return TKRBRecordID{row, 0};
      }
    return TKRBRecordID{-1, 0};
  };
  std::vector<std::uint8_t> key_buffer = table.MakeRecord({Value(std::int64_t{30}), std::nullopt});
  TKRBScanSearchCondition ge;
  ge.Kind = sckGreaterOrEqual;
  ge.KeyBuffer = key_buffer.data();
  ge.KeyFieldCount = 1;
  struct Case {
    int num, sub;
    bool forward;
    std::vector<int> want;
  };
  // The cursor stands before the range (the next record is its first entry), inside it, or
  // beyond its end in a backward scan (the next record is its last entry).
  for (const Case& k : {Case{10, 1, true, {30, 40}}, Case{30, 1, true, {40}}, Case{40, 1, false, {30}},
                        Case{20, 3, false, {}}}) {
    SCOPED_TRACE(::testing::Message() << k.num << "/" << k.sub << (k.forward ? " forward" : " backward"));
    TKRBRecordID id = record_of(k.num, k.sub);
    std::vector<std::uint8_t> current = table.rows_.at(id.PageNo);
    auto state = index.CreateSearchState();
    std::vector<int> got;
    while (index.FindKey(S, false, state.get(), id, current.data(), nullptr, &ge, k.forward)) {
      got.push_back(num_of.at(id.PageNo));
      current = table.rows_.at(id.PageNo);
    }
    EXPECT_EQ(got, k.want);
  }
  // Backward from beyond the range: the next record is the range's last entry.
  std::vector<std::uint8_t> key20 = table.MakeRecord({Value(std::int64_t{20}), std::nullopt});
  TKRBScanSearchCondition le20 = ge;
  le20.Kind = sckLessOrEqual;
  le20.KeyBuffer = key20.data();
  TKRBRecordID id = record_of(40, 1);
  std::vector<std::uint8_t> current = table.rows_.at(id.PageNo);
  auto state = index.CreateSearchState();
  std::vector<int> got;
  while (index.FindKey(S, false, state.get(), id, current.data(), nullptr, &le20, false)) {
    got.push_back(num_of.at(id.PageNo));
    current = table.rows_.at(id.PageNo);
  }
  std::vector<int> want(25, 20);
  want.push_back(10);
  want.push_back(10);
  EXPECT_EQ(got, want);
}

// The keys of a range read a leaf at a time after the first are the ones FindKey finds one by
// one, in its order: for every kind, direction and key position, and for ranges with both bounds
// that start and end inside the run of equal keys over three leaves.
TEST_F(SearchFixture, KeysReadALeafAtATimeAreTheOnesFoundOneByOne) {
  struct Range {
    std::uint8_t kind;
    int key;
    std::optional<int> end;  // the other bound, <= (forward) or >= (backward)
  };
  std::vector<Range> ranges;
  for (int key : {5, 10, 20, 25, 40, 45})
    for (std::uint8_t kind : {sckEqual, sckLess, sckGreater, sckLessOrEqual, sckGreaterOrEqual})
      ranges.push_back({kind, key, std::nullopt});
  ranges.push_back({sckGreaterOrEqual, 10, 30});
  ranges.push_back({sckGreaterOrEqual, 20, 20});
  ranges.push_back({sckGreater, 10, 20});
  auto search = [&](const Range& r, bool forward, bool by_leaf) {
    std::vector<std::uint8_t> key = table.MakeRecord({Value(std::int64_t{r.key}), std::nullopt});
    std::vector<std::uint8_t> end_key = table.MakeRecord({Value(std::int64_t{r.end.value_or(0)}), std::nullopt});
    TKRBScanSearchCondition start;
    start.Kind = r.kind;
    start.KeyBuffer = key.data();
    start.KeyFieldCount = 1;
    TKRBScanSearchCondition end = start;
    end.Kind = sckLessOrEqual;
    end.KeyBuffer = end_key.data();
    TKRBScanSearchCondition* low = &start;
    TKRBScanSearchCondition* high = r.end ? &end : nullptr;
    if (!forward && high != nullptr) {
      // Backward the end is the low bound and the search starts at the high one.
      end.Kind = r.kind;
      end.KeyBuffer = key.data();
      start.Kind = sckLessOrEqual;
      start.KeyBuffer = end_key.data();
    }
    auto state = index.CreateSearchState();
    std::vector<std::pair<std::int32_t, std::uint16_t>> ids;
    TKRBRecordID id;
    if (!index.FindKey(S, true, state.get(), id, nullptr, high, low, forward)) return ids;
    ids.emplace_back(id.PageNo, id.ItemNo);
    if (by_leaf) {
      std::vector<TKRBRecordID> more;
      while (index.FindKeysInLeaf(S, *state, more)) EXPECT_FALSE(more.empty());
      for (const TKRBRecordID& m : more) ids.emplace_back(m.PageNo, m.ItemNo);
    } else {
      while (index.FindKey(S, false, state.get(), id, nullptr, high, low, forward)) ids.emplace_back(id.PageNo, id.ItemNo);
    }
    return ids;
  };
  for (const Range& r : ranges) {
    for (bool forward : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "kind " << int(r.kind) << " key " << r.key << " end " << r.end.value_or(-1)
                                        << (forward ? " forward" : " backward"));
      EXPECT_EQ(search(r, forward, true), search(r, forward, false));
    }
  }
  auto unstarted = index.CreateSearchState();
  std::vector<TKRBRecordID> ids;
  EXPECT_ENGINE_ERROR(index.FindKeysInLeaf(S, *unstarted, ids), 20078);
}

// The one-entry search by a whole key of a unique index visits the children as a search for
// equal keys does: every key is found where separators above it equal it (its entry may lie left
// or right of them), also after deletes left separators of keys no longer present, and no absent
// key is found.
TEST_F(SearchFixture, AWholeKeyFindsItsOneEntry) {
  const auto sub_of = [&](std::int32_t row) {
    std::int32_t sub;
    std::memcpy(&sub, table.rows_.at(row).data() + table.fields_.GetFieldDef(1)->BufferOffset, 4);
    return sub;
  };
  const auto check = [&] {
    std::map<std::pair<int, int>, std::int32_t> present;
    for (const auto& [row, num] : num_of) present[{num, sub_of(row)}] = row;
    for (int num : {5, 10, 20, 25, 30, 40, 45}) {
      for (int sub = -1; sub <= 25; ++sub) {
        std::vector<std::uint8_t> key = table.MakeRecord({Value(std::int64_t{num}), Value(std::int64_t{sub})});
        TKRBScanSearchCondition c;
        c.Kind = sckEqual;
        c.KeyBuffer = key.data();
        c.KeyFieldCount = 2;
        TKRBRecordID id;
        const auto it = present.find({num, sub});
        ASSERT_EQ(index.FindUniqueKey(S, c, id), it != present.end()) << num << "/" << sub;
        if (it != present.end()) {
          EXPECT_EQ(id.PageNo, it->second) << num << "/" << sub;
        }
      }
    }
  };
  check();
  // Every other twenty goes: separators of the removed keys stay in the nodes above.
  for (auto it = num_of.begin(); it != num_of.end();) {
    if (it->second != 20 || sub_of(it->first) % 2 != 0) {
      ++it;
      continue;
    }
    RemoveKeyOf(table, index, it->first);
    it = num_of.erase(it);
  }
  index.CheckIntegrity(S);
  check();
  // Only the whole key makes the search.
  std::vector<std::uint8_t> key = table.MakeRecord({Value(std::int64_t{20}), std::nullopt});
  TKRBScanSearchCondition partial;
  partial.Kind = sckEqual;
  partial.KeyBuffer = key.data();
  partial.KeyFieldCount = 1;
  TKRBRecordID id;
  EXPECT_ENGINE_ERROR(index.FindUniqueKey(S, partial, id), 20078);
}

// NULL equals no value, so a unique index may hold a key with a NULL column many times: the one
// search by such a key finds the first of its entries (the lowest record ID), over leaves; only
// a key without NULLs, which a unique index holds once, may take the equal entry a leaf search
// meets first.
TEST_F(SearchFixture, AKeyWithANullFindsTheFirstOfItsEntries) {
  std::vector<std::int32_t> rows;
  for (int i = 0; i < 25; ++i) {
    TestTable::Cursor c(table);
    c.Buffer() = table.MakeRecord({std::nullopt, Value(std::int64_t{7})});
    c.id = table.AddRow(c.Buffer());
    index.InsertKey(c);
    table.pages_.CommitPages(S);
    rows.push_back(c.id.PageNo);
  }
  index.CheckIntegrity(S);
  std::vector<std::uint8_t> key = table.MakeRecord({std::nullopt, Value(std::int64_t{7})});
  TKRBScanSearchCondition c;
  c.Kind = sckEqual;
  c.KeyBuffer = key.data();
  c.KeyFieldCount = 2;
  TKRBRecordID id;
  ASSERT_TRUE(index.FindUniqueKey(S, c, id));
  EXPECT_EQ(id.PageNo, rows.front());
}

// The same for keys of one and of two integer columns, whose values the node search compares
// as numbers: NULLs sort before every number in each column and are passed over, separators
// equal to a key send the search to both sides, and every page the search took is given back.
TEST(UniqueIntegerKeySearch, FindsEachKeyOnceAndGivesItsPagesBack) {
  constexpr std::int32_t kMin = -2147483647 - 1, kMax = 2147483647;
  for (const bool pair : {false, true}) {
    SCOPED_TRACE(pair ? "two columns" : "one column");
    TestTable table(128, pair ? std::vector<test::ColumnSpec>{{"NUM", aftInteger, 0}, {"SUB", aftInteger, 0}}
                              : std::vector<test::ColumnSpec>{{"NUM", aftInteger, 0}});
    TKRBBTreeIndex index(&table);
    index.Open(table.index_def_);
    // The second column of a pair runs over the same numbers as the first, shifted.
    const auto record = [&](Value num) {
      if (!pair) return table.MakeRecord({num});
      Value sub = num ? Value(std::int64_t{std::get<std::int64_t>(*num) == kMin ? kMax : -3}) : std::nullopt;
      return table.MakeRecord({num, sub});
    };
    std::map<std::int32_t, std::int32_t> row_of;  // NUM -> row
    std::vector<std::int32_t> null_rows;
    const auto add = [&](std::vector<std::uint8_t> buffer) {
      TestTable::Cursor c(table);
      c.Buffer() = std::move(buffer);
      c.id = table.AddRow(c.Buffer());
      index.InsertKey(c);
      table.pages_.CommitPages(S);
      return c.id.PageNo;
    };
    for (int i = 0; i < 12; ++i) null_rows.push_back(add(record(std::nullopt)));
    for (std::int32_t num : {kMin, kMax}) row_of[num] = add(record(Value(std::int64_t{num})));
    for (std::int32_t num = -40; num <= 160; num += 2) {
      row_of[num] = add(record(Value(std::int64_t{num})));
      // Beside each key of a pair: the same first column with a NULL second one, and the next
      // second number, neither of which a search of the key may find.
      if (pair) add(table.MakeRecord({Value(std::int64_t{num}), std::nullopt}));
      if (pair) add(table.MakeRecord({Value(std::int64_t{num}), Value(std::int64_t{-2})}));
    }
    const auto find = [&](std::vector<std::uint8_t> key, TKRBRecordID& id) {
      TKRBScanSearchCondition c;
      c.Kind = sckEqual;
      c.KeyBuffer = key.data();
      return index.FindUniqueKey(S, c, id);
    };
    const auto check = [&] {
      std::vector<std::int32_t> nums = {kMin, kMin + 1, -41, kMax - 1, kMax};
      for (std::int32_t num = -42; num <= 162; ++num) nums.push_back(num);
      for (std::int32_t num : nums) {
        TKRBRecordID id;
        const auto it = row_of.find(num);
        ASSERT_EQ(find(record(Value(std::int64_t{num})), id), it != row_of.end()) << num;
        if (it != row_of.end()) EXPECT_EQ(id.PageNo, it->second) << num;
      }
      TKRBRecordID id;
      ASSERT_TRUE(find(record(std::nullopt), id));
      EXPECT_EQ(id.PageNo, null_rows.front());
      TKRBBTreePage root = index.GetPage(S, index.RootPage());
      ASSERT_FALSE(root.IsLeaf());
      EXPECT_EQ(root.Page()->UseCount, 1);
      for (std::int32_t i = 0; i < root.EntryCount(); ++i) {
        TKRBBTreePage child = index.GetPage(S, root.ChildPage(i));
        EXPECT_EQ(child.Page()->UseCount, 1) << "child " << i;
      }
    };
    ASSERT_NO_FATAL_FAILURE(check());
    // Keys go whose separators stay in the nodes above.
    for (auto it = row_of.begin(); it != row_of.end();) {
      if (it->first % 6 != 0) {
        ++it;
        continue;
      }
      RemoveKeyOf(table, index, it->second);
      it = row_of.erase(it);
    }
    index.CheckIntegrity(S);
    ASSERT_NO_FATAL_FAILURE(check());
  }
}

TEST_F(SearchFixture, SearchStateMisuseIsRefused) {
  TKRBRecordID id;
  EXPECT_ENGINE_ERROR(index.FindKey(S, true, nullptr, id, nullptr, nullptr, nullptr, true), 20077);
  auto state = index.CreateSearchState();
  ASSERT_TRUE(index.FindKey(S, true, state.get(), id, nullptr, nullptr, nullptr, true));
  EXPECT_ENGINE_ERROR(index.FindKey(S, true, state.get(), id, nullptr, nullptr, nullptr, true), 20078);
}

}  // namespace
}  // namespace krb
