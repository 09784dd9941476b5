// The order in which TDataSet calls a concrete dataset's hooks and raises its events: the
// engine's components implement the same hooks and rely on this order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/data_source.h"
#include "platform/db/memory_dataset.h"
#include "platform/db/test_support.h"

namespace db {
namespace {

// Checks the hook calls and events of a dataset against exact expected sequences. LoggingDataSet
// writes a text entry for each hook it overrides and then hands the call to TMemoryDataSet, while
// its event handlers write entries prefixed with "on:". The DataSetProtocol fixture fills three
// records and starts logging after closing, and a test uses Take to discard the setup entries and
// then to fetch those of the step it examines. KeepingDataSet runs the same log over a close and
// reopen to show which record buffers are reused, allocated or freed.
const char* ModeName(TGetMode mode) {
  switch (mode) {
    case gmCurrent: return "current";
    case gmNext: return "next";
    default: return "prior";
  }
}

const char* ResultName(TGetResult result) {
  switch (result) {
    case grOK: return "OK";
    case grBOF: return "BOF";
    case grEOF: return "EOF";
    default: return "error";
  }
}

// Logs every hook call and every event.
class LoggingDataSet : public TMemoryDataSet {
 public:
  std::vector<std::string> log;
  // Off at first, so that filling a dataset leaves no entries.
  bool logging = false;

  LoggingDataSet() {
    // Builds one handler per event name. The handlers capture this, so they are good only for the
    // object that created them.
    auto event = [this](const char* name) {
      return [this, name](TDataSet&) { Add(std::string("on:") + name); };
    };
    BeforeOpen = event("BeforeOpen");
    AfterOpen = event("AfterOpen");
    BeforeClose = event("BeforeClose");
    AfterClose = event("AfterClose");
    BeforeInsert = event("BeforeInsert");
    AfterInsert = event("AfterInsert");
    BeforeEdit = event("BeforeEdit");
    AfterEdit = event("AfterEdit");
    BeforePost = event("BeforePost");
    AfterPost = event("AfterPost");
    BeforeCancel = event("BeforeCancel");
    AfterCancel = event("AfterCancel");
    BeforeDelete = event("BeforeDelete");
    AfterDelete = event("AfterDelete");
    BeforeScroll = event("BeforeScroll");
    AfterScroll = event("AfterScroll");
    BeforeRefresh = event("BeforeRefresh");
    AfterRefresh = event("AfterRefresh");
    OnNewRecord = event("OnNewRecord");
  }
  ~LoggingDataSet() override {
    logging = false;
    // Called here, while virtual calls still reach the overrides of this class; once this body
    // ends they go to the base class.
    Destroying();
  }

  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    // The swap empties the log, so the next Take returns only what happened since this one.
    taken.swap(log);
    return taken;
  }

 protected:
  void Add(std::string entry) {
    if (logging) log.push_back(std::move(entry));
  }
  TRecordBuffer AllocRecordBuffer() override {
    Add("AllocRecordBuffer");
    return TMemoryDataSet::AllocRecordBuffer();
  }
  void FreeRecordBuffer(TRecordBuffer& buffer) override {
    Add("FreeRecordBuffer");
    TMemoryDataSet::FreeRecordBuffer(buffer);
  }
  void InternalOpen() override {
    Add("InternalOpen");
    TMemoryDataSet::InternalOpen();
  }
  void InternalClose() override {
    Add("InternalClose");
    TMemoryDataSet::InternalClose();
  }
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) override {
    // Logged after the call, unlike the other hooks, because the entry contains the result.
    const TGetResult result = TMemoryDataSet::GetRecord(buffer, mode, do_check);
    Add(std::string("GetRecord(") + ModeName(mode) + ")=" + ResultName(result));
    return result;
  }
  void InternalFirst() override {
    Add("InternalFirst");
    TMemoryDataSet::InternalFirst();
  }
  void InternalLast() override {
    Add("InternalLast");
    TMemoryDataSet::InternalLast();
  }
  void InternalInitRecord(TRecordBuffer buffer) override {
    Add("InternalInitRecord");
    TMemoryDataSet::InternalInitRecord(buffer);
  }
  void InternalGotoBookmark(const void* bookmark) override {
    Add("InternalGotoBookmark");
    TMemoryDataSet::InternalGotoBookmark(bookmark);
  }
  void InternalSetToRecord(TRecordBuffer buffer) override {
    Add("InternalSetToRecord");
    TMemoryDataSet::InternalSetToRecord(buffer);
  }
  void InternalEdit() override {
    Add("InternalEdit");
    TMemoryDataSet::InternalEdit();
  }
  void InternalInsert() override {
    Add("InternalInsert");
    TMemoryDataSet::InternalInsert();
  }
  void InternalPost() override {
    Add("InternalPost");
    TMemoryDataSet::InternalPost();
  }
  void InternalCancel() override {
    Add("InternalCancel");
    TMemoryDataSet::InternalCancel();
  }
  void InternalDelete() override {
    Add("InternalDelete");
    TMemoryDataSet::InternalDelete();
  }
  void InternalRefresh() override {
    Add("InternalRefresh");
    TMemoryDataSet::InternalRefresh();
  }
};

class DataSetProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::FillExhibitors(ds, {"Adler", "Bär", "Citron"});
    // Closed before logging starts, so the log of a test begins with its own Open.
    ds.Close();
    ds.logging = true;
  }
  LoggingDataSet ds;
};

using Log = std::vector<std::string>;

TEST_F(DataSetProtocol, OpenReadsTheFirstRecordIntoANewWindow) {
  ds.Open();
  // With no link attached the window is one row high: that row and the spare make two allocations,
  // and a single read fills it.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeOpen", "InternalOpen", "AllocRecordBuffer", "AllocRecordBuffer",
                            "GetRecord(next)=OK", "on:AfterOpen", "on:AfterScroll"}));
}

TEST_F(DataSetProtocol, OpenOfAnEmptyDatasetRaisesNoScrollEvent) {
  LoggingDataSet empty;
  empty.FieldDefs().Add("A", ftInteger);
  empty.logging = true;
  empty.Open();
  // The failed forward read is the only one: FillWindow does not look for prior records when the
  // window has no row. AfterScroll is absent because there is no record to arrive at.
  EXPECT_EQ(empty.Take(), (Log{"on:BeforeOpen", "InternalOpen", "AllocRecordBuffer", "AllocRecordBuffer",
                               "GetRecord(next)=EOF", "on:AfterOpen"}));
}

TEST_F(DataSetProtocol, CloseFreesTheBuffersBeforeClosingTheCursor) {
  ds.Open();
  ds.Take();
  ds.Close();
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeClose", "FreeRecordBuffer", "FreeRecordBuffer", "InternalClose",
                            "on:AfterClose"}));
}

TEST_F(DataSetProtocol, NavigationReadsRelativeToTheCursor) {
  ds.Open();
  ds.Take();
  ds.Next();
  // No InternalSetToRecord appears, since the cursor already stands on the window's only row.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeScroll", "GetRecord(next)=OK", "on:AfterScroll"}));
  ds.Last();
  // Last empties the window, goes behind the last record and reads backwards once, which fills the
  // single row.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeScroll", "InternalLast", "GetRecord(prior)=OK", "on:AfterScroll"}));
  ds.Next();  // at EOF already: no read
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeScroll"}));
  ds.First();
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeScroll", "InternalFirst", "GetRecord(next)=OK", "on:AfterScroll"}));
  ds.Prior();
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeScroll"}));
}

TEST_F(DataSetProtocol, NextAfterTheLastRecordFindsEof) {
  ds.Open();
  ds.Last();
  ds.Prior();
  ds.Take();
  ds.Next();
  ds.Next();
  // Reaching the last record does not set Eof; only the failed read of the second Next does. That
  // Next still raises AfterScroll, because MoveBy began with Eof unset.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeScroll", "GetRecord(next)=OK", "on:AfterScroll", "on:BeforeScroll",
                            "GetRecord(next)=EOF", "on:AfterScroll"}));
  EXPECT_TRUE(ds.Eof());
}

TEST_F(DataSetProtocol, EditAndPost) {
  ds.Open();
  ds.Take();
  ds.Edit();
  // Edit works on the buffer already in the window, so no record is read.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeEdit", "InternalEdit", "on:AfterEdit"}));
  ds.FieldByName("NAME").SetAsString("Amsel");
  EXPECT_TRUE(ds.Take().empty());
  ds.Post();
  // The read after InternalPost comes from Resync, which rebuilds the window from the stored
  // record.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforePost", "InternalPost", "GetRecord(current)=OK", "on:AfterPost"}));
}

TEST_F(DataSetProtocol, EditAndCancel) {
  ds.Open();
  ds.Next();
  ds.Take();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("Amsel");
  ds.Take();
  ds.Cancel();
  // The reread replaces the edited buffer, so the field shows the stored name again.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeCancel", "InternalCancel", "GetRecord(current)=OK", "on:AfterCancel"}));
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Bär");
}

TEST_F(DataSetProtocol, InsertAndPost) {
  ds.Open();
  ds.Next();
  ds.Take();
  ds.Insert();
  // OnNewRecord comes after InternalInsert and before AfterInsert, so its handler can fill in
  // fields that AfterInsert already sees.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeInsert", "on:BeforeScroll", "InternalInitRecord", "InternalInsert",
                            "on:OnNewRecord", "on:AfterInsert", "on:AfterScroll"}));
  ds.FieldByName("AUSNR").SetAsInteger(9);
  ds.Post();
  // The cursor still stands on the record the new one goes before.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforePost", "InternalPost", "GetRecord(current)=OK", "on:AfterPost"}));
  EXPECT_EQ(ds.FieldByName("AUSNR").AsInteger(), 9);
  ds.Next();
  // Moving on from the new record reaches the one that was active at Insert, which shows that it
  // went in before that record.
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Bär");
}

TEST_F(DataSetProtocol, AppendReadsThePriorRecordsAndPostsAtTheEnd) {
  ds.Open();
  ds.Take();
  ds.Append();
  // No prior record is read here: the new record alone fills the one-row window, so
  // GetPriorRecords has no room left.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeInsert", "on:BeforeScroll", "InternalInitRecord", "InternalInsert",
                            "on:OnNewRecord", "on:AfterInsert", "on:AfterScroll"}));
  ds.FieldByName("AUSNR").SetAsInteger(9);
  ds.Post();
  // InternalLast comes from the bfEOF flag that Append puts on the buffer: positioning the cursor
  // for the post sends it to the end.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforePost", "InternalLast", "InternalPost", "GetRecord(current)=OK",
                            "on:AfterPost"}));
}

TEST_F(DataSetProtocol, InsertAndCancelRaisesScrollEvents) {
  ds.Open();
  ds.Take();
  ds.Insert();
  ds.Take();
  ds.Cancel();
  // Cancelling an insert returns to another record, hence the scroll events that a cancelled edit
  // does not raise.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeCancel", "on:BeforeScroll", "InternalCancel",
                            "GetRecord(current)=OK", "on:AfterCancel", "on:AfterScroll"}));
}

TEST_F(DataSetProtocol, DeleteRereadsTheWindow) {
  ds.Open();
  ds.Take();
  ds.Delete();
  // The first read succeeds because the cursor now gives the record that followed the deleted one.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeDelete", "on:BeforeScroll", "InternalDelete", "GetRecord(current)=OK",
                            "on:AfterDelete", "on:AfterScroll"}));
}

TEST_F(DataSetProtocol, DeleteOfTheLastRecordFallsBackToThePriorOne) {
  ds.Open();
  ds.Last();
  ds.Take();
  ds.Delete();
  // Resync tries the current, the next and then the prior record. Nothing follows the deleted last
  // record, so the third attempt supplies the row.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeDelete", "on:BeforeScroll", "InternalDelete", "GetRecord(current)=error",
                            "GetRecord(next)=EOF", "GetRecord(prior)=OK", "on:AfterDelete", "on:AfterScroll"}));
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Bär");
}

TEST_F(DataSetProtocol, ScrollingWhileEditingPostsFirst) {
  ds.Open();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("Amsel");
  ds.Take();
  ds.Next();
  // The whole post, its reread included, is finished before BeforeScroll, because MoveBy leaves
  // the editing state first.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforePost", "InternalPost", "GetRecord(current)=OK", "on:AfterPost",
                            "on:BeforeScroll", "GetRecord(next)=OK", "on:AfterScroll"}));
}

TEST_F(DataSetProtocol, GotoBookmarkCentresTheWindowOnTheRecord) {
  ds.Open();
  ds.Next();
  const TBookmark mark = ds.GetBookmark();
  ds.Last();
  ds.Take();
  ds.GotoBookmark(mark);
  // Centring a one-row window asks for (1 - 1) / 2 = 0 rows above the record, so the exact read is
  // the only one.
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeScroll", "InternalGotoBookmark", "GetRecord(current)=OK", "on:AfterScroll"}));
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Bär");
}

TEST_F(DataSetProtocol, Refresh) {
  ds.Open();
  ds.Take();
  ds.Refresh();
  EXPECT_EQ(ds.Take(), (Log{"on:BeforeRefresh", "InternalRefresh", "GetRecord(current)=OK", "on:AfterRefresh"}));
}

// Keeps its window's buffers from a close to the next open; `grown` stands for buffers of another
// size (another record or calculated area).
class KeepingDataSet : public LoggingDataSet {
 public:
  std::size_t grown = 0;

 protected:
  std::size_t KeptRecordBufferSize() const override {
    // A change in any of the three parts gives another size, and TakeKeptWindow then declines the
    // kept buffers.
    return static_cast<std::size_t>(GetRecordSize() + CalcFieldsSize()) + grown;
  }
};

// A reopen takes back the whole window of the last open when it wants as many buffers of the same
// size; otherwise the kept buffers serve as far as they fit and the rest go. The records and an
// empty result read the same as in new buffers.
TEST(DataSetKeptWindow, AReopenTakesBackTheBuffersThatFit) {
  KeepingDataSet k;
  testing::FillExhibitors(k, {"Adler", "Bär", "Citron"});
  k.Last();
  k.Close();
  k.Open();
  k.Last();
  k.logging = true;
  k.Close();
  // Closing frees nothing here: the two buffers are set aside for the next open.
  EXPECT_EQ(k.Take(), (Log{"on:BeforeClose", "InternalClose", "on:AfterClose"}));
  k.Open();
  EXPECT_EQ(k.Take(), (Log{"on:BeforeOpen", "InternalOpen", "GetRecord(next)=OK", "on:AfterOpen", "on:AfterScroll"}));
  EXPECT_EQ(k.FieldByName("NAME").AsString(), "Adler");
  // The window was on the last record when it closed, so this shows that a reopen starts at the
  // beginning and not from the kept position.
  EXPECT_TRUE(k.Bof());
  EXPECT_FALSE(k.Eof());

  // A grid of three rows attached while closed: the two kept buffers and two new ones.
  k.Close();
  // The source and the link are declared after the dataset and are therefore destroyed before it.
  TDataSource source(&k);
  TDataLink grid;
  grid.SetBufferCount(3);
  grid.SetDataSource(&source);
  k.Take();
  k.Open();
  // Three rows and the spare need four buffers, and three reads fill the rows.
  EXPECT_EQ(k.Take(), (Log{"on:BeforeOpen", "InternalOpen", "AllocRecordBuffer", "AllocRecordBuffer",
                           "GetRecord(next)=OK", "GetRecord(next)=OK", "GetRecord(next)=OK", "on:AfterOpen",
                           "on:AfterScroll"}));
  k.Next();
  EXPECT_EQ(k.FieldByName("NAME").AsString(), "Bär");
  // The grid leaves while closed: one buffer of the four kept serves, the others go.
  k.Close();
  grid.SetDataSource(nullptr);
  k.Take();
  k.Open();
  EXPECT_EQ(k.Take(), (Log{"on:BeforeOpen", "InternalOpen", "FreeRecordBuffer", "FreeRecordBuffer",
                           "GetRecord(next)=OK", "on:AfterOpen", "on:AfterScroll"}));
  EXPECT_EQ(k.FieldByName("NAME").AsString(), "Adler");

  // Buffers of another size: new ones, the kept ones go.
  k.Close();
  k.grown = 8;
  k.Take();
  k.Open();
  // Both new buffers are allocated before the kept ones are freed, as SetBufferCount completes the
  // window first.
  EXPECT_EQ(k.Take(), (Log{"on:BeforeOpen", "InternalOpen", "AllocRecordBuffer", "AllocRecordBuffer",
                           "FreeRecordBuffer", "FreeRecordBuffer", "GetRecord(next)=OK", "on:AfterOpen",
                           "on:AfterScroll"}));

  // An empty result in the kept buffers of a run that showed records shows no values.
  while (!k.IsEmpty()) k.Delete();
  k.Close();
  k.logging = false;
  k.Open();
  EXPECT_TRUE(k.IsEmpty());
  EXPECT_TRUE(k.Eof());
  // The reused buffers last held real records, so a null field shows that their old bytes are not
  // taken for values.
  EXPECT_TRUE(k.FieldByName("NAME").IsNull());
  EXPECT_EQ(k.FieldByName("AUSNR").AsInteger(), 0);
}

}  // namespace
}  // namespace db
