// Test doubles for the operator tree: a small row table that stands for base tables and result
// tables, the factory that hands them out, and expressions built from lambdas over a bound
// operator.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/foundation/field_types.h"
#include "engine/base/krb_exception.h"
#include "engine/sql/algebra_operator.h"

namespace krb::aotest {

using Row = std::vector<std::string>;  // "NULL" for null; numbers as text for Integer columns

// The text NULL means null whatever the column type, so a varchar cell cannot hold that word
// itself. Integer columns go through std::stoll, which throws on text without a leading number or
// outside the 64-bit range.
inline void SetText(TKRBVariant& v, const std::string& text, std::uint8_t type) {
  if (text == "NULL") {
    v.SetNull();
  } else if (type == aftInteger || type == aftLargeInt) {
    v.SetAsLargeInt(std::stoll(text));
  } else {
    v.SetAsString(text);
  }
}

inline std::string AsText(const TKRBVariant& v) {
  if (v.IsNull()) return "NULL";
  if (v.IsInteger()) return std::to_string(v.AsLargeInt());
  return v.AsString();
}

// Rows as a dataset shows them, in reading order, one text per row joined by "|".
inline std::vector<std::string> DumpRows(TKRBAODataSet& ds) {
  std::vector<std::string> out;
  TKRBVariant v;
  // Reading moves the dataset's own position: it starts with First and leaves the dataset at Eof.
  // A row of 1 and null gives "1|NULL"; a "|" inside a value is not escaped.
  for (ds.First(); !ds.Eof(); ds.Next()) {
    std::string line;
    for (std::int32_t i = 0; i < ds.FieldCount(); ++i) {
      ds.GetFieldValue(v, i);
      line += (i ? "|" : "") + AsText(v);
    }
    out.push_back(line);
  }
  return out;
}

// Rows are kept in rows_, and reading goes through order_, a list of row numbers that First
// rebuilds. Hence a new row, index or sort order shows up at the next First. GetFieldValue and
// FieldDef go through the projection; the Record calls use the stored columns.
class MemTable : public TKRBAODataSet {
 public:
  MemTable(std::string name, std::vector<TKRBAOColumnDef> columns) : name_(std::move(name)), columns_(std::move(columns)) {
    for (std::size_t i = 0; i < columns_.size(); ++i) projection_.push_back(static_cast<std::int32_t>(i));
    display_ = Names();
  }
  void AddRow(const Row& row) {
    std::vector<std::shared_ptr<TKRBVariant>> r;
    // A row shorter than the column list throws from at(); surplus cells are ignored.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      auto v = std::make_shared<TKRBVariant>();
      SetText(*v, row.at(i), columns_[i].DataType);
      r.push_back(v);
    }
    rows_.push_back(std::move(r));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& c : columns_) n.push_back(c.Name);
    return n;
  }
  // Rows as the dataset shows them, in reading order, one text per row joined by "|".
  std::vector<std::string> Dump() { return DumpRows(*this); }

  std::int32_t FieldCount() override { return static_cast<std::int32_t>(projection_.size()); }
  // Type and size come from the stored column, the name from the display list. With projection_
  // {2, 0}, field 0 is stored column 2 under display_[0].
  TKRBAOColumnDef FieldDef(std::int32_t i) override {
    TKRBAOColumnDef d = columns_.at(static_cast<std::size_t>(projection_.at(static_cast<std::size_t>(i))));
    d.Name = display_.at(static_cast<std::size_t>(i));
    return d;
  }
  std::int32_t RecordFieldCount() override { return static_cast<std::int32_t>(columns_.size()); }
  TKRBAOColumnDef RecordFieldDef(std::int32_t i) override { return columns_.at(static_cast<std::size_t>(i)); }
  std::string TableName() override { return name_; }

  void First() override {
    // SkipFiltered judges the row at pos_ by way of order_, so the order must be built and the
    // position set before it runs.
    BuildOrder();
    pos_ = 0;
    SkipFiltered();
  }
  void Next() override {
    ++pos_;
    SkipFiltered();
  }
  bool Eof() override { return pos_ >= order_.size(); }
  std::int64_t RecordCount() override {
    if (filter_ == nullptr && lookup_fields_.empty()) return static_cast<std::int64_t>(rows_.size());
    // Counting walks the table with the same First and Next a reader uses, so the position is put
    // back afterwards. The walk also rebuilds order_, so the saved position means the same row as
    // long as rows and sort order have not changed since the reader's First.
    const std::size_t saved = pos_;
    std::int64_t n = 0;
    for (First(); !Eof(); Next()) ++n;
    pos_ = saved;
    return n;
  }
  void GetFieldValue(TKRBVariant& value, std::int32_t i) override {
    GetRecordValue(value, projection_.at(static_cast<std::size_t>(i)));
  }
  void GetRecordValue(TKRBVariant& value, std::int32_t i) override {
    // Three steps lead to the cell: position to row number, row number to row, column to cell. At
    // Eof, at() throws std::out_of_range.
    value.Assign(*rows_.at(order_.at(pos_)).at(static_cast<std::size_t>(i)), 1);
  }
  // A new row takes Append, then SetFieldValue, then Post. pending_ is empty outside that
  // sequence, so SetFieldValue without Append throws from at(). SetFieldValue counts stored
  // columns, not projected ones.
  void Append() override {
    pending_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) pending_.push_back(std::make_shared<TKRBVariant>());
  }
  void SetFieldValue(const TKRBVariant& value, std::int32_t i) override {
    pending_.at(static_cast<std::size_t>(i))->Assign(value, 1);
  }
  void Post() override {
    // Copies the shared pointers, not the values; emptying pending_ then keeps a later
    // SetFieldValue from writing into the posted row.
    rows_.push_back(pending_);
    pending_.clear();
  }
  // Entry i names the old number of the row that moves to place i: rows A, B, C with order {2, 0,
  // 1} become C, A, B. order_ is untouched, so a reader has to call First again.
  bool ReorderRows(std::span<const std::uint32_t> order) override {
    std::vector<std::vector<std::shared_ptr<TKRBVariant>>> reordered;
    for (std::uint32_t row : order) reordered.push_back(rows_.at(row));
    rows_ = std::move(reordered);
    return true;
  }
  void ApplyProjection(const std::vector<std::string>& field_names,
                       const std::vector<std::string>& display_names) override {
    // Names are looked up among the stored columns, not in the current projection, so a second
    // call may bring back a column the first left out. display_names runs parallel to field_names
    // and needs an entry for each, as FieldDef uses one index for both.
    projection_.clear();
    for (const auto& n : field_names) {
      std::size_t i = 0;
      while (i < columns_.size() && !SameName(columns_[i].Name, n)) ++i;
      if (i == columns_.size()) throw std::runtime_error("projection of unknown field " + n);
      projection_.push_back(static_cast<std::int32_t>(i));
    }
    display_ = display_names;
  }
  // The condition is borrowed and must outlive its use here; nullptr takes the filter off.
  void SetFilterCondition(TKRBAOExpression* condition) override { filter_ = condition; }
  // An index fits only if fields, directions and case flags are all equal: one on (a, b) is not
  // offered for an order by a alone. An empty string means that none fits.
  std::string FindIndexForOrder(const TKRBAOSortOrder& order) override {
    for (const auto& [name, index] : indexes_)
      if (index.Fields == order.Fields && index.Descending == order.Descending && index.NoCase == order.NoCase)
        return name;
    return "";
  }
  bool HasIndex(const std::string& name) override { return indexes_.count(UpperName(name)) != 0; }
  void SetIndexName(const std::string& name) override { index_name_ = UpperName(name); }
  bool IsTemporary() override { return temporary_; }
  void BeginRead() override { ++reads_; }
  void EndRead() override { --reads_; }

  void AddIndex(const std::string& name, const TKRBAOSortOrder& order) { indexes_[UpperName(name)] = order; }

  void SetKeyLookup(const std::vector<std::int32_t>& fields, const std::vector<const TKRBVariant*>& values,
                    bool /*by_index*/) override {
    // The fields are stored column numbers, each paired with the value at the same place. The
    // values are copied, so the caller's variants may go away after the call.
    lookup_fields_ = fields;
    lookup_values_.clear();
    for (const TKRBVariant* v : values) {
      lookup_values_.push_back(std::make_shared<TKRBVariant>());
      lookup_values_.back()->Assign(*v, 1);
    }
    ++lookups;
  }
  void ClearKeyLookup() override { lookup_fields_.clear(); }
  // The first column decides: an index on (id, x) serves a lookup by id, one on (x, id) does not,
  // and neither does one that ignores case in that column.
  bool HasUsableIndex(const std::vector<std::string>& names, bool /*unique_only*/) override {
    for (const auto& [name, index] : indexes_)
      for (const auto& n : names)
        if (!index.Fields.empty() && SameName(index.Fields[0], n) && !index.NoCase[0]) return true;
    return false;
  }
  std::int64_t CurrentRowId() override { return static_cast<std::int64_t>(order_.at(pos_)); }
  int lookups = 0;

  bool temporary_ = false;
  int reads_ = 0;
  TKRBAOSortOrder sort_;  // a result table's sort index

 private:
  bool MatchesLookup() {
    for (std::size_t k = 0; k < lookup_fields_.size(); ++k) {
      const TKRBVariant& have = *rows_[order_[pos_]][static_cast<std::size_t>(lookup_fields_[k])];
      const TKRBVariant& want = *lookup_values_[k];
      // Null matches nothing here, not even another null, as in an SQL join on equality.
      if (have.IsNull() || want.IsNull() || have.Compare(want, false, false, false) != cmpEqual) return false;
    }
    return true;
  }
  // Stops on the first row from pos_ on that passes both filter and lookup, or at order_.size(),
  // which is Eof. The bounds test comes first because the other two need a row at pos_.
  void SkipFiltered() {
    while (pos_ < order_.size() && ((filter_ != nullptr && !filter_->GetBooleanResult()) || !MatchesLookup())) ++pos_;
  }
  void BuildOrder() {
    order_.resize(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) order_[i] = i;
    TKRBAOSortOrder order = sort_;
    // A chosen index takes precedence over the table's own sort order; with neither, rows are read
    // as stored.
    if (!index_name_.empty() && indexes_.count(index_name_)) order = indexes_[index_name_];
    if (order.Empty()) return;
    std::vector<std::size_t> cols;
    for (const auto& f : order.Fields) {
      std::size_t i = 0;
      while (i < columns_.size() && !SameName(columns_[i].Name, f)) ++i;
      cols.push_back(i);
    }
    // The first column that differs decides, and Descending turns its result round. The sort is
    // stable, so rows equal in all sort columns keep their stored order.
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      for (std::size_t k = 0; k < cols.size(); ++k) {
        const int c = CompareValues(*rows_[a][cols[k]], *rows_[b][cols[k]], order.NoCase[k]);
        if (c != 0) return order.Descending[k] ? c > 0 : c < 0;
      }
      return false;
    });
  }
  static int CompareValues(const TKRBVariant& a, const TKRBVariant& b, bool no_case) {
    // Null sorts before values: null against 5 gives 0 - 1 = -1, 5 against null gives 1, two nulls
    // give 0. In a descending column nulls therefore come last.
    if (a.IsNull() || b.IsNull()) return (a.IsNull() ? 0 : 1) - (b.IsNull() ? 0 : 1);
    const int r = a.Compare(b, false, no_case, false);
    return r == cmpEqual ? 0 : r == cmpLess ? -1 : 1;
  }

  std::string name_;
  std::vector<TKRBAOColumnDef> columns_;
  std::vector<std::vector<std::shared_ptr<TKRBVariant>>> rows_;
  std::vector<std::shared_ptr<TKRBVariant>> pending_;
  std::vector<std::int32_t> projection_;
  std::vector<std::string> display_;
  std::vector<std::size_t> order_;
  std::size_t pos_ = 0;
  TKRBAOExpression* filter_ = nullptr;
  std::map<std::string, TKRBAOSortOrder> indexes_;
  std::string index_name_;
  std::vector<std::int32_t> lookup_fields_;
  std::vector<std::shared_ptr<TKRBVariant>> lookup_values_;
};

inline TKRBAOColumnDef Col(const std::string& name, std::uint8_t type = aftVarchar, std::int32_t size = 20) {
  TKRBAOColumnDef c;
  c.Name = name;
  c.DataType = type;
  c.Size = size;
  return c;
}

// Base tables by name; every created result table stays visible to the test.
class Factory : public TKRBAODataSetFactory {
 public:
  // The reference stays valid because the factory holds the table by pointer; adding the same name
  // again, in whatever case, destroys the earlier table, and references to it end there.
  MemTable& AddTable(const std::string& name, std::vector<TKRBAOColumnDef> columns, const std::vector<Row>& rows) {
    auto t = std::make_unique<MemTable>(name, std::move(columns));
    for (const auto& r : rows) t->AddRow(r);
    MemTable& ref = *t;
    tables_[UpperName(name)] = std::move(t);
    return ref;
  }
  std::unique_ptr<TKRBAODataSet> CreateTemporaryTable(const std::vector<TKRBAOColumnDef>& columns,
                                                      const TKRBAOSortOrder& order) override {
    // The caller owns the table; the factory keeps just the running number, 1 for the first table,
    // and the last sort order.
    auto t = std::make_unique<MemTable>("TEMPORARY_TABLE_" + std::to_string(++temp_count), columns);
    t->temporary_ = true;
    t->sort_ = order;
    last_sort = order;
    return t;
  }
  std::unique_ptr<TKRBAODataSet> CreateIntoTable(const std::vector<TKRBAOColumnDef>& columns, bool,
                                                 const std::string&, const std::string& table_name) override {
    // The new table is not entered in tables_, so OpenTable does not find it by this name.
    into_name = table_name;
    return std::make_unique<MemTable>(table_name, columns);
  }
  // Hands out a view of the stored table: the operator owns the view, the test keeps the rows.
  std::unique_ptr<TKRBAODataSet> OpenTable(const std::string&, const std::string&, const std::string& table_name,
                                           bool) override {
    auto it = tables_.find(UpperName(table_name));
    if (it == tables_.end()) RaiseEngineError("Table '%s' not found", {table_name}, 11010);
    // Views of one table share its position, filter, projection and index, since Borrowed only
    // forwards: two opens of the same name cannot be read independently. The factory must outlive
    // the views.
    return std::make_unique<Borrowed>(*it->second);
  }
  std::unique_ptr<TKRBAODataSet> OpenSubQuery(const std::string& sql, const std::string&, const std::string&,
                                              bool) override {
    // Takes the text after the last space as the table name: "SELECT * FROM t" opens t. Without a
    // space rfind gives npos, npos + 1 is 0, and the whole text is the name.
    return OpenTable("", "", sql.substr(sql.rfind(' ') + 1), false);
  }

  int temp_count = 0;
  TKRBAOSortOrder last_sort;
  std::string into_name;

 private:
  // Forwards to a table the factory keeps.
  class Borrowed : public TKRBAODataSet {
   public:
    explicit Borrowed(MemTable& t) : t_(t) {}
    std::int32_t FieldCount() override { return t_.FieldCount(); }
    TKRBAOColumnDef FieldDef(std::int32_t i) override { return t_.FieldDef(i); }
    std::int32_t RecordFieldCount() override { return t_.RecordFieldCount(); }
    TKRBAOColumnDef RecordFieldDef(std::int32_t i) override { return t_.RecordFieldDef(i); }
    std::string TableName() override { return t_.TableName(); }
    void First() override { t_.First(); }
    void Next() override { t_.Next(); }
    bool Eof() override { return t_.Eof(); }
    std::int64_t RecordCount() override { return t_.RecordCount(); }
    void GetFieldValue(TKRBVariant& v, std::int32_t i) override { t_.GetFieldValue(v, i); }
    void GetRecordValue(TKRBVariant& v, std::int32_t i) override { t_.GetRecordValue(v, i); }
    void Append() override { t_.Append(); }
    void SetFieldValue(const TKRBVariant& v, std::int32_t i) override { t_.SetFieldValue(v, i); }
    void Post() override { t_.Post(); }
    void ApplyProjection(const std::vector<std::string>& f, const std::vector<std::string>& d) override {
      t_.ApplyProjection(f, d);
    }
    void SetFilterCondition(TKRBAOExpression* c) override { t_.SetFilterCondition(c); }
    std::string FindIndexForOrder(const TKRBAOSortOrder& o) override { return t_.FindIndexForOrder(o); }
    bool HasIndex(const std::string& n) override { return t_.HasIndex(n); }
    void SetIndexName(const std::string& n) override { t_.SetIndexName(n); }
    bool IsTemporary() override { return t_.IsTemporary(); }
    void SetKeyLookup(const std::vector<std::int32_t>& f, const std::vector<const TKRBVariant*>& v,
                      bool by_index) override {
      t_.SetKeyLookup(f, v, by_index);
    }
    void ClearKeyLookup() override { t_.ClearKeyLookup(); }
    bool HasUsableIndex(const std::vector<std::string>& n, bool unique_only) override {
      return t_.HasUsableIndex(n, unique_only);
    }
    std::int64_t CurrentRowId() override { return t_.CurrentRowId(); }
    void BeginRead() override { t_.BeginRead(); }
    void EndRead() override { t_.EndRead(); }

   private:
    MemTable& t_;
  };
  std::map<std::string, std::unique_ptr<MemTable>> tables_;
};

// An expression from a function of the bound operator; fields are found by name at bind time.
class FnExpression : public TKRBAOExpression {
 public:
  using Fn = std::function<void(TKRBVariant& result, const std::vector<TKRBVariant*>& fields)>;
  FnExpression(std::vector<std::string> fields, Fn fn, std::uint8_t type = aftVarchar)
      : names_(std::move(fields)), fn_(std::move(fn)), type_(type) {}
  void BindToOperator(TKRBAO* op) override {
    // Each name must match exactly one column: no match and an ambiguous one both throw below.
    // Clearing columns_ first allows binding again to another operator.
    op_ = op;
    columns_.clear();
    for (const auto& n : names_) {
      std::vector<std::int32_t> m;
      op->FindField(n, "", true, &m, false);
      if (m.size() != 1) throw std::runtime_error("field not found once: " + n);
      columns_.push_back(m.front());
    }
  }
  TKRBVariant* Evaluate(bool) override {
    // The field variants live for this call only, so fn_ must not keep the pointers. The result
    // belongs to the expression and is overwritten by the next Evaluate.
    std::vector<std::unique_ptr<TKRBVariant>> values;
    std::vector<TKRBVariant*> raw;
    for (std::int32_t c : columns_) {
      values.push_back(std::make_unique<TKRBVariant>());
      op_->GetFieldValue(*values.back(), c, true);
      raw.push_back(values.back().get());
    }
    // A function that sets nothing thus yields null, not the previous row's result.
    result_.SetNull();
    fn_(result_, raw);
    return &result_;
  }
  bool GetBooleanResult() override {
    TKRBVariant* v = Evaluate(false);
    // Null counts as false, so a filter drops the row.
    return !v->IsNull() && v->AsBoolean();
  }
  std::uint8_t GetDataType() override { return type_; }
  std::int32_t GetDataSize() override { return 20; }
  bool ContainsAggregate() override { return false; }
  bool ContainsCountAll() override { return false; }
  bool IsCountAll() override { return false; }
  void InitAggregates() override {}
  void AccumulateAggregates(std::int64_t) override {}
  void SelectAggregateGroup(std::size_t) override {}
  bool IsField() override { return false; }
  void GetFieldName(std::string&, std::string&) override {}

 private:
  std::vector<std::string> names_;
  Fn fn_;
  std::uint8_t type_;
  TKRBAO* op_ = nullptr;
  std::vector<std::int32_t> columns_;
  TKRBVariant result_;
};

}  // namespace krb::aotest
