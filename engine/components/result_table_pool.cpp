#include "engine/components/result_table_pool.h"

#include <cstring>
#include <iterator>
#include <optional>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/temp_engine.h"

namespace krb {

namespace {

// Drops a temporary table (its rows live as long as its connection flag).
void DropResultTable(TKRBTable& table) {
  // A result table of no statement any more: a failure to drop it leaves rows of "TEMP" that the
  // session's end frees.
  IgnoreCleanupFailure([&table] {
    table.Close();
    table.SetConnectionFlag(cfPrepare, false);
  });
}

}  // namespace

namespace {

template <typename T>
void AppendValueBytes(std::string& text, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  text.append(bytes, sizeof(T));
}

}  // namespace

std::string ResultShape(const std::vector<TKRBAOColumnDef>& columns) {
  // Only ever compared with another shape in this process: the settings' own bytes, after the
  // count of columns (so that no shape is empty). Every statement with a result makes one, and
  // that of a result of one column stays within the text's own room.
  constexpr std::size_t kColumnBytes = 3 * sizeof(std::uint8_t) + 2 * sizeof(std::int32_t);
  std::string shape;
  shape.reserve(sizeof(std::uint32_t) + columns.size() * kColumnBytes);
  AppendValueBytes(shape, static_cast<std::uint32_t>(columns.size()));
  for (const TKRBAOColumnDef& c : columns) {
    AppendValueBytes(shape, c.DataType);
    AppendValueBytes(shape, c.Size);
    AppendValueBytes(shape, c.BlobCompressionAlgorithm);
    AppendValueBytes(shape, c.BlobCompressionMode);
    AppendValueBytes(shape, c.BlobBlockSize);
  }
  return shape;
}

std::unique_ptr<TKRBTable> TakePooledTable(TKRBResultTablePool& pool, const std::string& shape,
                                         const std::vector<TKRBAOColumnDef>& columns) {
  std::unique_ptr<TKRBTable> table = pool.Take(shape);
  if (table == nullptr) return nullptr;
  TKRBLocalCursor* cursor = AsLocalCursor(table->Cursor());
  TKRBTemporaryTableData* data = cursor != nullptr ? AsTemporaryTableData(cursor->Table()) : nullptr;
  if (data == nullptr ||
      !data->RenameFields(columns.size(), [&](std::size_t i) -> const std::string& { return columns[i].Name; })) {
    DropResultTable(*table);
    return nullptr;
  }
  return table;
}

bool EmptyForReuse(TKRBTable& table, TKRBLocalCursor* cursor) {
  bool reusable = ReusableAsCreated(table, cursor);
  if (reusable) {
    try {
      cursor->Table()->EmptyTable(cursor, false);
      cursor->ResetRecordBitmap();
      reusable = cursor->Table()->GetRecordCount() == 0;
    } catch (const EKRBException&) {
      reusable = false;
    }
  }
  if (reusable) cursor->SetBOF();
  return reusable;
}

namespace {

bool EmptyForReuse(TKRBTable& table) {
  return EmptyForReuse(table, AsLocalCursor(table.Cursor()));
}

}  // namespace

TKRBResultTablePool::TKRBResultTablePool() { cursors_.reserve(kPooledCursors); }
TKRBResultTablePool::~TKRBResultTablePool() { Clear(); }

std::unique_ptr<TKRBTable> TKRBResultTablePool::Take(const std::string& shape) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The table pooled last first: its memory is the most recently used.
  for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
    if (it->first != shape) continue;
    std::unique_ptr<TKRBTable> table = std::move(it->second);
    tables_.erase(std::next(it).base());
    return table;
  }
  return nullptr;
}

void TKRBResultTablePool::Keep(const std::string& shape, std::unique_ptr<TKRBTable> table) {
  if (!EmptyForReuse(*table)) {
    DropResultTable(*table);
    return;
  }
  // The component that showed the rows lets go of the cursor: the table is its dataset again.
  table->Cursor()->DataSet = table.get();
  std::unique_ptr<TKRBTable> oldest;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (tables_.size() >= kPooledResultTables) {
      oldest = std::move(tables_.front().second);
      tables_.erase(tables_.begin());
    }
    tables_.emplace_back(shape, std::move(table));
  }
  if (oldest != nullptr) DropResultTable(*oldest);
}

void TKRBResultTablePool::Clear() {
  std::vector<std::pair<std::string, std::unique_ptr<TKRBTable>>> dropped;
  std::vector<PooledCursor> cursors;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    dropped.swap(tables_);
    cursors.swap(cursors_);
    cursors_.reserve(kPooledCursors);
  }
  for (auto& pooled : dropped) DropResultTable(*pooled.second);
}

bool TKRBResultTablePool::TakeCursor(const std::string& key, std::unique_ptr<TKRBTable>& table,
                                     std::unique_ptr<TKRBLocalCursor>& cursor) {
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto it = cursors_.rbegin(); it != cursors_.rend(); ++it) {
    if (it->Key != key) continue;
    table = std::move(it->Table);
    cursor = std::move(it->Cursor);
    cursors_.erase(std::next(it).base());
    return true;
  }
  return false;
}

void TKRBResultTablePool::KeepCursor(std::string key, std::unique_ptr<TKRBTable> table,
                                     std::unique_ptr<TKRBLocalCursor> cursor) {
  // The oldest goes after the lock is given back.
  std::optional<PooledCursor> oldest;
  std::lock_guard<std::mutex> guard(mutex_);
  if (cursors_.size() >= kPooledCursors) {
    oldest.emplace(std::move(cursors_.front()));
    cursors_.erase(cursors_.begin());
  }
  cursors_.push_back(PooledCursor{std::move(key), std::move(table), std::move(cursor)});
}

}  // namespace krb
