// The in-process session: one connection of a database component to one database. It finds or
// creates the shared database object in the process-wide list when it connects, registers itself
// there, and owns its open transaction.
//
// Slot names: slots 3, 4, 24 and 25 are NoOperation3, NoOperation4, NoOperation24 and
// NoOperation25 (elsewhere called ReservedOperationA to D); the local session does nothing in
// any of them.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/foundation/session.h"
#include "engine/storage/transaction.h"

namespace krb {

class TKRBDatabaseData;

class TKRBLocalSession final : public TKRBBaseSession {
 public:
  // RetryCount starts at 1: the component hands over its lock settings before it connects.
  TKRBLocalSession();
  ~TKRBLocalSession() override;

  bool IsConnected() override { return DatabaseData != nullptr; }
  void SetConnected(bool value) override;
  // Writes a new database file (or makes a new in-memory database); the session stays
  // disconnected. 20092 when the database is open.
  void CreateDatabase() override;
  void NoOperation3() override {}
  void NoOperation4(const std::string&) override {}
  void FlushBuffers() override;
  double GetFormatVersion() override;
  int32_t GetPageCount() override;
  int32_t GetFreePageCount() override;
  // These three and slots 17-19 also answer for a database that no session has open: they
  // borrow a database object for the call.
  bool IsEncrypted() override;
  bool IsKeyFromPassword() override;
  bool IsPasswordValid() override;
  bool DatabaseExists() override;
  void GetTableNames(std::vector<std::string>& list) override;
  // A database that cannot be reached raises; it is never "no such table".
  bool TableExists(const std::string& name) override;
  void LoadFromStream(TKRBStream& stream) override;
  void SaveToStream(TKRBStream& stream, const TKRBSaveOptions& options) override;
  void AppendToFile(const std::string& source_file_name, const std::string& target_file_name) override;
  void RemoveFromFile(const std::string& file_name) override;
  bool IsDatabaseFile(const std::string& file_name) override;
  bool InTransaction() override { return Transaction != nullptr; }
  // 10813 not connected, 10814 already started, 10831 on "MEMORY" and "TEMP".
  void StartTransaction() override;
  // 10815 / 10816; a commit that raises keeps the transaction unless it ended rolled back.
  void Commit(bool flush) override;
  // 10817 / 10818.
  void Rollback() override;
  void NoOperation24(int32_t, int32_t) override {}
  void NoOperation25() override {}
  void ReleaseAllLocks() override;
  void ClearPageCache() override;

  // The shared database object of this session's database, or nullptr (the caller holds the
  // list's lock or takes it here).
  TKRBDatabaseData* FindDatabaseData();
  // A new database object for this session's database, added to the process-wide list.
  TKRBDatabaseData* CreateDatabaseData();
  TKRBDatabaseData* GetDatabaseData();

  TKRBDatabaseData* DatabaseData = nullptr;
  std::unique_ptr<TKRBTransaction> Transaction;

  // What stays open for the running transaction's sake (its tables are held until its end
  // anyway) and closes when it ends: committed, rolled back or given up at the disconnect. Told
  // once, on the thread that ends it; a listener that goes first stops listening.
  class TransactionEndListener {
   public:
    // Raises nothing: the end it follows is final.
    virtual void TransactionEnded() noexcept = 0;

   protected:
    ~TransactionEndListener() = default;
  };
  void ListenForTransactionEnd(TransactionEndListener& listener);
  void StopListening(TransactionEndListener& listener);

 private:
  // Tells the listeners once the transaction is gone (none is running).
  void TellTransactionEnded();
  std::mutex listeners_mutex_;
  std::vector<TransactionEndListener*> listeners_;
  TKRBDatabaseData& Held();
  template <typename F>
  auto WithBorrowed(F&& call) -> decltype(call(std::declval<TKRBDatabaseData&>()));
  void FreeCreatedDatabaseData(TKRBDatabaseData* db);
};

}  // namespace krb
