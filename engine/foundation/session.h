// TKRBBaseSession: the interface of one connection to a database, implemented in
// process by the local session. The base keeps the connection settings and the
// session's named objects (the last value this session drew from each sequence).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/crypto/crypto_info.h"

namespace krb {

class TKRBKeyLinkCursors;
class TKRBStream;

class TKRBSessionNamedObject {
 public:
  virtual ~TKRBSessionNamedObject() = default;
  std::string Name;
};

class TKRBSessionNamedObjectSequenceValue : public TKRBSessionNamedObject {
 public:
  int64_t Value = 0;
};

// The database options of the connection (written back on connect).
struct TKRBDatabaseOptions {
  int32_t PageSize = 0;
  int32_t ExtentPageCount = 0;
  int32_t MaxSessionCount = 0;
  int32_t RandomSearchRetryCount = 0;
};

// How a table or a whole in-memory database is written to a stream: the compression of its
// blocks (algorithm and mode, the size argument of the compressor) and whether a table that
// cursors hold open may be saved.
struct TKRBSaveOptions {
  std::uint8_t Algorithm = 0;
  std::uint8_t Mode = 0;
  std::int32_t SizeArgument = 0;
  bool AllowAttached = false;
};

// The connection settings a session holds beside its own crypto info.
struct TKRBConnectParams {
  int32_t Value = 0;
  TKRBCryptoInfo CryptoInfo;
  std::string Text;

  // Wipes the password, then zero-fills the record.
  void Wipe() noexcept {
    CryptoInfo.Wipe();
    SecureWipe(Text.data(), Text.size());
    Text.clear();
    Value = 0;
  }
};

class TKRBBaseSession {
 public:
  TKRBBaseSession() = default;
  // A derived session disconnects in its own destructor (SetConnected(false)): the base
  // cannot reach the derived operations any more when it is destroyed. The base wipes the
  // passwords it holds.
  virtual ~TKRBBaseSession();
  TKRBBaseSession(const TKRBBaseSession&) = delete;
  TKRBBaseSession& operator=(const TKRBBaseSession&) = delete;

  // ---- virtual operations, in slot order ----
  virtual bool IsConnected() = 0;
  virtual void SetConnected(bool value) = 0;
  // Base: "Error - operation is not supported" (10888, 10889, 10890).
  virtual void CreateDatabase();
  // Slots 3 and 4 (also known as ReservedOperationA and ReservedOperationB).
  virtual void NoOperation3();
  virtual void NoOperation4(const std::string& text);
  virtual void FlushBuffers() = 0;
  virtual double GetFormatVersion() = 0;
  virtual int32_t GetPageCount() = 0;
  virtual int32_t GetFreePageCount() = 0;
  virtual bool IsEncrypted() = 0;
  virtual bool IsKeyFromPassword() = 0;
  virtual bool IsPasswordValid() = 0;
  virtual bool DatabaseExists() = 0;
  virtual void GetTableNames(std::vector<std::string>& list) = 0;
  virtual bool TableExists(const std::string& name) = 0;
  virtual void LoadFromStream(TKRBStream& stream) = 0;
  virtual void SaveToStream(TKRBStream& stream, const TKRBSaveOptions& options) = 0;
  // The file's tables go into the database file of this session (source, then target).
  virtual void AppendToFile(const std::string& source_file_name, const std::string& target_file_name) = 0;
  virtual void RemoveFromFile(const std::string& file_name) = 0;
  virtual bool IsDatabaseFile(const std::string& file_name) = 0;
  virtual bool InTransaction() = 0;
  virtual void StartTransaction() = 0;
  virtual void Commit(bool flush) = 0;
  virtual void Rollback() = 0;
  // Slots 24 and 25 (also known as ReservedOperationC and ReservedOperationD). Base: nothing.
  virtual void NoOperation24(int32_t, int32_t) {}
  virtual void NoOperation25() {}
  virtual void ReleaseAllLocks() {}
  virtual void ClearPageCache() {}

  std::vector<std::unique_ptr<TKRBSessionNamedObject>> NamedObjects;
  std::string DatabaseName;
  std::string DatabaseFileName;
  std::u16string DatabaseFileNameWide;
  int32_t SessionID = -1;
  bool Exclusive = false;
  bool ReadOnly = false;
  bool Temporary = false;
  bool InMemory = false;
  TKRBDatabaseOptions Options;
  int32_t LockRetryCount = 0;
  int32_t LockDelay = 0;
  // Above 0 while the session writes to key-linked memory tables under the data lock they share
  // without their tables opened ahead (TKRBLinkedTablesAhead): an open of a memory table then
  // never waits for another session's hold of its name, it is refused at once.
  int32_t OpensWithoutHoldWait = 0;
  // The cursors the session's key checks and key actions use (TKRBKeyLinkCursors), made at its
  // first write of key-linked memory tables: open within its writes (KeyLinkScopes above 0),
  // closed between them.
  std::shared_ptr<TKRBKeyLinkCursors> KeyLinks;
  int32_t KeyLinkScopes = 0;
  TKRBCryptoInfo CryptoInfo;
  TKRBConnectParams ConnectParams;
};

// The session's value object of that name (exact, case-sensitive), or nullptr.
TKRBSessionNamedObjectSequenceValue* FindSessionSequenceValue(TKRBBaseSession& session,
                                                              const std::string& name);
// Updates the object's value, or appends a new object.
void SetSessionSequenceValue(TKRBBaseSession& session, const std::string& name, int64_t value);

}  // namespace krb
