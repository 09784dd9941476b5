// TKRBTableData::LocateRecord: the one search of a table. Conditions from the caller, the
// cursor's filter, master expression and range are gathered, index-usable comparisons become
// index conditions, conditions on one index are intersected, a search that cannot match is
// answered at once, and a cost rule chooses between an index range and a walk in cursor order.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/table_data.h"

namespace krb {

// State of one search, filled by LocateRecord and handed from ChooseScan to the scan that answers
// it. main and second are positions in conditions, so the array must not be reordered or shortened
// once ChooseScan has run.
struct TKRBTableData::ScanRequest {
  TKRBLocalCursor* cursor = nullptr;
  std::int32_t session_id = 0;
  TKRBScanSearchConditionArray conditions;
  bool first_only = false;
  bool keep_unsorted = false;
  TKRBRecordBitmap* bitmap = nullptr;
  TKRBRecordID found;
  bool forward = true;
  bool from_edge = true;
  TKRBRecordID start_id;
  // The index that gives the cursor its order; -1 stands for physical order, that is, order by
  // record ID.
  std::int32_t cursor_index = -1;
  // Position of the condition that drives the index scan, or -1 to walk the records in cursor
  // order.
  std::int32_t main = -1;
  // Position of the other bound of the same index range, or -1 when the range has one condition.
  // Both positions are skipped when a record is checked, since FindKey is given them.
  std::int32_t second = -1;
  // Borrowed from the cached buffer in LocateRecord, so it is valid while RunScan is running and
  // not afterwards.
  std::uint8_t* work = nullptr;
  // The conditions as Integer comparisons of the record, where they all are (tests_decide).
  TKRBRecordIntegerTests tests;
  // While this is false, tests may hold a partly filled list and must not be used to decide
  // anything.
  bool tests_decide = false;
};

namespace {
bool IsIndexCondition(const TKRBScanSearchCondition& c) { return c.Kind != sckExpression && c.IndexID != -1; }
}  // namespace

// Returns true and sets record_id for a single match; without a match record_id is left as it was.
// With a bitmap and first_only false the matches go into the bitmap and the result is false even
// when some were added, so a caller collecting a set must look at the bitmap. With from_edge false
// the search starts from cursor.RecordID.
bool TKRBTableData::LocateRecord(TKRBLocalCursor& cursor, TKRBExpression* expression, bool first_only,
                                 TKRBRecordBitmap* bitmap, TKRBRecordID* record_id, bool forward, bool from_edge,
                                 const TKRBScanSearchCondition* condition) {
  if (GetRecordCount() == 0) return false;
  // A whole unique key has at most one match, so direction and cursor order make no difference and
  // the planning can be skipped. A start position could exclude that match and a bitmap needs it
  // added, hence the tests for both.
  if (condition != nullptr && expression == nullptr && bitmap == nullptr && from_edge &&
      IsWholeUniqueKeyProbe(cursor, *condition)) {
    TKRBRecordID id;
    if (!IndexManager->GetIndex(condition->IndexID)->FindUniqueKey(cursor.GetSessionID(), *condition, id)) return false;
    if (record_id != nullptr) *record_id = id;
    return true;
  }
  ScanRequest request;
  request.cursor = &cursor;
  request.session_id = cursor.GetSessionID();
  request.first_only = first_only;
  request.keep_unsorted = cursor.KeepUnsorted;
  request.bitmap = bitmap;
  request.forward = forward;
  request.from_edge = from_edge;
  request.start_id = cursor.RecordID;
  request.cursor_index = cursor.IndexID;
  TKRBScanSearchConditionArray& conditions = request.conditions;
  if (condition != nullptr) conditions.AddCondition(*condition);
  if (expression != nullptr) conditions.AddExpression(expression);
  if (cursor.FilterExpression != nullptr) conditions.AddExpression(cursor.FilterExpression);
  if (cursor.MasterExpression != nullptr) conditions.AddExpression(cursor.MasterExpression);
  // The range keys are laid out for the cursor's index, so they count only while the cursor reads
  // through one. They become ordinary conditions and can then merge with others on the same index.
  if (cursor.HasIndex() && cursor.RangeStartKey != nullptr) {
    TKRBScanSearchCondition c;
    c.IndexID = cursor.IndexID;
    c.KeyBuffer = cursor.RangeStartKey;
    c.KeyFieldCount = cursor.RangeStartFieldCount;
    c.Kind = cursor.RangeStartExclusive ? sckGreater : sckGreaterOrEqual;
    conditions.AddCondition(c);
  }
  if (cursor.HasIndex() && cursor.RangeEndKey != nullptr) {
    TKRBScanSearchCondition c;
    c.IndexID = cursor.IndexID;
    c.KeyBuffer = cursor.RangeEndKey;
    c.KeyFieldCount = cursor.RangeEndFieldCount;
    c.Kind = cursor.RangeEndExclusive ? sckLess : sckLessOrEqual;
    conditions.AddCondition(c);
  }
  TKRBScanAnalysisList analysis;
  std::vector<std::unique_ptr<std::uint8_t[]>> merged_keys;
  bool result = false;
  // The analysis list is released after the scan on both ways out: in the handler when something
  // throws, and below it otherwise. A return from inside the block would skip both.
  try {
    conditions.AnalyseExpressions(IndexDefs(), analysis);
    bool impossible = false;
    NormalizeConditions(conditions, impossible, merged_keys);
    // An impossible search leaves result false without counting keys, taking a buffer or reading a
    // record.
    if (!impossible) {
      ChooseScan(request);
      TKRBCachedBuffer work(*RecordBufferCache);
      request.work = work.get();
      result = RunScan(request);
    }
  } catch (...) {
    TKRBScanSearchConditionArray::ReleaseAnalysis(analysis);
    throw;
  }
  TKRBScanSearchConditionArray::ReleaseAnalysis(analysis);
  if (result && record_id != nullptr) *record_id = request.found;
  return result;
}

// Puts the index conditions before the expressions, with conditions on one index next to each
// other. ChooseRangeByCost depends on this, as it looks for the second bound of a range only in
// the next position. When impossible comes back true the array may be left as it was and must not
// be scanned.
void TKRBTableData::NormalizeConditions(TKRBScanSearchConditionArray& conditions, bool& impossible,
                                        std::vector<std::unique_ptr<std::uint8_t[]>>& /*merged_keys*/) {
  impossible = false;
  for (std::int32_t i = 0; i < conditions.Count(); ++i) {
    TKRBScanSearchCondition& c = conditions.Item(i);
    // All conditions must hold together, so one expression with an equality that cannot be met
    // settles the whole search.
    if (c.Kind == sckExpression && c.Expression != nullptr && c.Expression->HasImpossibleEquality()) {
      impossible = true;
      return;
    }
  }
  // With at most one index condition per index nothing merges and nothing is a duplicate: the
  // index conditions only go before the expressions.
  bool single = true;
  for (std::int32_t i = 0; i < conditions.Count() && single; ++i) {
    const TKRBScanSearchCondition& c = conditions.Item(i);
    if (!IsIndexCondition(c)) {
      // A comparison without an index, or an expression that carries an index number, does not fit
      // the short way and sends the array through the full rebuild below.
      single = c.Kind == sckExpression && c.IndexID == -1;
      continue;
    }
    for (std::int32_t j = 0; j < i && single; ++j)
      single = !(IsIndexCondition(conditions.Item(j)) && conditions.Item(j).IndexID == c.IndexID);
  }
  if (single) {
    conditions.MoveToFront(IsIndexCondition);
    return;
  }
  // Index numbers in order of first appearance. The rebuilt array keeps this order, which matters
  // where ChooseScan falls back to the first index condition.
  std::vector<std::int32_t> indexes;
  for (std::int32_t i = 0; i < conditions.Count(); ++i) {
    TKRBScanSearchCondition& c = conditions.Item(i);
    if (IsIndexCondition(c) && std::find(indexes.begin(), indexes.end(), c.IndexID) == indexes.end())
      indexes.push_back(c.IndexID);
  }
  std::vector<TKRBScanSearchCondition> result;
  for (std::int32_t index_id : indexes) {
    auto compare = [this, index_id](const void* a, const void* b, std::int32_t count) {
      return static_cast<int>(IndexManager->GetIndex(index_id)->CompareKeys(static_cast<const std::uint8_t*>(a),
                                                                           static_cast<const std::uint8_t*>(b), count));
    };
    // Folds each condition on this index into those already kept for it. For A >= 5 AND A <= 5 the
    // first is kept, and the second merges into it to give the equality A = 5. For A > 5 AND A < 3
    // the merge reports impossible and the search ends there.
    for (std::int32_t i = 0; i < conditions.Count() && !impossible; ++i) {
      const TKRBScanSearchCondition& q = conditions.Item(i);
      if (!IsIndexCondition(q) || q.IndexID != index_id) continue;
      bool any_merged = false;
      for (auto& p : result) {
        if (p.IndexID != index_id) continue;
        bool merged = false;
        MergeConditions(p, q, compare, merged, impossible);
        if (impossible) break;
        any_merged = any_merged || merged;
      }
      // A condition that merged with nothing is kept beside the others, such as an upper bound
      // next to a lower one. The copy is what later merges change, not the item in conditions.
      if (!impossible && !any_merged) {
        TKRBScanSearchCondition copy;
        copy.Assign(q);
        result.push_back(copy);
      }
    }
    if (impossible) return;
  }
  // Duplicates after the merge.
  for (std::size_t i = 0; result.size() > 1 && i < result.size();) {
    bool duplicate = false;
    for (std::size_t j = 0; j < result.size() && !duplicate; ++j) {
      if (j == i) continue;
      const auto& a = result[i];
      const auto& b = result[j];
      // One condition can merge into two kept ones and leave them alike. Alike means the same
      // index, kind and number of key columns, with keys that compare equal over those columns.
      duplicate = a.IndexID == b.IndexID && a.Kind != 0 && a.Kind == b.Kind && a.KeyFieldCount == b.KeyFieldCount &&
                  IndexManager->GetIndex(a.IndexID)->CompareKeys(static_cast<const std::uint8_t*>(a.KeyBuffer),
                                                                 static_cast<const std::uint8_t*>(b.KeyBuffer),
                                                                 a.KeyFieldCount) == 0;
    }
    // After an erase the next item moves into position i, so i stays put. From X, X, Y the first X
    // goes, then the remaining X is tested against Y alone and kept.
    if (duplicate) result.erase(result.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
  // Index conditions are added first and expressions after them, which is the order the short way
  // gives as well.
  TKRBScanSearchConditionArray fresh;
  for (const auto& c : result) fresh.AddCondition(c);
  for (std::int32_t i = 0; i < conditions.Count(); ++i)
    if (conditions.Item(i).Kind == sckExpression) fresh.AddExpression(conditions.Item(i).Expression);
  conditions = std::move(fresh);
}

// True when the condition alone names at most one record and nothing on the cursor could reject
// it: no filter, master expression, callback or range. An expression that is present but empty
// restricts nothing and does not count.
bool TKRBTableData::IsWholeUniqueKeyProbe(const TKRBLocalCursor& cursor, const TKRBScanSearchCondition& condition) {
  const auto restricts = [](const TKRBExpression* e) { return e != nullptr && !e->IsEmpty(); };
  if (condition.Kind != sckEqual || condition.KeyBuffer == nullptr || IndexManager == nullptr ||
      restricts(cursor.FilterExpression) || restricts(cursor.MasterExpression) || cursor.FilterCallback ||
      (cursor.HasIndex() && (cursor.RangeStartKey != nullptr || cursor.RangeEndKey != nullptr)))
    return false;
  const TKRBIndexDefs& defs = IndexDefs();
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
    const TKRBIndexDef& def = *defs.GetIndexDef(i);
    // The key must cover all columns of the index. With a unique index on A and B, a key of one
    // column may fit many records, so it goes through the ordinary search. An index missing from
    // the definitions does too.
    if (def.ObjectID == condition.IndexID)
      return (def.Unique || def.Primary) && def.GetColumnCount() == condition.KeyFieldCount;
  }
  return false;
}

// Also true for an index led by an auto-increment column. The number of key columns in a condition
// is not looked at, so an equality on part of a unique key passes too; the scans still read the
// whole range, so this affects the cost and not the answer.
bool TKRBTableData::IsIndexUnique(std::int32_t index_id) {
  const auto* def = dynamic_cast<const TKRBIndexDef*>(IndexDefs().FindByID(index_id));
  if (def == nullptr) return false;
  if (def->Unique || def->Primary) return true;
  const TKRBFieldDef* f = FieldDefs().FindByName(def->GetColumn(0).Name);
  return f != nullptr && f->IsAutoInc();
}

// Tries the choices from cheapest to dearest: an equality on a unique index, a lone condition on
// the cursor's own index, the range picked by cost, then the first index condition. main therefore
// stays -1 only when there is no index condition at all, and that is when the records are walked
// in cursor order.
void TKRBTableData::ChooseScan(ScanRequest& r) {
  r.main = r.second = -1;
  TKRBScanSearchConditionArray& cs = r.conditions;
  for (std::int32_t i = 0; i < cs.Count(); ++i) {
    if (IsIndexCondition(cs.Item(i)) && cs.Item(i).Kind == sckEqual && IsIndexUnique(cs.Item(i).IndexID)) {
      r.main = i;
      break;
    }
  }
  if (r.main < 0) {
    std::int32_t n = 0, only = -1;
    for (std::int32_t i = 0; i < cs.Count(); ++i)
      if (IsIndexCondition(cs.Item(i))) {
        ++n;
        only = i;
      }
    // A lone condition on the cursor's index yields matches already in cursor order, so the scan
    // can stop at the first one and no keys need counting.
    if (n == 1 && cs.Item(only).IndexID == r.cursor_index) r.main = only;
  }
  if (r.main < 0 && !ChooseRangeByCost(r)) {
    // Here second is -1, so any other bound on this index is tested record by record in
    // RecordMatches.
    for (std::int32_t i = 0; i < cs.Count(); ++i)
      if (IsIndexCondition(cs.Item(i))) {
        r.main = i;
        break;
      }
  }
  // FindKey starts from main and is given second as its end, so the pair must suit the direction
  // of reading. Reading forward, main must have a negative search direction, and reading backward
  // a non-negative one; otherwise the two change places.
  if (r.main >= 0 && r.second >= 0) {
    TKRBIndex* index = IndexManager->FindOpenIndex(cs.Item(r.main).IndexID);
    if (index == nullptr) index = IndexManager->GetIndex(cs.Item(r.main).IndexID);
    const std::int32_t dir = index->GetSearchDirection(cs.Item(r.main));
    if ((dir < 0) != r.forward) std::swap(r.main, r.second);
  }
}

// Picks the range with the fewest keys and decides whether it is small enough. On true main and
// second are set; on false both are -1. A range must hold fewer keys than the table has records to
// be considered, and on a tie the earlier one stays.
bool TKRBTableData::ChooseRangeByCost(ScanRequest& r) {
  const std::int64_t n = GetRecordCount();
  std::int64_t best = n;
  r.main = r.second = -1;
  // A record set needs every match: a range bounded on both sides reads fewer keys than the
  // first condition alone would, and a range of the cursor's own index gives the set in its
  // order without sorting.
  std::int64_t own = n;
  std::int32_t own_main = -1, own_second = -1;
  TKRBScanSearchConditionArray& cs = r.conditions;
  for (std::int32_t i = 0; i < cs.Count(); ++i) {
    if (!IsIndexCondition(cs.Item(i))) continue;
    std::int32_t hi = i;
    // Two neighbours on one index are counted as one range with both bounds. The loop later
    // continues from hi, so the second bound is not counted again by itself.
    if (i + 1 < cs.Count() && IsIndexCondition(cs.Item(i + 1)) && cs.Item(i + 1).IndexID == cs.Item(i).IndexID)
      hi = i + 1;
    if (IndexDefs().FindByID(cs.Item(i).IndexID) == nullptr) throw EKRBException("Pointer is nil", 20058);
    const std::int64_t cnt = IndexManager->GetIndex(cs.Item(i).IndexID)
                                 ->CountKeysInRange(r.session_id, &cs.Item(i), &cs.Item(hi), n);
    if (cnt < best) {
      r.main = i;
      r.second = hi == i ? -1 : hi;
      best = cnt;
    }
    // The best range on the cursor's own index is remembered separately, for the choice at the
    // end.
    if (r.bitmap != nullptr && cs.Item(i).IndexID == r.cursor_index && cnt < own) {
      own_main = i;
      own_second = hi == i ? -1 : hi;
      own = cnt;
    }
    i = hi;
  }
  if (r.main < 0) return false;
  // The square of the key count is weighed against the table size, or against a fifth of the
  // records left when the cursor is in physical order. With 10000 records, an index order accepts
  // up to 100 keys. Physical order from the edge gives 2000, so 44 keys pass (1936) and 45 do not
  // (2025); from record 5000 it gives 1000, so 31 pass.
  std::int64_t t = n;
  if (r.cursor_index == -1) {
    // A start record without a position gives a negative number, which is taken as the beginning
    // so that the limit does not grow beyond a fifth of the table.
    std::int64_t start = r.from_edge ? 0 : RecordManager->GetRecNo(r.start_id, r.session_id);
    if (start < 0) start = 0;
    t = (n - start) / 5;
  }
  if (best * best <= t) return true;
  // A search for one record gives the range up here, while a record set goes on with it whatever
  // its size.
  if (r.bitmap == nullptr) {
    r.main = r.second = -1;
    return false;
  }
  // The cursor's own index may hold up to twice the keys of the best range and still be taken,
  // because its matches need no sorting. With a best range of 100 keys, 200 are accepted and 201
  // are not.
  if (own_main >= 0 && own <= 2 * best) {
    r.main = own_main;
    r.second = own_second;
  }
  return true;
}

// The integer tests leave out main and second, so they can be prepared only after ChooseScan has
// settled both. The scan then depends on how the chosen index relates to the cursor's order,
// because that decides whether the first hit is already the answer.
bool TKRBTableData::RunScan(ScanRequest& r) {
  PrepareIntegerTests(r);
  if (r.main == -1) return ScanInCursorOrder(r);
  if (r.main >= r.conditions.Count())
    RaiseEngineError("Invalid condition number = %d, count = %d", {r.main, r.conditions.Count()}, 10382);
  if (r.cursor_index == -1) return ScanIndexForPhysicalOrder(r);
  if (r.cursor_index == r.conditions.Item(r.main).IndexID) return ScanCursorIndex(r);
  return ScanOtherIndex(r);
}

// Succeeds only if every condition left to check turns into integer tests. An early return leaves
// tests_decide false. With nothing left to check the list is empty and tests_decide is true, so
// all records match.
void TKRBTableData::PrepareIntegerTests(ScanRequest& r) {
  r.tests.clear();
  r.tests_decide = false;
  // A callback has to see the record itself, so tests alone cannot accept one.
  if (r.cursor->FilterCallback) return;
  for (std::int32_t i = 0; i < r.conditions.Count(); ++i) {
    if (i == r.main || i == r.second) continue;
    const TKRBScanSearchCondition& c = r.conditions.Item(i);
    if (c.Kind != sckExpression) return;
    if (c.Expression == nullptr || c.Expression->IsEmpty()) continue;
    if (!c.Expression->IntegerTests(r.tests)) return;
  }
  r.tests_decide = true;
}

// Checks a record against all conditions but main and second, which the index scan has applied.
// The buffer must hold the complete record.
bool TKRBTableData::RecordMatches(ScanRequest& r, const std::uint8_t* buffer) {
  if (r.tests_decide) {
    // One failed test rejects the record whatever the others say; a NULL column leaves the
    // record to the expressions themselves.
    bool null = false;
    for (const TKRBRecordIntegerTest& t : r.tests) {
      if (t.ColumnIsNull(buffer)) {
        null = true;
        continue;
      }
      if (!t.Holds(buffer)) return false;
    }
    // With a NULL among the tested columns the code falls through and evaluates the expressions in
    // full.
    if (!null) return true;
  }
  for (std::int32_t i = 0; i < r.conditions.Count(); ++i) {
    if (i == r.main || i == r.second) continue;
    TKRBScanSearchCondition& c = r.conditions.Item(i);
    if (c.Kind == sckExpression) {
      if (c.Expression == nullptr || c.Expression->IsEmpty()) continue;
      if (!c.Expression->MatchesRecord(buffer)) return false;
    } else {
      // The record is the first operand, so the sign tells how the record lies to the key, which
      // is how ConditionHolds must read it.
      const std::int32_t cmp = IndexManager->GetIndex(c.IndexID)->CompareKeys(
          buffer, static_cast<const std::uint8_t*>(c.KeyBuffer), c.KeyFieldCount);
      if (!ConditionHolds(c.Kind, cmp)) return false;
    }
  }
  // The callback runs last, for records that passed everything else. It sees the candidate through
  // the cursor's CurrentBuffer, which is put back both after a normal return and after an
  // exception; otherwise the cursor would be left on the scan's buffer.
  if (r.cursor->FilterCallback) {
    void* kept = r.cursor->CurrentBuffer;
    r.cursor->CurrentBuffer = const_cast<std::uint8_t*>(buffer);
    bool accept = true;
    try {
      r.cursor->FilterCallback(accept);
    } catch (...) {
      r.cursor->CurrentBuffer = kept;
      throw;
    }
    r.cursor->CurrentBuffer = kept;
    return accept;
  }
  return true;
}

// Must agree with RecordMatches on what is skipped. When this is false the index scans accept a
// key without checking its record, so a new kind of check added there has to be reported here too.
bool TKRBTableData::NeedsRecordCheck(ScanRequest& r) {
  for (std::int32_t i = 0; i < r.conditions.Count(); ++i) {
    if (i == r.main || i == r.second) continue;
    const TKRBScanSearchCondition& c = r.conditions.Item(i);
    if (c.Kind != sckExpression) return true;
    if (c.Expression != nullptr && !c.Expression->IsEmpty()) return true;
  }
  return static_cast<bool>(r.cursor->FilterCallback);
}

// Walks record by record, with nav carrying the position from one read to the next. The first
// match is the answer, as the records come in the cursor's order.
bool TKRBTableData::ScanInCursorOrder(ScanRequest& r) {
  TKRBNavigationInfo nav;
  nav.SessionID = r.session_id;
  nav.IndexID = r.cursor_index;
  nav.RecordID = r.start_id;
  nav.Buffer = r.work;
  nav.Bof = r.forward && r.from_edge;
  nav.Eof = !r.forward && r.from_edge;
  // In physical order a store that holds its rows in memory lends each one: the conditions
  // read it where it lies, with no copy. A filter callback gets the copy, as it may write it.
  const bool lent = nav.IndexID == -1 && !r.cursor->FilterCallback && RecordManager != nullptr &&
                    RecordManager->LendsStoredRecords();
  if (lent && r.forward) return ScanLentRecords(r, nav);
  for (;;) {
    nav.Mode = r.forward ? grmNext : grmPrior;
    const std::uint8_t* row = r.work;
    if (lent) {
      nav.SessionID = r.session_id;
      row = RecordManager->GetStoredRecord(nav);
    } else {
      ReadRecord(r.session_id, nav);
    }
    if (nav.Result != grrRead) return false;
    // The edge flags serve the first read only. Left set, they would tell the next read to begin
    // at the edge again.
    nav.Bof = nav.Eof = false;
    if (!RecordMatches(r, row)) continue;
    if (r.bitmap != nullptr) {
      r.bitmap->Add(nav.RecordID);
      continue;
    }
    r.found = nav.RecordID;
    return true;
  }
}

// Forward walk in physical order. nav keeps the position between blocks, and a block of no records
// ends the scan. For a single search the rest of the block is dropped at the first match.
bool TKRBTableData::ScanLentRecords(ScanRequest& r, TKRBNavigationInfo& nav) {
  // The records come a block at a time, and where the conditions are Integer tests each record
  // is decided here, without a call.
  constexpr std::int32_t kBlock = 64;
  const std::uint8_t* rows[kBlock];
  TKRBRecordID ids[kBlock];
  const TKRBRecordIntegerTest* const tests = r.tests.data();
  const TKRBRecordIntegerTest* const tests_end = tests + r.tests.size();
  const bool decide = r.tests_decide;
  TKRBRecordBitmap* const bitmap = r.bitmap;
  for (;;) {
    const std::int32_t n = RecordManager->LendNextRecords(nav, rows, ids, kBlock);
    if (n == 0) return false;
    for (std::int32_t i = 0; i < n; ++i) {
      const std::uint8_t* row = rows[i];
      // Starting from true lets an empty test list accept the record. Without usable tests the
      // record goes to RecordMatches.
      bool match = decide;
      if (match) {
        for (const TKRBRecordIntegerTest* t = tests; t != tests_end; ++t) {
          if (t->ColumnIsNull(row)) {
            // RecordMatches repeats the tests and then asks the expressions, so its answer is
            // final and the remaining tests are not needed.
            match = RecordMatches(r, row);
            break;
          }
          if (!t->Holds(row)) {
            match = false;
            break;
          }
        }
      } else {
        match = RecordMatches(r, row);
      }
      if (!match) continue;
      if (bitmap != nullptr) {
        bitmap->Add(ids[i]);
        continue;
      }
      r.found = ids[i];
      return true;
    }
  }
}

namespace {
bool ReadByID(TKRBTableData& table, std::int32_t session_id, const TKRBRecordID& id, std::uint8_t* buffer) {
  TKRBNavigationInfo nav;
  nav.SessionID = session_id;
  nav.Mode = grmCurrent;
  nav.RecordID = id;
  nav.Buffer = buffer;
  table.ReadRecord(session_id, nav);
  return nav.Result == grrRead;
}
}  // namespace

// The index gives the cursor's own order, so the first accepted key answers a single search and a
// set needs no sorting.
bool TKRBTableData::ScanCursorIndex(ScanRequest& r) {
  const bool needs = NeedsRecordCheck(r);
  TKRBIndex* index = IndexManager->GetIndex(r.conditions.Item(r.main).IndexID);
  TKRBIndexSearchState state;
  TKRBRecordID id = r.start_id;
  // When continuing from a position, FindKey starts with first false and gets the start record and
  // its ID, so that record has to be in the buffer beforehand.
  if (!r.from_edge && !ReadByID(*this, r.session_id, id, r.work)) return false;
  const TKRBScanSearchCondition* end = r.second >= 0 ? &r.conditions.Item(r.second) : nullptr;
  bool first = r.from_edge;
  bool found = false;
  while (index->FindKey(r.session_id, first, &state, id, r.work, end, &r.conditions.Item(r.main), r.forward)) {
    first = false;
    bool match = true;
    // An entry whose record cannot be read counts as no match, and the scan goes on.
    if (needs) match = ReadByID(*this, r.session_id, id, r.work) && RecordMatches(r, r.work);
    if (!match) continue;
    if (r.bitmap != nullptr) {
      r.bitmap->Add(id);
      if (!needs) {
        // No record to check: the rest of the range is taken a leaf at a time.
        std::vector<TKRBRecordID> ids;
        while (index->FindKeysInLeaf(r.session_id, state, ids)) {
          for (const TKRBRecordID& next : ids) r.bitmap->Add(next);
          ids.clear();
        }
        break;
      }
      continue;
    }
    r.found = id;
    found = true;
    break;
  }
  return found;
}

// Keys arrive in index order while the cursor wants record ID order, so the whole range is read
// and the lowest ID is kept, or the highest when searching backward. With first_only any match
// will do, and the first one found ends the scan.
bool TKRBTableData::ScanIndexForPhysicalOrder(ScanRequest& r) {
  const bool needs = NeedsRecordCheck(r);
  TKRBIndex* index = IndexManager->GetIndex(r.conditions.Item(r.main).IndexID);
  TKRBIndexSearchState state;
  const TKRBScanSearchCondition* end = r.second >= 0 ? &r.conditions.Item(r.second) : nullptr;
  TKRBRecordID id = r.start_id;
  bool first = true;
  bool kept = false;
  TKRBRecordID best;
  while (index->FindKey(r.session_id, first, &state, id, r.work, end, &r.conditions.Item(r.main), r.forward)) {
    first = false;
    if (needs && !(ReadByID(*this, r.session_id, id, r.work) && RecordMatches(r, r.work))) continue;
    if (r.first_only) {
      r.found = id;
      return true;
    }
    if (r.bitmap != nullptr) {
      r.bitmap->Add(id);
      continue;
    }
    if (r.from_edge) {
      if (!kept || (r.forward ? CompareRecordIDs(id, best) < 0 : CompareRecordIDs(id, best) > 0)) best = id;
      kept = true;
    } else {
      // Records at or before the start do not count. Searching forward from page 10 with hits on
      // pages 40, 7 and 12, 40 is kept, 7 is skipped and 12 replaces 40.
      const int to_start = CompareRecordIDs(id, r.start_id);
      if (r.forward ? to_start <= 0 : to_start >= 0) continue;
      if (!kept || (r.forward ? CompareRecordIDs(id, best) < 0 : CompareRecordIDs(id, best) > 0)) best = id;
      kept = true;
    }
  }
  if (r.bitmap != nullptr) {
    // Sorting by record ID gives the set the physical order of the cursor, unless the cursor asked
    // to keep it unsorted.
    if (!r.keep_unsorted) r.bitmap->IDs().Sort();
    return false;
  }
  if (kept) r.found = best;
  return kept;
}

// Finds matches through one index and ranks them by their place in the cursor's index. Each match
// is located there as a key path; a single search keeps the nearest path in the direction of
// reading, and a set is sorted by path.
bool TKRBTableData::ScanOtherIndex(ScanRequest& r) {
  const bool needs = NeedsRecordCheck(r);
  TKRBIndex* index = IndexManager->GetIndex(r.conditions.Item(r.main).IndexID);
  TKRBIndex* order = IndexManager->GetIndex(r.cursor_index);
  TKRBIndexSearchState state;
  const TKRBScanSearchCondition* end = r.second >= 0 ? &r.conditions.Item(r.second) : nullptr;
  std::unique_ptr<TKRBKeyPath> start_path = order->CreateKeyPath();
  const auto position_error = [&](const TKRBRecordID& id, int code) {
    RaiseEngineError("Cannot find record position in index %d, RecordID = %d %d", {r.cursor_index, id.PageNo, id.ItemNo},
                     code);
  };
  // The start needs a path of its own to compare with. If its record or its index entry is not
  // found, there is nothing to continue from and an error is raised.
  if (!r.from_edge) {
    if (!ReadByID(*this, r.session_id, r.start_id, r.work)) position_error(r.start_id, 10387);
    if (!order->FindPosition(r.session_id, r.start_id, *start_path, r.work)) position_error(r.start_id, 10386);
  }
  std::vector<std::pair<TKRBRecordID, std::unique_ptr<TKRBKeyPath>>> collected;
  std::unique_ptr<TKRBKeyPath> best_path;
  TKRBRecordID best;
  TKRBRecordID id = r.start_id;
  bool first = true;
  while (index->FindKey(r.session_id, first, &state, id, r.work, end, &r.conditions.Item(r.main), r.forward)) {
    first = false;
    // The record is read even when no condition needs it, because FindPosition takes it from the
    // buffer to find its entry in the cursor's index.
    if (!ReadByID(*this, r.session_id, id, r.work)) continue;
    if (needs && !RecordMatches(r, r.work)) continue;
    if (r.first_only) {
      r.found = id;
      return true;
    }
    auto path = order->CreateKeyPath();
    if (!order->FindPosition(r.session_id, id, *path, r.work)) position_error(id, r.bitmap ? 11331 : 10432);
    if (r.bitmap != nullptr) {
      collected.emplace_back(id, std::move(path));
      continue;
    }
    if (!r.from_edge) {
      // Skips matches at the start position or on the wrong side of it, so a repeated search moves
      // on instead of finding the same record.
      const std::int32_t c = order->ComparePositions(path.get(), start_path.get());
      if (r.forward ? c <= 0 : c >= 0) continue;
    }
    if (!best_path) {
      best_path = std::move(path);
      best = id;
      continue;
    }
    const std::int32_t c = order->ComparePositions(path.get(), best_path.get());
    if (r.forward ? c < 0 : c > 0) {
      best_path = std::move(path);
      best = id;
    }
  }
  if (r.bitmap != nullptr) {
    if (!r.keep_unsorted)
      std::stable_sort(collected.begin(), collected.end(), [order](const auto& a, const auto& b) {
        return order->ComparePositions(a.second.get(), b.second.get()) < 0;
      });
    for (const auto& entry : collected) r.bitmap->Add(entry.first);
    // The IDs were added in the order of the cursor's index, which need not be ID order, so the
    // list is marked as not sorted.
    if (!r.keep_unsorted) r.bitmap->IDs().Sorted = false;
    return false;
  }
  if (best_path) r.found = best;
  return best_path != nullptr;
}

// Moves the cursor to the match and reads its row, or leaves it where it was. With from_edge false
// the record at the cursor's position is not itself a candidate, so calling again steps to the
// next match.
bool TKRBTableData::FindFirstByExpression(TKRBLocalCursor& cursor, TKRBExpression* expression, bool forward,
                                          bool from_edge) {
  if (expression == nullptr) throw EKRBException("Nil pointer occured", 11375);
  // The position to go back to when nothing is found (on the stack: no allocation per search).
  std::uint8_t position[TKRBCursor::PositionSize];
  cursor.SavePositionTo(position);
  TKRBRecordID id;
  const bool found = LocateRecord(cursor, expression, false, nullptr, &id, forward, from_edge, nullptr);
  if (found) {
    // The edge flags are cleared before the read, since the cursor now stands on a record and
    // GetRecord is asked for the current one.
    cursor.Bof = cursor.Eof = false;
    cursor.RecordID = id;
    GetRecord(cursor, grmCurrent);
    // Found through an index without a look at the row, mostly: the row read must be one the
    // search finds.
    if (IsDiskTable() && !expression->MatchesRecord(cursor.CurrentBuffer))
      CheckRowOfIndexSearch(cursor, id, static_cast<const std::uint8_t*>(cursor.CurrentBuffer));
  } else {
    cursor.RestorePosition(position);
  }
  return found;
}

// Searches forward from the start for a key on the index the cursor is using, so the cursor must
// have one set. Unlike FindFirstByExpression it sets the position but does not read the row; the
// caller has to do that.
bool TKRBTableData::FindFirstByCondition(TKRBLocalCursor& cursor, std::uint8_t kind, void* key,
                                         std::int32_t key_field_count) {
  TKRBScanSearchCondition c;
  c.Kind = kind;
  c.IndexID = cursor.IndexID;
  c.KeyBuffer = key;
  c.KeyFieldCount = key_field_count;
  // The position to go back to when nothing is found (on the stack: no allocation per search).
  std::uint8_t position[TKRBCursor::PositionSize];
  cursor.SavePositionTo(position);
  TKRBRecordID id;
  const bool found = LocateRecord(cursor, nullptr, false, nullptr, &id, true, true, &c);
  if (found) {
    cursor.Bof = cursor.Eof = false;
    cursor.RecordID = id;
  } else {
    cursor.RestorePosition(position);
  }
  return found;
}

}  // namespace krb
