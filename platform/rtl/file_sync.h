// Whether this process makes its files durable. fsync and fdatasync of files and folders run
// while it is on, as it always is in the programs. A test whose files are thrown away at its end
// turns it off for its scope: it checks nothing about power losses, and every sync of a show's
// files is a wait for the disk, which made up most of such a test's time.
#pragma once

namespace rtl {

bool FilesSynced();

// Files are not synced while an object of this class lives (the setting before comes back).
class ScopedFilesUnsynced {
 public:
  ScopedFilesUnsynced();
  ~ScopedFilesUnsynced();
  ScopedFilesUnsynced(const ScopedFilesUnsynced&) = delete;
  ScopedFilesUnsynced& operator=(const ScopedFilesUnsynced&) = delete;

 private:
  bool before_;
};

}  // namespace rtl
