// Sessions group database components under their aliases; datasets find their database by
// naming a session and an alias. The process-wide session list holds every session and
// always the default session "Default", which the engine's start-up creates.
//
// Left out on purpose: form streaming, design-time behaviour, AutoSessionName and
// HandleShared (the program uses none of them).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace krb {

class TKRBDatabase;
class TKRBResultTablePool;
class TKRBSession;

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

 private:
  friend class TKRBSession;
  std::mutex mutex_;
  std::vector<TKRBSession*> sessions_;
  std::unique_ptr<TKRBSession> default_;
};

// The engine's session list (created with the default session on first use, which runs the
// engine's start-up: engine_startup.h).
TKRBSessionList& Sessions();

class TKRBSession {
 public:
  explicit TKRBSession(const std::string& session_name = {});
  ~TKRBSession();
  TKRBSession(const TKRBSession&) = delete;
  TKRBSession& operator=(const TKRBSession&) = delete;

  const std::string& SessionName() const { return session_name_; }
  // Refused while active ("Cannot perform this operation on an active session") and for a
  // name another session holds ("Duplicate session name '%s'").
  void SetSessionName(const std::string& name);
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
  void MakeCurrent();

  // The connected database component of that alias for a dataset: a registered one, or a new
  // temporary one for an alias nobody carries ("MEMORY", "TEMP", an in-memory database).
  // nullptr when a file database of that alias does not exist; a failed connect raises
  // "Cannot open database '%s'" (11245) followed by the engine's reason.
  TKRBDatabase* OpenDatabase(const std::string& name);
  // A dataset lets go of the component: OpenCount - 1; at 0 a component without
  // KeepConnection is closed, a temporary one freed.
  void CloseDatabase(TKRBDatabase* database);
  TKRBDatabase* FindDatabase(const std::string& name);
  void AddDatabase(TKRBDatabase* database);
  void RemoveDatabase(TKRBDatabase* database);
  const std::vector<TKRBDatabase*>& Databases() const { return databases_; }
  void CheckInactive() const;
  // The result tables of the session's finished statements, kept for its next ones
  // (sql_datasets.h); made on first use, dropped when the session closes.
  std::shared_ptr<TKRBResultTablePool> ResultTables();

 private:
  friend class TKRBSessionList;
  struct DefaultTag {};
  TKRBSession(DefaultTag, TKRBSessionList& list);
  void DropResultTables();
  std::vector<TKRBDatabase*> databases_;
  std::string session_name_;
  bool active_ = false;
  bool is_default_ = false;
  bool listed_ = false;
  std::mutex result_tables_mutex_;
  std::shared_ptr<TKRBResultTablePool> result_tables_;
};

}  // namespace krb
