// TKRBKeyLinkCursors: the cursors on linked memory tables that the key checks and key actions of
// a session's writes use. Within a write (or a statement's run of writes) each is opened at its
// first use and stays open for the rest of it; when the write ends every one is closed. A closed
// cursor keeps its copy of the table's definitions (KeepDefinitionsOnReopen), so that the next
// write's first check opens it again without copying them, as long as they are unchanged.
//
// A check of a row's parent (TKRBTableData::IsForeignKeyViolated) keeps its cursor on the parent
// and, where the key's columns are integers of the parent key's own types, a record of the parent
// with the key in place: a row's check is then its values copied there and one search of the
// parent's primary index. A key action (TKRBTableData::ApplyForeignKeyActions) takes a child
// cursor that no action further up the cascade is using, so that a cascade through a chain opens
// each level once.
//
// The cursors are shared opens like those the checks opened row by row; they hold the tables only
// as any open cursor does, and never beyond the write: between writes no table is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/scan_conditions.h"
#include "engine/foundation/session.h"

namespace krb {

class TKRBConstraintDefForeignKey;
class TKRBConstraintDefForeignKeyAction;
class TKRBLocalCursor;
class TKRBTableData;

class TKRBKeyLinkCursors {
 public:
  // One write of the session (TKRBLinkedTablesAhead) or a statement's run of them (one INSERT
  // ... SELECT or UPDATE); a scope within another of the same session belongs to it.
  class Scope {
   public:
    explicit Scope(TKRBBaseSession* session) : session_(session) {
      if (session_ != nullptr) ++session_->KeyLinkScopes;
    }
    ~Scope() {
      if (session_ != nullptr && --session_->KeyLinkScopes == 0 && session_->KeyLinks) session_->KeyLinks->CloseAll();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    TKRBBaseSession* session_ = nullptr;
  };

  // One foreign key's check of its parent.
  struct ParentCheck {
    ParentCheck() = default;
    ~ParentCheck();
    ParentCheck(const ParentCheck&) = delete;
    ParentCheck& operator=(const ParentCheck&) = delete;
    const TKRBTableData* Child = nullptr;
    const TKRBConstraintDefForeignKey* Key = nullptr;
    std::uint64_t ChildStamp = 0;  // the child's definitions as the check was made
    std::unique_ptr<TKRBLocalCursor> Parent;
    // The probe of the parent's primary index, where the key's columns allow it.
    struct Column {
      std::int32_t ChildField;
      std::int32_t ParentOffset;
      std::int32_t ChildOffset;
      std::int32_t Size;
    };
    std::vector<Column> Columns;
    bool Probe = false;
    TKRBScanSearchCondition Condition;
    void* Record = nullptr;  // the parent's record the probe's key stands in
  };

  // A key action's cursor on its child, lent to one action at a time.
  struct ChildCursor {
    const TKRBTableData* Parent = nullptr;
    const TKRBConstraintDefForeignKeyAction* Action = nullptr;
    std::uint64_t ParentStamp = 0;
    std::unique_ptr<TKRBLocalCursor> Child;
    bool Lent = false;
    // Whether a delete in the child can be refused by the actions below it (-1: not asked in
    // this write); no table's definitions change within a write.
    std::int8_t DeletesCanRefuse = -1;
  };

  TKRBKeyLinkCursors() = default;
  ~TKRBKeyLinkCursors();
  TKRBKeyLinkCursors(const TKRBKeyLinkCursors&) = delete;
  TKRBKeyLinkCursors& operator=(const TKRBKeyLinkCursors&) = delete;

  // The session's set within a scope, or nullptr outside one.
  static TKRBKeyLinkCursors* Of(TKRBBaseSession* session) {
    if (session == nullptr || session->KeyLinkScopes == 0) return nullptr;
    if (!session->KeyLinks) session->KeyLinks = std::make_shared<TKRBKeyLinkCursors>();
    return session->KeyLinks.get();
  }

  // The check of `key` of `child`, made now where there is none for the child's definitions as
  // they are; its cursor may be closed (the caller opens it).
  ParentCheck& CheckOf(const TKRBTableData& child, const TKRBConstraintDefForeignKey& key);
  // A cursor of the action that no action is using, made now where there is none; it may be
  // closed (the caller opens it).
  ChildCursor& FreeChildOf(const TKRBTableData& parent, const TKRBConstraintDefForeignKeyAction& action);

 private:
  // Closes every cursor at the end of the outermost scope; a set of a table whose definitions
  // carry no stamp is not kept (its table object could be another one by the next write).
  void CloseAll();

  // Entries are reached by pointer while others are added.
  std::vector<std::unique_ptr<ParentCheck>> checks_;
  std::vector<std::unique_ptr<ChildCursor>> children_;
};

}  // namespace krb
