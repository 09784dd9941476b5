// The system files of a database: the system directory, the active-sessions file and the table
// list (database-wide, written for the system session -2), and each table's metadata,
// most-updated and PFS map files.
//
// System directory (internal file of type 5 at page 3): packed 5-byte entries
//   OFFSET  SIZE  MEANING
//   0       1     file kind: 1 table list, 2 active-sessions file
//   1       4     int32: first page
// Active-sessions file (locked internal file of type 6, owner -3): MaxSessionCount data bytes,
// one per session slot; a slot is taken by locking its byte.
// Table list file (internal file of type 7, owner -4): 544-byte entries in creation order
//   OFFSET  SIZE  MEANING
//   0       256   table name: length byte, up to 255 characters (the rest not significant)
//   256     4     int32: table id
//   260     4     int32: first page of the metadata file
//   264     4     int32: first page of the most-updated file
//   268     4     int32: first page of the PFS map file
//   272     4     int32: first page of the locks file
//   276     260   zero
//   536     1     0
//   537     7     zero
// Table PFS map file (internal file of type 8, owner: the table id)
//   OFFSET  SIZE  MEANING
//   0       4     int32: covered page limit (highest page used by the table + 1)
//   4 + 8k  4     int32: TablePFS page of range k (physical pages k*N .. k*N+N-1)
//   8 + 8k  4     int32: records on the row pages that range k maps
// Records are kept in range order: record k always maps range k, whatever page number its
// TablePFS page received.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/disk/database_file.h"
#include "engine/disk/internal_file.h"
#include "engine/foundation/stream.h"

namespace krb {

class TKRBDiskPageManager;

inline constexpr std::uint8_t SystemFileTableList = 1;
inline constexpr std::uint8_t SystemFileActiveSessions = 2;
inline constexpr std::int32_t SystemDirectoryPage = 3;

class TKRBSystemDirectory {
 public:
  struct Entry {
    std::uint8_t Kind;
    std::int32_t FirstPage;
  };
  explicit TKRBSystemDirectory(TKRBDiskPageManager& pm);
  void CreateDirectory();
  void Load();
  void Save();
  void AddFile(std::uint8_t kind, std::int32_t first_page);
  std::int32_t FindFile(std::uint8_t kind) const;
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  TKRBInternalDBFile file_;
  std::vector<Entry> entries_;
};

class TKRBActiveSessionsFile {
 public:
  explicit TKRBActiveSessionsFile(TKRBDiskPageManager& pm);
  std::int32_t CreateSessionsFile(std::int32_t max_session_count);
  bool OpenSessionsFile(std::int32_t first_page);
  void CloseSessionsFile();
  // The first slot whose byte this handle can lock; raises 10842 when every slot is taken.
  std::int32_t AcquireSlot();
  void ReleaseSlot(std::int32_t slot);
  std::int32_t SlotCount() const { return file_ ? file_->Size() : 0; }

 private:
  TKRBDiskPageManager& pm_;
  std::unique_ptr<TKRBInternalLockedDBFile> file_;
};

// One 544-byte table-list entry, kept as its stored bytes.
class TKRBTableListEntry {
 public:
  static constexpr std::int32_t Size = 544;
  TKRBTableListEntry() { bytes_.fill(0); }
  std::string Name() const;
  void SetName(const std::string& name);
  std::int32_t TableID() const;
  void SetTableID(std::int32_t id);
  std::int32_t MetadataPage() const;
  void SetMetadataPage(std::int32_t page);
  std::int32_t MostUpdatedPage() const;
  void SetMostUpdatedPage(std::int32_t page);
  std::int32_t PFSMapPage() const;
  void SetPFSMapPage(std::int32_t page);
  std::int32_t LocksPage() const;
  void SetLocksPage(std::int32_t page);
  std::array<std::uint8_t, Size>& Bytes() { return bytes_; }
  const std::array<std::uint8_t, Size>& Bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, Size> bytes_;
};

class TKRBTableListFile {
 public:
  explicit TKRBTableListFile(TKRBDiskPageManager& pm);
  std::int32_t CreateListFile();
  void OpenListFile(std::int32_t first_page);
  void Load();
  void Save();
  // The entry of that name: found by NameHash and confirmed by the name itself
  // (case-insensitive), so two names that share a hash are two tables.
  std::int32_t IndexOfName(const std::string& name) const;
  bool TableExists(const std::string& name);
  std::int32_t AddEntry(const TKRBTableListEntry& entry);
  void DeleteEntry(const std::string& name);
  void RenameEntry(const std::string& old_name, const std::string& new_name);
  void GetTableNames(std::vector<std::string>& names);
  // The largest table id in the list + 1: never an id a living table has, also after drops.
  std::int32_t NextTableID();
  bool FindEntry(const std::string& name, TKRBTableListEntry& entry);
  std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }

 private:
  TKRBDiskPageManager& pm_;
  TKRBInternalDBFile file_;
  std::vector<TKRBTableListEntry> entries_;
  std::vector<std::uint32_t> hashes_;
  std::uint32_t saved_counter_ = 0;
  bool first_load_ = true;
};

class TKRBTableMetadataFile {
 public:
  // `refresh_test` as for the table's other files (none: every page is checked against the
  // change counter).
  explicit TKRBTableMetadataFile(TKRBPageManager& pm, TKRBPageRefreshTest refresh_test = nullptr);
  std::int32_t CreateMetadataFile(std::int32_t session, std::int32_t owner);
  void DeleteMetadataFile(std::int32_t session, std::int32_t first_page);
  void LoadToStream(std::int32_t session, std::int32_t first_page, TKRBStream& stream);
  void SaveFromStream(std::int32_t session, std::int32_t first_page, TKRBStream& stream);

 private:
  TKRBInternalDBFile file_;
};

class TKRBTableMostUpdatedFile {
 public:
  TKRBTableMostUpdatedFile(TKRBPageManager& pm, TKRBPageRefreshTest refresh_test);
  std::int32_t CreateMostUpdatedFile(std::int32_t session, std::int32_t owner);
  void OpenMostUpdatedFile(std::int32_t first_page, bool keep_loaded) { file_.OpenInternalFile(first_page, keep_loaded); }
  void DeleteMostUpdatedFile(std::int32_t session, std::int32_t first_page) {
    file_.DeleteInternalFile(session, first_page);
  }
  void Load(std::int32_t session) { file_.ReadFile(session); }
  void Save(std::int32_t session) { file_.WriteFile(session); }
  TKRBInternalDBFile& File() { return file_; }

 private:
  TKRBInternalDBFile file_;
};

struct TKRBTablePFSRecord {
  std::int32_t TablePFSPage;
  std::int32_t RecordCount;
};

struct TKRBTablePFSMapState {
  std::int64_t RecordCount = 0;
  std::int32_t CoveredLimit = 0;
  std::vector<TKRBTablePFSRecord> Records;
};

class TKRBTablePFSMapFile {
 public:
  TKRBTablePFSMapFile(TKRBPageManager& pm, TKRBPageRefreshTest refresh_test);
  std::int32_t CreateMapFile(std::int32_t owner);
  void OpenMapFile(std::int32_t first_page, bool keep_loaded) { file_.OpenInternalFile(first_page, keep_loaded); }
  void DeleteMapFile(std::int32_t session, std::int32_t first_page) { file_.DeleteInternalFile(session, first_page); }
  void Load(std::int32_t session);
  void Save(std::int32_t session);
  void EmptyMap(std::int32_t session);
  // Appends the TablePFS page of the next range; a page already listed raises 10480.
  void AddTablePFSPage(std::int32_t session, std::int32_t page_no);
  std::int64_t GetRecordCount() const;
  std::unique_ptr<TKRBTablePFSMapState> SaveState() const;
  void RestoreState(const TKRBTablePFSMapState* state);

  std::int32_t CoveredLimit = 0;
  std::vector<TKRBTablePFSRecord> Records;
  std::int32_t Count() const { return static_cast<std::int32_t>(Records.size()); }

 private:
  TKRBPageManager& pm_;
  TKRBInternalDBFile file_;
};

// Lays out the system files of a new database (directory at page 3, active-sessions file with
// max_session_count slots, empty table list), commits them for the system session and flushes.
void CreateDatabaseSystemFiles(TKRBDiskPageManager& pm, std::int32_t max_session_count);

}  // namespace krb
