// The saved form of a memory table and of a memory database (the stream pair), and the memory
// database object.
#include "engine/storage/memory_engine.h"

#include <cstring>

#include "engine/base/cleanup.h"
#include "engine/base/coding.h"
#include "engine/foundation/compression.h"
#include "engine/foundation/constants.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/stream_utils.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"

namespace krb {

namespace {

using DataLock = TKRBTableDataLock;

constexpr char kSignature[4] = {'K', 'R', 'S', '1'};
constexpr std::int32_t kHeaderSize = 43;

struct SavedHeader {
  char signature[4] = {'K', 'R', 'S', '1'};
  double version = TableFormatVersion;
  std::int64_t record_count = 0;
  std::int64_t uncompressed_size = 0;
  std::int64_t reserved = 0;
  std::int32_t size_field = 0;
  std::uint8_t algorithm = 0;
  std::uint8_t mode = 1;
  std::uint8_t name_length = 0;

  void Store(std::uint8_t* p) const {
    std::memcpy(p, signature, 4);
    StoreLEDouble(p + 4, version);
    StoreLE(p + 12, record_count);
    StoreLE(p + 20, uncompressed_size);
    StoreLE(p + 28, reserved);
    StoreLE(p + 36, size_field);
    p[40] = algorithm;
    p[41] = mode;
    p[42] = name_length;
  }
  void Load(const std::uint8_t* p) {
    std::memcpy(signature, p, 4);
    version = LoadLEDouble(p + 4);
    record_count = LoadLEInt64(p + 12);
    uncompressed_size = LoadLEInt64(p + 20);
    reserved = LoadLEInt64(p + 28);
    size_field = LoadLEInt32(p + 36);
    algorithm = p[40];
    mode = p[41];
    name_length = p[42];
  }
};

}  // namespace

// ---- saved form -----------------------------------------------------------------------

void TKRBMemoryTableData::SaveToStream(TKRBLocalCursor& cursor, TKRBStream& stream, std::uint8_t algorithm,
                                       std::uint8_t mode, std::int32_t size_argument, bool allow_attached) {
  DataLock lock(*this);
  TKRBTableData::SaveToStream(cursor, stream, algorithm, mode, size_argument, allow_attached);
  const std::int64_t start = stream.Position();
  SavedHeader header;
  header.record_count = GetRecordCount();
  header.algorithm = algorithm;
  header.mode = mode == 0 ? 1 : mode;
  header.size_field = size_argument;
  header.name_length = static_cast<std::uint8_t>(std::min<std::size_t>(TableName.size(), 255));
  std::unique_ptr<TKRBMemoryStream> body;
  std::uint8_t raw[kHeaderSize];
  bool failed = false;
  std::exception_ptr error;
  try {
    header.Store(raw);
    WriteStreamBuffer(raw, kHeaderSize, stream, 10156);
    WriteStreamBuffer(TableName.data(), header.name_length, stream, 10157);
    WriteStreamValue<std::int64_t>(stream, Database->LastObjectID(), 10416);
    if (algorithm != 0) body = std::make_unique<TKRBMemoryStream>();
    TKRBStream& target = body ? static_cast<TKRBStream&>(*body) : stream;
    SaveSequences(target);
    FieldManager->SaveToStream(target);
    ConstraintManager->SaveToStream(target);
    IndexManager->SaveToStream(target);
    if (header.record_count > 0) {
      RecordManager->SaveToStream(target);
      const TKRBFieldDefs& fields = FieldDefs();
      const std::int32_t size = GetRecordBufferSize();
      std::vector<std::uint8_t> scratch(static_cast<std::size_t>(size));
      TKRBNavigationInfo nav;
      nav.Buffer = scratch.data();
      nav.Bof = true;
      for (;;) {
        nav.Mode = grmNext;
        RecordManager->GetRecord(nav);
        if (nav.Result != grrRead) break;
        std::vector<std::int32_t> blob_fields;
        if (HasBlobs) {
          std::int64_t pos = target.Position() + size;
          for (std::int32_t i = 0; i < fields.GetCount(); ++i) {
            const TKRBFieldDef* f = fields.GetFieldDef(i);
            if (!IsBLOBBaseType(f->BaseType) || GetBufferBit(i, scratch.data())) continue;
            const std::uint8_t* block = GetBlobBlock(scratch.data(), *f);
            const std::int64_t stored = MemoryManager().GetBlockSize(block) - BlobBlockHeadSize;
            std::memcpy(scratch.data() + f->BufferOffset, &pos, 8);
            blob_fields.push_back(i);
            pos += 20 + stored;
          }
        }
        WriteStreamBuffer(scratch.data(), size, target, HasBlobs ? 10197 : 10200);
        for (std::int32_t i : blob_fields) {
          // The stored record still holds the block address.
          const std::uint8_t* block = GetBlobBlock(Records().Slot(nav.RecordID.PageNo), *fields.GetFieldDef(i));
          const std::int64_t stored = MemoryManager().GetBlockSize(block) - BlobBlockHeadSize;
          std::uint8_t head[20];
          std::memcpy(head, block, 12);
          std::memcpy(head + 12, &stored, 8);
          WriteStreamBuffer(head, 20, target, 10198);
          WriteStreamBuffer(block + BlobBlockHeadSize, stored, target, 10199);
        }
      }
    }
    if (body) {
      std::vector<std::uint8_t> packed;
      if (body->Size() > INT32_MAX ||
          !CompressBuffer(static_cast<TCompressionAlgorithm>(algorithm), header.mode, body->Memory(),
                          static_cast<std::int32_t>(body->Size()), packed))
        RaiseEngineError("Error compressing table '%s'", {TableName}, 10156);
      header.size_field = static_cast<std::int32_t>(packed.size());
      header.uncompressed_size = body->Size();
      WriteStreamBuffer(packed.data(), static_cast<std::int64_t>(packed.size()), stream, 10156);
    }
  } catch (...) {
    failed = true;
    error = std::current_exception();
    // A save that fails must not leave a header announcing a compressed body.
    header.algorithm = 0;
    header.uncompressed_size = 0;
  }
  body.reset();
  const std::int64_t end = stream.Position();
  stream.SetPosition(start);
  if (stream.Position() != start)
    RaiseEngineError("Cannot set stream position to %d. Position = %d, Size = %d", {start, stream.Position(), stream.Size()},
                     10155);
  header.Store(raw);
  if (stream.Size() - start >= kHeaderSize) stream.Write(raw, kHeaderSize);
  stream.SetPosition(end);
  if (failed) std::rethrow_exception(error);
}

void TKRBMemoryTableData::LoadFromStream(TKRBLocalCursor& cursor, TKRBStream& stream) {
  DataLock lock(*this);
  TKRBTableData::LoadFromStream(cursor, stream);
  NewDefinitions();
  CreateSequenceManager();
  FieldManager = std::make_unique<TKRBBaseFieldManager>(this, SequenceManager.get());
  IndexManager = std::make_unique<TKRBBaseIndexManager>(this);
  if (!ConstraintManager) ConstraintManager = std::make_unique<TKRBBaseConstraintManager>(this);
  std::unique_ptr<TKRBMemoryStream> body;
  std::uint8_t raw[kHeaderSize];
  SavedHeader header;
  try {
    ReadStreamBuffer(raw, kHeaderSize, stream, 10160);
    header.Load(raw);
    if (std::memcmp(header.signature, kSignature, 4) != 0)
      RaiseEngineError("Invalid signature = %s. Should be %s", {std::string(header.signature, 4), "KRS1"}, 10161);
    if (header.version > 4.9701)
      RaiseEngineError("Invalid version number = %f. Should be %f", {header.version, TableFormatVersion}, 10162);
    if (header.version < 1.0001)
      RaiseEngineError("Invalid version number = %f. Should be %f", {header.version, TableFormatVersion}, 10443);
    if (header.version < 1.010001)
      RaiseEngineError("Invalid version number = %f. Should be %f", {header.version, TableFormatVersion}, 10454);
    if (header.version < 1.020001)
      RaiseEngineError("Invalid version number = %f. Should be %f", {header.version, TableFormatVersion}, 10455);
    std::string name(header.name_length, '\0');
    ReadStreamBuffer(name.data(), header.name_length, stream, 10163);
    SetTableName(name);
    const auto sequence = ReadStreamValue<std::int64_t>(stream, 10417);
    Database->KeepObjectIDsAbove(sequence);
    if (header.record_count < 0 || header.record_count > INT32_MAX)
      RaiseEngineError("Invalid record count = %d. Limit is %d", {header.record_count, INT32_MAX}, 10160);
    LoadedRecordCount = static_cast<std::int32_t>(header.record_count);
    if (header.algorithm != 0) {
      if (header.size_field < 0 || header.uncompressed_size < 0 || header.uncompressed_size > INT32_MAX)
        RaiseEngineError("Invalid record count = %d. Limit is %d", {header.size_field, INT32_MAX}, 10160);
      CheckStreamRemaining(stream, header.size_field, 10160);
      std::vector<std::uint8_t> packed(static_cast<std::size_t>(header.size_field));
      ReadStreamBuffer(packed.data(), header.size_field, stream, 10160);
      std::vector<std::uint8_t> plain;
      const auto expected = static_cast<std::int32_t>(header.uncompressed_size);
      if (!DecompressBuffer(static_cast<TCompressionAlgorithm>(header.algorithm), packed.data(), header.size_field,
                            expected, plain) ||
          static_cast<std::int64_t>(plain.size()) != expected)
        RaiseEngineError("Error decompressing table '%s'", {TableName}, 10160);
      body = std::make_unique<TKRBMemoryStream>();
      WriteStreamBuffer(plain.data(), expected, *body, 10160);
      body->SetPosition(0);
    }
  } catch (...) {
    SetTableName(cursor.TableName);
    throw;
  }
  try {
    TKRBStream& source = body ? static_cast<TKRBStream&>(*body) : stream;
    LoadSequences(source);
    FieldManager->LoadFromStream(source);
    FieldDefs().CalcOffsets();
    ConstraintManager->LoadFromStream(source);
    IndexManager->LoadFromStream(source);
    HasBlobs = false;
    for (std::int32_t i = 0; i < FieldDefs().GetCount(); ++i)
      if (IsBLOBBaseType(FieldDefs().GetFieldDef(i)->BaseType)) HasBlobs = true;
    if (!RecordManager) CreateRecordManager();
    if (LoadedRecordCount > 0) {
      const std::int32_t size = GetRecordBufferSize();
      RecordManager->LoadFromStream(source);
      CheckStreamRemaining(source, static_cast<std::int64_t>(LoadedRecordCount) * size, 10201);
      std::vector<std::uint8_t> scratch(static_cast<std::size_t>(size));
      std::int32_t slot = -1;
      const TKRBFieldDefs& fields = FieldDefs();
      for (std::int32_t r = 0; r < LoadedRecordCount; ++r) {
        ReadStreamBuffer(scratch.data(), size, source, 10201);
        std::vector<std::pair<const TKRBFieldDef*, std::uint8_t*>> blocks;
        try {
          for (std::int32_t i = 0; HasBlobs && i < fields.GetCount(); ++i) {
            const TKRBFieldDef* f = fields.GetFieldDef(i);
            if (!IsBLOBBaseType(f->BaseType) || GetBufferBit(i, scratch.data())) continue;
            const std::int64_t pos = LoadLEInt64(scratch.data() + f->BufferOffset);
            SetStreamPosition(source, 10202, pos);
            std::uint8_t head[20];
            ReadStreamBuffer(head, 20, source, 10203);
            const std::int64_t stored = LoadLEInt64(head + 12);
            if (stored < 0) RaiseEngineError("Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                                             {pos, source.Size(), stored, 0}, 10204);
            CheckStreamRemaining(source, stored, 10204);
            auto* block = GetMemAs<std::uint8_t>(stored + BlobBlockHeadSize);
            std::memset(scratch.data() + f->BufferOffset, 0, 8);
            SetBlobBlock(scratch.data(), *f, block);
            blocks.emplace_back(f, block);
            std::memcpy(block, head, 12);
            ReadStreamBuffer(block + BlobBlockHeadSize, stored, source, 10204);
            SetBlobInMemory(false, scratch.data(), *f);
          }
          RecordManager->AppendLoadedRecord(scratch.data(), slot);
        } catch (...) {
          for (auto& [f, b] : blocks) {
            ReleaseBlobBlock(scratch.data(), *f);
            MemoryManager().FreeAndNil(b);
          }
          throw;
        }
      }
    }
  } catch (...) {
    body.reset();
    NewDefinitions();
    // The load's error is the one to report; rows that cannot be emptied are this table's
    // memory, freed with it.
    IgnoreCleanupFailure([this] {
      if (RecordManager) EmptyRecords();
    });
    throw;
  }
  NewDefinitions();
}

// ---- database -------------------------------------------------------------------------

TKRBMemoryDatabaseData::TKRBMemoryDatabaseData() {
  InMemory = true;
  Temporary = false;
}

void TKRBMemoryDatabaseData::ConnectSession(TKRBBaseSession* session) {
  TKRBLockGuard guard(ThreadSync, true);
  session->SessionID = LastSessionID + 1;
  LastSessionID = session->SessionID;
  Sessions.push_back(session);
}

TKRBTableData* TKRBMemoryDatabaseData::CreateTableData(TKRBLocalCursor& cursor) {
  std::unique_ptr<TKRBTableData> table = CreateUnlistedTableData(cursor);
  AddTableData(table.get());
  return table.release();
}

std::unique_ptr<TKRBTableData> TKRBMemoryDatabaseData::CreateUnlistedTableData(TKRBLocalCursor& cursor) {
  auto table = std::make_unique<TKRBMemoryTableData>(this, cursor.MemoryTableAllocBy);
  table->SetTableName(cursor.TableName);
  return table;
}

void TKRBMemoryDatabaseData::SaveToStream(TKRBBaseSession* session, TKRBStream& stream, std::uint8_t algorithm,
                                          std::uint8_t mode, std::int32_t size_argument) {
  // The names' hold first (shared: a change of a table's structure waits for the save, the
  // others' cursors do not), then the list: every table is found between two changes of its
  // structure, and none is renamed, dropped or replaced while the database is saved. Each is
  // saved through a cursor of the session, opened as any other
  // (TKRBLocalCursor::SaveTableToStream); the list's lock is never held across an open.
  const TKRBAllTablesHold hold(this, session);
  WriteStreamValue<std::int32_t>(stream, static_cast<std::int32_t>(hold.Names().size()), 11759);
  for (const auto& name : hold.Names()) {
    TKRBLocalCursor cursor;
    cursor.Session = session;
    cursor.ReadOnly = true;
    cursor.InMemory = true;
    cursor.TableName = name;
    cursor.SaveTableToStream(stream, {algorithm, mode, size_argument, true}, false);
  }
}

void TKRBMemoryDatabaseData::LoadFromStream(TKRBBaseSession* session, TKRBStream& stream) {
  // Every table is read whole into an object of its own first; only then do they all take the
  // places of the tables of their names, under the holds of the names, waiting for the cursors
  // open on the old tables (ReplaceTables). A stream cut or damaged anywhere leaves every table
  // as it was.
  const auto count = ReadStreamValue<std::int32_t>(stream, 11760);
  if (count < 0) RaiseEngineError("Invalid record count = %d. Limit is %d", {count, INT32_MAX}, 11760);
  TKRBLocalCursor cursor;
  cursor.Session = session;
  cursor.InMemory = true;
  std::vector<std::unique_ptr<TKRBTableData>> tables;
  for (std::int32_t i = 0; i < count; ++i) tables.push_back(cursor.ReadTableFromStream(stream));
  ReplaceTables(session, tables);
}

std::string ReadSavedTableName(TKRBStream& stream) {
  const std::int64_t position = stream.Position();
  std::string name;
  try {
    std::uint8_t raw[kHeaderSize];
    ReadStreamBuffer(raw, kHeaderSize, stream, 11723);
    name.assign(raw[42], '\0');
    ReadStreamBuffer(name.data(), raw[42], stream, 11724);
  } catch (...) {
    name.clear();
  }
  stream.SetPosition(position);
  return name;
}

}  // namespace krb
