/*
 * Builds a random but repeatable list of table steps together with the content the database must
 * have after each one, then runs that list against the real engine in child processes ended at
 * chosen writes. MakeCrashScript keeps the model (States) and the work (Steps) in step by passing
 * the operations it generates through Apply; RunOp performs the same operations through cursors
 * with the same step number as tag. After a fault, CheckTableCrashFile reopens the file, reads it
 * back by scan and by index, and looks for one whole model state in the allowed range.
 * RunTableCrashCampaign ties these together: one base file, one run without a fault to count
 * writes, then a fresh copy for each crash point. The comparisons rest on the workload being
 * deterministic, so the script, names and BLOB bytes derive from the seed and the step numbers
 * alone.
 */
#include "engine/testing/table_crash_workload.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "engine/disk/disk_test_util.h"
#include "engine/disk/disk_database.h"
#include "engine/disk/journal.h"
#include "engine/testing/unjournaled_page_manager.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"
#include "engine/storage/table_test_support.h"

namespace krb {

namespace {

using namespace krb::testing_support;

constexpr const char* kDatabaseName = "CRASHWORK";
constexpr const char* kProbeTable = "PROBE";
// Zero-based position of DATA among the fields CreateTable adds: ID 0, NAME 1, TAG 2, DATA 3.
// Adding a field before DATA there means changing this too.
constexpr std::int32_t kDataField = 3;

// A small xorshift generator, written out here so that a seed gives the same script on any
// platform; the standard library's distributions do not promise that.
class Random {
 public:
  explicit Random(std::uint32_t seed)
      : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  // Answers 0 .. n-1 and needs n > 0, since n is the divisor. The low 11 bits of the state are
  // dropped before the remainder is taken.
  std::int32_t Below(std::int32_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::int32_t>((state_ >> 11) % static_cast<std::uint64_t>(n));
  }
  // Both ends are included: Between(16, 300) is 16 + Below(285), so 16 .. 300. A high below low
  // would hand Below a range of zero or less.
  std::int32_t Between(std::int32_t low, std::int32_t high) { return low + Below(high - low + 1); }

 private:
  std::uint64_t state_;
};

// Depends only on the seed and the position, so the model can work out a BLOB's content again
// without storing it.
std::uint8_t BlobByte(std::uint32_t seed, std::int32_t i) {
  std::uint32_t x = seed * 0x85EBCA6Bu ^ static_cast<std::uint32_t>(i) * 0x9E3779B1u;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  return static_cast<std::uint8_t>(x >> 24);
}

std::string BlobBytes(std::int32_t length, std::uint32_t seed) {
  std::string bytes(static_cast<std::size_t>(length), '\0');
  for (std::int32_t i = 0; i < length; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(BlobByte(seed, i));
  return bytes;
}

// 64-bit FNV-1a. The cast to an unsigned byte keeps a negative char from being sign-extended into
// the upper bits, which would make the result depend on the platform's char.
std::uint64_t Hash(const std::string& bytes) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (char c : bytes) h = (h ^ static_cast<std::uint8_t>(c)) * 0x100000001B3ull;
  return h;
}

// Fixed-width digits and capitals only, so that the index's collation and byte order agree.
std::string RowName(Random& random) {
  // At most 5 + 4 + 1 + 19 = 29 characters, within the 40 of the NAME field. With zero letters
  // only 600 names are possible, so equal names in one table are expected.
  std::string name = "HUHN-" + std::to_string(1000 + random.Below(600)) + "-";
  const std::int32_t letters = random.Below(20);
  for (std::int32_t i = 0; i < letters; ++i) name += static_cast<char>('A' + random.Below(26));
  return name;
}

// Picks what happens to the BLOB: -1 keeps the old content, 0 empties it, otherwise a short or a
// long one is written. With may_keep, 35 of 100 draws keep, 20 empty, 30 are short and 15 long;
// without it, the 35 go to empty as well. Inserts pass false because a new row has no content to
// keep.
void SetBlob(TKRBCrashOp& op, Random& random, bool may_keep, std::uint32_t seed) {
  const std::int32_t r = random.Below(100);
  op.BlobSeed = seed;
  if (may_keep && r < 35) {
    op.BlobLength = -1;
  } else if (r < 55) {
    op.BlobLength = 0;
  } else if (r < 85) {
    op.BlobLength = random.Between(16, 300);
  } else {
    op.BlobLength = random.Between(2000, 9000);
  }
}

// The model's counterpart of RunOp: whatever RunOp does to the database must be mirrored here, or
// a sound file would be reported as broken. Insert and update share one path because table[op.ID]
// creates a missing row.
void Apply(const TKRBCrashOp& op, std::int32_t tag, TKRBCrashTable& table) {
  if (op.Kind == TKRBCrashOp::kDelete) {
    table.erase(op.ID);
    return;
  }
  TKRBCrashRow& row = table[op.ID];
  row.Name = op.Name;
  row.Tag = tag;
  // A negative length leaves the row's previous length and hash standing, as WriteBlob leaves the
  // stored BLOB alone. An empty BLOB gets hash 0 by convention; ReadRow uses the same convention.
  if (op.BlobLength >= 0) {
    row.BlobLength = op.BlobLength;
    row.BlobHash = op.BlobLength == 0 ? 0 : Hash(BlobBytes(op.BlobLength, op.BlobSeed));
  }
}

// The table must not be empty, or Below would divide by zero; MakeCrashScript turns the operation
// into an insert in that case.
std::int32_t PickRow(Random& random, const TKRBCrashTable& table) {
  auto it = table.begin();
  std::advance(it, random.Below(static_cast<std::int32_t>(table.size())));
  return it->first;
}

// A registered database object with one connected session and cursors opened on demand.
class Engine {
  struct CursorCloser {
    void operator()(TKRBLocalCursor* c) const {
      // This runs inside a unique_ptr destructor, where an escaping exception would end the
      // process, so a failed close is dropped and the cursor is still freed.
      try {
        c->CloseTable();
      } catch (...) {
      }
      delete c;
    }
  };
  using CursorPtr = std::unique_ptr<TKRBLocalCursor, CursorCloser>;

 public:
  Engine(const std::string& path, TKRBDiskPageManagerFactory factory) : path_(path) {
    InitializeDatabaseDataList();
    db_ = std::make_unique<TKRBDiskDatabaseData>();
    db_->DatabaseName = kDatabaseName;
    db_->DatabaseFileName = std::u16string(path.begin(), path.end());
    db_->SetPageManagerFactory(std::move(factory));
    {
      // The list is shared by the whole process, so it is changed only under its mutex. The inner
      // scope releases the lock before the session connects.
      auto& list = DatabaseDataList();
      std::lock_guard<std::recursive_mutex> guard(list.Mutex);
      list.Items.push_back(db_.get());
    }
    Configure(session_);
    session_.SetConnected(true);
  }
  ~Engine() {
    // Teardown runs against the order of construction: cursors hold a pointer to session_, so they
    // close first, then the session disconnects, and only then does the database leave the list.
    // The entry must be gone before db_ is freed, because the list holds a raw pointer.
    cursors_.clear();
    try {
      session_.SetConnected(false);
    } catch (...) {
    }
    auto& list = DatabaseDataList();
    std::lock_guard<std::recursive_mutex> guard(list.Mutex);
    list.Items.erase(std::remove(list.Items.begin(), list.Items.end(), db_.get()),
                     list.Items.end());
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void Configure(TKRBLocalSession& s) const {
    s.DatabaseName = kDatabaseName;
    s.DatabaseFileName = path_;
    s.DatabaseFileNameWide = std::u16string(path_.begin(), path_.end());
    s.LockRetryCount = 20;
    s.LockDelay = 1;
    s.Options = {1024, 8, 8, 4};
  }

  TKRBLocalSession& Session() { return session_; }

  // Opens a table on first use and keeps the cursor for later steps. The reference stays valid
  // until CloseCursor, DropTable or the end of the Engine.
  TKRBLocalCursor& Cursor(const std::string& table) {
    auto it = cursors_.find(table);
    if (it != cursors_.end()) return *it->second;
    auto c = std::make_unique<TKRBLocalCursor>();
    c->Session = &session_;
    c->TableName = table;
    c->OpenTable(nullptr, nullptr, nullptr);
    // Ownership moves to the closing pointer only after OpenTable has succeeded; if it throws, the
    // plain unique_ptr frees the cursor without calling CloseTable on it.
    return *cursors_.emplace(table, CursorPtr(c.release())).first->second;
  }

  void CloseCursor(const std::string& table) { cursors_.erase(table); }

  void CreateTable(const std::string& table) {
    TKRBFieldDefs fields;
    TKRBIndexDefs indexes;
    TKRBConstraintDefs constraints;
    AddField(fields, "ID", aftInteger);
    AddField(fields, "NAME", aftVarchar, 40);
    AddField(fields, "TAG", aftInteger);
    AddField(fields, "DATA", aftBlob)->BlobBlockSize = 256;
    // ReadTable recognises the primary key by the "PK_" prefix and expects ascending IDs there,
    // while other indexes are checked by NAME. An index on another field would need its own order
    // check.
    TKRBIndexDef* pk = AddIndex(indexes, "PK_" + table, {"ID"}, true);
    AddIndex(indexes, "IX_" + table + "_NAME", {"NAME"});
    AddKeyConstraint(constraints, *pk);
    TKRBLocalCursor creator;
    creator.Session = &session_;
    creator.TableName = table;
    creator.CreateTable(fields, indexes, constraints);
  }

  void DropTable(const std::string& table) {
    // A later step may create a table of the same name, and Cursor would then hand out the cached
    // cursor of the dropped one.
    CloseCursor(table);
    TKRBLocalCursor dropper;
    dropper.Session = &session_;
    dropper.TableName = table;
    dropper.DeleteTable(false);
  }

 private:
  std::string path_;
  std::unique_ptr<TKRBDiskDatabaseData> db_;
  TKRBLocalSession session_;
  std::map<std::string, CursorPtr> cursors_;
};

// Posting and deleting can leave their error in the cursor's Status. Turning it into an exception
// makes a refused operation stop the run instead of letting the database drift away from the
// model.
void Check(TKRBLocalCursor& c, const char* what) {
  if (c.Status != 0)
    throw std::runtime_error(std::string(what) + " of table " + c.TableName + ": " + c.LastError);
}

void Locate(TKRBLocalCursor& c, std::int32_t id) {
  if (!c.Locate({"ID"}, {Int(id).get()}, {}))
    throw std::runtime_error("row " + std::to_string(id) + " of table " + c.TableName +
                             " not found");
}

// Must be called between StartNewRecord or BeginEdit and PostRecord, as RunOp does. The size is
// cut to 0 first so that a shorter BLOB does not keep the tail of a longer one.
void WriteBlob(TKRBLocalCursor& c, const TKRBCrashOp& op) {
  if (op.BlobLength < 0) return;
  TKRBStream* blob = c.OpenBlob(0, kDataField, 0);
  blob->SetSize(0);
  if (op.BlobLength > 0) {
    const std::string bytes = BlobBytes(op.BlobLength, op.BlobSeed);
    blob->Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }
}

void RunOp(TKRBLocalCursor& c, const TKRBCrashOp& op, std::int32_t tag) {
  switch (op.Kind) {
    case TKRBCrashOp::kInsert:
      c.StartNewRecord();
      c.SetField("ID", *Int(op.ID));
      c.SetField("NAME", *Text(op.Name));
      c.SetField("TAG", *Int(tag));
      WriteBlob(c, op);
      c.PostRecord(true);
      Check(c, "insert");
      break;
    case TKRBCrashOp::kUpdate:
      Locate(c, op.ID);
      c.BeginEdit();
      c.SetField("NAME", *Text(op.Name));
      c.SetField("TAG", *Int(tag));
      WriteBlob(c, op);
      c.PostRecord(false);
      Check(c, "update");
      break;
    case TKRBCrashOp::kDelete:
      Locate(c, op.ID);
      c.DeleteRecord();
      Check(c, "delete");
      break;
  }
}

std::int32_t IntField(TKRBLocalCursor& c, const char* name) {
  TKRBVariant v(bftInt64);
  c.GetField(name, v);
  // Null becomes -1, a value the script does not produce for an ID or a tag, so a lost field shows
  // up as a difference.
  return v.IsNull() ? -1 : static_cast<std::int32_t>(v.AsLargeInt());
}

// The current row as the check sees it; `with_blob` reads the BLOB as well.
std::pair<std::int32_t, TKRBCrashRow> ReadRow(TKRBLocalCursor& c, bool with_blob) {
  TKRBCrashRow row;
  const std::int32_t id = IntField(c, "ID");
  TKRBVariant name(bftString);
  c.GetField("NAME", name);
  row.Name = name.IsNull() ? "<null>" : name.AsString();
  row.Tag = IntField(c, "TAG");
  // Without the BLOB, its length and hash keep their defaults, so such a row can only be compared
  // by Name and Tag, as the index walks in ReadTable do.
  if (with_blob) {
    TKRBStream* blob = c.OpenBlob(0, kDataField, 1);
    const std::int64_t size = blob->Size();
    // The limit is 16,777,216 bytes, far above the 9000 the script writes. It stops a damaged size
    // from causing a huge allocation and reports the row instead.
    if (size < 0 || size > 1 << 24)
      throw std::runtime_error("BLOB of row " + std::to_string(id) + " has size " +
                               std::to_string(size));
    std::string bytes(static_cast<std::size_t>(size), '\0');
    blob->SetPosition(0);
    if (size > 0 && blob->Read(bytes.data(), size) != size)
      throw std::runtime_error("BLOB of row " + std::to_string(id) + " reads short");
    c.CloseBlob(kDataField);
    row.BlobLength = static_cast<std::int32_t>(size);
    row.BlobHash = size == 0 ? 0 : Hash(bytes);
  }
  return {id, row};
}

// Reads a table in physical order and through each of its indexes; answers its rows or raises
// with what disagrees.
TKRBCrashTable ReadTable(TKRBLocalCursor& c) {
  TKRBCrashTable rows;
  const std::string table = c.TableName;
  c.SetIndexName("");
  c.SetBOF();
  while (c.GetRecord(grmNext) == grrRead) {
    auto [id, row] = ReadRow(c, true);
    // emplace refuses an ID that is already present, which exposes a row the scan reaches twice.
    if (!rows.emplace(id, row).second)
      throw std::runtime_error(table + ": row " + std::to_string(id) + " twice");
  }
  if (c.GetRecordCount() != static_cast<std::int64_t>(rows.size()))
    throw std::runtime_error(table + ": record count " + std::to_string(c.GetRecordCount()) +
                             ", a scan reads " + std::to_string(rows.size()));
  // An index entry must lead to a row the scan also read, with the same Name and Tag. The count
  // after the walk catches the opposite case, rows that the index has lost.
  for (std::int32_t i = 0; i < c.IndexDefs.GetCount(); ++i) {
    const std::string index = c.IndexDefs.GetIndexDef(i)->Name();
    c.SetIndexName(index);
    c.SetBOF();
    std::size_t seen = 0;
    bool first = true;
    std::pair<std::int32_t, TKRBCrashRow> previous;
    while (c.GetRecord(grmNext) == grrRead) {
      auto current = ReadRow(c, false);
      auto it = rows.find(current.first);
      if (it == rows.end() || it->second.Name != current.second.Name ||
          it->second.Tag != current.second.Tag)
        throw std::runtime_error(table + ": index " + index + " leads to row " +
                                 std::to_string(current.first) + " that a scan does not read");
      const bool by_id = index.rfind("PK_", 0) == 0;
      // IDs must rise strictly, so a repeated key counts as an error. Names may be equal, so only
      // a step backwards is wrong there. Comparing bytes is valid because RowName uses only
      // characters on which collation and byte order agree.
      if (!first &&
          (by_id ? current.first <= previous.first : current.second.Name < previous.second.Name))
        throw std::runtime_error(table + ": index " + index + " out of order at row " +
                                 std::to_string(current.first));
      previous = current;
      first = false;
      ++seen;
    }
    if (seen != rows.size())
      throw std::runtime_error(table + ": index " + index + " walks " + std::to_string(seen) +
                               " rows, a scan reads " + std::to_string(rows.size()));
  }
  c.SetIndexName("");
  return rows;
}

TKRBCrashState ReadDatabase(Engine& engine) {
  std::vector<std::string> names;
  engine.Session().GetTableNames(names);
  TKRBCrashState state;
  for (const std::string& name : names) {
    try {
      // A table without rows still gets an entry, so an empty table and a missing one are
      // different states.
      state[name] = ReadTable(engine.Cursor(name));
    } catch (const std::exception& e) {
      throw std::runtime_error("table " + name + ": " + e.what());
    }
  }
  return state;
}

// Names the first difference only: a missing table, then within a table a missing row, a differing
// row or a surplus row, and last a surplus table. Steps are shown through the row tags, which tell
// which step last wrote the row.
std::string Describe(const TKRBCrashState& got, const TKRBCrashState& expected) {
  for (const auto& [name, rows] : expected) {
    auto it = got.find(name);
    if (it == got.end()) return "table " + name + " missing";
    for (const auto& [id, row] : rows) {
      auto r = it->second.find(id);
      if (r == it->second.end())
        return name + " lacks row " + std::to_string(id) + " of step " + std::to_string(row.Tag);
      if (!(r->second == row))
        return name + " row " + std::to_string(id) + " holds step " +
               std::to_string(r->second.Tag) + " (BLOB " + std::to_string(r->second.BlobLength) +
               " bytes), expected step " + std::to_string(row.Tag) + " (BLOB " +
               std::to_string(row.BlobLength) + ")";
    }
    for (const auto& [id, row] : it->second)
      if (rows.count(id) == 0)
        return name + " has row " + std::to_string(id) + " of step " + std::to_string(row.Tag);
  }
  for (const auto& entry : got)
    if (expected.count(entry.first) == 0) return "table " + entry.first + " should not exist";
  return "equal";
}

}  // namespace

TKRBCrashScript MakeCrashScript(const TKRBTableCrashOptions& options) {
  static const char* const kTables[] = {"HUEHNER", "TAUBEN", "ENTEN", "GAENSE"};
  Random random(options.Seed);
  TKRBCrashScript script;
  // States[0] is the empty database and States[i] the content after step i, so there is one more
  // state than there are steps.
  script.States.emplace_back();
  std::int32_t next_id = 1;
  // 7919 has no factor in common with 100000, so the first 100000 IDs differ: 1 gives 7920, 2
  // gives 15839, 13 gives 2948. IDs of deleted rows are not handed out again, since next_id only
  // grows.
  auto new_id = [&next_id] { return (next_id++ * 7919) % 100000 + 1; };  // unique, not in order
  for (std::int32_t number = 1; number <= options.Steps; ++number) {
    TKRBCrashState state = script.States.back();
    TKRBCrashStep step;
    const std::int32_t r = random.Below(100);
    // The first step is therefore a create. With two tables, r 0..7 creates and 8..12 drops; with
    // three, 0..12 drops; with one, 8..12 falls through to row work. This keeps between one and
    // three tables, so at least one of the four names is absent here.
    if (state.empty() || (r < 8 && state.size() < 3)) {
      step.Kind = TKRBCrashStep::kCreate;
      std::vector<std::string> absent;
      for (const char* t : kTables)
        if (state.count(t) == 0) absent.push_back(t);
      step.Table =
          absent[static_cast<std::size_t>(random.Below(static_cast<std::int32_t>(absent.size())))];
      // The bare subscript inserts a table with no rows, which is what a create must leave in the
      // model.
      state[step.Table];
    } else if (r < 13 && state.size() > 1) {
      step.Kind = TKRBCrashStep::kDrop;
      auto it = state.begin();
      std::advance(it, random.Below(static_cast<std::int32_t>(state.size())));
      step.Table = it->first;
      state.erase(it);
    } else {
      auto it = state.begin();
      std::advance(it, random.Below(static_cast<std::int32_t>(state.size())));
      step.Table = it->first;
      TKRBCrashTable& table = it->second;
      step.Kind = options.RowByRow && r < 70 ? TKRBCrashStep::kRow : TKRBCrashStep::kTransaction;
      // The inner max keeps the range valid for small settings: with TransactionRows = 3 the count
      // is 8, not a draw from 8 down to 3.
      const std::int32_t count = step.Kind == TKRBCrashStep::kRow
                                     ? 1
                                     : random.Between(8, std::max(8, options.TransactionRows));
      for (std::int32_t i = 0; i < count; ++i) {
        TKRBCrashOp op;
        const std::int32_t k = random.Below(100);
        // Gives the operations of a step different BLOB content, for example 12005 for operation 5
        // of step 12. The numbers stay distinct between steps while a step has at most 1000
        // operations.
        const std::uint32_t seed = static_cast<std::uint32_t>(number * 1000 + i);
        if (table.empty() || k < 65) {
          op.Kind = TKRBCrashOp::kInsert;
          op.ID = new_id();
          op.Name = RowName(random);
          SetBlob(op, random, false, seed);
        } else if (k < 88) {
          op.Kind = TKRBCrashOp::kUpdate;
          op.ID = PickRow(random, table);
          op.Name = RowName(random);
          SetBlob(op, random, true, seed);
        } else {
          op.Kind = TKRBCrashOp::kDelete;
          op.ID = PickRow(random, table);
        }
        // Applied at once, so a later operation of the same transaction can update or delete a row
        // inserted earlier in it.
        Apply(op, number, table);
        step.Ops.push_back(std::move(op));
      }
    }
    script.Steps.push_back(std::move(step));
    script.States.push_back(std::move(state));
  }
  return script;
}

void CreateTableCrashFile(const std::string& path, const TKRBTableCrashOptions& options) {
  std::filesystem::remove(path);
  // A journal left by an earlier run belongs to the old file and must not meet the new one when it
  // is opened.
  std::filesystem::remove(JournalFileName(path));
  InitializeDatabaseDataList();
  TKRBDiskDatabaseData db;
  db.DatabaseName = kDatabaseName;
  TKRBLocalSession creator;
  creator.DatabaseName = kDatabaseName;
  creator.DatabaseFileName = path;
  creator.DatabaseFileNameWide = std::u16string(path.begin(), path.end());
  creator.LockRetryCount = 20;
  creator.LockDelay = 1;
  creator.Options = {options.PageSize, 8, 8, 4};
  db.CreateDatabase(&creator);
}

void RunTableCrashWorkload(TKRBFaultInjectionFileSystem& fs, const std::string& path,
                           const TKRBCrashScript& script, const TKRBTableCrashOptions& options,
                           const TKRBReportFunction& report,
                           const std::function<void()>& before_first) {
  const bool unjournaled = options.Unjournaled;
  Engine engine(path, [&fs, unjournaled](const TKRBRetryParams& params) {
    std::unique_ptr<TKRBDiskPageManager> m;
    if (unjournaled) {
      m = std::make_unique<TKRBUnjournaledPageManager>(params, &fs);
    } else {
      m = std::make_unique<TKRBDiskPageManager>(params, &fs);
    }
    return m;
  });
  // The session is already connected here. The campaign arms its fault in this callback, so the
  // fault falls on the steps or the close, not on opening the file.
  if (before_first) before_first();
  for (std::size_t i = 0; i < script.Steps.size(); ++i) {
    const TKRBCrashStep& step = script.Steps[i];
    const std::int32_t tag = static_cast<std::int32_t>(i + 1);
    switch (step.Kind) {
      case TKRBCrashStep::kCreate:
        engine.CreateTable(step.Table);
        break;
      case TKRBCrashStep::kDrop:
        engine.DropTable(step.Table);
        break;
      case TKRBCrashStep::kRow:
        RunOp(engine.Cursor(step.Table), step.Ops.front(), tag);
        break;
      case TKRBCrashStep::kTransaction: {
        TKRBLocalCursor& c = engine.Cursor(step.Table);
        engine.Session().StartTransaction();
        try {
          for (const TKRBCrashOp& op : step.Ops) RunOp(c, op, tag);
        } catch (...) {
          // Reached only when an operation fails by exception; an injected fault ends the process
          // instead. The error is passed on so that the step is not reported.
          engine.Session().Rollback();
          throw;
        }
        engine.Session().Commit(true);
        break;
      }
    }
    // Sent only after the step has returned, so a reported number means a finished step. A step
    // can still be complete in the file without its report if the fault comes in between.
    report(tag);
  }
}

TKRBTableCrashCheck CheckTableCrashFile(const std::string& path, const TKRBCrashScript& script,
                                        const TKRBTableCrashOptions& options, std::int32_t lowest,
                                        std::int32_t highest) {
  TKRBTableCrashCheck check;
  // Must be asked before the Engine is built, because opening the database is expected to remove
  // the journal, as the test below demands.
  check.HotJournal = HasSealedJournal(rtl::DefaultFileEnv(), path);
  try {
    Engine engine(path, {});
    if (std::filesystem::exists(JournalFileName(path))) {
      check.Problem = "a journal is left after the open";
      return check;
    }
    const TKRBCrashState got = ReadDatabase(engine);
    // The campaign passes reported + 1, which can lie past the end: with 30 steps all reported, 31
    // is cut to 30, the last index of States.
    highest = std::min<std::int32_t>(highest, static_cast<std::int32_t>(script.States.size()) - 1);
    // Searches from the newest state down, so if several states are equal the latest is reported.
    for (std::int32_t j = highest; j >= lowest && check.Step < 0; --j)
      if (got == script.States[static_cast<std::size_t>(j)]) check.Step = j;
    if (check.Step < 0) {
      check.Problem = "the file holds no state of steps " + std::to_string(lowest) + ".." +
                      std::to_string(highest) + " (against step " + std::to_string(highest) + ": " +
                      Describe(got, script.States[static_cast<std::size_t>(highest)]) +
                      "; against step " + std::to_string(lowest) + ": " +
                      Describe(got, script.States[static_cast<std::size_t>(lowest)]) + ")";
      return check;
    }
    // Reading alone does not show that the recovered file can still be extended. This creates a
    // table outside the script, writes a row with a 6000-byte BLOB, and expects all earlier
    // content unchanged beside it.
    if (options.ProbeWrite && got.count(kProbeTable) == 0) {
      engine.CreateTable(kProbeTable);
      TKRBCrashOp op;
      op.ID = 1;
      op.Name = "PROBE";
      op.BlobLength = 6000;
      op.BlobSeed = 77;
      RunOp(engine.Cursor(kProbeTable), op, 0);
      TKRBCrashState expected = got;
      Apply(op, 0, expected[kProbeTable]);
      const TKRBCrashState again = ReadDatabase(engine);
      if (again != expected) {
        check.Problem = "after a write on the recovered file: " + Describe(again, expected);
        return check;
      }
    }
    check.Ok = true;
  } catch (const std::exception& e) {
    check.Problem = e.what();
  }
  return check;
}

// Rebuilds States from Steps, needed whenever the step list was altered, because the check
// compares with States alone. Tags are renumbered by position, matching those
// RunTableCrashWorkload writes.
void ReplayCrashScript(TKRBCrashScript& script) {
  script.States.assign(1, {});
  for (std::size_t i = 0; i < script.Steps.size(); ++i) {
    const TKRBCrashStep& step = script.Steps[i];
    TKRBCrashState state = script.States.back();
    if (step.Kind == TKRBCrashStep::kCreate) {
      state[step.Table];
    } else if (step.Kind == TKRBCrashStep::kDrop) {
      state.erase(step.Table);
    } else {
      for (const TKRBCrashOp& op : step.Ops)
        Apply(op, static_cast<std::int32_t>(i + 1), state[step.Table]);
    }
    script.States.push_back(std::move(state));
  }
}

TKRBTableCrashCampaignResult RunTableCrashCampaign(const std::string& folder,
                                                   const TKRBTableCrashOptions& options,
                                                   TKRBFault fault, std::int64_t first,
                                                   std::int64_t step, std::int64_t max_points) {
  return RunTableCrashCampaign(folder, MakeCrashScript(options), options, fault, first, step,
                               max_points);
}

TKRBTableCrashCampaignResult RunTableCrashCampaign(const std::string& folder,
                                                   const TKRBCrashScript& script,
                                                   const TKRBTableCrashOptions& options,
                                                   TKRBFault fault, std::int64_t first,
                                                   std::int64_t step, std::int64_t max_points) {
  TKRBTableCrashCampaignResult result;
  const std::string base = folder + "/base.vlt";
  const std::string path = folder + "/crash.vlt";
  CreateTableCrashFile(base, options);
  const std::vector<std::uint8_t> base_bytes = disktest::ReadAll(base);
  // Copies the same bytes back each time, so write k means the same point of the workload in each
  // child. The journal goes first so that the previous child's is not applied to the new copy.
  auto fresh = [&] {
    std::filesystem::remove(JournalFileName(path));
    disktest::WriteAll(path, base_bytes);
  };
  const auto last = static_cast<std::int32_t>(script.Steps.size());

  fresh();
  TKRBChildOutcome dry = RunInChildProcess([&](const TKRBReportFunction& report) {
    TKRBFaultInjectionFileSystem fs;
    { RunTableCrashWorkload(fs, path, script, options, report); }
    // The total travels through the same channel as the step numbers, shifted by kWriteCountBase
    // to tell them apart. The workload has destroyed its Engine by now, so writes made while
    // closing are counted too.
    report(kWriteCountBase + fs.WriteCount());
  });
  if (!dry.Completed || dry.Reports.empty() || dry.Reports.back() < kWriteCountBase) {
    result.Failures.push_back("workload without a fault failed: " + dry.Failure);
    return result;
  }
  result.WritesInWorkload = dry.Reports.back() - kWriteCountBase;
  // Allows only the final state. This proves that model and engine agree without a fault;
  // otherwise failures at crash points would say nothing about recovery.
  TKRBTableCrashCheck whole = CheckTableCrashFile(path, script, options, last, last);
  if (!whole.Ok) {
    result.Failures.push_back("workload without a fault: " + whole.Problem);
    return result;
  }

  // A step of zero or less spreads the points over the workload: 1000 writes from first = 1 with
  // max_points = 50 give step 20, so k = 1, 21, .. 981. The two max calls prevent a division by
  // zero and a step of 0, which would not advance the loop.
  if (step <= 0)
    step = std::max<std::int64_t>(
        1, (result.WritesInWorkload - first + 1) / std::max<std::int64_t>(1, max_points));
  for (std::int64_t k = first; k <= result.WritesInWorkload && result.CrashPoints < max_points;
       k += step) {
    fresh();
    TKRBChildOutcome outcome = RunInChildProcess([&](const TKRBReportFunction& report) {
      TKRBFaultInjectionFileSystem fs;
      RunTableCrashWorkload(fs, path, script, options, report, [&] { fs.Arm(fault, k); });
    });
    const std::string at =
        "seed " + std::to_string(options.Seed) + ", write " + std::to_string(k) + ": ";
    // Such a child is recorded as a failure and not counted as a crash point, and its file is not
    // checked.
    if (!outcome.Faulted) {
      result.Failures.push_back(at + "the child was not ended by its fault " + outcome.Failure);
      continue;
    }
    ++result.CrashPoints;
    const std::int32_t reported =
        outcome.Reports.empty() ? 0 : static_cast<std::int32_t>(outcome.Reports.back());
    // A process crash keeps what was handed to the operating system, so reported steps must be
    // there. For other faults, steps after the last synced one may be lost: with 7 reported and 6
    // and 7 not synced, lowest becomes 5.
    std::int32_t lowest = reported;
    if (fault != TKRBFault::kCrash)
      while (lowest > 0 && !script.Steps[static_cast<std::size_t>(lowest - 1)].Synced()) --lowest;
    // The upper bound is one past the last report because the step in progress may have committed
    // just before the fault. After a crash with 7 reported, state 7 or 8 is accepted.
    TKRBTableCrashCheck check = CheckTableCrashFile(path, script, options, lowest, reported + 1);
    if (check.HotJournal) ++result.HotJournals;
    if (!check.Ok) result.Failures.push_back(at + check.Problem);
  }
  return result;
}

}  // namespace krb
