// TKRBDatabase: one connection of the program to a database (a file, an in-memory database or
// the engine's temporary database), registered under an alias in a session. While connected
// it owns one local session; two components on one file share the file's database object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/components/database_params.h"
#include "engine/foundation/variant.h"

namespace krb {

class TKRBSession;
class TKRBOwner;
class TKRBLocalSession;
class TKRBDataSet;

// One value per field, in field order, handed to the record events (owned by the dataset).
using TKRBArrayOfTKRBVariant = std::vector<std::unique_ptr<TKRBVariant>>;

using TKRBBeforeInsertRecord =
    std::function<void(TKRBDataSet& sender, const std::string& table_name, const TKRBArrayOfTKRBVariant& values,
                       bool& abort)>;
using TKRBAfterInsertRecord =
    std::function<void(TKRBDataSet& sender, const std::string& table_name, const TKRBArrayOfTKRBVariant& values)>;
using TKRBBeforeUpdateRecord =
    std::function<void(TKRBDataSet& sender, const std::string& table_name, const TKRBArrayOfTKRBVariant& old_values,
                       const TKRBArrayOfTKRBVariant& new_values, bool& abort)>;
using TKRBAfterUpdateRecord =
    std::function<void(TKRBDataSet& sender, const std::string& table_name, const TKRBArrayOfTKRBVariant& old_values,
                       const TKRBArrayOfTKRBVariant& new_values)>;
using TKRBBeforeDeleteRecord = TKRBBeforeInsertRecord;
using TKRBAfterDeleteRecord = TKRBAfterInsertRecord;
using TKRBNotifyEvent = std::function<void(class TKRBDatabase&)>;
// Before a query runs its SQL text: setting abort refuses it. After it ran.
using TKRBBeforeExecuteSQL = std::function<void(TKRBDataSet& sender, bool& abort)>;
using TKRBAfterExecuteSQL = std::function<void(TKRBDataSet& sender)>;

class TKRBDatabase {
 public:
  // Registered in `session` (nullptr: the default session), under a unique alias "KorbisDB_N",
  // and on `owner` when given.
  explicit TKRBDatabase(TKRBSession* session = nullptr, TKRBOwner* owner = nullptr);
  ~TKRBDatabase();
  TKRBDatabase(const TKRBDatabase&) = delete;
  TKRBDatabase& operator=(const TKRBDatabase&) = delete;

  std::string Name;  // the component name that prefixes its database errors

  // ---- properties ----
  const std::string& DatabaseName() const { return database_name_; }
  // Closes a connected component; refused while another open component carries the alias.
  void SetDatabaseName(const std::string& value);
  bool InMemory() const { return in_memory_; }
  void SetInMemory(bool value);
  const std::string& DatabaseFileName() const { return file_name_; }
  // Disconnects when different; clears the wide name.
  void SetDatabaseFileName(const std::string& value);
  const std::u16string& DatabaseFileNameUnicode() const { return file_name_wide_; }
  void SetDatabaseFileNameUnicode(const std::u16string& value);
  const std::string& SessionName() const { return session_name_; }
  void SetSessionName(const std::string& value);
  // The name an automatically named session of the owner gives the component: taken at once,
  // or, by a connected one, when it closes.
  void TakeSessionName(const std::string& value);
  bool KeepConnection() const { return keep_connection_; }
  // False with OpenCount 0 closes.
  void SetKeepConnection(bool value);
  bool Exclusive = false;
  bool ReadOnly = false;
  // May share the connection of another component of the same alias and session that has it
  // set as well: the one connected first lends its session object, and closing it closes the
  // borrowers first.
  bool HandleShared = false;
  TKRBOwner* Owner() const { return owner_; }
  TKRBLockParamsEditor LockParams;
  TKRBOptionsEditor Options;
  TKRBCryptoParamsEditor CryptoParams;
  // 4.97 while disconnected; the connected database's version otherwise.
  double FormatVersion();

  bool Connected() const { return SessionObject() != nullptr; }
  void SetConnected(bool value);
  // Connects (or, when connected, only counts one more user).
  void Open();
  void Close();
  std::int32_t OpenCount() const { return open_count_; }
  void ReleaseOpenCount() {
    if (open_count_ > 0) --open_count_;
  }
  bool Temporary() const { return temporary_; }
  void SetTemporary(bool value) { temporary_ = value; }
  bool Destroying() const { return destroying_; }
  // Between BeforeDisconnect and AfterDisconnect.
  bool Closing() const { return closing_; }
  bool SqlDriven = false;
  TKRBLocalSession* SessionObject() const {
    return borrowed_session_ != nullptr ? borrowed_session_ : session_object_.get();
  }
  // The session object belongs to another component (HandleShared).
  bool SharedSessionBorrowed() const { return borrowed_session_ != nullptr; }
  TKRBSession* Session() const { return session_; }
  // The session is going away before the component.
  void DetachFromSession() { session_ = nullptr; }

  // ---- transactions: "Database is not opened" when disconnected, then the session's ----
  void StartTransaction();
  void Commit(bool flush = true);
  void Rollback();
  bool InTransaction() const;

  // ---- databases and tables ----
  void CreateDatabase();
  // An in-memory database is freed unless sessions use it (11747); a file is deleted only when
  // it is a database file, and a failure to delete is reported.
  void DeleteDatabase();
  bool Exists();
  // Connects for the test when disconnected (a failed connect raises) and disconnects again.
  bool TableExists(const std::string& name);

  // ---- datasets ----
  void AddDataSet(TKRBDataSet* dataset);
  void RemoveDataSet(TKRBDataSet* dataset);
  int DataSetCount() const { return static_cast<int>(datasets_.size()); }
  TKRBDataSet* DataSets(int index) const { return datasets_.at(static_cast<std::size_t>(index)); }
  void CloseDataSets();

  // ---- events ----
  TKRBNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
  TKRBBeforeInsertRecord BeforeInsertRecord;
  TKRBAfterInsertRecord AfterInsertRecord;
  TKRBBeforeUpdateRecord BeforeUpdateRecord;
  TKRBAfterUpdateRecord AfterUpdateRecord;
  TKRBBeforeDeleteRecord BeforeDeleteRecord;
  TKRBAfterDeleteRecord AfterDeleteRecord;
  TKRBBeforeExecuteSQL BeforeExecuteSQL;
  TKRBAfterExecuteSQL AfterExecuteSQL;

  void CheckConnected() const;
  void CheckDatabaseName() const;
  // Moves the component into the session its SessionName names (activating it); a component
  // whose session did not exist yet when the name was set waits in the default session.
  void BindSession();

 private:
  void CheckNotConnected() const;
  void CheckNameFree(const std::string& name);
  std::unique_ptr<TKRBLocalSession> CreateSessionObject();
  void FreeSessionObject();
  // The file name as the system takes it (UTF-8), from the wide name when that was set.
  std::string FileNameUtf8() const;

  std::string database_name_;
  std::string session_name_;
  std::optional<std::string> pending_session_name_;
  std::string file_name_;
  std::u16string file_name_wide_;
  bool in_memory_ = false;
  bool keep_connection_ = true;
  bool temporary_ = false;
  bool destroying_ = false;
  bool closing_ = false;
  std::int32_t open_count_ = 0;
  std::unique_ptr<TKRBLocalSession> session_object_;
  TKRBLocalSession* borrowed_session_ = nullptr;
  friend class TKRBOwner;
  TKRBOwner* owner_ = nullptr;
  TKRBSession* session_ = nullptr;
  std::vector<TKRBDataSet*> datasets_;
};

}  // namespace krb
