// Sessions group database components under their aliases; datasets find their database by
// naming a session and an alias. The process-wide session list holds every session and
// always the default session "Default", which the engine's start-up creates.
//
// Left out on purpose: form streaming and design-time behaviour (there is no form designer).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace krb {

class TKRBDatabase;
class TKRBDataSet;
class TKRBLocalSession;
class TKRBResultTablePool;
class TKRBSession;

// A form or data module: the owner of the engine components made on it. A session of the owner
// with AutoSessionName gives its name to the owner's datasets and databases, and a dataset of
// the owner finds the owner's own database component that shares its connection
// (HandleShared) before any other. Components register themselves (the sessions and databases
// through their constructors, the datasets through SetOwner) and leave when they go.
class TKRBOwner {
 public:
  TKRBOwner() = default;
  ~TKRBOwner();
  TKRBOwner(const TKRBOwner&) = delete;
  TKRBOwner& operator=(const TKRBOwner&) = delete;

  const std::vector<TKRBSession*>& Sessions() const { return sessions_; }
  const std::vector<TKRBDatabase*>& Databases() const { return databases_; }
  const std::vector<TKRBDataSet*>& DataSets() const { return datasets_; }
  // The session of the owner with AutoSessionName, or nullptr.
  TKRBSession* AutoNamedSession() const;

 private:
  friend class TKRBSession;
  friend class TKRBDatabase;
  friend class TKRBDataSet;
  void Insert(TKRBSession* session);
  void Insert(TKRBDatabase* database);
  void Insert(TKRBDataSet* dataset);
  void Remove(const void* component);
  std::vector<TKRBSession*> sessions_;
  std::vector<TKRBDatabase*> databases_;
  std::vector<TKRBDataSet*> datasets_;
};

class TKRBSessionList {
 public:
  TKRBSessionList();
  ~TKRBSessionList();
  TKRBSessionList(const TKRBSessionList&) = delete;
  TKRBSessionList& operator=(const TKRBSessionList&) = delete;

  void AddSession(TKRBSession* session);
  void RemoveSession(TKRBSession* session);
  // Empty name: the default session; otherwise by name, case-insensitively; nullptr when none.
  TKRBSession* FindSession(const std::string& name);
  // As FindSession; none raises "Invalid session name '%s'" (20002).
  TKRBSession& GetSession(const std::string& name);
  TKRBSession& DefaultSession();
  int Count();
  // The session whose activation handle is current (MakeCurrent); nullptr when none is.
  TKRBSession* CurrentSession() const { return current_; }

 private:
  friend class TKRBSession;
  std::mutex mutex_;
  std::vector<TKRBSession*> sessions_;
  std::unique_ptr<TKRBSession> default_;
  // The numbers taken by sessions with AutoSessionName (under the session section).
  std::vector<bool> auto_session_numbers_;
  TKRBSession* current_ = nullptr;
};

// The engine's session list (created with the default session on first use, which runs the
// engine's start-up: engine_startup.h).
TKRBSessionList& Sessions();

class TKRBSession {
 public:
  // A session on `owner` is refused while another session of the owner has AutoSessionName
  // ("Cannot add a session to the form or data-module while session '%s' has AutoSessionName
  // enabled").
  explicit TKRBSession(const std::string& session_name = {}, TKRBOwner* owner = nullptr);
  ~TKRBSession();
  TKRBSession(const TKRBSession&) = delete;
  TKRBSession& operator=(const TKRBSession&) = delete;

  const std::string& SessionName() const { return session_name_; }
  // Refused with AutoSessionName ("Cannot modify SessionName while AutoSessionName is
  // enabled"), while active ("Cannot perform this operation on an active session") and for a
  // name another session holds ("Duplicate session name '%s'").
  void SetSessionName(const std::string& name);
  // The component's own name; with AutoSessionName the session is named after it.
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  TKRBOwner* Owner() const { return owner_; }
  // True: the session takes the lowest free number n and the name "<Name>_<n + 1>", which the
  // owner's datasets and databases take as well; refused while active and when the owner has
  // another session ("Cannot enable AutoSessionName property with more than one session on a
  // form or data-module"). False gives the number back and keeps the name.
  bool AutoSessionName() const { return auto_session_name_; }
  void SetAutoSessionName(bool value);
  // The number AutoSessionName took, -1 without one.
  int AutoSessionNumber() const { return auto_session_number_; }
  bool Active() const { return active_; }
  // Activating raises "Session name missing" for an empty name; deactivating closes the
  // registered databases (and frees those the session made for an alias).
  void SetActive(bool value);
  bool IsDefault() const { return is_default_; }
  bool KeepConnections = true;
  std::function<void(TKRBSession&)> OnStartup;

  // The engine's session section: a recursive mutex held per thread, so that nesting on one
  // thread is cheap and another thread waits until the holder has left every level.
  void BeginSection();
  void EndSection();
  // The session's activation handle becomes the current one (an inactive session is activated).
  void MakeCurrent();
  // Whether the session holds an activation handle (the default session's is the global one).
  bool HasHandle() const { return active_; }

  // The connected database component of that alias for a dataset: a registered one, or a new
  // temporary one for an alias nobody carries ("MEMORY", "TEMP", an in-memory database).
  // nullptr when a file database of that alias does not exist; a failed connect raises
  // "Cannot open database '%s'" (11245) followed by the engine's reason.
  // With an owner, the owner's own component of that name that shares its connection comes first.
  TKRBDatabase* OpenDatabase(const std::string& name, TKRBOwner* owner = nullptr);
  // A dataset lets go of the component: OpenCount - 1; at 0 a component without
  // KeepConnection is closed, a temporary one freed.
  void CloseDatabase(TKRBDatabase* database);
  TKRBDatabase* FindDatabase(const std::string& name);
  // With an owner, first a component of that owner with HandleShared and that name; otherwise
  // FindDatabase.
  TKRBDatabase* FindDatabaseForOwner(const std::string& name, TKRBOwner* owner);
  // The session object of a connected component of that name with HandleShared, or nullptr.
  TKRBLocalSession* FindSharedSessionObject(const std::string& name);
  void AddDatabase(TKRBDatabase* database);
  void RemoveDatabase(TKRBDatabase* database);
  const std::vector<TKRBDatabase*>& Databases() const { return databases_; }
  void CheckInactive() const;
  // The result tables of the session's finished statements, pooled for its next ones
  // (result_table_pool.h); made on first use, dropped when the session closes.
  std::shared_ptr<TKRBResultTablePool> ResultTables();

 private:
  friend class TKRBSessionList;
  struct DefaultTag {};
  TKRBSession(DefaultTag, TKRBSessionList& list);
  void DropResultTables();
  void UpdateAutoSessionName();
  friend class TKRBOwner;
  std::vector<TKRBDatabase*> databases_;
  std::string session_name_;
  std::string name_;
  TKRBOwner* owner_ = nullptr;
  bool auto_session_name_ = false;
  bool setting_auto_name_ = false;
  int auto_session_number_ = -1;
  bool active_ = false;
  bool is_default_ = false;
  bool listed_ = false;
  std::mutex result_tables_mutex_;
  std::shared_ptr<TKRBResultTablePool> result_tables_;
};

}  // namespace krb
