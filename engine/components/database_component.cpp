#include "engine/components/database_component.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/cleanup.h"
#include "engine/components/component_errors.h"
#include "engine/components/component_support.h"
#include "engine/components/dataset_component.h"
#include "engine/components/session_component.h"
#include "engine/components/table_component.h"
#include "engine/disk/database_copy.h"
#include "engine/disk/database_format.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/foundation/containers.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_session.h"
#include "platform/db/database_error.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/win_file.h"

namespace krb {

TKRBDatabase::TKRBDatabase(TKRBSession* session, TKRBOwner* owner) {
  session_ = session != nullptr ? session : &Sessions().DefaultSession();
  session_name_ = session_->SessionName();
  session_->AddDatabase(this);
  database_name_ = MakeUniqueName("KorbisDB_");
  owner_ = owner;
  if (owner_ != nullptr) owner_->Insert(this);
}

TKRBDatabase::~TKRBDatabase() {
  destroying_ = true;
  // A destructor must not raise. A close that fails part way has already let go of what it
  // could; the session object and the connection's files go with this component below.
  IgnoreCleanupFailure([this] { Close(); });
  if (session_ != nullptr) session_->RemoveDatabase(this);
  if (owner_ != nullptr) owner_->Remove(this);
}

double TKRBDatabase::FormatVersion() {
  if (!Connected()) return DatabaseFormatVersion;
  return SessionObject()->GetFormatVersion();
}

void TKRBDatabase::CheckDatabaseName() const {
  if (database_name_.empty() && !temporary_) db::DatabaseError(db::texts::kDatabaseNameMissing, Name);
}

void TKRBDatabase::CheckConnected() const {
  if (!Connected()) db::DatabaseError("Database is not opened", Name);
}

void TKRBDatabase::CheckNotConnected() const {
  if (Connected()) db::DatabaseError(db::texts::kDatabaseOpen, Name);
}

void TKRBDatabase::CheckNameFree(const std::string& name) {
  if (SqlDriven || name.empty() || session_ == nullptr) return;
  TKRBDatabase* other = session_->FindDatabase(name);
  if (other == nullptr || other == this) return;
  if (HandleShared && other->HandleShared) return;  // they may share one connection
  if (!other->Temporary() || other->OpenCount() > 0) db::DatabaseError(db::texts::kDatabaseOpen, Name);
  delete other;
}

void TKRBDatabase::SetDatabaseName(const std::string& value) {
  if (value == database_name_) return;
  if (!SqlDriven) {
    if (Connected()) Close();
    CheckNotConnected();
    CheckNameFree(value);
  }
  database_name_ = value;
}

void TKRBDatabase::SetInMemory(bool value) {
  if (value == in_memory_) return;
  if (Connected()) Close();
  in_memory_ = value;
}

void TKRBDatabase::SetDatabaseFileName(const std::string& value) {
  if (value != file_name_) {
    SetConnected(false);
    file_name_ = value;
  }
  file_name_wide_.clear();
}

void TKRBDatabase::SetDatabaseFileNameUnicode(const std::u16string& value) {
  if (value != file_name_wide_) {
    SetConnected(false);
    file_name_wide_ = value;
  }
  file_name_.clear();
}

void TKRBDatabase::TakeSessionName(const std::string& value) {
  if (Connected())
    pending_session_name_ = value;
  else
    SetSessionName(value);
}

void TKRBDatabase::SetSessionName(const std::string& value) {
  CheckNotConnected();
  pending_session_name_.reset();
  if (value == session_name_) return;
  session_name_ = value;
  TKRBSession* target = Sessions().FindSession(value == "Default" ? std::string() : value);
  if (target != nullptr && target != session_) {
    if (session_ != nullptr) session_->RemoveDatabase(this);
    session_ = target;
    session_->AddDatabase(this);
  }
}

void TKRBDatabase::SetKeepConnection(bool value) {
  keep_connection_ = value;
  if (!value && open_count_ == 0) Close();
}

void TKRBDatabase::SetConnected(bool value) {
  if (value == Connected()) return;
  if (value)
    Open();
  else
    Close();
}

void TKRBDatabase::BindSession() {
  TKRBSession& target = Sessions().GetSession(session_name_ == "Default" ? std::string() : session_name_);
  if (&target != session_) {
    if (session_ != nullptr) session_->RemoveDatabase(this);
    session_ = &target;
    session_->AddDatabase(this);
    try {
      CheckNameFree(database_name_);
    } catch (...) {
      database_name_.clear();
    }
  }
  session_->SetActive(true);
}

std::unique_ptr<TKRBLocalSession> TKRBDatabase::CreateSessionObject() {
  auto s = std::make_unique<TKRBLocalSession>();
  s->InMemory = in_memory_;
  s->DatabaseName = database_name_;
  s->Temporary = temporary_ && database_name_ == "TEMP";
  if (s->Temporary) s->InMemory = false;
  if (s->InMemory || s->Temporary) {
    s->DatabaseFileName = database_name_;
  } else {
    s->DatabaseFileName = FileNameUtf8();
    s->DatabaseFileNameWide = file_name_wide_.empty() ? rtl::Utf8ToUtf16(file_name_) : file_name_wide_;
  }
  s->LockRetryCount = LockParams.RetryCount();
  s->LockDelay = LockParams.Delay();
  s->Options = Options.GetOptions();
  CryptoParams.GetCryptoInfo(s->CryptoInfo);
  return s;
}

void TKRBDatabase::FreeSessionObject() {
  std::unique_ptr<TKRBLocalSession> s = std::move(session_object_);
  if (s && s->IsConnected()) s->SetConnected(false);
}

void TKRBDatabase::Open() {
  if (!Connected()) {
    if (BeforeConnect) BeforeConnect(*this);
    CheckDatabaseName();
    BindSession();
    // Another connected component of the alias that shares its connection lends it.
    if (HandleShared) borrowed_session_ = session_->FindSharedSessionObject(database_name_);
    if (borrowed_session_ != nullptr) {
      if (AfterConnect) AfterConnect(*this);
      ++open_count_;
      return;
    }
    TKRBSectionGuard guard(*session_);
    std::unique_ptr<TKRBLocalSession> s = CreateSessionObject();
    s->Exclusive = Exclusive;
    s->ReadOnly = ReadOnly;
    s->SetConnected(true);  // a failure frees the session object and goes on to the caller
    ReadOnly = s->ReadOnly;
    Options.SetOptions(s->Options);
    CryptoParams.SetCryptoInfo(s->CryptoInfo);
    session_object_ = std::move(s);
    // The first connect of a file in this process tidies up after a restructure that a process
    // ended in the middle of.
    TKRBLocalSession& connected = *session_object_;
    if (!in_memory_ && !temporary_ && !ReadOnly && connected.DatabaseData != nullptr &&
        connected.DatabaseData->GetSessionCount() == 1) {
      // Tidying up is not part of this connect: the tables stay as they are, both forms readable,
      // and the next connect tries again.
      IgnoreCleanupFailure([&] { CompleteInterruptedRestructures(connected); });
    }
    if (AfterConnect) AfterConnect(*this);
  }
  ++open_count_;
}

void TKRBDatabase::Close() {
  // Closing the datasets lets them release the component, which may ask for this close again.
  if (!Connected() || closing_) return;
  closing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{closing_};
  if (BeforeDisconnect) BeforeDisconnect(*this);
  CloseDataSets();
  if (borrowed_session_ != nullptr) {
    borrowed_session_ = nullptr;  // the lender's to free
  } else {
    // Components that borrowed this connection let go of it first.
    if (session_ != nullptr) {
      const std::vector<TKRBDatabase*> others = session_->Databases();
      for (TKRBDatabase* other : others)
        if (other != this && other->borrowed_session_ == session_object_.get()) other->Close();
    }
    FreeSessionObject();
  }
  open_count_ = 0;
  // A name an automatically named session gave the component while it was connected.
  if (pending_session_name_) SetSessionName(std::string(*pending_session_name_));
  if (AfterDisconnect) AfterDisconnect(*this);
}

void TKRBDatabase::CloseDataSets() {
  while (!datasets_.empty()) {
    TKRBDataSet* d = datasets_.back();
    d->Disconnect();
    // A dataset that could not let go is unregistered anyway.
    if (!datasets_.empty() && datasets_.back() == d) datasets_.pop_back();
  }
}

void TKRBDatabase::AddDataSet(TKRBDataSet* dataset) {
  if (std::find(datasets_.begin(), datasets_.end(), dataset) == datasets_.end()) datasets_.push_back(dataset);
}

void TKRBDatabase::RemoveDataSet(TKRBDataSet* dataset) {
  datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), dataset), datasets_.end());
}

void TKRBDatabase::StartTransaction() {
  CheckConnected();
  SessionObject()->StartTransaction();
}

void TKRBDatabase::Commit(bool flush) {
  CheckConnected();
  SessionObject()->Commit(flush);
}

void TKRBDatabase::Rollback() {
  CheckConnected();
  SessionObject()->Rollback();
}

bool TKRBDatabase::InTransaction() const { return Connected() && SessionObject()->InTransaction(); }

void TKRBDatabase::CreateDatabase() {
  CheckDatabaseName();
  BindSession();
  CheckNotConnected();
  TKRBSectionGuard guard(*session_);
  std::unique_ptr<TKRBLocalSession> s = CreateSessionObject();
  s->CreateDatabase();
}

bool TKRBDatabase::Exists() {
  if (Connected()) return true;
  InitializeDatabaseDataList();
  auto& list = DatabaseDataList();
  std::lock_guard<std::recursive_mutex> guard(list.Mutex);
  if (in_memory_) return FindDatabaseData(true, false, database_name_, {}) != nullptr;
  std::unique_ptr<TKRBLocalSession> s = CreateSessionObject();
  if (FindDatabaseData(false, s->Temporary, s->Temporary ? database_name_ : s->DatabaseFileName,
                       s->Temporary ? std::u16string() : s->DatabaseFileNameWide) != nullptr)
    return true;
  return s->DatabaseExists();
}

bool TKRBDatabase::TableExists(const std::string& name) {
  if (name.empty()) return false;
  const bool was_connected = Connected();
  if (!was_connected) Open();  // a failed connect raises: "no table" would hide it
  bool result = false;
  try {
    result = SessionObject()->TableExists(name);
  } catch (...) {
    if (!was_connected) Close();
    throw;
  }
  if (!was_connected) Close();
  return result;
}

void TKRBDatabase::DeleteDatabase() {
  if (!SqlDriven) {
    CheckDatabaseName();
    BindSession();
    CheckNotConnected();
  }
  if (in_memory_) {
    InitializeDatabaseDataList();
    auto& list = DatabaseDataList();
    std::lock_guard<std::recursive_mutex> guard(list.Mutex);
    TKRBDatabaseData* data = FindDatabaseData(true, false, database_name_, {});
    if (data == nullptr) return;
    if (data->GetSessionCount() > 0) RaiseComponentError(TKRBComponentError::DatabaseUsedByOthers, {database_name_});
    list.Items.erase(std::remove(list.Items.begin(), list.Items.end(), data), list.Items.end());
    delete data;
    return;
  }
  const std::string file = FileNameUtf8();
  // Only a Korbis database file is deleted: a wrong name must not remove someone's document.
  TKRBDiskPageManager probe({LockParams.RetryCount(), LockParams.Delay()});
  bool is_database = false;
  try {
    is_database = probe.IsDatabaseFile(file);
  } catch (...) {
    is_database = false;
  }
  if (!is_database) RaiseComponentError(TKRBComponentError::NotADatabaseFile, {file});
  // A file that a connection of this process or of another one has open is not deleted under
  // it (it would go on writing into a deleted file). Another process shows by its open, which an
  // open that shares nothing is refused against; that open is held until the file is gone, so
  // that nobody opens it in between. A dead commit's journal goes with the file, while the file
  // still stands under its name (DeleteDatabaseFile).
  {
    InitializeDatabaseDataList();
    auto& list = DatabaseDataList();
    std::lock_guard<std::recursive_mutex> guard(list.Mutex);
    TKRBDatabaseData* data = FindDatabaseData(false, false, file, rtl::Utf8ToUtf16(file));
    if (data != nullptr && data->GetSessionCount() > 0)
      RaiseComponentError(TKRBComponentError::DatabaseUsedByOthers, {file});
  }
  try {
    DeleteDatabaseFile(file);
  } catch (const rtl::EOSError& e) {
    if (e.ErrorCode() == rtl::kSharingViolation) RaiseComponentError(TKRBComponentError::DatabaseUsedByOthers, {file});
    RaiseComponentErrorWithReason(TKRBComponentError::CannotDeleteDatabase, {file}, e.Message());
  } catch (const EKRBException& e) {
    RaiseComponentErrorWithReason(TKRBComponentError::CannotDeleteDatabase, {file}, e.Message());
  }
}

std::string TKRBDatabase::FileNameUtf8() const {
  return file_name_wide_.empty() ? file_name_ : rtl::Utf16ToUtf8(file_name_wide_);
}

}  // namespace krb
