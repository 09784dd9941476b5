/*
 * Reads and writes the small bookkeeping files of a database: a directory of system files, the
 * session slots, the table list and three files per table. Most classes wrap an internal file and
 * turn its byte buffer into records in memory and back, so a change reaches the file only through
 * the matching save. The directory gives the first page by which the sessions file and the table
 * list are opened; each table-list entry in turn holds the first pages of that table's own files.
 * The table list rereads itself when the page manager's change counter has moved, while the PFS
 * map is loaded and saved by its caller under a given session.
 */
#include "engine/disk/system_files.h"

#include <algorithm>
#include <cstring>

#include "engine/base/coding.h"
#include "engine/disk/database_format.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/value_text.h"

namespace krb {


// ---------------------------------------------------------------- system directory

TKRBSystemDirectory::TKRBSystemDirectory(TKRBDiskPageManager& pm)
    : file_(pm, nullptr, PageTypeIDFileSystemDirectory) {}

// The new file has to land on SystemDirectoryPage, because Load opens that page without looking
// anywhere else. The page number comes from the file's creation and is only checked here, so this
// must run before anything else takes that page. The entry list starts empty and is not written
// until Save.
void TKRBSystemDirectory::CreateDirectory() {
  file_.CreateInternalFile(SystemSessionID, OwnerSystemDirectory);
  if (file_.FirstPage() != SystemDirectoryPage)
    RaiseEngineError("Error Creating SystemDirectory. SystemDirectoryPageNo=%d. Real PageNo=%d.",
                     {file_.FirstPage(), SystemDirectoryPage}, 30392);
  entries_.clear();
}

void TKRBSystemDirectory::Load() {
  file_.OpenInternalFile(SystemDirectoryPage, true);
  file_.ReadFile(SystemSessionID);
  // Each entry takes 5 bytes, so the two files that CreateDatabaseSystemFiles registers make 10
  // bytes and n = 2. A directory with fewer entries cannot name both the table list and the
  // sessions file, and is refused before the entries in memory are replaced.
  const std::int32_t n = file_.Size() / 5;
  if (n < 2)
    RaiseEngineError("Error loading system directory, files count - %d, PageNo = %d", {n, SystemDirectoryPage},
                     10633);
  entries_.clear();
  for (std::int32_t i = 0; i < n; ++i)
    entries_.push_back({file_.Buffer()[i * 5], LoadLEInt32(file_.Buffer() + i * 5 + 1)});
}

void TKRBSystemDirectory::Save() {
  // The buffer is sized to the entries first, since the loop writes straight into it. With two
  // entries it is 10 bytes: the second has its kind at offset 5 and its page number at offsets 6
  // to 9.
  file_.SetBufferSize(static_cast<std::int32_t>(entries_.size() * 5));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    file_.Buffer()[i * 5] = entries_[i].Kind;
    StoreLE32(file_.Buffer() + i * 5 + 1, entries_[i].FirstPage);
  }
  file_.WriteFile(SystemSessionID);
}

void TKRBSystemDirectory::AddFile(std::uint8_t kind, std::int32_t first_page) { entries_.push_back({kind, first_page}); }

// Searches the entries in memory, so Load or AddFile must have filled them. The first entry of a
// kind wins, and -1 means there is none.
std::int32_t TKRBSystemDirectory::FindFile(std::uint8_t kind) const {
  for (const Entry& e : entries_)
    if (e.Kind == kind) return e.FirstPage;
  return -1;
}

// ---------------------------------------------------------------- active sessions

TKRBActiveSessionsFile::TKRBActiveSessionsFile(TKRBDiskPageManager& pm) : pm_(pm) {}

// Works on a local file object and leaves file_ alone: after creating, OpenSessionsFile must still
// be called before a slot can be acquired.
std::int32_t TKRBActiveSessionsFile::CreateSessionsFile(std::int32_t max_session_count) {
  TKRBInternalLockedDBFile file(pm_, PageTypeIDActiveSessionList);
  file.CreateLockedFile(max_session_count, OwnerActiveSessions);
  return file.FirstPage();
}

bool TKRBActiveSessionsFile::OpenSessionsFile(std::int32_t first_page) {
  file_ = std::make_unique<TKRBInternalLockedDBFile>(pm_, PageTypeIDActiveSessionList);
  if (file_->OpenLockedFile(first_page)) return true;
  // A failed open leaves no file behind, so SlotCount reports 0 and AcquireSlot raises 10642
  // instead of using a half-opened file.
  file_.reset();
  return false;
}

// Release a held slot before closing: without file_, ReleaseSlot raises 20095.
void TKRBActiveSessionsFile::CloseSessionsFile() { file_.reset(); }

std::int32_t TKRBActiveSessionsFile::AcquireSlot() {
  if (!file_) RaiseEngineError("Cannot perform this operation (%s) on closed internal file", {"AcquireSlot"}, 10642);
  // Locking the byte is both the test and the claim, so there is no gap between finding a free
  // slot and taking it. If bytes 0 and 1 are refused and byte 2 locks, the result is 2, and the
  // same number must later go to ReleaseSlot.
  for (std::int32_t n = 0; n < file_->Size(); ++n)
    if (file_->LockByte(n)) return n;
  RaiseEngineError("Cannot connect session, maximum number of connections exceeded. MaxSessionCount = %d",
                   {file_->Size()}, 10842);
}

void TKRBActiveSessionsFile::ReleaseSlot(std::int32_t slot) {
  if (!file_ || !file_->UnlockByte(slot)) RaiseEngineError("Cannot disconnect session", 20095);
}

// ---------------------------------------------------------------- table list

std::string TKRBTableListEntry::Name() const {
  return std::string(reinterpret_cast<const char*>(bytes_.data() + 1), bytes_[0]);
}
void TKRBTableListEntry::SetName(const std::string& name) {
  // The length has to fit the single byte in front of the name, so longer names are cut to 255
  // bytes. Bytes behind a shorter name are not cleared: "CATS" written over "ANIMALS" leaves
  // "CATSALS" with length 4, and Name() still returns "CATS".
  const std::size_t n = std::min<std::size_t>(name.size(), 255);
  bytes_[0] = static_cast<std::uint8_t>(n);
  std::memcpy(bytes_.data() + 1, name.data(), n);
}
std::int32_t TKRBTableListEntry::TableID() const { return LoadLEInt32(bytes_.data() + 256); }
void TKRBTableListEntry::SetTableID(std::int32_t id) { StoreLE32(bytes_.data() + 256, id); }
std::int32_t TKRBTableListEntry::MetadataPage() const { return LoadLEInt32(bytes_.data() + 260); }
void TKRBTableListEntry::SetMetadataPage(std::int32_t page) { StoreLE32(bytes_.data() + 260, page); }
std::int32_t TKRBTableListEntry::MostUpdatedPage() const { return LoadLEInt32(bytes_.data() + 264); }
void TKRBTableListEntry::SetMostUpdatedPage(std::int32_t page) { StoreLE32(bytes_.data() + 264, page); }
std::int32_t TKRBTableListEntry::PFSMapPage() const { return LoadLEInt32(bytes_.data() + 268); }
void TKRBTableListEntry::SetPFSMapPage(std::int32_t page) { StoreLE32(bytes_.data() + 268, page); }
std::int32_t TKRBTableListEntry::LocksPage() const { return LoadLEInt32(bytes_.data() + 272); }
void TKRBTableListEntry::SetLocksPage(std::int32_t page) { StoreLE32(bytes_.data() + 272, page); }

TKRBTableListFile::TKRBTableListFile(TKRBDiskPageManager& pm) : pm_(pm), file_(pm, nullptr, PageTypeIDTableList) {}

std::int32_t TKRBTableListFile::CreateListFile() {
  file_.CreateInternalFile(SystemSessionID, OwnerTableList);
  return file_.FirstPage();
}

void TKRBTableListFile::OpenListFile(std::int32_t first_page) { file_.OpenInternalFile(first_page, false); }

void TKRBTableListFile::Load() {
  // The first call always reads the file. Later calls keep the entries in memory unless the change
  // counter differs from the value noted at the last read, which makes it cheap for the other
  // methods to call Load every time.
  if (first_load_) {
    first_load_ = false;
  } else {
    const auto counter = static_cast<std::uint32_t>(pm_.GetChangeCounter());
    if (!pm_.ChangeCounterDiffers(static_cast<std::int32_t>(counter), static_cast<std::int32_t>(saved_counter_), 1))
      return;
  }
  try {
    file_.ReadFile(SystemSessionID);
    saved_counter_ = static_cast<std::uint32_t>(pm_.GetChangeCounter());
  } catch (...) {
    first_load_ = true;  // read again next time rather than trust a half-read list
    throw;
  }
  const std::int32_t size = file_.Size();
  entries_.clear();
  hashes_.clear();
  // The file must hold whole entries: 1088 bytes are two, 1100 raise 40002. The lists are already
  // cleared here, so first_load_ is set again to keep the next call from taking the empty list for
  // the real one.
  if (size % TKRBTableListEntry::Size != 0) {
    first_load_ = true;
    RaiseEngineError("Invalid structure of TableListFile. File size = %d, record size = %d",
                     {size, TKRBTableListEntry::Size}, 40002);
  }
  for (std::int32_t i = 0; i < size / TKRBTableListEntry::Size; ++i) {
    TKRBTableListEntry e;
    std::memcpy(e.Bytes().data(), file_.Buffer() + i * TKRBTableListEntry::Size, TKRBTableListEntry::Size);
    // hashes_ runs parallel to entries_: index i must mean the same table in both, so every
    // insert, erase and rename has to change the two together.
    hashes_.push_back(NameHash(e.Name()));
    entries_.push_back(e);
  }
}

void TKRBTableListFile::Save() {
  if (entries_.empty()) {
    file_.EmptyFile(SystemSessionID);
  } else {
    file_.SetBufferSize(static_cast<std::int32_t>(entries_.size()) * TKRBTableListEntry::Size);
    for (std::size_t i = 0; i < entries_.size(); ++i)
      std::memcpy(file_.Buffer() + i * TKRBTableListEntry::Size, entries_[i].Bytes().data(), TKRBTableListEntry::Size);
    file_.WriteFile(SystemSessionID);
  }
  // The counter moves after the list is written; handles that remember an older value then reread
  // the list on their next Load.
  pm_.BumpChangeCounter(1);
}

// Does not call Load, so callers do that first. The index is good only until the list is next
// reloaded or changed. The hash comparison comes first to spare building upper-case names for
// entries that cannot match.
std::int32_t TKRBTableListFile::IndexOfName(const std::string& name) const {
  if (name.empty()) return -1;
  const std::uint32_t hash = NameHash(name);
  const std::string upper = valuetext::UpperAnsi(name);
  for (std::size_t i = 0; i < hashes_.size(); ++i)
    if (hashes_[i] == hash && valuetext::UpperAnsi(entries_[i].Name()) == upper) return static_cast<std::int32_t>(i);
  return -1;
}

bool TKRBTableListFile::TableExists(const std::string& name) {
  Load();
  return IndexOfName(name) >= 0;
}

std::int32_t TKRBTableListFile::AddEntry(const TKRBTableListEntry& entry) {
  // Save writes the whole list, so the entry must be added to a current copy; with an old one,
  // tables listed by other handles since then would be lost.
  Load();
  if (IndexOfName(entry.Name()) >= 0)
    RaiseEngineError("Cannot create table. Table '%s' already exists", {entry.Name()}, 30394);
  entries_.push_back(entry);
  hashes_.push_back(NameHash(entry.Name()));
  try {
    Save();
  } catch (...) {
    // A failed save takes the entry out again, or this handle would go on reporting a table that
    // was not stored.
    entries_.pop_back();
    hashes_.pop_back();
    throw;
  }
  // The new count, which is the index of the added entry plus one.
  return Count();
}

void TKRBTableListFile::DeleteEntry(const std::string& name) {
  Load();
  const std::int32_t i = IndexOfName(name);
  if (i < 0) RaiseEngineError("Table '%s' is not found", {name}, 40003);
  entries_.erase(entries_.begin() + i);
  hashes_.erase(hashes_.begin() + i);
  Save();
}

void TKRBTableListFile::RenameEntry(const std::string& old_name, const std::string& new_name) {
  Load();
  const std::int32_t i = IndexOfName(old_name);
  if (i < 0) RaiseEngineError("Table '%s' is not found", {old_name}, 40003);
  entries_[static_cast<std::size_t>(i)].SetName(new_name);
  hashes_[static_cast<std::size_t>(i)] = NameHash(new_name);
  Save();
}

// Appends to the caller's vector without clearing it first.
void TKRBTableListFile::GetTableNames(std::vector<std::string>& names) {
  Load();
  for (const auto& e : entries_) names.push_back(e.Name());
}

std::int32_t TKRBTableListFile::NextTableID() {
  Load();
  // Ids 1, 2 and 5 give 6, and an empty list gives 1. Nothing is reserved: a second call before
  // AddEntry returns the same number, and once table 5 is dropped the next id is 3.
  std::int32_t largest = 0;
  for (const auto& e : entries_) largest = std::max(largest, e.TableID());
  return largest + 1;
}

bool TKRBTableListFile::FindEntry(const std::string& name, TKRBTableListEntry& entry) {
  Load();
  const std::int32_t i = IndexOfName(name);
  if (i < 0) return false;
  // The caller gets a copy, so changing it does not touch the list. When the name is not found,
  // entry keeps its former contents.
  entry = entries_[static_cast<std::size_t>(i)];
  return true;
}

// ---------------------------------------------------------------- per-table files

TKRBTableMetadataFile::TKRBTableMetadataFile(TKRBPageManager& pm, TKRBPageRefreshTest refresh_test)
    : file_(pm, std::move(refresh_test), KRBPageTypeIDTableMetadata) {}

std::int32_t TKRBTableMetadataFile::CreateMetadataFile(std::int32_t session, std::int32_t owner) {
  file_.CreateInternalFile(session, owner);
  return file_.FirstPage();
}

void TKRBTableMetadataFile::DeleteMetadataFile(std::int32_t session, std::int32_t first_page) {
  file_.DeleteInternalFile(session, first_page);
}

void TKRBTableMetadataFile::LoadToStream(std::int32_t session, std::int32_t first_page, TKRBStream& stream) {
  file_.OpenInternalFile(first_page, false);
  file_.ReadFile(session);
  if (file_.Size() <= 0) RaiseEngineError("Error - invalid file size = %d", {file_.Size()}, 10667);
  // The stream is resized to the file, so nothing of its former contents remains, and it is handed
  // back at position 0 ready for reading.
  stream.SetSize(file_.Size());
  stream.SetPosition(0);
  stream.Write(file_.Buffer(), file_.Size());
  stream.SetPosition(0);
}

void TKRBTableMetadataFile::SaveFromStream(std::int32_t session, std::int32_t first_page, TKRBStream& stream) {
  file_.OpenInternalFile(first_page, false);
  const std::int64_t size = stream.Size();
  // The buffer size is a 32-bit number, so larger streams are refused before the cast below could
  // cut the value. An empty stream is refused too, as LoadToStream would not accept the result.
  if (size <= 0 || size > INT32_MAX) RaiseEngineError("Error - invalid file size = %d", {size}, 10668);
  file_.ReadFile(session);
  file_.SetBufferSize(static_cast<std::int32_t>(size));
  stream.SetPosition(0);
  // A short read raises before WriteFile, so an incomplete copy is never written as metadata.
  if (stream.Read(file_.Buffer(), size) != size) RaiseEngineError("Error - invalid file size = %d", {size}, 10668);
  stream.SetPosition(0);
  file_.WriteFile(session);
}

TKRBTableMostUpdatedFile::TKRBTableMostUpdatedFile(TKRBPageManager& pm, TKRBPageRefreshTest refresh_test)
    : file_(pm, std::move(refresh_test), KRBPageTypeIDTableMostUpdated) {}

std::int32_t TKRBTableMostUpdatedFile::CreateMostUpdatedFile(std::int32_t session, std::int32_t owner) {
  file_.CreateInternalFile(session, owner);
  return file_.FirstPage();
}

TKRBTablePFSMapFile::TKRBTablePFSMapFile(TKRBPageManager& pm, TKRBPageRefreshTest refresh_test)
    : pm_(pm), file_(pm, std::move(refresh_test), PageTypeIDTablePFSMap) {}

std::int32_t TKRBTablePFSMapFile::CreateMapFile(std::int32_t owner) {
  file_.CreateInternalFile(SystemSessionID, owner);
  return file_.FirstPage();
}

// The map must have been opened first. Limit and records are reset before anything is checked, and
// an empty file is a valid map with no ranges.
void TKRBTablePFSMapFile::Load(std::int32_t session) {
  file_.ReadFile(session);
  const std::int32_t size = file_.Size();
  Records.clear();
  CoveredLimit = 0;
  if (size == 0) return;
  // The count last seen bounds the map pages; it is read afresh only for a page beyond it.
  std::int32_t page_count = pm_.PageCountCovering(file_.FirstPage());
  auto damaged = [&] {
    Records.clear();
    CoveredLimit = 0;
    RaiseEngineError("Invalid structure of TablePFSMapFile. File size = %d, PageNo = %d", {size, file_.FirstPage()},
                     10994);
  };
  // After the 4-byte limit come 8-byte records: 20 bytes hold two, with page numbers at offsets 4
  // and 12 and counts at 8 and 16. Any other remainder means damage, and damaged() empties the map
  // before raising so that no partly read ranges stay in use.
  if (size < 4 || (size - 4) % 8 != 0) damaged();
  CoveredLimit = LoadLEInt32(file_.Buffer());
  // The limit may lie beyond the end of the file: freeing the table's last pages can trim the
  // file, and the limit only ever grows. Its map ranges stay, with free entries for the cut
  // pages, so it is bounded by what the ranges cover.
  if (CoveredLimit < 0) damaged();
  for (std::int32_t k = 0; k < (size - 4) / 8; ++k) {
    const TKRBTablePFSRecord r{LoadLEInt32(file_.Buffer() + 4 + k * 8), LoadLEInt32(file_.Buffer() + 8 + k * 8)};
    if (r.TablePFSPage >= page_count) page_count = pm_.GetPageCount();
    if (r.TablePFSPage < 3 || r.TablePFSPage >= page_count || r.RecordCount < 0) damaged();
    Records.push_back(r);
  }
  // Page data of 900 bytes, for example, would give 900 * 8 / 18 = 400 entries per range, so two
  // records would allow a limit of up to 800. The product is computed in 64 bits because it can
  // exceed the range of the 32-bit limit.
  const std::int64_t entries_per_range = pm_.GetPageDataSize() * 8 / 18;
  if (CoveredLimit > static_cast<std::int64_t>(Count()) * entries_per_range) damaged();
}

void TKRBTablePFSMapFile::Save(std::int32_t session) {
  // Without ranges the file is emptied and the limit is not stored; Load then returns 0 for it.
  if (Records.empty()) {
    file_.EmptyFile(session);
    return;
  }
  // Every byte is set below: a record write saves the maps each time, without clearing first.
  std::uint8_t* out = file_.SizeBufferForOverwrite(4 + Count() * 8);
  StoreLE32(out, CoveredLimit);
  for (std::int32_t k = 0; k < Count(); ++k) {
    StoreLE32(out + 4 + k * 8, Records[static_cast<std::size_t>(k)].TablePFSPage);
    StoreLE32(out + 8 + k * 8, Records[static_cast<std::size_t>(k)].RecordCount);
  }
  file_.WriteFile(session);
}

void TKRBTablePFSMapFile::EmptyMap(std::int32_t session) {
  file_.EmptyFile(session);
  Records.clear();
  CoveredLimit = 0;
}

// Changes only the list in memory; the new range starts with a count of 0 and is stored by the
// next Save. Listing a page twice would make two ranges share one TablePFS page.
void TKRBTablePFSMapFile::AddTablePFSPage(std::int32_t, std::int32_t page_no) {
  for (std::size_t i = 0; i < Records.size(); ++i)
    if (Records[i].TablePFSPage == page_no)
      RaiseEngineError(
          "Error - cannot add table PFS page. PageCount = %d, No = %d, Item[No].PageNo = %d, PageNo = %d",
          {Count(), i, Records[i].TablePFSPage, page_no}, 10480);
  // Record k maps range k: a TablePFS page that received a lower number than its predecessors
  // still goes to the end, or every later range would shift.
  Records.push_back({page_no, 0});
}

std::int64_t TKRBTablePFSMapFile::GetRecordCount() const {
  std::int64_t total = 0;
  for (const auto& r : Records) total += r.RecordCount;
  return total;
}

// Copies the limit and the records, so later changes to the map do not reach the saved state.
// RestoreState puts both back in memory only; the file itself needs a Save.
std::unique_ptr<TKRBTablePFSMapState> TKRBTablePFSMapFile::SaveState() const {
  auto state = std::make_unique<TKRBTablePFSMapState>();
  state->CoveredLimit = CoveredLimit;
  state->Records = Records;
  return state;
}

void TKRBTablePFSMapFile::RestoreState(const TKRBTablePFSMapState* state) {
  if (!state) RaiseEngineError("Nil pointer occured", 10840);
  CoveredLimit = state->CoveredLimit;
  Records = state->Records;
}

void CreateDatabaseSystemFiles(TKRBDiskPageManager& pm, std::int32_t max_session_count) {
  try {
    TKRBSystemDirectory directory(pm);
    // The directory is created first so that it can receive its fixed page. It is saved last,
    // because its entries need the first pages of the other two files.
    directory.CreateDirectory();
    TKRBActiveSessionsFile sessions(pm);
    const std::int32_t sessions_page = sessions.CreateSessionsFile(max_session_count);
    TKRBTableListFile list(pm);
    const std::int32_t list_page = list.CreateListFile();
    directory.AddFile(SystemFileActiveSessions, sessions_page);
    directory.AddFile(SystemFileTableList, list_page);
    directory.Save();
    pm.CommitPages(SystemSessionID, true);
  } catch (...) {
    // A failure at any step drops the pages staged for the system session before the error goes on
    // to the caller, so a later commit of that session does not pick up a partial layout.
    pm.RollbackPages(SystemSessionID);
    throw;
  }
}

}  // namespace krb
