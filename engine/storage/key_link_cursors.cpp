/*
 * Keeps two lists of reusable cursors, one for parent checks and one for key actions. A lookup
 * scans its list for an entry matching by object address and definitions stamp, and appends an
 * entry without a cursor when there is none. CloseAll ends the cycle: it closes the cursors, then
 * trims both lists.
 */
#include "engine/storage/key_link_cursors.h"

#include <algorithm>

#include "engine/base/cleanup.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/table_data.h"

namespace krb {

namespace {

// The sets kept closed between writes: more are dropped, the oldest first.
constexpr std::size_t kKeptSets = 16;

}  // namespace

TKRBKeyLinkCursors::~TKRBKeyLinkCursors() { CloseAll(); }

void TKRBKeyLinkCursors::CloseAll() {
  // Closed in reverse of their opens; a close that fails leaves the table to the session's next
  // look, as the checks' own cursors did.
  for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
    (*child)->Lent = false;
    (*child)->DeletesCanRefuse = -1;
    // An entry whose caller never gave it a cursor is skipped here, but its flags are still reset
    // above.
    if ((*child)->Child) IgnoreCleanupFailure([&child] { (*child)->Child->CloseTable(); });
  }
  for (auto check = checks_.rbegin(); check != checks_.rend(); ++check)
    if ((*check)->Parent) IgnoreCleanupFailure([&check] { (*check)->Parent->CloseTable(); });
  // A check with stamp 0 is still found again during the write, as 0 equals 0; it goes only here.
  checks_.erase(std::remove_if(checks_.begin(), checks_.end(),
                               [](const std::unique_ptr<ParentCheck>& check) { return check->ChildStamp == 0; }),
                checks_.end());
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [](const std::unique_ptr<ChildCursor>& child) { return child->ParentStamp == 0; }),
                  children_.end());
  // New entries go to the back, so with 20 checks left the first 4 are erased and 16 stay.
  if (checks_.size() > kKeptSets) checks_.erase(checks_.begin(), checks_.end() - kKeptSets);
  if (children_.size() > kKeptSets) children_.erase(children_.begin(), children_.end() - kKeptSets);
}

TKRBKeyLinkCursors::ParentCheck::~ParentCheck() {
  // The record is freed through the cursor, which still exists because members are destroyed after
  // this body runs.
  if (Record != nullptr) Parent->FreeRecordBuffer(Record);
}

TKRBKeyLinkCursors::ParentCheck& TKRBKeyLinkCursors::CheckOf(const TKRBTableData& child,
                                                             const TKRBConstraintDefForeignKey& key) {
  const std::uint64_t stamp = child.DefinitionsStamp;
  // After a definitions change the old entry no longer matches and stays unused until trimmed.
  for (auto& check : checks_)
    if (check->Child == &child && check->Key == &key && check->ChildStamp == stamp) return *check;
  auto check = std::make_unique<ParentCheck>();
  check->Child = &child;
  check->Key = &key;
  check->ChildStamp = stamp;
  checks_.push_back(std::move(check));
  return *checks_.back();
}

TKRBKeyLinkCursors::ChildCursor& TKRBKeyLinkCursors::FreeChildOf(const TKRBTableData& parent,
                                                                 const TKRBConstraintDefForeignKeyAction& action) {
  const std::uint64_t stamp = parent.DefinitionsStamp;
  // The caller must set Lent itself; until then a second request gets this same cursor.
  for (auto& child : children_)
    if (!child->Lent && child->Parent == &parent && child->Action == &action && child->ParentStamp == stamp)
      return *child;
  auto child = std::make_unique<ChildCursor>();
  child->Parent = &parent;
  child->Action = &action;
  child->ParentStamp = stamp;
  children_.push_back(std::move(child));
  return *children_.back();
}

}  // namespace krb
