// Copying and deleting a database file: the routines through which the engine (and archive,
// restore and the installer above it) copies a database file or deletes one. A journal beside a
// name is touched only while the file under that name is held there alone (journal.h,
// ClearFormerJournal).
//
// Copying:
//   1. A journal beside the source is dealt with first, as an open does (RecoverDatabaseFile):
//      a hot journal is played back; a damaged, foreign or busy one raises its error and
//      nothing is copied. The copy is thus a whole database, never one half of a commit.
//   2. The source is opened exclusively, so no other process (and no connection of this one)
//      writes it while it is copied; while one keeps it open the copy waits as `wait` says,
//      then raises kDatabaseCopyErrorCode.
//   3. The target must not be open anywhere either, and is held alone until it is replaced. The
//      bytes go to "<target>.copying" in the target's folder, held alone as well (and emptied
//      only once it is, while that name still leads to it: another copy to the same target may
//      have renamed the file the name led to at the open), which is synced and renamed over the
//      target: over the file held only, or to a name still free when there was none. A file put
//      under the name meanwhile may be open, its commits under way: it is not replaced, and the
//      copy refuses. The journal beside the name is dealt with while a file is held there alone:
//      the replaced file's before the rename, as a delete does (below); one beside a name that
//      was free once the copy stands there, held alone, before any other process can open it.
//      The commits' journals of a process that opens the copy stay.
//
// Deleting: the file is held alone under its name; a journal of a commit of it that died is
// played back (so that the file is whole for as long as it stands) and removed, another file's
// journal set aside; only then is the name removed. Nothing is touched after the removal, when
// a file created under the name meanwhile may be committing.
#pragma once

#include <string>

#include "engine/disk/journal.h"

namespace krb {

inline constexpr int kDatabaseCopyErrorCode = 11789;

void CopyDatabaseFile(const std::string& source, const std::string& target,
                      rtl::FileEnv& file_system = rtl::DefaultFileEnv(), const TKRBJournalWait& wait = {});

// Deletes the database file under `name` (a symbolic link itself, when it is one), which must not
// be open anywhere. Raises rtl::EOSError: with rtl::kSharingViolation while the file is open; when
// the name cannot be removed, or leads to another file once the file is held; and the journal's
// engine error when the journal beside it can be neither played back nor cleared (the file then
// stays).
void DeleteDatabaseFile(const std::string& name, rtl::FileEnv& file_system = rtl::DefaultFileEnv());

}  // namespace krb
