// The boolean expression that the storage layer holds and asks, without knowing how it
// is built: a cursor's filter and master expressions and the conditions of a record
// search. The SQL subsystem implements it (a tree of nodes with one root, or empty).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/byte_order.h"

namespace krb {

class TKRBCursor;
class TKRBIndexDef;
class TKRBIndexDefs;
class TKRBConstraintDefForeignKey;
class TKRBConstraintDefForeignKeyAction;
class TKRBScanSearchCondition;
class TKRBScanSearchConditionArray;
class TKRBExpression;
class TKRBVariant;

// A comparison node of an expression tree; only its expression knows what it is.
class TKRBExpressionNode {
 public:
  virtual ~TKRBExpressionNode() = default;
};

// One comparison taken out of an expression by the index analysis. The entry owns its
// key buffer (a block of the engine memory manager) and frees it when destroyed, unless the
// key is lent by its expression (KeyLender: the expression's count of keys out, which the
// entry's end lowers).
struct TKRBScanAnalysisEntry {
  TKRBScanAnalysisEntry(void* key_buffer, TKRBExpressionNode* comparison, TKRBExpression* expression)
      : KeyBuffer(key_buffer), Comparison(comparison), Expression(expression) {}
  ~TKRBScanAnalysisEntry();
  TKRBScanAnalysisEntry(const TKRBScanAnalysisEntry&) = delete;
  TKRBScanAnalysisEntry& operator=(const TKRBScanAnalysisEntry&) = delete;

  void* KeyBuffer;
  TKRBExpressionNode* Comparison;
  TKRBExpression* Expression;
  int* KeyLender = nullptr;
};
using TKRBScanAnalysisList = std::vector<std::unique_ptr<TKRBScanAnalysisEntry>>;

// A comparison of a stored record's Integer column with a constant, made by the storage layer
// itself: the column's four little-endian bytes at Offset against Constant. Accepts holds the
// outcomes that fulfil it, bit 0 the column less than the constant, bit 1 equal, bit 2 greater.
// A NULL column (its null bit NullBit set) is not decided by the test.
struct TKRBRecordIntegerTest {
  std::int32_t NullBit = 0;
  std::int32_t Offset = 0;
  std::int32_t Constant = 0;
  std::uint8_t Accepts = 0;

  bool ColumnIsNull(const std::uint8_t* record) const { return (record[NullBit >> 3] >> (NullBit & 7)) & 1; }
  // Whether the record fulfils the test, its column not NULL.
  bool Holds(const std::uint8_t* record) const {
    const auto value = rtl::LoadLE<std::int32_t>(record + Offset);
    return (Accepts >> ((value > Constant) - (value < Constant) + 1)) & 1;
  }
};
using TKRBRecordIntegerTests = std::vector<TKRBRecordIntegerTest>;

class TKRBExpression {
 public:
  virtual ~TKRBExpression() = default;

  // The expression has no root node (for instance after the planner took all its
  // comparisons as index conditions).
  virtual bool IsEmpty() const = 0;
  // Field nodes read their values from this raw record buffer of the table.
  virtual void SetRecordBuffer(const void* buffer) = 0;
  // The root as a Boolean; null counts as false.
  virtual bool GetBooleanResult() = 0;
  // Appends to `tests` comparisons whose conjunction decides the expression for every record in
  // which none of their columns is NULL; false (`tests` then undefined) for an expression that
  // is no such conjunction. Asked once a search, so that each record costs a few loads.
  virtual bool IntegerTests(TKRBRecordIntegerTests& /*tests*/) { return false; }
  // Whether the record in `buffer` fulfils the expression: SetRecordBuffer, then GetBooleanResult.
  virtual bool MatchesRecord(const void* buffer) {
    SetRecordBuffer(buffer);
    return GetBooleanResult();
  }
  // A dataset filter text over the cursor's fields, e.g. "NAME = 'Mei*' AND ORT <> ''":
  // `case_insensitive` when the filter options ask for it, `partial_compare` unless they
  // forbid partial compares (then a constant ending in "*" matches as a prefix). Malformed
  // text raises an engine error with its position; a blank text raises 30119.
  virtual void ParseFilter(TKRBCursor* cursor, const std::string& text, bool case_insensitive,
                           bool partial_compare) = 0;
  // The condition of a Locate: each named field equals its key value (NULL finds NULL);
  // `field_names` as the dataset passes them ("NAME;ORT" already split). Differing counts
  // raise 30112.
  virtual void InitLocate(TKRBCursor* cursor, const std::vector<std::string>& field_names,
                          const std::vector<TKRBVariant*>& key_values, bool case_insensitive,
                          bool partial_key) = 0;
  // Equalities of the parent's primary-key columns with the child's non-null foreign-key
  // values of its current record, joined by AND.
  virtual void InitForeignKeyLookup(TKRBCursor* parent_cursor, TKRBCursor* cursor,
                                    const TKRBIndexDef* primary_index,
                                    const TKRBConstraintDefForeignKey* foreign_key) = 0;
  // Equalities of the child's foreign-key columns with the parent's current key values.
  virtual void InitKeyLookup(TKRBCursor* child_cursor, TKRBCursor* parent_cursor,
                             const TKRBIndexDef* primary_index,
                             const TKRBConstraintDefForeignKeyAction* action) = 0;
  // An equality of a text field with a constant longer than the field's size: the
  // search can have no result. (The SQL layer's own name: HasOverlongTextEquality.)
  virtual bool HasImpossibleEquality() const = 0;
  // Turns usable top-level comparisons (field against constant by =, <, >, <=, >=) into
  // index conditions of `conditions`, takes them out of the expression and records
  // each in `list`. (The SQL layer's own name: ExtractScanConditions.)
  virtual void AnalyseForIndexes(const TKRBIndexDefs& index_defs,
                                 TKRBScanSearchConditionArray& conditions,
                                 TKRBScanAnalysisList& list) = 0;
  // Gives back one comparison that AnalyseForIndexes took out.
  virtual void RestoreComparison(TKRBExpressionNode* comparison) = 0;
  // When the analysis would take every comparison of the expression into one index condition
  // "=" over all the columns of a unique (or primary) index, with no value in doubt: sets
  // `condition` to it and returns true. The record search then has at most one record, the
  // index's entry with that key, and nothing else to test. The key buffer is the expression's
  // and serves until its next analysis. False, with nothing changed, for any other expression.
  virtual bool UniqueKeyEquality(const TKRBIndexDefs& /*index_defs*/, TKRBScanSearchCondition& /*condition*/) {
    return false;
  }
};

// The storage layer makes its expressions through this factory; the SQL subsystem registers
// the real one when it is linked in (RegisterSQLExpressions). Without one, NewExpression
// raises "Nil pointer occured" (20063).
using TKRBExpressionFactory = std::unique_ptr<TKRBExpression> (*)();
void SetExpressionFactory(TKRBExpressionFactory factory);
std::unique_ptr<TKRBExpression> NewExpression();

}  // namespace krb
