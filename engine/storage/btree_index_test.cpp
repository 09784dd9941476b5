// The B-tree index against a std::multimap model: random inserts, deletes and updates over
// several page sizes and key layouts, with the tree's integrity check and a full comparison
// after each batch; then the index operations around it (navigation, record numbers, key
// searches, uniqueness, builds from stored rows, refused keys).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "engine/base/krb_exception.h"
#include "engine/storage/btree_test_table.h"
#include "engine/testing/engine_error.h"
#include "platform/rtl/collator.h"

namespace krb {
namespace {

using test::ColumnSpec;
using test::HeaderedPageStore;
using test::TestTable;
using test::Value;
using Row = std::vector<Value>;

using test::S;

// The order the index must keep, written from the column rules alone: nulls first, texts by
// the collator (case-insensitive where asked), a descending column reversed.
struct ModelLess {
  std::vector<ColumnSpec> columns;
  int Compare(const Row& a, const Row& b) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      int c;
      if (!a[i] || !b[i]) {
        c = (!a[i] && !b[i]) ? 0 : (!a[i] ? -1 : 1);
      } else if (const auto* x = std::get_if<std::int64_t>(&*a[i])) {
        std::int64_t y = std::get<std::int64_t>(*b[i]);
        c = *x < y ? -1 : (*x > y ? 1 : 0);
      } else {
        c = rtl::CompareText(std::get<std::string>(*a[i]), std::get<std::string>(*b[i]), columns[i].nocase);
        c = c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
      if (c != 0) return columns[i].descending ? -c : c;
    }
    return 0;
  }
  bool operator()(const Row& a, const Row& b) const { return Compare(a, b) < 0; }
};

class IndexHarness {
 public:
  IndexHarness(std::int32_t page_size, std::vector<ColumnSpec> columns, std::int32_t header_size = 0)
      : table(page_size, columns, header_size), index(&table), less{columns}, model(less) {
    index.Open(table.index_def_);
  }

  TKRBRecordID Insert(const Row& row) {
    TestTable::Cursor c(table);
    c.Buffer() = table.MakeRecord(row);
    c.id = table.AddRow(c.Buffer());
    index.InsertKey(c);
    table.pages_.CommitPages(S);
    model.emplace(row, c.id.PageNo);
    rows[c.id.PageNo] = row;
    return c.id;
  }

  // The unique search of a one-column key `num`; the record it found, if any.
  std::optional<TKRBRecordID> FindUnique(std::int64_t num) {
    std::vector<std::uint8_t> key = table.MakeRecord({Value(num)});
    TKRBScanSearchCondition c;
    c.Kind = sckEqual;
    c.KeyBuffer = key.data();
    TKRBRecordID id;
    if (!index.FindUniqueKey(S, c, id)) return std::nullopt;
    return id;
  }

  void Delete(std::int32_t row_no) {
    TestTable::Cursor c(table);
    c.Buffer() = table.rows_.at(row_no);
    c.id = TKRBRecordID{row_no, 0};
    index.DeleteKey(c);
    table.pages_.CommitPages(S);
    EraseFromModel(row_no);
    table.rows_.erase(row_no);
    rows.erase(row_no);
  }

  void Update(std::int32_t row_no, const Row& row) {
    TestTable::Cursor c(table);
    c.Old() = table.rows_.at(row_no);
    c.Buffer() = table.MakeRecord(row);
    c.id = TKRBRecordID{row_no, 0};
    index.UpdateKey(c);
    table.pages_.CommitPages(S);
    table.rows_[row_no] = c.Buffer();
    Row old = rows[row_no];
    EraseFromModel(row_no);
    // An unchanged key keeps its entry (and its place among equal keys).
    model.emplace(less.Compare(old, row) == 0 ? old : row, row_no);
    rows[row_no] = row;
  }

  // Record numbers in index order, walked with the navigation steps.
  std::vector<std::int32_t> Walk(bool forward) {
    std::vector<std::int32_t> out;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(table.RecordSize()));
    TKRBNavigationInfo nav;
    nav.SessionID = S;
    nav.Buffer = buffer.data();
    nav.Mode = forward ? grmNext : grmPrior;
    nav.Bof = forward;
    nav.Eof = !forward;
    for (;;) {
      index.GetRecord(S, nav);
      if (nav.Result != grrRead) break;
      EXPECT_EQ(buffer, table.rows_.at(nav.RecordID.PageNo));
      out.push_back(nav.RecordID.PageNo);
    }
    EXPECT_EQ(nav.Result, forward ? grrEOF : grrBOF);
    return out;
  }

  void Verify() {
    index.CheckIntegrity(S);
    std::vector<std::int32_t> forward = Walk(true);
    std::vector<std::int32_t> backward = Walk(false);
    std::reverse(backward.begin(), backward.end());
    ASSERT_EQ(forward, backward);
    ASSERT_EQ(forward.size(), model.size());
    // Same keys in the same order; equal keys as the same set of records.
    auto m = model.begin();
    std::size_t i = 0;
    while (m != model.end()) {
      auto group_end = model.upper_bound(m->first);
      std::multiset<std::int32_t> want, got;
      for (auto g = m; g != group_end; ++g, ++i) {
        want.insert(g->second);
        got.insert(forward[i]);
        ASSERT_EQ(less.Compare(rows.at(forward[i]), m->first), 0) << "at position " << i;
      }
      ASSERT_EQ(want, got);
      m = group_end;
    }
  }

  // The records an equality search over all columns returns, in order.
  std::vector<std::int32_t> SearchEqual(const Row& key, bool forward) {
    std::vector<std::uint8_t> key_buffer = table.MakeRecord(key);
    TKRBScanSearchCondition c;
    c.Kind = sckEqual;
    c.KeyBuffer = key_buffer.data();
    c.KeyFieldCount = static_cast<std::int32_t>(key.size());
    c.IndexID = 1;
    auto state = index.CreateSearchState();
    std::vector<std::int32_t> out;
    TKRBRecordID id;
    bool first = true;
    while (index.FindKey(S, first, state.get(), id, nullptr, nullptr, &c, forward)) {
      out.push_back(id.PageNo);
      first = false;
      if (out.size() > model.size()) break;
    }
    return out;
  }

  TestTable table;
  TKRBBTreeIndex index;
  ModelLess less;
  std::multimap<Row, std::int32_t, ModelLess> model;
  std::map<std::int32_t, Row> rows;

 private:
  void EraseFromModel(std::int32_t row_no) {
    for (auto it = model.begin(); it != model.end(); ++it)
      if (it->second == row_no) {
        model.erase(it);
        return;
      }
    FAIL() << "row not in model";
  }
};

struct Layout {
  const char* name;
  std::vector<ColumnSpec> columns;
};

std::vector<Layout> Layouts() {
  return {
      {"int asc, varchar(8) nocase desc",
       {{"NUM", aftInteger, 0, false, false}, {"TXT", aftVarchar, 8, true, true}}},
      {"varchar(6) case-sensitive asc", {{"TXT", aftVarchar, 6, false, false}}},
      {"int desc", {{"NUM", aftInteger, 0, true, false}}},
      {"int asc, int asc", {{"NUM", aftInteger, 0, false, false}, {"POS", aftInteger, 0, false, false}}},
  };
}

Row RandomRow(const Layout& layout, std::mt19937& rng) {
  static const std::vector<std::string> words = {"", "a", "A", "b", "Bb", "bB", "\xE4", "\xC4rger", "zz", "Zebra", "ss", "\xDF"};
  Row row;
  for (const ColumnSpec& c : layout.columns) {
    if (rng() % 10 == 0) {
      row.emplace_back(std::nullopt);
    } else if (c.advanced_type == aftInteger) {
      row.emplace_back(static_cast<std::int64_t>(rng() % 40) - 8);
    } else {
      row.emplace_back(words[rng() % words.size()]);
    }
  }
  return row;
}

// Page size and page header size (40: pages laid out as in the database file).
class BTreeDifferential : public ::testing::TestWithParam<std::pair<std::int32_t, std::int32_t>> {};

TEST_P(BTreeDifferential, MatchesMultimapThroughGrowthAndShrinkage) {
  const auto [page_size, header_size] = GetParam();
  const int ops_per_batch = page_size >= 4096 ? 1500 : 150;
  for (const Layout& layout : Layouts()) {
    SCOPED_TRACE(layout.name);
    std::mt19937 rng(static_cast<unsigned>(page_size * 7 + header_size + layout.columns.size()));
    IndexHarness h(page_size, layout.columns, header_size);
    for (int batch = 0; batch < 12; ++batch) {
      // Six batches that mostly grow the tree, six that mostly shrink it (merges).
      int insert_share = batch < 6 ? 70 : 20;
      for (int op = 0; op < ops_per_batch; ++op) {
        int roll = static_cast<int>(rng() % 100);
        if (h.rows.empty() || roll < insert_share) {
          h.Insert(RandomRow(layout, rng));
        } else {
          auto it = h.rows.begin();
          std::advance(it, static_cast<long>(rng() % h.rows.size()));
          std::int32_t row_no = it->first;
          if (roll < insert_share + (100 - insert_share) * 2 / 3) {
            h.Delete(row_no);
            h.rows.erase(row_no);
          } else {
            h.Update(row_no, RandomRow(layout, rng));
          }
        }
      }
      SCOPED_TRACE(batch);
      ASSERT_NO_FATAL_FAILURE(h.Verify());
      for (int probe = 0; probe < 5; ++probe) {
        Row key = RandomRow(layout, rng);
        auto [lo, hi] = h.model.equal_range(key);
        std::multiset<std::int32_t> want;
        for (auto it = lo; it != hi; ++it) want.insert(it->second);
        std::vector<std::int32_t> fwd = h.SearchEqual(key, true);
        std::vector<std::int32_t> back = h.SearchEqual(key, false);
        EXPECT_EQ(std::multiset<std::int32_t>(fwd.begin(), fwd.end()), want);
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(fwd, back);
      }
    }
    // Drain completely: the root leaf stays and empties.
    while (!h.rows.empty()) {
      std::int32_t row_no = h.rows.begin()->first;
      h.Delete(row_no);
      h.rows.erase(row_no);
    }
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    // The tree keeps its height: a chain of single-child nodes down to one empty leaf.
    h.index.FreePages(S);
    h.table.pages_.CommitPages(S);
    EXPECT_EQ(h.table.pages_.GetPageCount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(PageSizes, BTreeDifferential,
                         ::testing::Values(std::pair{128, 0}, std::pair{256, 0}, std::pair{4096, 0},
                                           std::pair{168, 40}, std::pair{4096, 40}));

TEST(BTreeIndex, FirstRootSplitOfIntegerKeys) {
  IndexHarness h(4096, {{"NUM", aftInteger, 0}});
  EXPECT_EQ(h.index.KeyRef().KeySize, 5);
  EXPECT_EQ(h.index.LeafCapacity(), 370);
  for (int i = 0; i < 370; ++i) h.Insert({Value(std::int64_t{i})});
  {
    TKRBBTreePage root = h.index.GetPage(S, h.index.RootPage());
    EXPECT_TRUE(root.IsLeaf());
    EXPECT_EQ(root.EntryCount(), 370);
  }
  h.Insert({Value(std::int64_t{370})});
  TKRBBTreePage root = h.index.GetPage(S, h.index.RootPage());
  ASSERT_FALSE(root.IsLeaf());
  ASSERT_EQ(root.EntryCount(), 2);
  TKRBBTreePage left = h.index.GetPage(S, root.ChildPage(0));
  TKRBBTreePage right = h.index.GetPage(S, root.ChildPage(1));
  EXPECT_EQ(left.EntryCount(), 185);
  EXPECT_EQ(right.EntryCount(), 186);
  EXPECT_TRUE(TKRBBTreeKeyRef::SameBytes(root.KeyAddr(1), right.KeyAddr(0), 5));
  std::uint8_t zeros[5] = {};
  EXPECT_TRUE(TKRBBTreeKeyRef::SameBytes(root.KeyAddr(0), zeros, 5));
}

TEST(BTreeIndex, KeyTooLongForThreeEntriesIsRefused) {
  // 128-byte pages: (128 - 18) / (key + 6) must be at least 3: varchar(28) makes a key of 30
  // bytes, varchar(29) one of 31.
  TestTable ok(128, {{"TXT", aftVarchar, 28}});
  TKRBBTreeIndex fits(&ok);
  EXPECT_NO_THROW(fits.Open(ok.index_def_));
  TestTable too_long(128, {{"TXT", aftVarchar, 29}});
  TKRBBTreeIndex refused(&too_long);
  EXPECT_ENGINE_ERROR(refused.Open(too_long.index_def_), 20046);
}

TEST(BTreeIndex, KeyOverAFieldOfImpossibleSizeIsRefused) {
  // A damaged definition can carry any field size; summing such sizes must not overflow.
  for (const std::int32_t size : {-5, 2139095448}) {
    TestTable damaged(4096, {{"A", aftVarchar, 10}, {"B", aftVarchar, 10}});
    damaged.GetFieldDefs()->GetFieldDef(0)->DataSize = size;
    damaged.GetFieldDefs()->GetFieldDef(1)->DataSize = 2139095448;
    TKRBBTreeIndex refused(&damaged);
    EXPECT_ENGINE_ERROR(refused.Open(damaged.index_def_), 10189);
  }
}

TEST(BTreeIndex, WideKeysAtTheLimitSurviveSplitsAndMerges) {
  std::mt19937 rng(5);
  IndexHarness h(128, {{"TXT", aftVarchar, 28}});
  std::vector<std::int32_t> live;
  for (int i = 0; i < 400; ++i) {
    std::string s(1 + rng() % 20, static_cast<char>('a' + rng() % 3));
    live.push_back(h.Insert({Value(s)}).PageNo);
  }
  ASSERT_NO_FATAL_FAILURE(h.Verify());
  std::shuffle(live.begin(), live.end(), rng);
  for (std::size_t i = 0; i < live.size(); ++i) {
    h.Delete(live[i]);
    h.rows.erase(live[i]);
    if (i % 40 == 0) {
      ASSERT_NO_FATAL_FAILURE(h.Verify());
    }
  }
  ASSERT_NO_FATAL_FAILURE(h.Verify());
}

TEST(BTreeIndex, LeafEmptiedBetweenTwoExactlyFullLeavesLeavesTheTree) {
  // 128-byte pages and integer keys: a leaf holds exactly 10 entries (18 + 10 x 11 = 128), so
  // a full neighbour can never take even an empty leaf by the size rule alone.
  IndexHarness h(128, {{"NUM", aftInteger, 0}});
  std::map<int, std::int32_t> row_of;
  auto add = [&](int k) { row_of[k] = h.Insert({Value(std::int64_t{k})}).PageNo; };
  for (int k = 0; k <= 100; k += 10) add(k);   // leaves {0..40} {50..100}
  for (int k = 101; k <= 105; ++k) add(k);     // {0..40} {50..90} {100..105}
  for (int k = 1; k <= 5; ++k) add(k);         // first leaf full
  for (int k = 106; k <= 109; ++k) add(k);     // last leaf full
  {
    TKRBBTreePage root = h.index.GetPage(S, h.index.RootPage());
    ASSERT_EQ(root.EntryCount(), 3);
    TKRBBTreePage first = h.index.GetPage(S, root.ChildPage(0));
    TKRBBTreePage last = h.index.GetPage(S, root.ChildPage(2));
    ASSERT_EQ(first.EntryCount(), 10);
    ASSERT_EQ(last.EntryCount(), 10);
  }
  for (int k : {60, 70, 80, 90, 50}) h.Delete(row_of[k]);
  TKRBBTreePage root = h.index.GetPage(S, h.index.RootPage());
  EXPECT_EQ(root.EntryCount(), 2);
  ASSERT_NO_FATAL_FAILURE(h.Verify());
}

// Keys of 30 bytes on 128-byte pages: three entries per page, so nodes with a single child
// arise and merge away. This run once met the merge of a single-entry node whose separator
// repair read past the node's entries (found by checking the tree after every operation).
TEST(BTreeIndex, SingleEntryNodesMergeWithoutBreakingSeparators) {
  std::mt19937 rng(17);
  IndexHarness h(128, {{"TXT", aftVarchar, 28}});
  std::vector<std::int32_t> live;
  for (int op = 0; op < 1900; ++op) {
    if (live.empty() || rng() % 100 < 55) {
      std::string s(1 + rng() % 25, static_cast<char>('a' + rng() % 26));
      live.push_back(h.Insert({Value(s)}).PageNo);
    } else {
      std::size_t i = rng() % live.size();
      h.Delete(live[i]);
      live.erase(live.begin() + static_cast<long>(i));
    }
    ASSERT_NO_THROW(h.index.CheckIntegrity(S)) << "after operation " << op;
  }
  ASSERT_NO_FATAL_FAILURE(h.Verify());
}

// A change that is rolled back leaves the tree as it was, however it ended: an insert whose
// split fails for want of a page, and a delete whose leaf merged away and was freed. Every page
// the change touched must be read from the storage again, none kept changed in the cache.
TEST(BTreeIndex, ChangesRolledBackLeaveTheTreeAsItWas) {
  IndexHarness h(512, {{"NUM", aftInteger, 0}}, HeaderedPageStore::kHeaderBytes);
  auto& store = dynamic_cast<HeaderedPageStore&>(h.table.pages_);
  std::vector<TKRBRecordID> ids;
  for (int i = 0; i < 400; i += 2) ids.push_back(h.Insert({Value(std::int64_t{i})}));
  const auto roll_back = [&] {
    h.table.pages_.RollbackPages(S);
    h.index.ClearKeyPathCache(-1);
    h.Verify();
  };
  int failed_splits = 0;
  // The storage is full: inserts go in while their leaf has room, the first that splits fails.
  store.RefuseAllocations = true;
  for (int i = 1; i < 400; i += 2) {
    const Row row{Value(std::int64_t{i})};
    TestTable::Cursor c(h.table);
    c.Buffer() = h.table.MakeRecord(row);
    c.id = h.table.AddRow(c.Buffer());
    try {
      h.index.InsertKey(c);
    } catch (const std::runtime_error&) {
      ++failed_splits;
      h.table.rows_.erase(c.id.PageNo);
      ASSERT_NO_FATAL_FAILURE(roll_back()) << "insert of " << i;
      continue;
    }
    h.table.pages_.CommitPages(S);
    h.model.emplace(row, c.id.PageNo);
    h.rows[c.id.PageNo] = row;
  }
  store.RefuseAllocations = false;
  const std::int32_t pages = h.table.pages_.GetPageCount();
  for (const TKRBRecordID& id : ids) {
    TestTable::Cursor c(h.table);
    c.Buffer() = h.table.rows_.at(id.PageNo);
    c.id = id;
    h.index.DeleteKey(c);  // the leaves are half full: each delete merges one away
    ASSERT_NO_FATAL_FAILURE(roll_back()) << "delete of row " << id.PageNo;
    EXPECT_EQ(h.table.pages_.GetPageCount(), pages);
  }
  EXPECT_GT(failed_splits, 0);
}

// Pages of a loaded table are outside input: links that run in a circle end in an error, not in
// an endless walk or descent.
TEST(BTreeIndex, CircularLinksInDamagedPagesAreReported) {
  IndexHarness h(128, {{"NUM", aftInteger, 0}});
  std::vector<TKRBRecordID> ids;
  for (int i = 0; i < 40; ++i) ids.push_back(h.Insert({Value(std::int64_t{i})}));
  std::int32_t root_no = h.index.RootPage();
  std::int32_t leaf_no;
  {
    TKRBBTreePage root = h.index.GetPage(S, root_no);
    ASSERT_FALSE(root.IsLeaf());
    leaf_no = root.ChildPage(1);
    TKRBBTreePage leaf = h.index.GetPage(S, leaf_no);
    leaf.SetPriorPage(leaf_no);  // the leaf is its own left neighbour
  }
  std::vector<std::uint8_t> last = h.table.rows_.at(ids.back().PageNo);
  EXPECT_ENGINE_ERROR(h.index.GetRecNo(S, ids.back(), nullptr, last.data()), 20032);
  {
    TKRBBTreePage root = h.index.GetPage(S, root_no);
    std::memcpy(root.DataAddr(0), &root_no, 4);  // the root is its own first child
  }
  EXPECT_ENGINE_ERROR(h.FindUnique(0), 20032);
  EXPECT_ENGINE_ERROR(h.index.FreePages(S), 20032);
  int code = kwtest::EngineErrorCode([&] { h.index.CheckIntegrity(S); });
  EXPECT_TRUE(code >= 20028 && code <= 20034) << code;
  EXPECT_NO_THROW(h.table.pages_.CommitPages(S));  // no page is still held
}

// A node header that cannot describe a node of this index is refused (20028) when the page
// is taken, and the page goes back.
TEST(BTreeIndex, DamagedNodeHeadersAreRefused) {
  struct Case {
    const char* name;
    std::int32_t offset;
    std::uint16_t value;
  } cases[] = {
      {"key size of another index", kNodeKeySize, 3},
      {"more entries than the page holds", kNodeEntryCount, 60000},
      {"entries start beyond the page", kNodeExtraSize, 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IndexHarness h(128, {{"NUM", aftInteger, 0}});
    for (int i = 0; i < 40; ++i) h.Insert({Value(std::int64_t{i})});
    const std::int32_t root_no = h.index.RootPage();
    {
      TKRBBTreePage root = h.index.GetPage(S, root_no);
      EXPECT_TRUE(BTreeNodeHeaderFits(root.GetData(), root.Capacity(), root.KeySize()));
      StoreLE16(root.GetData() + c.offset, c.value);
    }
    EXPECT_ENGINE_ERROR(h.index.GetPage(S, root_no), 20028);
    EXPECT_ENGINE_ERROR(h.FindUnique(5), 20028);
    EXPECT_NO_THROW(h.table.pages_.CommitPages(S));  // no page is still held
  }
}

TEST(BTreeIndex, NavigationRecordNumbersAndEmptyIndex) {
  IndexHarness h(128, {{"NUM", aftInteger, 0}});
  // Without root.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(h.table.RecordSize()));
  TKRBNavigationInfo nav;
  nav.Buffer = buffer.data();
  nav.Mode = grmNext;
  nav.Bof = true;
  h.index.GetRecord(S, nav);
  EXPECT_EQ(nav.Result, grrEOF);
  TKRBKeyPath path;
  EXPECT_FALSE(h.index.GoFirst(S, path));
  EXPECT_TRUE(h.index.IsKeyFree(S, buffer.data()));
  EXPECT_EQ(h.index.GetRecNo(S, TKRBRecordID{1, 0}, nullptr, buffer.data()), -1);
  nav.Mode = grmCurrent;
  EXPECT_ENGINE_ERROR(h.index.GetRecord(S, nav), 20053);

  std::vector<TKRBRecordID> ids;
  for (int i = 0; i < 60; ++i) ids.push_back(h.Insert({Value(std::int64_t{(i * 37) % 60})}));
  // Record i holds key (i * 37) % 60; key k is at record number k + 1.
  for (int i = 0; i < 60; ++i) {
    std::vector<std::uint8_t> rec = h.table.rows_.at(ids[static_cast<std::size_t>(i)].PageNo);
    EXPECT_EQ(h.index.GetRecNo(S, ids[static_cast<std::size_t>(i)], nullptr, rec.data()), (i * 37) % 60 + 1);
  }
  TKRBRecordID id;
  h.index.SetRecNo(S, nullptr, id, 3);
  EXPECT_EQ((h.rows.at(id.PageNo)[0]), Value(std::int64_t{2}));
  EXPECT_ENGINE_ERROR(h.index.SetRecNo(S, nullptr, id, 61), 20075);

  // Stepping past either end.
  nav.Mode = grmPrior;
  nav.Bof = false;
  nav.Eof = true;
  h.index.GetRecord(S, nav);
  EXPECT_EQ(nav.Result, grrRead);
  nav.Mode = grmNext;
  h.index.GetRecord(S, nav);
  EXPECT_EQ(nav.Result, grrEOF);
  EXPECT_TRUE(nav.Eof);

  // Emptied with its root kept: next from BOF is EOF, as without root.
  for (const TKRBRecordID& r : ids) h.Delete(r.PageNo);
  nav.Bof = true;
  nav.Eof = false;
  h.index.GetRecord(S, nav);
  EXPECT_EQ(nav.Result, grrEOF);
  EXPECT_ENGINE_ERROR(h.index.SetRecNo(S, nullptr, id, 1), 20074);
}

class MemberSet : public TKRBRecordSet {
 public:
  bool IsBuilt() const override { return true; }
  bool Contains(const TKRBRecordID& id) const override { return ids.count(id.PageNo) != 0; }
  void Remove(const TKRBRecordID& id) override { ids.erase(id.PageNo); }
  std::set<std::int32_t> ids;
};

TEST(BTreeIndex, RecordSetsRecordNumbersAndFirstPerKey) {
  IndexHarness h(128, {{"TXT", aftVarchar, 4}});
  std::vector<TKRBRecordID> ids;
  for (const char* s : {"C", "A", "B", "A", "C", "D"}) ids.push_back(h.Insert({Value(std::string(s))}));
  MemberSet set;
  for (std::size_t i : {0u, 1u, 2u, 3u, 4u}) set.ids.insert(ids[i].PageNo);
  // Members in key order: A A B C C; "B" is the third.
  EXPECT_EQ(h.index.GetRecNo(S, ids[2], &set, h.table.rows_.at(ids[2].PageNo).data()), 3);
  TKRBRecordID id;
  h.index.SetRecNo(S, &set, id, 3);
  EXPECT_EQ(id.PageNo, ids[2].PageNo);
  h.index.KeepFirstPerKey(S, &set);
  EXPECT_EQ(set.ids.size(), 3u);
  std::set<std::string> kept;
  for (std::int32_t r : set.ids) kept.insert(std::get<std::string>(*h.rows.at(r)[0]));
  EXPECT_EQ(kept, (std::set<std::string>{"A", "B", "C"}));
  EXPECT_ENGINE_ERROR(h.index.KeepFirstPerKey(S, nullptr), 20076);
}

TEST(BTreeIndex, UniquenessTestsAndUnchangedKeys) {
  IndexHarness h(256, {{"TXT", aftVarchar, 6, false, true}});
  h.table.index_def_.Unique = true;
  h.index.Open(h.table.index_def_);
  TKRBRecordID a = h.Insert({Value(std::string("abc"))});
  std::vector<std::uint8_t> same_but_case = h.table.MakeRecord({Value(std::string("ABC"))});
  std::vector<std::uint8_t> other = h.table.MakeRecord({Value(std::string("xyz"))});
  std::vector<std::uint8_t> stored = h.table.rows_.at(a.PageNo);
  EXPECT_FALSE(h.index.IsKeyFree(S, same_but_case.data()));
  EXPECT_TRUE(h.index.IsKeyFree(S, other.data()));
  EXPECT_TRUE(h.index.IsUniqueKept(S, stored.data(), same_but_case.data()));
  EXPECT_TRUE(h.index.IsUniqueKept(S, stored.data(), other.data()));
  h.Insert({Value(std::string("xyz"))});
  EXPECT_FALSE(h.index.IsUniqueKept(S, stored.data(), other.data()));
  // A case-only change is not written to a case-insensitive index.
  h.Update(a.PageNo, {Value(std::string("ABC"))});
  TKRBBTreePage root = h.index.GetPage(S, h.index.RootPage());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(root.KeyAddr(0) + 1)), "abc");
  // A key that is not there cannot be deleted.
  TestTable::Cursor c(h.table);
  c.Buffer() = other;
  c.id = TKRBRecordID{999, 0};
  EXPECT_ENGINE_ERROR(h.index.DeleteKey(c), 20027);
}

// A key is built whole into any buffer: a NULL column's value bytes are zero whatever the buffer
// held before, in the index's pages too (the insert builds a key into a buffer it keeps from row
// to row). A built key is the key of its own record only, never of one with a NULL in the key.
TEST(BTreeIndex, KeysAreBuiltWholeAndMatchedToTheirRecords) {
  const std::vector<std::vector<ColumnSpec>> layouts = {
      {{"A", aftInteger, 0}},
      {{"A", aftInteger, 0}, {"B", aftInteger, 0}},
      {{"A", aftInteger, 0, true}},
      {{"A", aftInteger, 0}, {"T", aftVarchar, 4}},
  };
  using Number = std::optional<std::int64_t>;
  for (const std::vector<ColumnSpec>& columns : layouts) {
    SCOPED_TRACE(columns.back().name + std::to_string(columns.size()) + (columns[0].descending ? " desc" : ""));
    IndexHarness h(256, columns);
    const TKRBBTreeKeyRef& kr = h.index.KeyRef();
    const auto row = [&](Number a, Number b) {
      Row r{a ? Value(*a) : Value()};
      if (columns.size() > 1) r.push_back(!b ? Value() : columns[1].advanced_type == aftInteger ? Value(*b) : Value(std::to_string(*b)));
      return r;
    };
    const std::vector<Row> rows = {row(7, -3), row(7, 4), row(-2, -3), row(std::nullopt, 5), row(-2, std::nullopt),
                                   row(std::nullopt, std::nullopt)};
    for (const Row& r : rows) {
      const std::vector<std::uint8_t> record = h.table.MakeRecord(r);
      std::vector<std::uint8_t> key(static_cast<std::size_t>(kr.KeySize), 0xAB);
      kr.BuildKey(record.data(), key.data());
      bool has_null = false;
      for (std::size_t i = 0; i < kr.Columns.size(); ++i) {
        const TKRBBTreeKeyRef::Column& c = kr.Columns[i];
        const bool null = !r[i];
        has_null = has_null || null;
        const std::vector<std::uint8_t> value(key.begin() + c.KeyOffset + 1, key.begin() + c.KeyOffset + c.Size);
        EXPECT_EQ(key[static_cast<std::size_t>(c.KeyOffset)], null ? 1 : 0) << i;
        EXPECT_EQ(value, null ? std::vector<std::uint8_t>(value.size(), 0)
                              : std::vector<std::uint8_t>(record.begin() + c.FieldOffset,
                                                          record.begin() + c.FieldOffset + c.Size - 1))
            << i;
      }
      EXPECT_EQ(kr.IsKeyOfRecord(record.data(), key.data()), !has_null);
      for (const Row& other : rows) {
        if (other == r) continue;
        EXPECT_FALSE(kr.IsKeyOfRecord(h.table.MakeRecord(other).data(), key.data()));
      }
    }
  }
  // In the pages: a key with a NULL written after another key.
  IndexHarness h(256, {{"A", aftInteger, 0}, {"B", aftInteger, 0}});
  h.table.index_def_.Unique = true;
  h.index.Open(h.table.index_def_);
  h.Insert({Value(std::int64_t{0x01020304}), Value(std::int64_t{0x05060708})});
  h.Insert({Value(), Value(std::int64_t{3})});
  h.Insert({Value(std::int64_t{9}), Value()});
  ASSERT_NO_FATAL_FAILURE(h.Verify());
  TKRBBTreePage root = h.index.GetPage(S, h.index.RootPage());
  ASSERT_EQ(root.EntryCount(), 3);
  const std::vector<std::uint8_t> null_first(root.KeyAddr(0), root.KeyAddr(0) + 10);
  const std::vector<std::uint8_t> null_second(root.KeyAddr(1), root.KeyAddr(1) + 10);
  EXPECT_EQ(null_first, (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(null_second, (std::vector<std::uint8_t>{0, 9, 0, 0, 0, 1, 0, 0, 0, 0}));
}

// A write tests a new key and then inserts it: the insert takes the place the test found unless
// the tree changed in between (another key written or deleted), and every insert lands in order.
// Keys of one integer column and of two (negative values among them: both are searched as
// numbers, not as bytes).
TEST(BTreeIndex, InsertsAfterTheirKeyTestLandInPlace) {
  struct Layout {
    std::vector<ColumnSpec> columns;
    Row (*row)(std::int64_t);
  };
  const Layout layouts[] = {
      {{{"NUM", aftInteger, 0}}, [](std::int64_t k) { return Row{Value(k)}; }},
      {{{"A", aftInteger, 0}, {"B", aftInteger, 0}},
       [](std::int64_t k) { return Row{Value(k % 7 - 3), Value(k / 7 - 30)}; }},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.columns.size());
    std::mt19937 rng(11);
    IndexHarness h(128, layout.columns);
    h.table.index_def_.Unique = true;
    h.index.Open(h.table.index_def_);
    std::set<std::int64_t> present;
    for (int step = 0; step < 600; ++step) {
      const std::int64_t key = static_cast<std::int64_t>(rng() % 400);
      const std::vector<std::uint8_t> record = h.table.MakeRecord(layout.row(key));
      const bool free = h.index.IsKeyFree(S, record.data());
      ASSERT_EQ(free, present.count(key) == 0) << key;
      if (!free) {
        // A taken key goes: its row is deleted.
        const auto row = std::find_if(h.rows.begin(), h.rows.end(), [&](const auto& r) { return r.second == layout.row(key); });
        h.Delete(row->first);
        present.erase(key);
        continue;
      }
      // Now and then another write comes between the test and the insert.
      const std::int64_t other = 1000 + step;
      if (step % 3 == 0) {
        h.Insert(layout.row(other));
        present.insert(other);
      }
      h.Insert(layout.row(key));
      present.insert(key);
    }
    ASSERT_NO_FATAL_FAILURE(h.Verify());
  }
}

// Within a table's leaf hold the key test keeps the leaf it found taken, and the insert of that
// key writes it: also when the leaf then splits, when another key was written or a key deleted
// in between (the insert searches again), or when no insert follows (the hold's end gives the
// leaf back). A taken key keeps nothing; no page stays taken once the hold has ended.
TEST(BTreeIndex, ALeafKeptByItsKeyTestServesTheInsertOrIsGivenBack) {
  std::mt19937 rng(17);
  IndexHarness h(128, {{"NUM", aftInteger, 0}});
  h.table.index_def_.Unique = true;
  h.table.holds_leaves_ = true;
  h.index.Open(h.table.index_def_);
  TKRBPageManager& pages = h.table.pages_;
  const auto taken_pages = [&] {
    std::int32_t taken = 0;
    for (std::int32_t no = 0; no < 4096; ++no) {  // beyond every page number the test makes
      if (!pages.IsCached(no)) continue;
      TKRBPagePtr page = pages.GetPage(S, no);
      taken += page->UseCount - 1;
      pages.ReleasePage(page);
    }
    return taken;
  };
  const auto row_of = [&](std::int64_t key) {
    return std::find_if(h.rows.begin(), h.rows.end(),
                        [&](const auto& r) { return std::get<std::int64_t>(*r.second[0]) == key; })->first;
  };
  std::set<std::int64_t> present{100000};  // a tree with a root: an empty one keeps nothing
  h.Insert({Value(std::int64_t{100000})});
  for (int step = 0; step < 900; ++step) {
    const std::int64_t key = static_cast<std::int64_t>(rng() % 500);
    const bool free = h.index.IsKeyFree(S, h.table.MakeRecord({Value(key)}).data());
    ASSERT_EQ(free, present.count(key) == 0) << key;
    ASSERT_EQ(taken_pages(), free ? 1 : 0) << step;
    if (free) {
      switch (step % 4) {
        case 0:
          break;
        case 1: {
          const std::int64_t other = 1000 + step;
          h.Insert({Value(other)});
          present.insert(other);
          break;
        }
        case 2:
          if (!present.empty()) {
            const std::int64_t gone = *present.begin();
            h.Delete(row_of(gone));
            present.erase(gone);
          }
          break;
        case 3:
          h.index.DropKeptLeaf();  // the row failed another check: no insert
          ASSERT_EQ(taken_pages(), 0) << step;
          continue;
      }
      h.Insert({Value(key)});
      present.insert(key);
    }
    h.index.DropKeptLeaf();
    ASSERT_EQ(taken_pages(), 0) << step;
  }
  ASSERT_NO_FATAL_FAILURE(h.Verify());
  for (std::int64_t k = 0; k < 500; ++k)
    ASSERT_EQ(h.index.IsKeyFree(S, h.table.MakeRecord({Value(k)}).data()), present.count(k) == 0) << k;
  h.index.DropKeptLeaf();
}

// Keys written in order go to the last insert's leaf without a search from the root, but only
// while the key lies strictly inside that leaf's range and the tree has not changed otherwise:
// ascending runs (the next key behind the leaf's last one, a key equal to it refused), keys out
// of order (below the leaf's range, or inside another leaf's), leaves split in between, and
// deletes between two inserts. Small pages make a deep tree with many separators to meet.
TEST(BTreeIndex, InsertsInKeyOrderKeepToTheLastLeafOnlyInsideItsRange) {
  IndexHarness h(128, {{"NUM", aftInteger, 0}});
  h.table.index_def_.Unique = true;
  h.index.Open(h.table.index_def_);
  std::set<std::int64_t> present;
  const auto record = [&](std::int64_t key) { return h.table.MakeRecord({Value(key)}); };
  // The key test, then the insert as a write makes them; afterwards the key is taken, and its
  // neighbours (perhaps the separators around its leaf) are as they were.
  const auto write = [&](std::int64_t key) {
    ASSERT_EQ(h.index.IsKeyFree(S, record(key).data()), present.count(key) == 0) << key;
    if (present.count(key) != 0) return;
    h.Insert({Value(key)});
    present.insert(key);
    for (std::int64_t k : {key, key - 1, key + 1})
      ASSERT_EQ(h.index.IsKeyFree(S, record(k).data()), present.count(k) == 0) << key << " " << k;
  };
  for (std::int64_t k = 0; k < 400; k += 2) ASSERT_NO_FATAL_FAILURE(write(k));
  ASSERT_NO_FATAL_FAILURE(h.Verify());
  // Every key there, the separators among them, is taken; the gaps and both ends are free.
  for (std::int64_t k = -1; k <= 400; ++k)
    ASSERT_EQ(h.index.IsKeyFree(S, record(k).data()), present.count(k) == 0) << k;
  for (std::int64_t k = 399; k > 0; k -= 2) ASSERT_NO_FATAL_FAILURE(write(k));
  ASSERT_NO_FATAL_FAILURE(h.Verify());
  // Deletes between ascending inserts, in the leaf being written and elsewhere; keys written
  // twice are refused the second time.
  std::mt19937 rng(5);
  for (std::int64_t k = 400; k < 700; ++k) {
    ASSERT_NO_FATAL_FAILURE(write(k));
    if (k % 7 == 0) {
      ASSERT_NO_FATAL_FAILURE(write(k - 1));
    }
    if (k % 5 == 0) {
      const std::int64_t gone = k % 10 == 0 ? k : static_cast<std::int64_t>(rng() % 400);
      if (present.erase(gone) == 0) continue;
      h.Delete(std::find_if(h.rows.begin(), h.rows.end(), [&](const auto& r) {
                 return std::get<std::int64_t>(*r.second[0]) == gone;
               })->first);
      ASSERT_NO_FATAL_FAILURE(write(gone));
    }
  }
  ASSERT_NO_FATAL_FAILURE(h.Verify());
}

// Runs of equal keys in a non-unique index, written in order: separators equal to the key
// (equal keys on both sides of them) send the insert the full way down.
TEST(BTreeIndex, EqualKeysWrittenInOrderStayInOrder) {
  IndexHarness h(128, {{"NUM", aftInteger, 0}, {"POS", aftInteger, 0}});
  for (std::int64_t k = 0; k < 60; ++k)
    for (int copy = 0; copy < 7; ++copy) h.Insert({Value(k / 3), Value(k % 3)});
  for (std::int64_t k = 59; k >= 0; k -= 4) h.Insert({Value(k / 3), Value(k % 3)});
  ASSERT_NO_FATAL_FAILURE(h.Verify());
}

// Long runs of equal keys, on memory pages and on pages laid out as in the database file:
// entries of equal keys stand in record ID order, and the entry of a deleted or re-keyed row is
// found among them; a run left in another order (as files written before may hold it) is found
// by the walk over the run.
class EqualKeyRuns : public ::testing::TestWithParam<std::pair<std::int32_t, std::int32_t>> {
 protected:
  // Rows whose key is 0, with a few rows of other keys around the run.
  static void Fill(IndexHarness& h, int run) {
    for (int i = 0; i < run; ++i) {
      if (i % 50 == 0) h.Insert({Value(std::int64_t{-1 - i})});
      h.Insert({Value(std::int64_t{0})});
      if (i % 70 == 0) h.Insert({Value(std::int64_t{100000 + i})});
    }
  }
  // The record numbers of the rows of key 0, in index order.
  static std::vector<std::int32_t> Run(IndexHarness& h) {
    std::vector<std::int32_t> out;
    for (std::int32_t row : h.Walk(true))
      if (std::get<std::int64_t>(*h.rows.at(row)[0]) == 0) out.push_back(row);
    return out;
  }
  // Changes the rows of key 0 in random order: two of three get a key of their own, the
  // others go; the model check after every batch.
  static void ChangeAll(IndexHarness& h, std::uint32_t seed) {
    std::vector<std::int32_t> rows = Run(h);
    std::shuffle(rows.begin(), rows.end(), std::mt19937(seed));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i % 3 == 2) {
        h.Delete(rows[i]);
      } else {
        h.Update(rows[i], {Value(std::int64_t{1000 + rows[i]})});
      }
      if (i % 97 == 0) {
        // The record's position among the equal keys: its record number in index order.
        const std::int32_t probe = rows[(i + 1) % rows.size()];
        if (h.rows.count(probe) && std::get<std::int64_t>(*h.rows.at(probe)[0]) == 0) {
          const std::vector<std::int32_t> order = h.Walk(true);
          const auto at = std::find(order.begin(), order.end(), probe) - order.begin() + 1;
          EXPECT_EQ(h.index.GetRecNo(S, TKRBRecordID{probe, 0}, nullptr, h.table.rows_.at(probe).data()), at);
        }
      }
      if (i % 200 == 199) {
        ASSERT_NO_FATAL_FAILURE(h.Verify());
      }
    }
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    EXPECT_TRUE(Run(h).empty());
  }
};

TEST_P(EqualKeyRuns, RowsOfARunAreFoundInRecordOrder) {
  const auto [page_size, header_size] = GetParam();
  IndexHarness h(page_size, {{"NUM", aftInteger, 0}}, header_size);
  Fill(h, 1500);
  ASSERT_NO_FATAL_FAILURE(h.Verify());
  std::vector<std::int32_t> run = Run(h);
  ASSERT_EQ(run.size(), 1500u);
  EXPECT_TRUE(std::is_sorted(run.begin(), run.end()));
  // Rows that leave the run and come back take their places in record order again.
  for (std::size_t i = 0; i < run.size(); i += 7) h.Update(run[i], {Value(std::int64_t{-5})});
  for (std::size_t i = 0; i < run.size(); i += 7) h.Update(run[i], {Value(std::int64_t{0})});
  EXPECT_EQ(Run(h), run);
  ASSERT_NO_FATAL_FAILURE(ChangeAll(h, 5));
}

TEST_P(EqualKeyRuns, RunsInAnotherOrderAreStillFound) {
  const auto [page_size, header_size] = GetParam();
  IndexHarness h(page_size, {{"NUM", aftInteger, 0}}, header_size);
  Fill(h, 1200);
  // The run's record IDs shuffled over its entries, as an earlier placement could leave them.
  std::vector<TKRBRecordID> ids;
  std::vector<std::pair<std::int32_t, std::int32_t>> entries;  // (leaf, entry)
  {
    TKRBKeyPath path;
    ASSERT_TRUE(h.index.GoFirst(S, path));
    for (std::int32_t page_no = path.Last().PageNo; page_no != -1;) {
      TKRBBTreePage leaf = h.index.GetPage(S, page_no);
      for (std::int32_t i = 0; i < leaf.EntryCount(); ++i) {
        const TKRBRecordID id = leaf.EntryRecordID(i);
        if (std::get<std::int64_t>(*h.rows.at(id.PageNo)[0]) != 0) continue;
        ids.push_back(id);
        entries.emplace_back(page_no, i);
      }
      page_no = leaf.NextPage();
    }
  }
  ASSERT_EQ(ids.size(), 1200u);
  std::shuffle(ids.begin(), ids.end(), std::mt19937(9));
  for (std::size_t k = 0; k < ids.size(); ++k) {
    TKRBBTreePage leaf = h.index.GetPage(S, entries[k].first);
    StoreRecordID(leaf.DataAddr(entries[k].second), ids[k]);
    leaf.SetDirty(true);
  }
  h.table.pages_.CommitPages(S);
  ASSERT_NO_FATAL_FAILURE(h.Verify());
  // New rows join the run, and every row of it is found again.
  for (int i = 0; i < 100; ++i) h.Insert({Value(std::int64_t{0})});
  ASSERT_NO_FATAL_FAILURE(h.Verify());
  ASSERT_NO_FATAL_FAILURE(ChangeAll(h, 13));
}

INSTANTIATE_TEST_SUITE_P(PageLayouts, EqualKeyRuns,
                         ::testing::Values(std::pair{128, 0}, std::pair{4096, 0}, std::pair{168, 40},
                                           std::pair{4096, 40}));

// Equal keys on both sides of an equal separator (an index marked unique over rows written
// without the test): the key counts as taken while one is left, also when the leaf that an
// insert of it goes to has none.
TEST(BTreeIndex, KeyTestSeesEqualKeysLeftOfTheWay) {
  // 256-byte pages hold 21 entries of an integer key: the 22nd splits the leaf between the
  // two 7s, and 7 becomes the separator.
  IndexHarness h(256, {{"NUM", aftInteger, 0}});
  h.table.index_def_.Unique = true;
  h.index.Open(h.table.index_def_);
  for (std::int64_t k = -3; k <= 6; ++k) h.Insert({Value(k)});
  h.Insert({Value(std::int64_t{7})});
  h.Insert({Value(std::int64_t{7})});
  for (std::int64_t k = 8; k <= 25; ++k) h.Insert({Value(k)});
  std::int32_t right_seven;
  {
    TKRBBTreePage root = h.index.GetPage(S, h.index.RootPage());
    ASSERT_EQ(root.EntryCount(), 2);
    TKRBBTreePage right = h.index.GetPage(S, root.ChildPage(1));
    right_seven = right.EntryRecordID(0).PageNo;
    ASSERT_EQ(std::get<std::int64_t>(*h.rows.at(right_seven)[0]), 7);
  }
  const std::vector<std::uint8_t> seven = h.table.MakeRecord({Value(std::int64_t{7})});
  h.Delete(right_seven);
  // The last insert went to the right leaf, whose range starts at the separator 7: a key equal
  // to it is not looked for there alone.
  h.Insert({Value(std::int64_t{26})});
  EXPECT_FALSE(h.index.IsKeyFree(S, seven.data()));
  h.Delete(std::find_if(h.rows.begin(), h.rows.end(), [](const auto& r) {
             return std::get<std::int64_t>(*r.second[0]) == 7;
           })->first);
  EXPECT_TRUE(h.index.IsKeyFree(S, seven.data()));
  h.Insert({Value(std::int64_t{7})});
  ASSERT_NO_FATAL_FAILURE(h.Verify());
}

TEST(BTreeIndex, BuildIndexesTheStoredRows) {
  TestTable t(128, {{"NUM", aftInteger, 0}});
  for (int i = 0; i < 100; ++i) t.AddRow(t.MakeRecord({Value(std::int64_t{99 - i})}));
  TKRBBTreeIndex index(&t);
  TestTable::Cursor building(t);
  TKRBIndexDef def;
  def.Assign(t.index_def_);
  index.Build(building, def);
  EXPECT_NE(def.RootPage, -1);
  EXPECT_EQ(def.RootPage, index.RootPage());
  t.pages_.CommitPages(S);
  index.CheckIntegrity(S);
  TKRBKeyPath path;
  ASSERT_TRUE(index.GoFirst(S, path));
  EXPECT_EQ(index.ReadRecordID(S, path).PageNo, 100);  // key 0
  ASSERT_TRUE(index.GoLast(S, path));
  EXPECT_EQ(index.ReadRecordID(S, path).PageNo, 1);  // key 99
}

TEST(BTreeIndex, CountKeysInRangeEstimatesWithinBounds) {
  IndexHarness h(256, {{"NUM", aftInteger, 0}});
  std::vector<int> keys(2000);
  for (int i = 0; i < 2000; ++i) keys[static_cast<std::size_t>(i)] = i;
  std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
  for (int k : keys) h.Insert({Value(std::int64_t{k})});
  std::vector<std::uint8_t> lo = h.table.MakeRecord({Value(std::int64_t{500})});
  std::vector<std::uint8_t> hi = h.table.MakeRecord({Value(std::int64_t{1499})});
  TKRBScanSearchCondition from, to;
  from.Kind = sckGreaterOrEqual;
  from.KeyBuffer = lo.data();
  from.KeyFieldCount = 1;
  to.Kind = sckLessOrEqual;
  to.KeyBuffer = hi.data();
  to.KeyFieldCount = 1;
  std::int64_t n = h.index.CountKeysInRange(S, &to, &from, 2000);
  EXPECT_NEAR(static_cast<double>(n), 1000.0, 100.0);
  from.Kind = sckGreaterOrEqual;
  std::vector<std::uint8_t> none = h.table.MakeRecord({Value(std::int64_t{5000})});
  from.KeyBuffer = none.data();
  EXPECT_EQ(h.index.CountKeysInRange(S, &from, &to, 2000), 0);
}

TEST(BTreeIndex, KeyPathBeyond32LevelsIsRefused) {
  TKRBKeyPath path;
  for (int i = 0; i < 32; ++i) path.AddItem(i, 0, 1);
  EXPECT_ENGINE_ERROR(path.AddItem(32, 0, 1), 11660);
}

}  // namespace
}  // namespace krb
