#include "engine/components/session_component.h"

#include <algorithm>

#include "engine/components/component_errors.h"
#include "engine/components/component_support.h"
#include "engine/components/database_component.h"
#include "engine/components/engine_startup.h"
#include "engine/components/sql_datasets.h"
#include "engine/storage/database_data.h"
#include "platform/db/database_error.h"

namespace krb {

namespace {
std::recursive_mutex& SessionSection() {
  static std::recursive_mutex section;
  return section;
}
}  // namespace

// ---- session list ---------------------------------------------------------------------

TKRBSessionList::TKRBSessionList() {
  RegisterEngineServices();
  default_.reset(new TKRBSession(TKRBSession::DefaultTag{}, *this));
}

TKRBSessionList::~TKRBSessionList() {
  if (default_) {
    try {
      default_->SetActive(false);
    } catch (...) {
    }
  }
  default_.reset();
}

void TKRBSessionList::AddSession(TKRBSession* session) {
  std::lock_guard<std::mutex> guard(mutex_);
  sessions_.push_back(session);
  session->listed_ = true;
}

void TKRBSessionList::RemoveSession(TKRBSession* session) {
  std::lock_guard<std::mutex> guard(mutex_);
  sessions_.erase(std::remove(sessions_.begin(), sessions_.end(), session), sessions_.end());
  session->listed_ = false;
}

TKRBSession& TKRBSessionList::DefaultSession() { return *default_; }

TKRBSession* TKRBSessionList::FindSession(const std::string& name) {
  if (name.empty()) return &DefaultSession();
  std::lock_guard<std::mutex> guard(mutex_);
  for (TKRBSession* s : sessions_)
    if (SameName(s->SessionName(), name)) return s;
  return nullptr;
}

TKRBSession& TKRBSessionList::GetSession(const std::string& name) {
  TKRBSession* s = FindSession(name);
  if (s == nullptr) RaiseComponentError(TKRBComponentError::InvalidSessionName, {name});
  return *s;
}

int TKRBSessionList::Count() {
  std::lock_guard<std::mutex> guard(mutex_);
  return static_cast<int>(sessions_.size());
}

TKRBSessionList& Sessions() {
  static TKRBSessionList list;
  return list;
}

// ---- session --------------------------------------------------------------------------

TKRBSession::TKRBSession(const std::string& session_name) : session_name_(session_name) {
  TKRBSessionList& list = Sessions();
  if (!session_name.empty() && list.FindSession(session_name) != nullptr)
    db::DatabaseErrorFmt("Duplicate session name '%s'", {session_name});
  list.AddSession(this);
}

TKRBSession::TKRBSession(DefaultTag, TKRBSessionList& list) : session_name_("Default") {
  is_default_ = true;
  listed_ = true;
  list.sessions_.push_back(this);
}

TKRBSession::~TKRBSession() {
  try {
    SetActive(false);
  } catch (...) {
  }
  DropResultTables();
  for (TKRBDatabase* d : databases_) d->DetachFromSession();
  databases_.clear();
  if (listed_) Sessions().RemoveSession(this);
}

void TKRBSession::CheckInactive() const {
  if (active_) db::DatabaseError(db::texts::kSessionActive, session_name_);
}

void TKRBSession::SetSessionName(const std::string& name) {
  if (name == session_name_) return;
  CheckInactive();
  if (!name.empty()) {
    TKRBSession* other = Sessions().FindSession(name);
    if (other != nullptr && other != this) db::DatabaseErrorFmt("Duplicate session name '%s'", {name});
  }
  session_name_ = name;
}

void TKRBSession::SetActive(bool value) {
  if (value == active_) return;
  std::lock_guard<std::recursive_mutex> section(SessionSection());
  if (value) {
    if (OnStartup) OnStartup(*this);
    if (session_name_.empty()) db::DatabaseError(db::texts::kSessionNameMissing);
    if (!is_default_) Sessions().DefaultSession().SetActive(true);
    active_ = true;
    return;
  }
  // The kept result tables go before their database components do.
  DropResultTables();
  // Last first: a temporary component is freed, any other closed.
  std::vector<TKRBDatabase*> list = databases_;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    TKRBDatabase* d = *it;
    if (std::find(databases_.begin(), databases_.end(), d) == databases_.end()) continue;
    if (d->Temporary())
      delete d;
    else
      d->Close();
  }
  active_ = false;
}

std::shared_ptr<TKRBResultTablePool> TKRBSession::ResultTables() {
  std::lock_guard<std::mutex> guard(result_tables_mutex_);
  if (result_tables_ == nullptr) result_tables_ = std::make_shared<TKRBResultTablePool>();
  return result_tables_;
}

void TKRBSession::DropResultTables() {
  std::shared_ptr<TKRBResultTablePool> pool;
  {
    std::lock_guard<std::mutex> guard(result_tables_mutex_);
    pool = result_tables_;
  }
  if (pool != nullptr) pool->Clear();
}

void TKRBSession::BeginSection() {
  SessionSection().lock();
  try {
    MakeCurrent();
  } catch (...) {
    SessionSection().unlock();
    throw;
  }
}

void TKRBSession::EndSection() { SessionSection().unlock(); }

void TKRBSession::MakeCurrent() {
  if (!active_) SetActive(true);
}

TKRBDatabase* TKRBSession::FindDatabase(const std::string& name) {
  for (TKRBDatabase* d : databases_) {
    if (d->DatabaseName().empty() && !d->Temporary()) continue;
    if (SameName(d->DatabaseName(), name)) return d;
  }
  return nullptr;
}

void TKRBSession::AddDatabase(TKRBDatabase* database) {
  if (std::find(databases_.begin(), databases_.end(), database) == databases_.end()) databases_.push_back(database);
}

void TKRBSession::RemoveDatabase(TKRBDatabase* database) {
  databases_.erase(std::remove(databases_.begin(), databases_.end(), database), databases_.end());
}

TKRBDatabase* TKRBSession::OpenDatabase(const std::string& name) {
  TKRBDatabase* database = nullptr;
  {
    TKRBSectionGuard guard(*this);
    database = FindDatabase(name);
  }
  std::unique_ptr<TKRBDatabase> made;
  if (database == nullptr) {
    made = std::make_unique<TKRBDatabase>(this);
    made->SetTemporary(true);
    made->SetDatabaseName(name);
    const bool memory_object = [&] {
      auto& list = DatabaseDataList();
      InitializeDatabaseDataList();
      std::lock_guard<std::recursive_mutex> lock(list.Mutex);
      return FindDatabaseData(true, false, name, {}) != nullptr;
    }();
    if (memory_object || name == "MEMORY") made->SetInMemory(true);
    made->SetKeepConnection(false);
    database = made.get();
  }
  const bool local_without_file = database->InMemory() || database->DatabaseFileName().empty();
  if (!local_without_file && !database->Exists()) return nullptr;
  try {
    database->Open();
  } catch (const rtl::Exception& e) {
    RaiseComponentErrorWithReason(TKRBComponentError::CannotOpenDatabase, {name}, e.Message());
  }
  made.release();
  return database;
}

void TKRBSession::CloseDatabase(TKRBDatabase* database) {
  if (database == nullptr) return;
  std::lock_guard<std::recursive_mutex> section(SessionSection());
  database->ReleaseOpenCount();
  if (database->OpenCount() == 0 && !database->KeepConnection()) {
    if (database->Temporary()) {
      if (!database->Destroying() && !database->Closing()) delete database;
    } else {
      database->Close();
    }
  }
}

}  // namespace krb
