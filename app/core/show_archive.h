// TShowArchive: the archive of the current show into "Ausgelagert\<name>" and the delete of the
// current show afterwards, as a workflow over the connections (TShowDatabases) without a window.
// The main window asks the user, calls these steps and shows what they answer.
//
// The archive closes the show's connection, copies the show file through the engine's copy
// routine, verifies the copy, opens the connection again and copies the text blocks and
// pictures; the restore replaces the working show only by a copy that reads whole and holds a
// named show; the delete is possible only for the show whose archive was verified by the last
// archive, checks that archive again and puts the empty show in place.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/core/show_databases.h"

namespace kw {

class TShowArchive {
 public:
  explicit TShowArchive(TShowDatabases& databases) : databases_(databases) {}

  struct TArchived {
    // The archive folder when the archive is complete; empty otherwise.
    std::string folder;
    // The message that says why it is not complete; empty when it is.
    std::string error;
    // The show's connection could not be opened again afterwards.
    bool reopen_failed = false;
  };
  TArchived Archive(const std::string& show_name);

  // Why the show cannot be deleted: the first line of the message and its reason.
  struct TRefusal {
    std::string first_line;
    std::string reason;
  };
  // Nothing when the show `show_name` may be deleted now (its archive was verified).
  std::optional<TRefusal> DeleteRefusal(const std::string& show_name);

  struct TDeleted {
    bool deleted = false;
    // The connection could not be closed: its reason, nothing else was done.
    std::string disconnect_failure;
    // The archive no longer holds the show, or the empty show could not be put in place: the
    // connection is open again and the show is as it was.
    std::optional<TRefusal> refusal;
  };
  // Replaces the show by the empty show, after checking its archive once more; the show's text
  // blocks and pictures are removed from the working folder.
  TDeleted Delete(const std::string& show_name);

  struct TRestored {
    bool restored = false;
    // The connections could not be closed: nothing was done.
    bool disconnect_failed = false;
    // Why the show was not restored (a refused folder, a damaged or empty archive, a failed copy).
    std::string failure;
    // The text blocks and pictures that could not be copied back, one a line.
    std::string templates_failure;
  };
  // Puts the archived show of the native `folder` (directly inside the archive root) in place of
  // the working show, with its text blocks and pictures. The folder is checked before anything
  // is closed or copied; `copying` runs once the connections are closed, before the copy. The
  // archive's show is copied beside the working show and read whole there first: a damaged one,
  // and one that holds the empty show (the default name), leaves the working show and its text
  // blocks and pictures as they were.
  TRestored Restore(const std::string& folder, const std::function<void()>& copying = {});

  // The archive folder whose copies the last archive verified; empty when none.
  const std::string& VerifiedFolder() const { return verified_; }
  void ForgetVerified() { verified_.clear(); }

 private:
  TShowDatabases& databases_;
  std::string verified_;
};

inline constexpr const char* kNoArchiveFile =
    "Diese Ausstellung kann nicht gelöscht werden, weil keine Auslagerungsdatei erzeugt werden konnte!";

}  // namespace kw
