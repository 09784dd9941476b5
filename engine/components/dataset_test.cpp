/*
 * Drives the engine's table component through its public dataset interface and checks what a
 * caller sees: field values, positions, record counts, error texts and native error codes. The
 * fixture's cases run twice, once with the parameter false and once with true, which picks the
 * kind of database behind them. SetUp creates the table and binds `t` to it but leaves it closed,
 * so a case either calls Fill, which opens it and posts three rows, or opens it itself. Cases that
 * change indexes or structure usually do so between a Close and the next Open. Handlers hung on
 * the component or the table reach the test's locals by reference and must not run once those are
 * gone. Temporary tables are checked at the end, outside the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/components/component_errors.h"
#include "engine/components/component_test_support.h"
#include "engine/foundation/memory_stream.h"
#include "engine/sql/sql_expression.h"
#include "engine/storage/local_cursor.h"
#include "platform/db/data_source.h"

namespace krb::componenttest {
namespace {

// Each test gets a fresh ANIMALS table, in memory or in a database file.
class TableTest : public ::testing::TestWithParam<bool> {
 protected:
  // The component is opened before the table is created and stays open for the test. A case that
  // counts connections has to close it first.
  void SetUp() override {
    component = db.Component();
    component->Open();
    CreateAnimals(db.Alias(), name);
    UseTable(t, db.Alias(), name);
  }
  // The order matters: closing the table gives up its hold on the database component, which is
  // destroyed next.
  void TearDown() override {
    t.Close();
    component.reset();
  }
  // Leaves the table open on Hansi, with the IDs 1, 2 and 3 given by the autoincrement column. The
  // three orders differ, so a test can tell which one is in force: Kiki, Bella, Hansi as inserted,
  // Bella, Hansi, Kiki by name, and Hansi, Kiki, Bella by points (90, 93, 95).
  void Fill() {
    t.Open();
    AddAnimal(t, "Kiki", 93);
    AddAnimal(t, "Bella", 95);
    AddAnimal(t, "Hansi", 90);
  }

  // Declared first and so destroyed last: the component and the table below it go while the
  // database is still there.
  TestDatabase db{GetParam()};
  std::unique_ptr<TKRBDatabase> component;
  std::string name = Fresh("ANIMALS");
  TKRBTable t;
};

// With no record to stand on, First lands at the end at once and the record number is -1; real
// numbers start at 1.
TEST_P(TableTest, EmptyTable) {
  t.Open();
  EXPECT_EQ(t.RecordCount(), 0);
  t.First();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecNo(), -1);
}

// ID and CLASS are not set here. The engine fills them in while posting, so the dataset has to
// show the stored record afterwards and not the buffer the caller filled, without a Refresh.
TEST_P(TableTest, EngineFilledValuesAreVisibleRightAfterPost) {
  t.Open();
  t.Append();
  t.FieldByName("NAME").SetAsString("Kiki");
  t.Post();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);  // autoincrement
  EXPECT_EQ(t.FieldByName("CLASS").AsString(), "A");  // default
  AddAnimal(t, "Bella", 95);
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 2);
  EXPECT_EQ(t.GetLastAutoincValue("ID"), 2);
}

// A walk over the three rows, then a change and a delete at the same position. Posting an edit has
// to leave the dataset on the edited row, because the Delete that follows relies on it to remove
// Bella.
TEST_P(TableTest, WalksEditsAndDeletes) {
  Fill();
  EXPECT_EQ(t.RecordCount(), 3);
  t.First();
  std::vector<std::string> names;
  for (; !t.Eof(); t.Next()) names.push_back(t.FieldByName("NAME").AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"Kiki", "Bella", "Hansi"}));
  t.First();
  t.Next();
  EXPECT_EQ(t.RecNo(), 2);
  t.Edit();
  t.FieldByName("POINTS").SetAsInteger(96);
  t.Post();
  EXPECT_EQ(t.FieldByName("POINTS").AsInteger(), 96);
  t.Delete();
  EXPECT_EQ(t.RecordCount(), 2);
  // Reopening drops the record buffers, so the walk back reads the table itself. Prior from Hansi
  // has to step over the place Bella held and reach Kiki.
  t.Close();
  t.Open();
  t.Last();
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Hansi");
  t.Prior();
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Kiki");
}

// Bookmarks have to find their record after the cursor has moved on, compare in record order, and
// turn invalid when their record is deleted.
TEST_P(TableTest, BookmarksAndRecordNumbers) {
  Fill();
  t.First();
  t.Next();
  const db::TBookmark second = t.GetBookmark();
  t.Last();
  const db::TBookmark third = t.GetBookmark();
  EXPECT_EQ(t.CompareBookmarks(second, third), -1);
  EXPECT_EQ(t.CompareBookmarks(third, second), 1);
  EXPECT_EQ(t.CompareBookmarks({}, {}), 0);
  // An empty bookmark sorts behind a real one, and two empty ones are equal. Swapping the
  // arguments therefore just flips the sign.
  EXPECT_EQ(t.CompareBookmarks({}, second), 1);
  EXPECT_EQ(t.CompareBookmarks(second, {}), -1);
  t.GotoBookmark(second);
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Bella");
  EXPECT_TRUE(t.BookmarkValid(second));
  t.Delete();
  EXPECT_FALSE(t.BookmarkValid(second));
  // Record numbers close up after a delete: Hansi was number 3 and is now number 2.
  t.SetRecNo(2);
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Hansi");
  EXPECT_ENGINE_ERROR(t.SetRecNo(0), 17006);
}

// The texts the dataset makes of the cursor's edit outcomes.
TEST_P(TableTest, RefusedPostsReportTheEnginesText) {
  Fill();
  t.Append();  // NAME is required: the constraint check refuses (-8)
  t.FieldByName("POINTS").SetAsInteger(1);
  const std::string not_null = MessageOf([&] { t.Post(); });
  EXPECT_FALSE(not_null.empty());
  EXPECT_EQ(t.State(), db::dsInsert);  // the edit stays open, the buffer unchanged
  EXPECT_EQ(t.FieldByName("POINTS").AsInteger(), 1);
  // Drops the refused insert, so the second half starts again from browse state.
  t.Cancel();
  t.First();
  t.Edit();  // a duplicate primary key is refused by the table (-1)
  // ID 2 belongs to Bella, so posting Kiki's row with it would give two rows the same primary key.
  t.FieldByName("ID").SetAsInteger(2);
  const std::string duplicate = MessageOf([&] { t.Post(); });
  EXPECT_FALSE(duplicate.empty());
  EXPECT_EQ(t.State(), db::dsEdit);
  t.Cancel();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
  EXPECT_EQ(t.RecordCount(), 3);
}

// The value lists follow the table's field order, starting at 0: index 1 is NAME and index 2 is
// CLASS. An update runs the before event, stores the record and runs the after event; a before
// event that sets its abort flag stops the operation with an error.
TEST_P(TableTest, RecordEventsSeeTheValuesAndCanVeto) {
  Fill();
  std::string before, after;
  component->BeforeUpdateRecord = [&](TKRBDataSet& sender, const std::string& table, const TKRBArrayOfTKRBVariant& old_values,
                                      const TKRBArrayOfTKRBVariant&, bool&) {
    before = old_values[1]->AsString();
    EXPECT_EQ(table, name);
    // The handler writes to the record while it is being posted. The new values therefore have to
    // be collected again after this event, or the after event would report the old CLASS.
    sender.FieldByName("CLASS").SetAsString("B");  // refill: the after event sees it
  };
  component->AfterUpdateRecord = [&](TKRBDataSet&, const std::string&, const TKRBArrayOfTKRBVariant&,
                                     const TKRBArrayOfTKRBVariant& new_values) { after = new_values[2]->AsString(); };
  t.First();
  t.Edit();
  t.FieldByName("POINTS").SetAsInteger(97);
  t.Post();
  EXPECT_EQ(before, "Kiki");
  EXPECT_EQ(after, "B");
  component->BeforeDeleteRecord = [](TKRBDataSet&, const std::string&, const TKRBArrayOfTKRBVariant&, bool& abort) {
    abort = true;
  };
  // The veto surfaces as an exception from Delete itself, and the row stays: the count is still 3.
  EXPECT_EQ(MessageOf([&] { t.Delete(); }), "Delete record is blocked by database event");
  EXPECT_EQ(t.RecordCount(), 3);
  // The handler vetoes whatever delete reaches it, so it is taken off before teardown.
  component->BeforeDeleteRecord = nullptr;
}

// Covers the search options one at a time, then a search over two fields, then Lookup. The
// position after each call matters as much as its result, since later lines check the record a
// former search left current.
TEST_P(TableTest, LocateAndLookup) {
  Fill();
  t.First();
  EXPECT_TRUE(t.Locate("NAME", db::Variant("Bel"), {db::loPartialKey}));
  EXPECT_EQ(t.FieldByName("POINTS").AsInteger(), 95);
  EXPECT_TRUE(t.Locate("NAME", db::Variant("HANSI"), {db::loCaseInsensitive}));
  EXPECT_EQ(t.FieldByName("POINTS").AsInteger(), 90);
  EXPECT_FALSE(t.Locate("NAME", db::Variant("hansi"), {}));
  EXPECT_FALSE(t.Locate("NAME", db::Variant("Nobody"), {db::loPartialKey}));
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Hansi");  // a failed search keeps the position
  // Several key fields take an array of values in the order of the names: NAME is compared with
  // "Kiki" and POINTS with 93.
  EXPECT_TRUE(t.Locate("NAME;POINTS", db::Variant::Array({db::Variant("Kiki"), db::Variant(93)}), {}));
  EXPECT_EQ(t.Lookup("NAME", db::Variant("Bella"), "POINTS").AsInteger(), 95);
  EXPECT_TRUE(t.Lookup("NAME", db::Variant("Nobody"), "POINTS").IsNull());
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Kiki");  // Lookup does not move
}

TEST_P(TableTest, OnFilterRecordHidesRecordsAndItsExceptionFailsTheRead) {
  Fill();
  // Of the points 93, 95 and 90 the last one fails the test, so Hansi is hidden.
  t.SetOnFilterRecord([](db::TDataSet& d, bool& accept) { accept = d.FieldByName("POINTS").AsInteger() > 91; });
  t.SetFiltered(true);
  std::vector<std::string> names;
  for (t.First(); !t.Eof(); t.Next()) names.push_back(t.FieldByName("NAME").AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"Kiki", "Bella"}));
  const auto broken = [](db::TDataSet&, bool&) { throw rtl::Exception("filter broke"); };
  // Filtering is already on, so setting a handler reads records again at once, and the setter
  // itself throws what the handler throws. The handler stays installed all the same, which is why
  // the next First fails too.
  EXPECT_EQ(MessageOf([&] { t.SetOnFilterRecord(broken); }), "filter broke");
  EXPECT_EQ(MessageOf([&] { t.First(); }), "filter broke");
  // Filtered is still true here; without a handler or a filter text there is nothing to reject a
  // record, and all three come back.
  t.SetOnFilterRecord(nullptr);
  t.First();
  EXPECT_EQ(t.RecordCount(), 3);
}

TEST_P(TableTest, IndexesAddDropAndExclusivity) {
  Fill();
  t.Close();
  t.AddIndex("BY_NAME", "NAME");  // closed: opened exclusively for the operation
  EXPECT_EQ(MessageOf([&] { t.AddIndex("BY_NAME", "NAME"); }),
            "Cannot create index 'BY_NAME'. Index already exists - Native error: 20022");
  // An empty index name and an empty field list are refused with different codes, the name being
  // the first argument and the fields the second.
  EXPECT_ENGINE_ERROR(t.AddIndex("", "NAME"), 17014);
  EXPECT_ENGINE_ERROR(t.AddIndex("X", ""), 17015);
  t.SetIndexName("BY_NAME");
  t.Open();
  t.First();
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Bella");
  // The rule differs by storage: an open table in a database file refuses a new index unless it
  // was opened exclusively, while a memory table takes it.
  if (db.OnDisk()) {
    EXPECT_ENGINE_ERROR(t.AddIndex("BY_POINTS", "POINTS"), 17013);  // open, not exclusive
  } else {
    t.AddIndex("BY_POINTS", "POINTS");  // memory tables need no exclusive open
  }
  t.Close();
  // The table must stop naming the index before it is dropped, or the next Open would ask for an
  // index that is gone.
  t.SetIndexName("");
  t.DeleteIndex("BY_NAME");
  EXPECT_EQ(MessageOf([&] { t.DeleteIndex("BY_NAME"); }),
            "Cannot delete index 'BY_NAME'. Index not found - Native error: 20021");
  t.SetIndexFieldNames("NAME");
  EXPECT_NE(NativeCodeOf([&] { t.Open(); }), 0);  // no index over NAME any more
}

// Key searches and ranges work on the current index, here BY_POINTS over the values 90, 93, 95 and
// 95. Between SetKey and GotoKey, assignments to fields fill a key buffer and leave the record
// alone.
TEST_P(TableTest, SetKeyGotoKeyAndRanges) {
  Fill();
  AddAnimal(t, "Moritz", 95);
  t.Close();
  t.AddIndex("BY_POINTS", "POINTS");
  t.SetIndexFieldNames("POINTS");
  t.Open();
  t.SetKey();
  t.FieldByName("POINTS").SetAsInteger(95);
  EXPECT_TRUE(t.GotoKey());
  EXPECT_EQ(t.FieldByName("POINTS").AsInteger(), 95);
  t.SetKey();
  t.FieldByName("POINTS").SetAsInteger(50);
  // No row has 50 points. The failed search leaves the table on the record with 95 that the search
  // before it found.
  EXPECT_FALSE(t.GotoKey());
  EXPECT_EQ(t.FieldByName("POINTS").AsInteger(), 95);
  t.SetKey();
  EXPECT_ENGINE_ERROR(t.FieldByName("NAME").SetAsString("x"), 17009);  // not an index field
  // The refused assignment leaves the table in set-key state; Cancel ends it before the range is
  // set up.
  t.Cancel();
  t.SetRangeStart();
  t.FieldByName("POINTS").SetAsInteger(93);
  t.SetRangeEnd();
  t.FieldByName("POINTS").SetAsInteger(95);
  t.ApplyRange();
  // Both ends of a range belong to it: 93, 95 and 95 lie inside, 90 does not.
  EXPECT_EQ(t.RecordCount(), 3);
  t.CancelRange();
  EXPECT_EQ(t.RecordCount(), 4);
}

// The names of the records the dataset shows, in order.
std::vector<std::string> Names(TKRBTable& t) {
  std::vector<std::string> names;
  // Starts over from the first record and ends at Eof, so a caller that needs a position has to
  // set it again afterwards.
  for (t.First(); !t.Eof(); t.Next()) names.push_back(t.FieldByName("NAME").AsString());
  return names;
}

TEST_P(TableTest, FilterTextsCompareTrailingStarsAsPrefixesUnlessToldNot) {
  Fill();
  // A star at the end of the text makes the comparison one of prefixes: "Kiki" starts with "Ki"
  // and passes.
  t.SetFilter("NAME = 'Ki*'");
  t.SetFiltered(true);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"Kiki"}));
  // The star now counts as an ordinary character, and no animal is called "Ki*". The records shown
  // change at once, without Filtered being set again.
  t.SetFilterOptions({db::foNoPartialCompare});
  EXPECT_TRUE(Names(t).empty());
  // The options are replaced as a whole, so this also brings prefix comparison back; "ha*" then
  // finds "Hansi" whatever the case.
  t.SetFilterOptions({db::foCaseInsensitive});
  t.SetFilter("NAME = 'ha*'");
  EXPECT_EQ(Names(t), (std::vector<std::string>{"Hansi"}));
}

TEST_P(TableTest, FindWalksTheRecordsThatPassTheFilterText) {
  Fill();
  AddAnimal(t, "Moritz", 96);
  // Unfiltered: the filter text serves the find operations only.
  t.SetFilter("POINTS >= 93");
  // The text "POINTS >= 93" is set but Filtered is off, so Hansi with 90 points still counts.
  EXPECT_EQ(t.RecordCount(), 4);
  ASSERT_TRUE(t.FindFirst());
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Kiki");
  ASSERT_TRUE(t.FindNext());
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Bella");
  ASSERT_TRUE(t.FindNext());
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Moritz");
  // Nothing passes behind Moritz, and the failed find stays on him instead of running to the end.
  EXPECT_FALSE(t.FindNext());
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Moritz");
  ASSERT_TRUE(t.FindLast());
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Moritz");
  // Hansi stands between Moritz and Bella but has 90 points, so the backward search passes over
  // the row.
  ASSERT_TRUE(t.FindPrior());
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Bella");
  EXPECT_TRUE(t.Found());
  // The finds apply the filter text just for their own search. If it stayed on the cursor, Hansi
  // would be absent from this walk.
  EXPECT_EQ(Names(t), (std::vector<std::string>{"Kiki", "Bella", "Hansi", "Moritz"}));
  t.SetFilter("POINTS > 100");
  EXPECT_FALSE(t.FindFirst());
  EXPECT_FALSE(t.Found());
}

// Three tables are open on the same data: `t` with a filter, `ranged` with an index range and
// `other`, which makes the changes. Refresh has to read the rows again and also apply the filter
// and the range to them afresh.
TEST_P(TableTest, RefreshShowsWhatOthersPostedWithinFilterAndRange) {
  Fill();
  t.Close();
  t.AddIndex("BY_POINTS", "POINTS");
  TKRBTable ranged;
  UseTable(ranged, db.Alias(), name);
  ranged.SetIndexFieldNames("POINTS");
  ranged.Open();
  ranged.SetRangeStart();
  ranged.FieldByName("POINTS").SetAsInteger(93);
  ranged.SetRangeEnd();
  ranged.FieldByName("POINTS").SetAsInteger(99);
  ranged.ApplyRange();
  t.SetFilter("POINTS > 91");
  t.SetFiltered(true);
  t.Open();
  // Both lists come out alike because points order (93, 95) agrees with the order of insertion for
  // these two rows.
  EXPECT_EQ(Names(t), (std::vector<std::string>{"Kiki", "Bella"}));
  EXPECT_EQ(Names(ranged), (std::vector<std::string>{"Kiki", "Bella"}));
  TKRBTable other;
  UseTable(other, db.Alias(), name);
  other.Open();
  AddAnimal(other, "Moritz", 96);
  other.First();
  other.Edit();  // Kiki drops out of both
  other.FieldByName("POINTS").SetAsInteger(80);
  other.Post();
  // Kiki now has 80 points, which fails "POINTS > 91" and lies below the range start of 93. Moritz
  // with 96 passes both, so each table loses one row and gains one.
  t.Refresh();
  ranged.Refresh();
  EXPECT_EQ(Names(t), (std::vector<std::string>{"Bella", "Moritz"}));
  EXPECT_EQ(Names(ranged), (std::vector<std::string>{"Bella", "Moritz"}));
}

TEST_P(TableTest, SetRecNoLandsOnTheRecordWithAGridAttached) {
  Fill();
  AddAnimal(t, "Moritz", 96);
  AddAnimal(t, "Lotte", 91);
  db::TDataSource source(&t);
  db::TDataLink grid;
  // The window holds 3 of the 5 records, so a jump may land outside what is buffered. The sequence
  // 4, 2, 5, 1, 3 moves in both directions and touches both ends.
  grid.SetBufferCount(3);
  grid.SetDataSource(&source);
  t.First();
  for (int n : {4, 2, 5, 1, 3}) {
    t.SetRecNo(n);
    EXPECT_EQ(t.RecNo(), n);
    EXPECT_EQ(t.FieldByName("NAME").AsString(), (std::vector<std::string>{"Kiki", "Bella", "Hansi", "Moritz", "Lotte"}[n - 1]));
  }
  // Takes the link off while the source it points to is still alive.
  grid.SetDataSource(nullptr);
}

// No before event is set here. The old values have to be collected before the record is stored
// even when the after event is the single listener, since they cannot be read from the row
// afterwards.
TEST_P(TableTest, AfterUpdateRecordAloneSeesTheOldValues) {
  Fill();
  std::string old_name, new_name;
  component->AfterUpdateRecord = [&](TKRBDataSet&, const std::string&, const TKRBArrayOfTKRBVariant& old_values,
                                     const TKRBArrayOfTKRBVariant& new_values) {
    // A null is turned into a visible text, so an old value that was not collected shows up as a
    // plain mismatch with "Kiki".
    old_name = old_values[1]->IsNull() ? "<null>" : old_values[1]->AsString();
    new_name = new_values[1]->AsString();
  };
  t.First();
  t.Edit();
  t.FieldByName("NAME").SetAsString("Kira");
  t.Post();
  EXPECT_EQ(old_name, "Kiki");
  EXPECT_EQ(new_name, "Kira");
  // The handler refers to the two local strings and is removed before they go out of scope.
  component->AfterUpdateRecord = nullptr;
}

// A search on every column of the primary key finds its one row, and nothing the dataset's
// filter or range leaves out.
TEST_P(TableTest, GotoKeyOnTheWholePrimaryKeyKeepsToTheFilterAndTheRange) {
  Fill();
  t.Close();
  // The table is switched to the primary key's index by name, because natural order has no key for
  // GotoKey to search.
  t.SetIndexName("PK_" + name);
  t.Open();
  // One complete key search: enter set-key state, fill the single key field, search. The result
  // says whether a row was found and made current.
  const auto go_to = [&](int id) {
    t.SetKey();
    t.FieldByName("ID").SetAsInteger(id);
    return t.GotoKey();
  };
  EXPECT_TRUE(go_to(2));
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Bella");
  EXPECT_FALSE(go_to(7));
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Bella");
  t.SetFilter("POINTS > 92");
  t.SetFiltered(true);
  // The row with ID 3 exists and its key matches in full. It still must not be found, because the
  // filter is checked after the key.
  EXPECT_FALSE(go_to(3));  // Hansi, 90 points
  EXPECT_TRUE(go_to(1));
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Kiki");
  // Filtering goes off first, so that the range alone decides the last two searches. ID 1 lies
  // outside 2 to 3 and is missed, although the filter had let it through.
  t.SetFiltered(false);
  t.SetRangeStart();
  t.FieldByName("ID").SetAsInteger(2);
  t.SetRangeEnd();
  t.FieldByName("ID").SetAsInteger(3);
  t.ApplyRange();
  EXPECT_FALSE(go_to(1));
  EXPECT_TRUE(go_to(3));
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Hansi");
}

// The index ignores case, and the search has to compare in the same way: "hansi" would not equal
// the stored "Hansi" byte for byte.
TEST_P(TableTest, GotoKeyComparesAsACaseInsensitiveIndexDoes) {
  Fill();
  t.Close();
  t.AddIndex("BY_NAME", "NAME", {db::ixCaseInsensitive});
  t.SetIndexName("BY_NAME");
  t.Open();
  t.First();
  t.SetKey();
  t.FieldByName("NAME").SetAsString("hansi");
  EXPECT_TRUE(t.GotoKey());
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Hansi");
  t.SetKey();
  t.FieldByName("NAME").SetAsString("Moritz");
  EXPECT_FALSE(t.GotoKey());
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Hansi");
  // In natural order there is no key to search.
  t.SetIndexName("");
  t.SetKey();
  t.FieldByName("NAME").SetAsString("Bella");
  EXPECT_ENGINE_ERROR(t.GotoKey(), 10388);
}

TEST_P(TableTest, DisconnectEventsFireOnceWhenTheDatasetsReleaseTheComponent) {
  Fill();
  t.Close();
  // SetUp opened the component, which is a use of its own. Closing it here leaves the dataset's
  // connection as the single one that can end.
  component->Close();
  component->SetKeepConnection(false);
  int before = 0, after = 0;
  component->BeforeDisconnect = [&](TKRBDatabase&) { ++before; };
  component->AfterDisconnect = [&](TKRBDatabase&) { ++after; };
  t.Open();  // the dataset's connect is the component's only use
  ASSERT_TRUE(component->Connected());
  // Closing the component closes its datasets, and the last dataset to let go can itself end the
  // connection. Both ways lead to the disconnect events, so the counts of 1 show that they do not
  // fire twice.
  component->Close();
  EXPECT_FALSE(t.Active());
  EXPECT_FALSE(component->Connected());
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
}

TEST_P(TableTest, RestructureReportsItsProgressAndAnAbortKeepsTheOriginal) {
  Fill();
  // Adds 200 rows to the 3 of Fill, which makes the copy long enough to report progress between
  // its start and its end.
  for (int i = 0; i < 200; ++i) AddAnimal(t, "Tier" + std::to_string(i), 80);
  t.Close();
  std::vector<double> seen;
  t.OnProgress = [&](TKRBTable& sender, double progress, TKRBTableOperation operation, bool&) {
    EXPECT_EQ(&sender, &t);
    EXPECT_EQ(operation, TKRBTableOperation::Restructure);
    seen.push_back(progress);
  };
  AddRingColumn(t);
  std::string log;
  ASSERT_TRUE(t.RestructureTable(log)) << log;
  // At least one report has to come between the 0 at the start and the 100 at the end, and the
  // values may not go backwards.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // An abort halfway fails the restructure and leaves the table as it was.
  t.OnProgress = [](TKRBTable&, double progress, TKRBTableOperation, bool& abort) { abort = progress >= 50; };
  AddField(t.RestructureAdvFieldDefs, "NOTE", aftChar, 30);
  log.clear();
  EXPECT_FALSE(t.RestructureTable(log));
  EXPECT_NE(log.find("Operation aborted"), std::string::npos) << log;
  t.OnProgress = nullptr;
  t.Open();
  EXPECT_EQ(t.FindField("NOTE"), nullptr);
  // RING came with the first restructure, which succeeded, and has to survive the aborted second
  // one. All 203 rows are still there as well.
  EXPECT_NE(t.FindField("RING"), nullptr);
  EXPECT_EQ(t.RecordCount(), 203);
}

TEST_P(TableTest, RenameFieldKeepsTheRowsAndRefusesWhatItCannotDo) {
  Fill();
  t.Close();
  t.RenameField("POINTS", "PUNKTE");
  EXPECT_ENGINE_ERROR(t.RenameField("WINGS", "FLUEGEL"), 30343);
  // The earlier rename already gave a column the name PUNKTE, so NAME cannot take it.
  EXPECT_ENGINE_ERROR(t.RenameField("NAME", "PUNKTE"), 30344);
  EXPECT_ENGINE_ERROR(t.RenameField("ID", "NR"), 11489);  // the primary index includes it
  t.Open();
  EXPECT_EQ(t.FindField("POINTS"), nullptr);
  t.First();
  EXPECT_EQ(t.FieldByName("PUNKTE").AsInteger(), 93);
}

TEST_P(TableTest, FieldListsTakeCommasAsWellAsSemicolons) {
  Fill();
  t.Close();
  t.AddIndex("BY_CLASS_POINTS", "CLASS, POINTS");
  t.SetIndexFieldNames("CLASS,POINTS");
  t.Open();
  // Where the classes are equal the second index field decides, which gives 90, 93, 95.
  EXPECT_EQ(Names(t), (std::vector<std::string>{"Hansi", "Kiki", "Bella"}));
  EXPECT_EQ(t.CurrentVersion(), "4.97 ");
  t.Last();
  const db::TBookmark bookmark = t.GetBookmark();
  const TKRBRecordID id = t.GetCurrentRecordID();
  ASSERT_EQ(bookmark.size(), 7u);
  // The start of the bookmark has to load as the very identifier the cursor reports for the same
  // record, page and item alike.
  EXPECT_EQ(LoadRecordID(reinterpret_cast<const std::uint8_t*>(bookmark.data())).PageNo, id.PageNo);
  EXPECT_EQ(LoadRecordID(reinterpret_cast<const std::uint8_t*>(bookmark.data())).ItemNo, id.ItemNo);
  t.Close();
  // Closing the table destroyed its cursor, so there is no position left to report.
  EXPECT_ENGINE_ERROR(t.GetCurrentRecordID(), 17001);
}

TEST_P(TableTest, ADetailTableFollowsItsMasterAndItsNewRecordsTakeTheMastersKey) {
  Fill();
  TKRBTable entries;
  CreateTestTable(entries, db.Alias(), Fresh("ENTRIES"), {{"ANIMAL", aftInteger}, {"CAGE", aftInteger}});
  entries.AddIndex("BY_ANIMAL", "ANIMAL");
  entries.Open();
  for (auto [animal, cage] : {std::pair{1, 10}, std::pair{2, 20}, std::pair{1, 11}, std::pair{3, 30}}) {
    entries.Append();
    entries.FieldByName("ANIMAL").SetAsInteger(animal);
    entries.FieldByName("CAGE").SetAsInteger(cage);
    entries.Post();
  }
  entries.Close();
  db::TDataSource source(&t);
  // The link works through the detail's current index: its field ANIMAL is matched with the
  // master's ID. The index over ANIMAL therefore has to exist and be chosen before the table
  // opens.
  entries.SetIndexFieldNames("ANIMAL");
  entries.SetMasterSource(&source);
  entries.SetMasterFields("ID");
  entries.Open();
  auto cages = [&] {
    std::vector<int> out;
    for (entries.First(); !entries.Eof(); entries.Next()) out.push_back(entries.FieldByName("CAGE").AsInteger());
    std::sort(out.begin(), out.end());  // equal keys come in no set order
    return out;
  };
  t.First();  // Kiki, ID 1
  EXPECT_EQ(cages(), (std::vector<int>{10, 11}));
  t.Next();  // Bella, ID 2
  EXPECT_EQ(cages(), (std::vector<int>{20}));
  // ANIMAL is left unset on purpose; the new record takes 2 from the master, which stands on
  // Bella. Otherwise the row would drop out of the very range it was added to.
  entries.Append();
  entries.FieldByName("CAGE").SetAsInteger(21);
  entries.Post();
  EXPECT_EQ(entries.FieldByName("ANIMAL").AsInteger(), 2);
  EXPECT_EQ(cages(), (std::vector<int>{20, 21}));
  t.Last();  // Hansi, ID 3
  EXPECT_EQ(cages(), (std::vector<int>{30}));
  entries.SetMasterSource(nullptr);  // the link goes: every record again
  // Four entries from the setup and the one appended through the link make five.
  EXPECT_EQ(entries.RecordCount(), 5);
  // A table that was its own master would have to follow itself, so the assignment is refused.
  db::TDataSource own(&entries);
  EXPECT_THROW(entries.SetMasterSource(&own), rtl::Exception);
}

TEST_P(TableTest, DateTimeAndSingleRoundTrips) {
  TKRBTable v;
  CreateTestTable(v, db.Alias(), Fresh("VALUES"),
                  {{"D", aftDate}, {"T", aftTime}, {"TS", aftDateTime}, {"S", aftSingle}});
  v.Open();
  const double day = 46005;  // 13.12.2025
  // A time is a fraction of a day. This is the last millisecond of it, 86399999 of 86400000, where
  // rounding up would give midnight of the next day.
  const double last_ms = (86400000.0 - 1) / 86400000.0;
  v.Append();
  v.FieldByName("D").SetAsDateTime(day);
  v.FieldByName("T").SetAsDateTime(last_ms);
  v.FieldByName("TS").SetAsDateTime(day + 0.5);
  v.FieldByName("S").SetAsFloat(0.1);
  v.Post();
  v.Close();
  v.Open();
  EXPECT_DOUBLE_EQ(v.FieldByName("D").AsDateTime(), day);
  EXPECT_EQ(v.FieldByName("T").AsString(), "23:59:59");
  // Turned back into milliseconds the value may be off by less than half a one, so it still names
  // the same millisecond.
  EXPECT_NEAR(v.FieldByName("T").AsDateTime() * 86400000.0, 86399999.0, 0.5);
  EXPECT_DOUBLE_EQ(v.FieldByName("TS").AsDateTime(), day + 0.5);
  // 0.1 has no exact binary form and loses digits in a single, so the comparison is made at that
  // precision.
  EXPECT_FLOAT_EQ(static_cast<float>(v.FieldByName("S").AsFloat()), 0.1f);
}

// Each numeric kind keeps the engine's stored form in the record: a value set through the
// platform's field is the engine's value, and an engine value reads back through the field.
TEST_P(TableTest, NumericFieldsHoldTheEnginesStoredForm) {
  // `Value` goes in through the platform's field and is read as an engine value; `Other` takes the
  // opposite way. Each direction is so checked against the other side's reading.
  struct Case {
    const char* Name;
    TKRBAdvancedFieldType Type;
    double Value;
    double Other;  // set as an engine value, read through the field
  };
  // Many values lie beyond the next narrower or signed type: 200 exceeds a signed byte, 65000 a
  // signed 16-bit integer, 4000000000 a signed 32-bit one. A conversion through the wrong width
  // would change them.
  const Case cases[] = {
      {"SI", aftShortInt, -100, 27},       {"SM", aftSmallInt, -30000, 1234},
      {"I", aftInteger, -2000000000, 7},   {"L", aftLargeInt, -5000000000000, 1e12},
      {"B", aftByte, 200, 3},              {"W", aftWord, 65000, 2},
      {"C", aftCardinal, 4000000000, 1},   {"BO", aftBoolean, 1, 0},
      {"CU", aftCurrency, 1234.5, -0.25},  {"DB", aftDouble, -1.0 / 3, 2.5e300},
      {"E", aftExtended, 1.0 / 7, -1e-300}, {"D", aftDate, 46005, 1},
      {"T", aftTime, 0.75, 0.5},
  };
  TKRBTable v;
  UseTable(v, db.Alias(), Fresh("KINDS"));
  // The columns are created in the order of the cases, so a case's index serves as the field index
  // further down.
  for (const Case& c : cases) AddField(v.AdvFieldDefs, c.Name, c.Type);
  v.CreateTable();
  v.Open();
  v.Append();
  for (const Case& c : cases) {
    db::TField& f = v.FieldByName(c.Name);
    if (c.Type == aftBoolean)
      f.SetAsBoolean(c.Value != 0);
    else if (c.Type == aftDate || c.Type == aftTime)
      f.SetAsDateTime(c.Value);
    else
      f.SetAsFloat(c.Value);
  }
  v.Post();
  TKRBVariant value;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.Name);
    v.GetFieldValue(value, static_cast<std::int32_t>(i), true, false);
    // Dates and times change their unit on the way. The field's day number and the engine's differ
    // by DateDelta, and a time becomes milliseconds of the day, so 0.75 is three quarters of
    // MSecsPerDay.
    if (c.Type == aftBoolean)
      EXPECT_TRUE(value.AsBoolean());
    else if (c.Type == aftDate)
      EXPECT_EQ(value.AsDate(), 46005 + DateDelta);
    else if (c.Type == aftTime)
      EXPECT_EQ(value.AsTime(), MSecsPerDay / 4 * 3);
    else if (c.Type == aftExtended)
      EXPECT_DOUBLE_EQ(static_cast<double>(value.AsExtended()), c.Value);
    else
      EXPECT_EQ(value.AsDouble(), c.Value);
  }
  v.Edit();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // The plain numbers are handed over as doubles whatever the column's type, so SetFieldValue
    // has to convert them to the stored form.
    TKRBVariant other(bftDouble);
    if (c.Type == aftBoolean) {
      other.SetAsBoolean(false);
    } else if (c.Type == aftDate) {
      other.SetAsDate(1 + DateDelta);
    } else if (c.Type == aftTime) {
      other.SetAsTime(MSecsPerDay / 2);
    } else {
      other.SetAsDouble(c.Other);
    }
    v.SetFieldValue(other, static_cast<std::int32_t>(i), false);
  }
  v.Post();
  // Closing and opening again makes the fields read what was stored, not what is left in a buffer.
  v.Close();
  v.Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    db::TField& f = v.FieldByName(c.Name);
    if (c.Type == aftBoolean)
      EXPECT_FALSE(f.AsBoolean());
    else if (c.Type == aftDate || c.Type == aftTime)
      EXPECT_DOUBLE_EQ(f.AsDateTime(), c.Other);
    else
      EXPECT_DOUBLE_EQ(f.AsFloat(), c.Other);
  }
}

// The null bitmap has one bit per field, so eight fields fill a byte and F9 needs the next one. F1
// and F9 take the same place in neighbouring bytes; one row sets just F9 and the other just F1, so
// a mix-up of the two bytes would show.
TEST_P(TableTest, NineFieldsNeedASecondNullByte) {
  TKRBTable v;
  UseTable(v, db.Alias(), Fresh("NINE"));
  for (int i = 1; i <= 9; ++i) AddField(v.AdvFieldDefs, "F" + std::to_string(i), aftInteger);
  v.CreateTable();
  v.Open();
  v.Append();
  v.FieldByName("F9").SetAsInteger(9);
  v.Post();
  v.Append();
  v.FieldByName("F1").SetAsInteger(1);
  v.Post();
  v.First();
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(v.FieldByName("F" + std::to_string(i)).IsNull()) << i;
  EXPECT_EQ(v.FieldByName("F9").AsInteger(), 9);
  v.Next();
  EXPECT_EQ(v.FieldByName("F1").AsInteger(), 1);
  EXPECT_TRUE(v.FieldByName("F9").IsNull());
}

TEST_P(TableTest, RestructureKeepsRowsAndTheAutoincCounter) {
  Fill();
  t.Close();
  AddRingColumn(t);
  std::string log;
  ASSERT_TRUE(t.RestructureTable(log)) << log;
  EXPECT_TRUE(log.empty());
  t.Open();
  EXPECT_EQ(t.RecordCount(), 3);
  ASSERT_NE(t.FindField("RING"), nullptr);
  t.Last();
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Hansi");
  // The copied rows carry the IDs 1 to 3. A counter that began again in the new table would hand
  // out 1 and collide with Kiki.
  AddAnimal(t, "Moritz", 91);
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 4);  // the counter went on after the copied values
}

TEST_P(TableTest, RestructureFailingAtAnyStepLeavesTheOriginalWhole) {
  Fill();
  t.Close();
  // The steps in which a restructure can be interrupted. At "drop backup" the copy already bears
  // the original's name, so undoing it means taking that exchange back as well.
  for (const char* failing : {"create copy", "open copy", "open source", "copy records", "close copy",
                              "rename source", "rename copy", "drop backup"}) {
    AddRingColumn(t);
    // The hook gets the name of each step and throws at the chosen one, which looks to the
    // restructure like a failure of that step.
    t.OnRestructureStep = [&](const std::string& step) {
      if (step == failing) throw rtl::Exception("injected");
    };
    std::string log;
    EXPECT_FALSE(t.RestructureTable(log)) << failing;
    EXPECT_NE(log.find("injected"), std::string::npos) << failing;
    t.OnRestructureStep = nullptr;
    t.Open();
    EXPECT_EQ(t.RecordCount(), 3) << failing;
    EXPECT_EQ(t.FindField("RING"), nullptr) << failing;
    t.Close();
    std::vector<std::string> tables;
    component->SessionObject()->GetTableNames(tables);
    // The names of the working copy and the backup carry these marks; finding one in the list
    // means the undo left a table behind.
    for (const auto& n : tables) EXPECT_EQ(n.find("TEMP_TABLE_"), std::string::npos) << failing << " left " << n;
    for (const auto& n : tables) EXPECT_EQ(n.find("KRB_BACKUP_"), std::string::npos) << failing << " left " << n;
  }
}

// An undo step that fails stops the undo: the steps before it are not undone over it (the copy
// and the backup would go and the rows with them), and the original comes back under its name.
TEST_P(TableTest, RestructureWhoseUndoFailsLeavesTheOriginalUnderItsName) {
  Fill();
  t.Close();
  AddRingColumn(t);
  t.OnRestructureStep = [&](const std::string& step) {
    // Two failures in one run: the first makes the restructure start its undo, the second strikes
    // while the undo gives the source its name back.
    if (step == "rename copy" || step == "undo rename source") throw rtl::Exception("injected");
  };
  std::string log;
  EXPECT_FALSE(t.RestructureTable(log));
  t.OnRestructureStep = nullptr;
  std::vector<std::string> tables;
  component->SessionObject()->GetTableNames(tables);
  EXPECT_EQ(tables, std::vector<std::string>{name}) << log;
  t.Open();
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_EQ(t.FindField("RING"), nullptr);
  t.Close();
}

TEST_P(TableTest, RestructureKeepsAReferencingForeignKey) {
  Fill();
  t.Close();
  TKRBTable child;
  UseTable(child, db.Alias(), Fresh("ENTRIES"));
  CreateEntries(db.Alias(), child.TableName(), name, {2});
  for (const char* failing : {"recreate foreign keys", "drop old foreign keys", "rename source", "rename copy",
                              "drop backup", ""}) {
    t.Open();
    t.Close();
    AddRingColumn(t);
    t.OnRestructureStep = [&](const std::string& step) {
      if (step == failing) throw rtl::Exception("injected");
    };
    std::string log;
    // A round whose step name is empty has nothing injected and must succeed; a named step must
    // make the restructure fail.
    EXPECT_EQ(t.RestructureTable(log), *failing == 0) << failing << log;
    t.OnRestructureStep = nullptr;
    // The reference holds whichever way it went, under its own name (a restructure moves it
    // under a temporary one).
    child.Open();
    EXPECT_EQ(CheckReference(child, name, 3), "") << failing;
    child.Close();
    std::vector<std::string> tables;
    component->SessionObject()->GetTableNames(tables);
    // Just the parent and the child may remain, whichever way the round ended.
    EXPECT_EQ(tables.size(), 2u) << failing;
    t.Open();
    EXPECT_EQ(t.RecordCount(), 3) << failing;
    EXPECT_EQ(t.FindField("RING") != nullptr, *failing == 0) << failing;
    t.Close();
  }
}

TEST_P(TableTest, CopyNeverPostsARecordWithAValueMissing) {
  Fill();
  TKRBTable dest;
  // The destination holds the columns in another order than the source, and its POINTS is
  // narrower, so the copy has to match fields and convert their values.
  CreateTestTable(dest, db.Alias(), Fresh("SMALL"),
                  {{"NAME", aftChar, 20}, {"POINTS", aftSmallInt}, {"ID", aftAutoIncInteger}});
  dest.Open();
  t.First();
  t.Edit();
  t.FieldByName("POINTS").SetAsInteger(100000);  // does not fit a small integer
  t.Post();
  std::string log;
  CopyDataSetToTable(t, dest, log, 3);
  // The copy goes on after a record it cannot convert. The log names record 1, and the other two
  // arrive.
  EXPECT_NE(log.find("Record #1"), std::string::npos) << log;
  EXPECT_EQ(dest.RecordCount(), 2);
  // The row with 100000 points has to be left out as a whole; posting it with POINTS null would
  // lose the value silently.
  for (dest.First(); !dest.Eof(); dest.Next()) EXPECT_FALSE(dest.FieldByName("POINTS").IsNull());
  // Explicit autoincrement values moved the counter past them.
  AddAnimal(dest, "Next", 1);
  EXPECT_EQ(dest.FieldByName("ID").AsInteger(), 4);
  // INSERT ... SELECT (operation 2): on a database file all or nothing.
  CopyDataSetToTable(t, dest, log, 2);
  EXPECT_FALSE(log.empty());
  // The destination had 2 copied rows and "Next". The row that does not fit makes the statement
  // add nothing on disk, which leaves 3, while in memory the two fitting rows stay, which gives 5.
  EXPECT_EQ(dest.RecordCount(), db.OnDisk() ? 3 : 5);
}

TEST_P(TableTest, SaveAndLoadThroughTheStreamPair) {
  if (db.OnDisk()) GTEST_SKIP() << "whole-table streams serve memory tables";
  Fill();
  t.Close();
  TKRBMemoryStream stream;
  t.SaveToStream(stream);
  // The original is deleted before loading, so the structure and the rows can come from the stream
  // alone.
  t.DeleteTable();
  EXPECT_FALSE(t.Exists());
  // Saving left the stream at its end, and loading reads from the current position.
  stream.SetPosition(0);
  t.LoadFromStream(stream);
  t.Open();
  EXPECT_EQ(t.RecordCount(), 3);
  t.Last();
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Hansi");
}

TEST_P(TableTest, BlobFieldsThroughStreamsAndEngineValues) {
  TKRBTable v;
  CreateTestTable(v, db.Alias(), Fresh("NOTES"), {{"ID", aftInteger}, {"NOTE", aftMemo}});
  v.Open();
  for (int i : {1, 2}) {
    v.Append();
    v.FieldByName("ID").SetAsInteger(i);
    // Row 1 gets a memo and row 2 none. The stream is a temporary that is destroyed at the end of
    // the statement, so it is closed before Post stores the record.
    if (i == 1) v.CreateBlobStream(&v.FieldByName("NOTE"), db::bmWrite)->WriteBytes("Gold medal");
    v.Post();
  }
  v.First();
  EXPECT_EQ(v.CreateBlobStream(&v.FieldByName("NOTE"), db::bmRead)->ReadRest(), "Gold medal");
  EXPECT_NE(NativeCodeOf([&] { v.CreateBlobStream(&v.FieldByName("NOTE"), db::bmWrite); }), 0);  // browse state
  TKRBVariant value;
  v.GetFieldValue(value, 1, true, false);
  // "Gold medal" has 10 bytes, so the positions 10 and 11 checked next are the two zero bytes
  // behind the content.
  ASSERT_EQ(value.DataSize(), 10);
  EXPECT_EQ(value.Data()[10], 0);
  EXPECT_EQ(value.Data()[11], 0);
  v.Next();
  v.GetFieldValue(value, 1, true, false);
  EXPECT_TRUE(value.IsNull());  // no BLOB reads as null
  v.Edit();
  TKRBVariant text(bftString);
  // A string value is accepted for a memo field and has to end up as its BLOB content, readable
  // through a stream.
  text.SetAsString("Silver");
  v.SetFieldValue(text, 1, false);
  v.Post();
  EXPECT_EQ(v.CreateBlobStream(&v.FieldByName("NOTE"), db::bmRead)->ReadRest(), "Silver");
  // A stream held past the post that freed the cursor's stream fails instead of reading freed memory.
  v.Edit();
  auto late = v.CreateBlobStream(&v.FieldByName("NOTE"), db::bmWrite);
  late->WriteBytes("Bronze");
  v.Cancel();
  EXPECT_EQ(NativeCodeOf([&] { late->WriteBytes("late"); }), 17001);
  late.reset();
  // Cancel discarded "Bronze" together with the edit, so the posted text is still there.
  EXPECT_EQ(v.CreateBlobStream(&v.FieldByName("NOTE"), db::bmRead)->ReadRest(), "Silver");
}

TEST_P(TableTest, LastAutoincInAnExpression) {
  Fill();
  // The lexer is local to this lambda and gone when it returns, so the expression has to hold
  // everything its evaluation needs.
  auto parse = [&](const std::string& text) {
    auto lexer = std::make_unique<TKRBLexer>(text, nullptr);
    lexer->NextCommand();
    auto e = std::make_unique<TKRBSQLExpression>();
    e->DatabaseName = db.Alias();
    e->ParseValue(*lexer);
    return e;
  };
  auto e = parse("LASTAUTOINC(" + name + ", id) * 10 + 1");
  // The last ID given out is 3, and 3 * 10 + 1 is 31. The column is written in lower case here, so
  // its name is matched without regard to case.
  EXPECT_EQ(e->Evaluate(true)->AsLargeInt(), 31);
  AddAnimal(t, "Moritz", 91);
  EXPECT_EQ(e->Evaluate(true)->AsLargeInt(), 41);  // read afresh at each evaluation
  // The table name may have the database's name before it, parted by a space.
  auto named = parse("LASTAUTOINC(" + db.Alias() + " " + name + ", ID)");
  EXPECT_EQ(named->Evaluate(true)->AsLargeInt(), 4);
  EXPECT_EQ(named->GetDataType(), aftAutoIncInteger);
  // Each malformed call has its own code: an unknown column, a missing opening parenthesis, a
  // missing comma and a missing closing parenthesis.
  EXPECT_ENGINE_ERROR(parse("LASTAUTOINC(" + name + ", RING)"), 30337);
  EXPECT_ENGINE_ERROR(parse("LASTAUTOINC " + name + ", ID"), 30086);
  EXPECT_ENGINE_ERROR(parse("LASTAUTOINC(" + name + " ID)"), 30334);
  EXPECT_ENGINE_ERROR(parse("LASTAUTOINC(" + name + ", ID POINTS)"), 30089);
  EXPECT_NE(NativeCodeOf([&] { parse("LASTAUTOINC(NO_SUCH_TABLE, ID)"); }), 0);
}

// The parameter reaches TestDatabase through GetParam; the name generator puts Memory or Disk at
// the end of each test name in place of a number.
INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, TableTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

// A temporary table takes new records but refuses Edit and Delete, each with its own message and
// code.
TEST(TemporaryTable, EditAndDeleteAreRefused) {
  TKRBTable t;
  t.SetTemporary(true);
  t.SetConnectionFlag(cfPrepare, true);  // a temporary table lives as long as its connection
  AddField(t.AdvFieldDefs, "X", aftInteger);
  t.CreateTable();
  t.Open();
  t.Append();
  t.FieldByName("X").SetAsInteger(1);
  t.Post();
  EXPECT_EQ(MessageOf([&] { t.Edit(); }), ComposeEngineMessage("Cannot update record in temporary mode", 17020));
  EXPECT_EQ(MessageOf([&] { t.Delete(); }), ComposeEngineMessage("Cannot delete record in temporary mode", 17021));
  t.Close();  // a temporary table goes with its last cursor
  EXPECT_FALSE(t.Exists());
  // The flag is cleared last. It has kept the connection, and with it the table, alive while the
  // dataset was opened and closed.
  t.SetConnectionFlag(cfPrepare, false);
}

}  // namespace
}  // namespace krb::componenttest
