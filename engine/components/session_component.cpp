/*
 * Keeps the process-wide list of sessions, the owners that group components, and the databases
 * registered with each session. A session enters the list and its owner when it is constructed;
 * OpenDatabase then finds a registered database or makes a temporary one, and CloseDatabase lets
 * it go. Activation, closing and the automatic numbers are guarded by one process-wide recursive
 * section, the session list by a mutex of its own. The lists hold plain pointers, so the
 * destructors of owner and session undo these links.
 */
#include "engine/components/session_component.h"

#include <algorithm>

#include "engine/base/cleanup.h"
#include "engine/components/component_errors.h"
#include "engine/components/component_support.h"
#include "engine/components/database_component.h"
#include "engine/components/dataset_component.h"
#include "engine/components/engine_startup.h"
#include "engine/components/result_table_pool.h"
#include "engine/sql/structure_version.h"
#include "engine/storage/database_data.h"
#include "platform/db/database_error.h"

namespace krb {

namespace {
// Recursive because the section is entered again on the same thread: BeginSection activates
// through SetActive, which locks it too, and so does the default session's activation inside
// another's.
std::recursive_mutex& SessionSection() {
  static std::recursive_mutex section;
  return section;
}
}  // namespace

// ---- owners ---------------------------------------------------------------------------

TKRBOwner::~TKRBOwner() {
  // The owner frees none of its components. With owner_ cleared, a session that outlives the owner
  // skips Remove in its destructor.
  for (TKRBSession* s : sessions_) s->owner_ = nullptr;
  for (TKRBDatabase* d : databases_) d->owner_ = nullptr;
  for (TKRBDataSet* d : datasets_) d->owner_ = nullptr;
}

TKRBSession* TKRBOwner::AutoNamedSession() const {
  for (TKRBSession* s : sessions_)
    if (s->AutoSessionName()) return s;
  return nullptr;
}

void TKRBOwner::Insert(TKRBSession* session) { sessions_.push_back(session); }

// A component put on the owner joins the owner's automatically named session.
void TKRBOwner::Insert(TKRBDatabase* database) {
  databases_.push_back(database);
  if (TKRBSession* s = AutoNamedSession()) database->TakeSessionName(s->SessionName());
}

void TKRBOwner::Insert(TKRBDataSet* dataset) {
  datasets_.push_back(dataset);
  if (TKRBSession* s = AutoNamedSession()) dataset->TakeSessionName(s->SessionName());
}

void TKRBOwner::Remove(const void* component) {
  std::erase_if(sessions_, [&](const TKRBSession* s) { return s == component; });
  std::erase_if(databases_, [&](const TKRBDatabase* d) { return d == component; });
  std::erase_if(datasets_, [&](const TKRBDataSet* d) { return d == component; });
}

// ---- session list ---------------------------------------------------------------------

TKRBSessionList::TKRBSessionList() {
  RegisterEngineServices();
  // The tag constructor gets this list passed in. The public one calls Sessions(), which would
  // enter the initialization of the static list again while it is still running.
  default_.reset(new TKRBSession(TKRBSession::DefaultTag{}, *this));
}

TKRBSessionList::~TKRBSessionList() {
  // At the end of the process there is no one left to report to: a database that cannot be
  // closed is left as a process that ends leaves it.
  if (default_) IgnoreCleanupFailure([this] { default_->SetActive(false); });
  default_.reset();
  current_ = nullptr;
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

TKRBSession::TKRBSession(const std::string& session_name, TKRBOwner* owner) : session_name_(session_name) {
  TKRBSessionList& list = Sessions();
  if (owner != nullptr) {
    if (TKRBSession* named = owner->AutoNamedSession())
      db::DatabaseErrorFmt(
          "Cannot add a session to the form or data-module while session '%s' has AutoSessionName enabled",
          {named->SessionName()});
  }
  if (!session_name.empty() && list.FindSession(session_name) != nullptr)
    db::DatabaseErrorFmt("Duplicate session name '%s'", {session_name});
  // Registered only after the checks that raise: a constructor that throws runs no destructor, so
  // an earlier entry would stay behind and point to a dead object.
  list.AddSession(this);
  owner_ = owner;
  if (owner_ != nullptr) owner_->Insert(this);
}

TKRBSession::TKRBSession(DefaultTag, TKRBSessionList& list) : session_name_("Default") {
  is_default_ = true;
  listed_ = true;
  list.sessions_.push_back(this);
}

TKRBSession::~TKRBSession() {
  // A destructor must not raise; the database components still listed are detached below and
  // close themselves when they go.
  IgnoreCleanupFailure([this] { SetActive(false); });
  // Needed besides SetActive, which returns at once for an inactive session: ResultTables makes a
  // pool without asking whether the session is active.
  DropResultTables();
  for (TKRBDatabase* d : databases_) d->DetachFromSession();
  databases_.clear();
  // Only gives the automatic name's number back to the list; a number left taken costs nothing.
  IgnoreCleanupFailure([this] { SetAutoSessionName(false); });
  if (owner_ != nullptr) owner_->Remove(this);
  if (listed_) Sessions().RemoveSession(this);
}

void TKRBSession::CheckInactive() const {
  if (active_) db::DatabaseError(db::texts::kSessionActive, session_name_);
}

void TKRBSession::SetSessionName(const std::string& name) {
  if (auto_session_name_ && !setting_auto_name_)
    db::DatabaseError("Cannot modify SessionName while AutoSessionName is enabled", name_);
  if (name == session_name_) return;
  CheckInactive();
  if (!name.empty()) {
    TKRBSession* other = Sessions().FindSession(name);
    // FindSession ignores case, so it may find this very session: from "sales" to "Sales" the
    // exact comparison above sees a change, and the search returns this, which is no duplicate.
    if (other != nullptr && other != this) db::DatabaseErrorFmt("Duplicate session name '%s'", {name});
  }
  session_name_ = name;
}

void TKRBSession::SetName(const std::string& name) {
  name_ = name;
  if (auto_session_name_) UpdateAutoSessionName();
}

void TKRBSession::SetAutoSessionName(bool value) {
  if (value == auto_session_name_) return;
  TKRBSessionList& list = Sessions();
  if (value) {
    CheckInactive();
    if (owner_ != nullptr && owner_->Sessions().size() > 1)
      db::DatabaseError("Cannot enable AutoSessionName property with more than one session on a form or data-module",
                        name_);
    std::lock_guard<std::recursive_mutex> section(SessionSection());
    std::vector<bool>& taken = list.auto_session_numbers_;
    const auto free = std::find(taken.begin(), taken.end(), false);
    // Taken before push_back, which may invalidate the iterator. With {true, false, true} the
    // number is 1; with {true, true} it is 2, the index that push_back then fills.
    auto_session_number_ = static_cast<int>(free - taken.begin());
    if (free == taken.end())
      taken.push_back(true);
    else
      *free = true;
    auto_session_name_ = true;
    UpdateAutoSessionName();
    return;
  }
  std::lock_guard<std::recursive_mutex> section(SessionSection());
  if (auto_session_number_ >= 0 && static_cast<std::size_t>(auto_session_number_) < list.auto_session_numbers_.size())
    list.auto_session_numbers_[static_cast<std::size_t>(auto_session_number_)] = false;
  auto_session_number_ = -1;
  auto_session_name_ = false;  // the name stays
}

void TKRBSession::UpdateAutoSessionName() {
  // Lets SetSessionName past its refusal for this one call; the flag must fall on both ways out,
  // or SessionName would stay open to callers.
  setting_auto_name_ = true;
  try {
    // Number 0 under the name "Orders" gives "Orders_1".
    SetSessionName(FormatMessageText("%s_%d", {name_, auto_session_number_ + 1}));
  } catch (...) {
    setting_auto_name_ = false;
    throw;
  }
  setting_auto_name_ = false;
  if (owner_ == nullptr) return;
  // One in use takes the name when it lets go of its database.
  for (TKRBDataSet* d : owner_->DataSets())
    if (!SameName(d->SessionName(), session_name_)) d->TakeSessionName(session_name_);
  for (TKRBDatabase* d : owner_->Databases())
    if (!SameName(d->SessionName(), session_name_)) d->TakeSessionName(session_name_);
}

void TKRBSession::SetActive(bool value) {
  if (value == active_) return;
  std::lock_guard<std::recursive_mutex> section(SessionSection());
  TKRBSessionList& sessions = Sessions();
  if (value) {
    // Runs before the name is checked and while active_ is still false, so a handler can still
    // name the session.
    if (OnStartup) OnStartup(*this);
    if (session_name_.empty()) db::DatabaseError(db::texts::kSessionNameMissing);
    if (!is_default_) sessions.DefaultSession().SetActive(true);
    // The default session takes the global handle, any other one of its own; it is current.
    active_ = true;
    sessions.current_ = this;
    return;
  }
  sessions.current_ = this;
  // The pooled result tables go before their database components do.
  DropResultTables();
  // Last first: a temporary component is freed, any other closed.
  std::vector<TKRBDatabase*> list = databases_;
  // The walk uses a copy because a component that goes may take itself, or others, out of
  // databases_. The check in the loop compares pointers only: an entry that has left the list may
  // be freed and is not touched.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    TKRBDatabase* d = *it;
    if (std::find(databases_.begin(), databases_.end(), d) == databases_.end()) continue;
    if (d->Temporary())
      delete d;
    else
      d->Close();
  }
  // Reached only when no step above raised; otherwise the session stays active and can be closed
  // again.
  active_ = false;
  // Without its handle the default session's becomes current again.
  sessions.current_ = !is_default_ && sessions.DefaultSession().Active() ? &sessions.DefaultSession() : nullptr;
}

// The caller shares ownership: a run context that holds the pool can use it after the session has
// gone. The mutex guards only its creation and the pointer.
std::shared_ptr<TKRBResultTablePool> TKRBSession::ResultTables() {
  std::lock_guard<std::mutex> guard(result_tables_mutex_);
  if (result_tables_ == nullptr) result_tables_ = std::make_shared<TKRBResultTablePool>();
  return result_tables_;
}

void TKRBSession::DropResultTables() {
  std::shared_ptr<TKRBResultTablePool> pool;
  {
    std::lock_guard<std::mutex> guard(result_tables_mutex_);
    // Only the pointer is copied under the mutex, which is not recursive: Clear closes tables, and
    // a call back into ResultTables from there would block. result_tables_ keeps the emptied pool,
    // so those who hold it go on sharing it with the session.
    pool = result_tables_;
  }
  // The session's prepared statements were built on its tables: they are built anew at their
  // next run (their tables are closed between runs already).
  TKRBStructureVersion::Raise();
  if (pool != nullptr) pool->Clear();
}

void TKRBSession::BeginSection() {
  // Locked by hand because the section outlasts this call. If activation raises, the caller never
  // reaches EndSection, so the lock is given back here.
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
  if (!active_)
    SetActive(true);
  else
    Sessions().current_ = this;
}

TKRBDatabase* TKRBSession::FindDatabaseForOwner(const std::string& name, TKRBOwner* owner) {
  if (owner != nullptr) {
    for (TKRBDatabase* d : databases_)
      if (d->Owner() == owner && d->HandleShared && SameName(d->DatabaseName(), name)) return d;
  }
  return FindDatabase(name);
}

TKRBLocalSession* TKRBSession::FindSharedSessionObject(const std::string& name) {
  for (TKRBDatabase* d : databases_)
    if (d->HandleShared && d->Connected() && SameName(d->DatabaseName(), name)) return d->SessionObject();
  return nullptr;
}

TKRBDatabase* TKRBSession::FindDatabase(const std::string& name) {
  for (TKRBDatabase* d : databases_) {
    // A registered component still without a name is never a match, even for an empty search name;
    // only a temporary one can match that.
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

TKRBDatabase* TKRBSession::OpenDatabase(const std::string& name, TKRBOwner* owner) {
  TKRBDatabase* database = nullptr;
  {
    TKRBSectionGuard guard(*this);
    database = FindDatabaseForOwner(name, owner);
  }
  // Owns the new component until it is open, so the early return and each exception before release
  // free it.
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
    // With KeepConnection set, CloseDatabase would leave the temporary component standing at an
    // open count of 0 instead of freeing it.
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
  // From a count of 2 the first call leaves 1 and the component stays open; the second reaches 0
  // and closes or frees it, unless KeepConnection is set.
  if (database->OpenCount() == 0 && !database->KeepConnection()) {
    if (database->Temporary()) {
      // A component already being destroyed or closed is not deleted a second time from here;
      // otherwise the caller's pointer is invalid after this call.
      if (!database->Destroying() && !database->Closing()) delete database;
    } else {
      database->Close();
    }
  }
}

}  // namespace krb
