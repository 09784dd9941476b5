#include "engine/storage/local_session.h"

#include <algorithm>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/storage/database_data.h"
#include "engine/storage/memory_engine.h"
#include "engine/storage/transaction.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_ops.h"

namespace krb {

namespace {
using ListGuard = std::lock_guard<std::recursive_mutex>;
}  // namespace

TKRBLocalSession::TKRBLocalSession() { LockRetryCount = 1; }

TKRBLocalSession::~TKRBLocalSession() {
  // A destructor cannot report; an open transaction is rolled back by the disconnect, and
  // what a failed disconnect leaves goes with the database's file handle.
  IgnoreCleanupFailure([this] { SetConnected(false); });
  TellTransactionEnded();
}

void TKRBLocalSession::ListenForTransactionEnd(TransactionEndListener& listener) {
  std::lock_guard<std::mutex> guard(listeners_mutex_);
  if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) listeners_.push_back(&listener);
}

void TKRBLocalSession::StopListening(TransactionEndListener& listener) {
  std::lock_guard<std::mutex> guard(listeners_mutex_);
  std::erase(listeners_, &listener);
}

void TKRBLocalSession::TellTransactionEnded() {
  if (Transaction != nullptr) return;
  std::vector<TransactionEndListener*> told;
  {
    std::lock_guard<std::mutex> guard(listeners_mutex_);
    told.swap(listeners_);
  }
  for (TransactionEndListener* listener : told) listener->TransactionEnded();
}

TKRBDatabaseData* TKRBLocalSession::FindDatabaseData() {
  ListGuard guard(DatabaseDataList().Mutex);
  InitializeDatabaseDataList();
  if (InMemory || Temporary) return krb::FindDatabaseData(InMemory, Temporary, DatabaseName, {});
  std::u16string file = DatabaseFileNameWide;
  if (file.empty()) file = rtl::Utf8ToUtf16(DatabaseFileName);
  return krb::FindDatabaseData(InMemory, Temporary, DatabaseFileName, file);
}

TKRBDatabaseData* TKRBLocalSession::CreateDatabaseData() {
  ListGuard guard(DatabaseDataList().Mutex);
  TKRBDatabaseData* db = nullptr;
  if (InMemory) {
    // The component puts the in-memory database's name into the file name.
    auto* memory = new TKRBMemoryDatabaseData();
    memory->DatabaseName = DatabaseFileName.empty() ? DatabaseName : DatabaseFileName;
    db = memory;
  } else {
    TKRBDiskDatabaseFactory factory = GetDiskDatabaseFactory();
    if (factory == nullptr || Temporary) throw EKRBException("Nil pointer occured", 10028);
    db = factory();
    db->DatabaseName = DatabaseFileName;
    db->DatabaseFileName = DatabaseFileNameWide.empty() ? rtl::Utf8ToUtf16(DatabaseFileName) : DatabaseFileNameWide;
    db->FreedWithLastSession = true;
  }
  DatabaseDataList().Items.push_back(db);
  return db;
}

TKRBDatabaseData* TKRBLocalSession::GetDatabaseData() {
  ListGuard guard(DatabaseDataList().Mutex);
  if (TKRBDatabaseData* db = FindDatabaseData()) return db;
  return CreateDatabaseData();
}

// A database object that a session made for a file goes when its last session has left; the
// built-in and in-memory ones stay with the list. The destructor takes it out of the list.
void TKRBLocalSession::FreeCreatedDatabaseData(TKRBDatabaseData* db) {
  db->AfterDisconnect();
  if (db->FreedWithLastSession && db->GetSessionCount() == 0) delete db;
}

void TKRBLocalSession::SetConnected(bool value) {
  ListGuard guard(DatabaseDataList().Mutex);
  if (value == IsConnected()) return;
  if (value) {
    Transaction.reset();
    TKRBDatabaseData* db = GetDatabaseData();
    try {
      db->ConnectSession(this);
    } catch (...) {
      FreeCreatedDatabaseData(db);
      throw;
    }
    DatabaseData = db;
    return;
  }
  TKRBDatabaseData* db = DatabaseData;
  if (Transaction) {
    std::unique_ptr<TKRBTransaction> open = std::move(Transaction);
    // The disconnect goes on: pages of a rollback that failed were never committed and stay
    // invisible to everyone else.
    IgnoreCleanupFailure([&] {
      if (!open->Finished()) open->Rollback();
    });
    // The listeners close what they kept open: their failures stay theirs.
    TellTransactionEnded();
  }
  try {
    db->DisconnectSession(this);
  } catch (...) {
    DatabaseData = nullptr;
    FreeCreatedDatabaseData(db);
    throw;
  }
  DatabaseData = nullptr;
  FreeCreatedDatabaseData(db);
}

void TKRBLocalSession::CreateDatabase() {
  ListGuard guard(DatabaseDataList().Mutex);
  if (FindDatabaseData() != nullptr)
    throw EKRBException("Cannot create database. Database is already open", 20092);
  TKRBDatabaseData* db = CreateDatabaseData();
  try {
    db->CreateDatabase(this);
  } catch (...) {
    FreeCreatedDatabaseData(db);
    throw;
  }
  FreeCreatedDatabaseData(db);
}

TKRBDatabaseData& TKRBLocalSession::Held() {
  ListGuard guard(DatabaseDataList().Mutex);
  if (DatabaseData == nullptr) return *GetDatabaseData();
  return *DatabaseData;
}

template <typename F>
auto TKRBLocalSession::WithBorrowed(F&& call) -> decltype(call(std::declval<TKRBDatabaseData&>())) {
  ListGuard guard(DatabaseDataList().Mutex);
  if (DatabaseData != nullptr) return call(*DatabaseData);
  TKRBDatabaseData* found = FindDatabaseData();
  TKRBDatabaseData* made = found == nullptr ? CreateDatabaseData() : nullptr;
  TKRBDatabaseData& db = found != nullptr ? *found : *made;
  // An object made only for this call leaves the list again, also when the call raises.
  struct Release {
    TKRBDatabaseData* made;
    ~Release() {
      if (made != nullptr && made->GetSessionCount() == 0) delete made;
    }
  } release{made};
  return call(db);
}

void TKRBLocalSession::FlushBuffers() {
  if (DatabaseData == nullptr) throw EKRBException("Nil pointer occured", 11235);
  DatabaseData->FlushBuffers();
}

double TKRBLocalSession::GetFormatVersion() { return Held().GetFormatVersion(this); }
int32_t TKRBLocalSession::GetPageCount() { return Held().GetPageCount(this); }
int32_t TKRBLocalSession::GetFreePageCount() { return Held().GetFreePageCount(this); }
bool TKRBLocalSession::IsEncrypted() {
  return WithBorrowed([&](TKRBDatabaseData& db) { return db.IsEncrypted(this); });
}
bool TKRBLocalSession::IsKeyFromPassword() {
  return WithBorrowed([&](TKRBDatabaseData& db) { return db.IsKeyFromPassword(this); });
}
bool TKRBLocalSession::IsPasswordValid() {
  return WithBorrowed([&](TKRBDatabaseData& db) { return db.IsPasswordValid(this); });
}

bool TKRBLocalSession::DatabaseExists() {
  if (InMemory) return FindDatabaseData() != nullptr;
  if (!DatabaseFileNameWide.empty()) return rtl::FileExists(rtl::Utf16ToUtf8(DatabaseFileNameWide));
  return rtl::FileExists(DatabaseFileName);
}

void TKRBLocalSession::GetTableNames(std::vector<std::string>& list) {
  {
    ListGuard guard(DatabaseDataList().Mutex);
    DatabaseData = GetDatabaseData();
  }
  DatabaseData->GetTableNames(list);
}

bool TKRBLocalSession::TableExists(const std::string& name) {
  {
    ListGuard guard(DatabaseDataList().Mutex);
    DatabaseData = GetDatabaseData();
  }
  return DatabaseData->TableExists(name);
}

void TKRBLocalSession::LoadFromStream(TKRBStream& stream) { Held().LoadFromStream(this, stream); }

void TKRBLocalSession::SaveToStream(TKRBStream& stream, const TKRBSaveOptions& options) {
  Held().SaveToStream(this, stream, options.Algorithm, options.Mode, options.SizeArgument);
}

void TKRBLocalSession::AppendToFile(const std::string& source_file_name, const std::string& target_file_name) {
  WithBorrowed([&](TKRBDatabaseData& db) { db.AppendToFile(this, source_file_name, target_file_name); });
}

void TKRBLocalSession::RemoveFromFile(const std::string&) {
  WithBorrowed([&](TKRBDatabaseData& db) { db.RemoveFromFile(this); });
}

bool TKRBLocalSession::IsDatabaseFile(const std::string&) {
  return WithBorrowed([&](TKRBDatabaseData& db) { return db.IsDatabaseFile(this); });
}

void TKRBLocalSession::StartTransaction() {
  TKRBDatabaseData* database = nullptr;
  {
    ListGuard guard(DatabaseDataList().Mutex);
    if (DatabaseData == nullptr) throw EKRBException("Nil pointer occured", 10813);
    if (Transaction)
      RaiseEngineError("Transaction already started in database '%s'", {DatabaseData->DatabaseName}, 10814);
    // The built-in databases keep no transactions; another in-memory database is left to the
    // transaction itself, which asks the database object.
    if (DatabaseData->DatabaseName == "MEMORY" || DatabaseData->DatabaseName == "TEMP" ||
        !DatabaseData->SupportsTransactions())
      throw EKRBException("Cannot start transaction. Only disk databases are allowed for this", 10831);
    database = DatabaseData;
  }
  // The start waits for the locks of the tables the session has open: outside the list's mutex,
  // which every other session's open and connect take. The database object stays, as the
  // session is connected to it.
  Transaction = std::make_unique<TKRBTransaction>(*this, *database);
}

void TKRBLocalSession::Commit(bool flush) {
  if (DatabaseData == nullptr) throw EKRBException("Nil pointer occured", 10815);
  if (!Transaction)
    RaiseEngineError("Transaction is not started in database '%s'", {DatabaseData->DatabaseName}, 10816);
  try {
    Transaction->Commit(flush);
  } catch (...) {
    // A commit refused for the locks of other sessions has rolled back: nothing is left open.
    if (Transaction->Finished()) {
      Transaction.reset();
      TellTransactionEnded();
    }
    throw;
  }
  Transaction.reset();
  TellTransactionEnded();
}

void TKRBLocalSession::Rollback() {
  if (DatabaseData == nullptr) throw EKRBException("Nil pointer occured", 10817);
  if (!Transaction)
    RaiseEngineError("Transaction is not started in database '%s'", {DatabaseData->DatabaseName}, 10818);
  std::unique_ptr<TKRBTransaction> open = std::move(Transaction);
  // Ended however the rollback ends: the transaction is no longer the session's.
  try {
    open->Rollback();
  } catch (...) {
    TellTransactionEnded();
    throw;
  }
  TellTransactionEnded();
}

void TKRBLocalSession::ReleaseAllLocks() {
  if (DatabaseData != nullptr) DatabaseData->RemoveSessionLocks(SessionID);
}

void TKRBLocalSession::ClearPageCache() {
  if (DatabaseData != nullptr) DatabaseData->ClearPageCache();
}

}  // namespace krb
