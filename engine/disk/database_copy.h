// Copying a database file: the one routine through which the engine (and archive, restore and
// the installer above it) copies a database file.
//
//   1. A journal beside the source is dealt with first, as an open does (RecoverDatabaseFile):
//      a hot journal is played back; a damaged, foreign or busy one raises its error and
//      nothing is copied. The copy is thus a whole database, never one half of a commit.
//   2. The source is opened exclusively, so no other process (and no connection of this one)
//      writes it while it is copied; while one keeps it open the copy waits as `wait` says,
//      then raises kDatabaseCopyErrorCode.
//   3. The target must not be open anywhere either. The bytes go to "<target>.copying" in the
//      target's folder, which is synced and renamed over the target; only then is a journal
//      beside the old target removed: it belongs to the file that was replaced. A crash before
//      the removal leaves a journal that names the old file, which the next open sets aside.
#pragma once

#include <string>

#include "engine/disk/journal.h"

namespace krb {

inline constexpr int kDatabaseCopyErrorCode = 11789;

void CopyDatabaseFile(const std::string& source, const std::string& target,
                      TKRBJournalFileSystem& file_system = DefaultJournalFileSystem(), const TKRBJournalWait& wait = {});

}  // namespace krb
