#include "engine/disk/database_copy.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/threads.h"

namespace krb {

namespace {

[[noreturn]] void RaiseCopy(const std::string& source, const std::string& target, const std::string& what) {
  throw EKRBException::CreateFmt("Cannot copy database file '%s' to '%s': %s", {source, target, what},
                                 kDatabaseCopyErrorCode);
}

// Opens `path` for the copy with no other handle on it, waiting while one is there. A missing
// file answers null when `may_be_missing`.
std::unique_ptr<rtl::FileHandle> OpenAlone(rtl::FileEnv& fs, const std::string& path, rtl::FileAccess access,
                                           bool may_be_missing, const TKRBJournalWait& wait, const std::string& source,
                                           const std::string& target) {
  for (std::int32_t attempt = 0;; ++attempt) {
    try {
      return fs.OpenFile(path, access, rtl::FileShare::kNone, rtl::FileCreation::kOpenExisting);
    } catch (const rtl::EOSError& e) {
      if (e.ErrorCode() == ENOENT && may_be_missing) return nullptr;
      if (e.ErrorCode() != rtl::kSharingViolation) RaiseCopy(source, target, e.Message());
    }
    if (attempt + 1 >= wait.Attempts) RaiseCopy(source, target, "'" + path + "' is open in another process");
    rtl::Sleep(static_cast<std::uint32_t>(wait.DelayMs < 1 ? 1 : wait.DelayMs));
  }
}

std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

// Deals with the journal beside the name of a file held alone there, before the name goes to
// another file or to none: a dead commit of the file is played back first where the file can be
// written, so that it is whole should it keep its name after all (the process ends, the removal
// or rename fails); whatever is left is cleared (ClearFormerJournal). A playback that does not
// finish (the disk fails it, or a dying process still has the journal) raises its error with
// the journal left beside the file, which is then neither removed nor replaced: the file is as
// the dead commit left it, and only the journal can undo that.
void SettleJournal(rtl::FileEnv& fs, rtl::FileHandle& held, bool writable) {
  if (!HasJournalBeside(fs, held.Path())) return;
  if (writable) {
    try {
      RecoverLockedDatabaseFile(fs, held, TKRBJournalWait{1, 1});
    } catch (const EKRBException& e) {
      // Foreign or stale: not played back and set aside already; damaged: set aside below.
      const int code = e.NativeError();
      if (code != kJournalForeignErrorCode && code != kJournalStaleErrorCode && code != kJournalDamagedErrorCode)
        throw;
    }
  }
  ClearFormerJournal(fs, held);
}

}  // namespace

void CopyDatabaseFile(const std::string& source_name, const std::string& target, rtl::FileEnv& fs,
                      const TKRBJournalWait& wait) {
  if (std::filesystem::weakly_canonical(source_name) == std::filesystem::weakly_canonical(target))
    RaiseCopy(source_name, target, "source and target are the same file");
  // The source's journal lies beside the file itself, whatever link leads to it.
  const std::string source = FileBehindLinks(source_name);
  RecoverDatabaseFile(fs, source, wait);
  auto from = OpenAlone(fs, source, rtl::FileAccess::kRead, false, wait, source, target);
  // A journal that appeared meanwhile belongs to a commit that has not finished: not now.
  if (HasJournalBeside(fs, source)) RaiseCopy(source, target, "a commit of it is in progress");
  auto old_target = OpenAlone(fs, target, rtl::FileAccess::kReadWrite, true, wait, source, target);
  const std::string temporary = target + ".copying";
  std::unique_ptr<rtl::FileHandle> to;
  // Only a file held alone under the temporary name is this copy's to empty, write and remove:
  // once another copy to the same target has renamed its own there, that is the target.
  auto remove_own = [&] {
    IgnoreCleanupFailure([&] {
      if (to && NameLeadsTo(fs, *to)) fs.RemoveFile(temporary);
    });
  };
  try {
    // Not emptied by the open: an open finds the file by its name first and has it alone only
    // then, when another copy may have renamed that file to the target and let it go.
    to = fs.OpenFile(temporary, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone, rtl::FileCreation::kOpenAlways);
    if (!NameLeadsTo(fs, *to)) {
      to.reset();
      RaiseCopy(source, target, "another copy to it went on meanwhile");
    }
    to->SetEndOfFile(0);
    std::vector<std::uint8_t> piece(1 << 20);
    const std::int64_t size = from->Size();
    for (std::int64_t done = 0; done < size;) {
      const std::size_t got = from->ReadAt(done, piece.data(), piece.size());
      if (got == 0) RaiseCopy(source, target, "the file ended early");
      to->WriteAt(done, piece.data(), got);
      done += static_cast<std::int64_t>(got);
    }
    to->Flush();
    // Only the file held is replaced: a file put under the target's name since the copy found
    // none (or another in the held one's place) may be open, and its commits under way. The
    // journal beside the name goes while a file is held there alone, where no process commits:
    // the replaced file's before it loses the name (so that it is whole, should the copy not
    // take its place after all); one beside a name that was free once the copy holds it there.
    if (old_target) {
      if (!NameLeadsTo(fs, *old_target)) RaiseCopy(source, target, "another file was put under its name meanwhile");
      SettleJournal(fs, *old_target, true);
      fs.RenameFile(temporary, target);
    } else {
      fs.RenameFileNoReplace(temporary, target);
      ClearFormerJournal(fs, *to, target);
    }
    fs.SyncFolder(FolderOf(target));
    to.reset();
  } catch (const rtl::EOSError& e) {
    // The copy's error is the one to report; a half copy left under the temporary name is
    // never opened as the target.
    remove_own();
    RaiseCopy(source, target, e.Message());
  } catch (...) {
    remove_own();
    throw;
  }
}

void DeleteDatabaseFile(const std::string& name, rtl::FileEnv& fs) {
  // Held alone: no process has the file open, nor opens it, nor creates or puts another file
  // under the name, until the name is gone. Written to where the file allows, for a playback.
  std::unique_ptr<rtl::FileHandle> held;
  bool writable = true;
  try {
    held = fs.OpenFile(name, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone, rtl::FileCreation::kOpenExisting);
  } catch (const rtl::EOSError& e) {
    if (e.ErrorCode() != EACCES && e.ErrorCode() != EPERM && e.ErrorCode() != EROFS) throw;
    writable = false;
    held = fs.OpenFile(name, rtl::FileAccess::kRead, rtl::FileShare::kNone, rtl::FileCreation::kOpenExisting);
  }
  if (!NameLeadsTo(fs, *held))
    throw rtl::EOSError("The name '" + name + "' leads to another file now", ESTALE);
  // The journal beside the name is dealt with while the file is held there; once the name is
  // gone, a journal beside it may be that of a file created there since.
  SettleJournal(fs, *held, writable);
  fs.RemoveFile(name);
}

}  // namespace krb
