/*
 * Runs one node of a SELECT's operator tree: it resolves column names to links, builds the select
 * list and sort order, and fills a result table from the node's rows. A link reads a dataset
 * field, an expression or a child's column, so a value is fetched by following links down the
 * tree. Positions in VisibleFields become the result table's columns, selected columns first and
 * sort-only columns after SelectCount. Execute binds the condition, runs the children and then
 * materialises, unless the rows are streamed. Materialize frees the children at its end, so the
 * set-up must be finished before it.
 */
#include "engine/sql/algebra_operator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/foundation/containers.h"
#include "engine/foundation/field_types.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/value_text.h"
#include "engine/sql/result_sorter.h"

namespace krb {

std::string UpperName(const std::string& name) { return valuetext::UpperAnsi(name); }

// The suffix is always added to the original name, not to the last attempt: with V and V_1 taken,
// V gives V_2. The loop ends only when `taken` returns false, so the predicate must not reject
// every name.
std::string UniqueColumnName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
  if (!taken(name)) return name;
  std::string unique = name;
  // X, X_1, X_2, ...
  for (std::int32_t suffix = 1; taken(unique); ++suffix) unique = name + "_" + std::to_string(suffix);
  return unique;
}

TKRBAO::TKRBAO(TKRBAODataSetFactory& factory, std::unique_ptr<TKRBAO> left, std::unique_ptr<TKRBAO> right)
    : Writer(factory), Left(std::move(left)), Right(std::move(right)), factory_(factory) {}

TKRBAO::~TKRBAO() = default;

void TKRBAO::SetIntoTable(bool in_memory, const std::string& table_name, const std::string& database_name) {
  Writer.IntoInMemory = in_memory;
  Writer.IntoTableName = table_name;
  Writer.IntoDatabaseName = database_name;
}

void TKRBAO::SetRowLimits(std::int64_t first_row, std::int64_t count) {
  Writer.RowCount = count;
  // Rows are counted from 1, and a negative first row is read as 1; zero is passed on unchanged.
  Writer.FirstRow = first_row < 0 ? 1 : first_row;
}

// ---- columns ----

std::int32_t TKRBAO::FindField(const std::string& field_name, const std::string& table_name, bool unhide,
                               std::vector<std::int32_t>* matches, bool lookup_only) {
  // A qualifier can name a base source by its table name or its alias; anything else cannot match
  // here, so the search ends before a link is touched.
  if (IsBaseSource && !table_name.empty() && !SameName(table_name, TableName) && !SameName(table_name, Alias))
    return 0;
  const bool make_visible = unhide && !lookup_only;
  // A link already in `matches` is not added twice, but it is still unhidden. Link numbers are
  // positions in this operator's FieldLinks and mean nothing to a parent or child.
  auto append = [&](std::int32_t link_no, bool visible) {
    if (matches != nullptr && std::find(matches->begin(), matches->end(), link_no) == matches->end())
      matches->push_back(link_no);
    if (visible) FieldLinks[static_cast<std::size_t>(link_no)].Hidden = false;
  };
  std::int32_t count = 0;
  // A child's matching columns: every own link that reads one of them.
  auto search_child = [&](TKRBAO* child, const std::string& name, bool star) {
    if (child == nullptr) return;
    std::vector<std::int32_t> child_matches;
    // The child answers in its own link numbers, which the loop below translates: if the child
    // reports 3, an own link with Owner == child and FieldNo 3 at position 5 is reported as 5. The
    // call also unhides the column in the child, so that the child delivers it.
    const std::int32_t found = child->FindField(name, table_name, unhide, &child_matches, false);
    // A named search takes over the child's count, so an ambiguous name below stays ambiguous
    // here; a star search counts own links instead.
    if (!star) count += found;
    for (std::int32_t i = 0; i < FieldCount(); ++i) {
      const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(i)];
      if (link.Owner != child || link.IsExpression) continue;
      if (std::find(child_matches.begin(), child_matches.end(), link.FieldNo) == child_matches.end()) continue;
      if (star) {
        ++count;
        append(i, make_visible && !KeepHiddenOnStar);
      } else if (matches != nullptr) {
        append(i, make_visible);
      }
    }
  };
  if (field_name != "*") {
    search_child(Left.get(), field_name, false);
    search_child(Right.get(), field_name, false);
    // Own links are searched after the children, and the first one that fits the name and
    // qualifier ends the loop. This is how expression columns and the columns of a base source are
    // found.
    for (std::int32_t i = 0; i < FieldCount(); ++i) {
      const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(i)];
      if (!SameName(link.FieldName, field_name) && !SameName(link.DisplayName, field_name)) continue;
      if (!table_name.empty() && !SameName(link.TableName, table_name) && !SameName(link.Alias, table_name)) continue;
      // Links that read a child were counted with the child.
      if (link.Owner != nullptr && link.Owner != this && !link.IsExpression) break;
      // A link the children's search already reported is not counted again.
      if (matches == nullptr || std::find(matches->begin(), matches->end(), i) == matches->end()) ++count;
      append(i, make_visible);
      break;
    }
    return count;
  }
  // "*": own columns of a base source or unqualified expression columns, then the children's.
  std::vector<std::int32_t> left_matches;
  // The left child is asked first and its matches are merged with the own columns in one pass, so
  // the result follows FieldLinks order; columns of the right child are appended after them.
  if (Left != nullptr) Left->FindField("*", table_name, unhide, &left_matches, false);
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(i)];
    // An expression column belongs to the star when the qualifier equals this operator's
    // TableName, which includes the case where both are empty.
    const bool own = IsBaseSource || (link.IsExpression && SameName(table_name, TableName));
    const bool from_left = Left != nullptr && link.Owner == Left.get() && !link.IsExpression &&
                           std::find(left_matches.begin(), left_matches.end(), link.FieldNo) != left_matches.end();
    if (!own && !from_left) continue;
    ++count;
    append(i, make_visible && !KeepHiddenOnStar);
  }
  if (Right != nullptr) search_child(Right.get(), "*", true);
  return count;
}

// The table name comes first here and the field name second, the reverse of the five-argument
// overload it calls. More than one entry in the result means that the name is ambiguous.
std::vector<std::int32_t> TKRBAO::FindField(const std::string& table_name, const std::string& field_name, bool,
                                            bool) {
  // A column an expression reads is one its operator must deliver: it becomes visible.
  std::vector<std::int32_t> matches;
  FindField(field_name, table_name, true, &matches, false);
  // A column selected twice ("select V, V ... group by V, V") is one column read through two
  // links: an expression reading it takes the first.
  if (matches.size() > 1) {
    // Links count as one source only if none is an expression and they agree on dataset, owner and
    // field number. Two expressions therefore stay two matches even when they compute the same
    // value.
    const TKRBFieldLink& first = FieldLinks[static_cast<std::size_t>(matches[0])];
    const bool one_source = std::all_of(matches.begin() + 1, matches.end(), [&](std::int32_t no) {
      const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(no)];
      return !first.IsExpression && !link.IsExpression && link.DataSet == first.DataSet &&
             link.Owner == first.Owner && link.FieldNo == first.FieldNo;
    });
    if (one_source) matches.resize(1);
  }
  return matches;
}

void TKRBAO::GetFieldValue(TKRBVariant& value, std::int32_t field_no, bool allow_hidden) {
  if (field_no < 0 || field_no >= FieldCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {field_no, FieldCount()}, 10307);
  // The value starts as NULL, so each early return below delivers NULL: a non-aggregate column
  // while AggregatesOnly is set, an expression without a result, or a column from the side of a
  // join that has no row.
  value.SetNull();
  TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(field_no)];
  if (AggregatesOnly && !link.HasAggregate) return;
  if (link.IsExpression) {
    if (TKRBVariant* result = link.Expression->Evaluate(true)) value.Assign(*result, 1);
    return;
  }
  if (link.DataSet == nullptr && link.Owner == nullptr)
    RaiseEngineError("Invalid field link: table name = %s, FieldNo = %d", {TableName, link.FieldNo}, 10309);
  if (!allow_hidden && link.Hidden)
    RaiseEngineError("Cannot access hidden field: table name = %s, field name = %s, display name = %s, FieldNo = %d",
                     {TableName, link.FieldName, link.DisplayName, field_no}, 10310);
  // A dataset link wins over an owner link. ReleaseSources relies on this when it points links at
  // the result table.
  if (link.DataSet != nullptr) {
    link.DataSet->GetRecordValue(value, link.FieldNo);
    return;
  }
  // The flags are tested before the child is asked, because its current row does not belong to
  // this output row.
  if ((LeftIsNull && link.Owner == Left.get()) || (RightIsNull && link.Owner == Right.get())) return;
  link.Owner->GetFieldValue(value, link.FieldNo, allow_hidden);
}

std::uint8_t TKRBAO::GetFieldDataType(std::int32_t field_no) const {
  if (field_no < 0 || field_no >= FieldCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {field_no, FieldCount()}, 10376);
  return FieldLinks[static_cast<std::size_t>(field_no)].DataType;
}

std::int32_t TKRBAO::GetFieldSize(std::int32_t field_no) const {
  if (field_no < 0 || field_no >= FieldCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {field_no, FieldCount()}, 10377);
  return FieldLinks[static_cast<std::size_t>(field_no)].Size;
}

std::string TKRBAO::GetFieldName(std::int32_t field_no, bool shallow) const {
  if (field_no < 0 || field_no >= FieldCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {field_no, FieldCount()}, 10306);
  const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(field_no)];
  // For the operator's own result table the link's name is used; for a source dataset the name
  // comes from the field definition, whatever the link has been renamed to.
  if (link.DataSet != nullptr)
    return link.DataSet == ResultDataSet.get() ? link.FieldName : link.DataSet->RecordFieldDef(link.FieldNo).Name;
  if (shallow || link.Owner == nullptr || link.Owner == this || link.IsExpression) return link.FieldName;
  return link.Owner->GetFieldName(link.FieldNo, false);
}

void TKRBAO::MakeUniqueColumnNames() {
  // The source names are fetched for all links before any is made unique, since the second loop
  // compares each name with the finished names before it. ID, ID, ID_1 becomes ID, ID_1, ID_1_1:
  // the first holder keeps its name.
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    std::string name = GetFieldName(i, false);
    FieldLinks[static_cast<std::size_t>(i)].FieldName = name.empty() ? MakeUniqueName("Expr") : name;
  }
  for (std::size_t i = 1; i < FieldLinks.size(); ++i)
    FieldLinks[i].FieldName = UniqueColumnName(FieldLinks[i].FieldName, [&](const std::string& name) {
      for (std::size_t j = 0; j < i; ++j)
        if (SameName(FieldLinks[j].FieldName, name)) return true;
      return false;
    });
}

std::vector<std::string> TKRBAO::OutputNames() const {
  std::vector<std::string> names;
  // Before a result table exists the list is empty, not an error.
  if (ResultDataSet == nullptr) return names;
  const std::int32_t n = ResultDataSet->FieldCount();
  for (std::int32_t i = 0; i < n; ++i) names.push_back(ResultDataSet->FieldDef(i).Name);
  return names;
}

// ---- select list ----

void TKRBAO::AddSelectField(std::int32_t link_no, const TKRBSelectListItem& item, bool plain_name) {
  // A column selected a second time gets a copy of its link, so that each output can have its own
  // display name. With four links and VisibleFields {2}, selecting link 2 again adds link 4 and
  // gives {2, 4}.
  if (std::find(VisibleFields.begin(), VisibleFields.end(), link_no) != VisibleFields.end()) {
    FieldLinks.push_back(FieldLinks[static_cast<std::size_t>(link_no)]);
    link_no = FieldCount() - 1;
  }
  VisibleFields.push_back(link_no);
  // The reference is taken only after the push_back above, which may move the links in memory.
  TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(link_no)];
  link.Hidden = false;
  // An alias wins. Without one, a plain name keeps the statement's spelling if SameName accepts it
  // for the link's field name; a star leaves the display name as it was.
  if (!item.Alias.empty())
    link.DisplayName = item.Alias;
  else if (plain_name)
    link.DisplayName = SameName(item.FieldName, link.FieldName) ? item.FieldName : link.FieldName;
}

void TKRBAO::BuildSelectList(std::vector<TKRBSelectListItem>& items, bool distinct) {
  if (items.empty()) {
    // No items means every column the star search finds; the matches go straight into
    // VisibleFields.
    FindField("*", "", true, &VisibleFields, false);
  } else {
    for (TKRBSelectListItem& item : items) {
      if (item.IsExpression) {
        TKRBFieldLink link;
        link.Expression = item.Expression;
        // Binding comes before the type, size and aggregate queries, since the expression's field
        // references are resolved against this operator.
        link.Expression->BindToOperator(this);
        link.FieldName = item.Alias.empty() ? MakeUniqueName("Expr") : item.Alias;
        link.DisplayName = link.BaseName = link.FieldName;
        link.DataType = link.Expression->GetDataType();
        link.Size = link.Expression->GetDataSize();
        if (IsBLOBAdvancedType(link.DataType)) link.BlobBlockSize = 102400;
        link.Owner = this;
        link.IsExpression = true;
        link.HasAggregate = link.Expression->ContainsAggregate();
        HasExpressions = true;
        if (link.HasAggregate) HasAggregates = true;
        FieldLinks.push_back(std::move(link));
        VisibleFields.push_back(FieldCount() - 1);
        continue;
      }
      const std::string name = item.IsAllFields ? "*" : item.FieldName;
      std::vector<std::int32_t> matches;
      FindField(name, item.TableName, true, &matches, false);
      if (matches.empty()) RaiseEngineError("Cannot find field %s", {name}, 10305);
      if (name != "*") {
        // If a plain name matches several columns, the first match is taken without an error.
        AddSelectField(matches.front(), item, true);
      } else {
        // A star that is the sole item also takes expression columns. Beside other items it leaves
        // them out, as those items may have added expression links of their own to this operator.
        for (std::int32_t link_no : matches)
          if (items.size() == 1 || !FieldLinks[static_cast<std::size_t>(link_no)].IsExpression)
            AddSelectField(link_no, item, false);
      }
    }
  }
  for (std::int32_t link_no : VisibleFields) {
    TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(link_no)];
    if (link.DisplayName.empty()) link.DisplayName = link.FieldName;
  }
  if (distinct) Writer.Distinct = true;
  // This fixes the number of output columns. Sort columns added later lie behind it and are left
  // out of the projection in Materialize.
  SelectCount = static_cast<std::int32_t>(VisibleFields.size());
}

// ---- ordering ----

std::string TKRBAO::GetSortFieldName(std::int32_t link_no) const {
  const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(link_no)];
  // A column of a source dataset sorts under its field name there, not under its alias;
  // CreateResultTable later replaces the name with that of the result column.
  if (link.DataSet != nullptr && link.DataSet != ResultDataSet.get()) return link.DataSet->RecordFieldDef(link.FieldNo).Name;
  return link.DisplayName.empty() ? link.FieldName : link.DisplayName;
}

void TKRBAO::MakeFieldVisible(std::int32_t link_no) {
  FieldLinks[static_cast<std::size_t>(link_no)].Hidden = false;
  // New columns go to the end, so positions below SelectCount keep their meaning.
  if (std::find(VisibleFields.begin(), VisibleFields.end(), link_no) == VisibleFields.end())
    VisibleFields.push_back(link_no);
}

void TKRBAO::SetOrderBy(const std::vector<TKRBSortSpecification>& specifications, const std::string& index_name) {
  // An index name replaces the column list completely; the specifications are not looked at.
  if (!index_name.empty()) {
    SetOrderByLists(TKRBAOSortOrder{}, true, index_name);
    return;
  }
  TKRBAOSortOrder order;
  std::vector<std::int32_t> links;
  for (const TKRBSortSpecification& spec : specifications) {
    std::int32_t link_no;
    if (spec.ColumnNumber >= 1) {
      // Column numbers are 1-based and limited to the selected columns. In SELECT A, B ... ORDER
      // BY C, 3 the key C becomes the third visible column, yet 3 is refused because the limit
      // stays 2.
      const std::int32_t outputs = SelectCount > 0 ? SelectCount : static_cast<std::int32_t>(VisibleFields.size());
      if (spec.ColumnNumber > outputs)
        RaiseEngineError("Invalid field number in ORDER BY clause. FieldNo = %d, number of fields = %d",
                         {spec.ColumnNumber - 1, outputs}, 11666);
      link_no = VisibleFields[static_cast<std::size_t>(spec.ColumnNumber - 1)];
    } else {
      std::vector<std::int32_t> matches;
      FindField(spec.FieldName, spec.TableName, !KeepHiddenOnStar, &matches, false);
      if (matches.empty()) RaiseEngineError("Column '%s' from ORDER BY clause not found", {spec.FieldName}, 30195);
      link_no = matches.front();
    }
    // A column ordered again later is ordered by its first mention: the later key never
    // separates two rows the earlier one left equal (unless it compares case where the earlier
    // one did not).
    bool redundant = false;
    // ORDER BY A, A DESC keeps just the first key. If the first key ignores case and the second
    // does not, both stay, as the second can still separate "a" from "A".
    for (std::size_t j = 0; j < links.size(); ++j)
      if (links[j] == link_no && (!order.NoCase[j] || spec.NoCase)) redundant = true;
    if (redundant) continue;
    MakeFieldVisible(link_no);
    order.Fields.push_back(UpperName(GetSortFieldName(link_no)));
    order.Descending.push_back(spec.Descending);
    order.NoCase.push_back(spec.NoCase);
    links.push_back(link_no);
  }
  SetOrderByLists(order, true, "");
  // The links are stored after the call because SetOrderByLists clears them. They run parallel to
  // Writer.Order.Fields, which lets CreateResultTable rename the keys.
  order_links_ = std::move(links);
}

void TKRBAO::SetOrderByLists(const TKRBAOSortOrder& order, bool use_sort_index, const std::string& index_name) {
  Writer.OrderIndexName = index_name;
  Writer.UseSortIndex = use_sort_index;
  // An order by index and an order by columns exclude each other, so a given index name empties
  // the lists.
  Writer.Order = index_name.empty() ? order : TKRBAOSortOrder{};
  order_links_.clear();
}

void TKRBAO::OrderByAllColumns() {
  Writer.Order = TKRBAOSortOrder{};
  order_links_.clear();
  // Unhidden links are taken directly, not VisibleFields, which Materialize may not have filled
  // yet when Execute calls this.
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(i)];
    if (link.Hidden) continue;
    Writer.Order.Fields.push_back(UpperName(link.FieldName));
    Writer.Order.Descending.push_back(false);
    Writer.Order.NoCase.push_back(false);
    order_links_.push_back(i);
  }
}

// ---- execution ----

void TKRBAO::BeginRead() {
  if (Left != nullptr) Left->BeginRead();
  if (Right != nullptr) Right->BeginRead();
}

void TKRBAO::EndRead() {
  if (Left != nullptr) Left->EndRead();
  if (Right != nullptr) Right->EndRead();
}

void TKRBAO::Execute(bool top_level) {
  TopLevel = top_level;
  // The condition is bound before the children run: columns it looks up through FindField are
  // unhidden in the children too, and a child picks its visible columns when it materialises.
  // Binding later would leave them out of the child's result.
  if (Condition != nullptr) Condition->BindToOperator(this);
  if (Left != nullptr) Left->Execute(false);
  if (Right != nullptr) Right->Execute(false);
  if (Writer.SortOnAllColumns) OrderByAllColumns();
  if (!Streamed) Materialize();
}

// An operator that makes its own rows and does not override this reports 0 until it is
// materialised.
std::int64_t TKRBAO::GetRecordCount() { return Materialized && ResultDataSet ? ResultDataSet->RecordCount() : 0; }

void TKRBAO::ResultFirst() {
  // Materialized selects the row source, here and in ResultNext and ResultEof, so it must not
  // change in the middle of a pass.
  if (Materialized) ResultDataSet->First(); else First();
}
void TKRBAO::ResultNext() {
  if (Materialized) ResultDataSet->Next(); else Next();
}
bool TKRBAO::ResultEof() { return Materialized ? ResultDataSet->Eof() : Eof(); }

void TKRBAO::StreamFirst() {
  // Stops on the first row that passes the condition, or at the end if none does. First and Next
  // alone do not apply the condition.
  First();
  while (!Eof() && !MatchesWhere()) Next();
}

void TKRBAO::StreamNext() {
  Next();
  while (!Eof() && !MatchesWhere()) Next();
}
std::int64_t TKRBAO::ResultRecordCount() { return Materialized ? ResultDataSet->RecordCount() : GetRecordCount(); }

bool TKRBAO::MatchesWhere() { return Condition == nullptr || Condition->GetBooleanResult(); }


TKRBColumnSource TKRBAO::FindColumnSource(std::int32_t link_no) {
  TKRBColumnSource source;
  // Walks down one link per turn. For a join column that reads link 2 of the left child, where
  // link 2 reads field 4 of a table, the result is that table, FieldNo 4 and one NullWhen entry,
  // the join's LeftIsNull.
  TKRBAO* op = this;
  // The way GetFieldValue goes, through operators that add nothing to a column.
  while (op->PassesColumnsThrough() && !op->AggregatesOnly && link_no >= 0 && link_no < op->FieldCount()) {
    const TKRBFieldLink& link = op->FieldLinks[static_cast<std::size_t>(link_no)];
    if (link.IsExpression) break;
    if (link.DataSet != nullptr) {
      source.DataSet = link.DataSet;
      source.FieldNo = link.FieldNo;
      return source;
    }
    if (link.Owner == nullptr || (link.Owner != op->Left.get() && link.Owner != op->Right.get())) break;
    // The address of the flag is kept, not its value, because it can change from row to row. The
    // operators on the path must therefore live until the copying is over.
    source.NullWhen.push_back(link.Owner == op->Left.get() ? &op->LeftIsNull : &op->RightIsNull);
    op = link.Owner;
    link_no = link.FieldNo;
  }
  // A fresh source is returned, so flags gathered on a path that led nowhere are dropped; its
  // dataset tells the caller that there is no direct source.
  return TKRBColumnSource{};
}

void TKRBAO::ReleaseSources(bool relink) {
  // The result table has one column per entry of VisibleFields in the same order, so the position
  // is the new field number. Without `relink` only expression links are moved.
  for (std::size_t pos = 0; pos < VisibleFields.size(); ++pos) {
    TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(VisibleFields[pos])];
    if (!relink && !link.IsExpression) continue;
    // Expressions are evaluated; a parent reads the result table from now on.
    link.Owner = nullptr;
    link.IsExpression = false;
    link.HasAggregate = false;
    link.Expression.reset();
    link.DataSet = ResultDataSet.get();
    link.FieldNo = static_cast<std::int32_t>(pos);
  }
  // Owner is a plain pointer, so links to the children are cleared before the children are freed
  // below. Reading a link left with neither dataset nor owner raises error 10309 in GetFieldValue.
  for (TKRBFieldLink& link : FieldLinks) {
    link.Expression.reset();
    link.IsExpression = false;
    // A column nobody asked for has no source once the children are gone.
    if (link.Owner != nullptr && link.DataSet == nullptr) link.Owner = nullptr;
  }
  Condition.reset();
  Left.reset();
  Right.reset();
}

// ---- the result rows (written by the Writer) ----

std::vector<TKRBAOColumnDef> TKRBAO::ResultColumns() const {
  std::vector<TKRBAOColumnDef> columns;
  for (std::int32_t link_no : VisibleFields) {
    const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(link_no)];
    TKRBAOColumnDef def;
    const std::string& base = link.DisplayName.empty() ? link.FieldName : link.DisplayName;
    // Compares with the columns already added, so the first of several equal names stays as it is
    // and later ones get a suffix.
    auto taken = [&](const std::string& name) {
      return std::any_of(columns.begin(), columns.end(), [&](const TKRBAOColumnDef& c) { return SameName(c.Name, name); });
    };
    def.Name = UniqueColumnName(base, taken);
    // Result tables never generate values: an auto-increment column becomes its plain type.
    def.DataType = IsAutoIncAdvancedType(link.DataType)
                       ? static_cast<std::uint8_t>(BaseToAdvancedType(AdvancedToBaseType(link.DataType)))
                       : link.DataType;
    def.Size = link.Size;
    def.BlobCompressionAlgorithm = link.BlobCompressionAlgorithm;
    def.BlobCompressionMode = link.BlobCompressionMode;
    def.BlobBlockSize = link.BlobBlockSize;
    columns.push_back(std::move(def));
  }
  return columns;
}

void TKRBAO::CreateResultTable() {
  std::vector<TKRBAOColumnDef> columns = ResultColumns();
  if (columns.empty()) {
    // Rows without a column a parent reads (SELECT COUNT(*) over a join) still count.
    TKRBAOColumnDef placeholder;
    placeholder.Name = "KRB_ROW";
    placeholder.DataType = aftBoolean;
    columns.push_back(placeholder);
  }
  // These names line up with VisibleFields by position; both the sort keys below and the
  // projection in Materialize depend on it.
  result_names_.clear();
  for (const TKRBAOColumnDef& c : columns) result_names_.push_back(c.Name);
  // Without a sort there is no order to rename: the empty order goes as it is (most statements).
  if (Writer.WritesIntoTarget() || Writer.Order.Empty()) {
    Writer.CreateTable(columns, TKRBAOSortOrder{});
    return;
  }
  // The sort index names the result's own columns, whatever the sort names were.
  TKRBAOSortOrder order = Writer.Order;
  // For SELECT V AS X ... ORDER BY V the key V is found at position 0 and renamed to X. Names set
  // through SetOrderByLists have no links and pass unchanged.
  for (std::size_t i = 0; i < order_links_.size() && i < order.Fields.size(); ++i) {
    const auto pos = std::find(VisibleFields.begin(), VisibleFields.end(), order_links_[i]);
    if (pos != VisibleFields.end()) order.Fields[i] = UpperName(result_names_[static_cast<std::size_t>(pos - VisibleFields.begin())]);
  }
  // A column the order names again (a set operation's ORDER BY) is ordered by its first mention
  // (the same rule as in SetOrderBy).
  TKRBAOSortOrder once;
  // This runs after the renaming, so the comparison is between final column names.
  for (std::size_t i = 0; i < order.Fields.size(); ++i) {
    bool redundant = false;
    for (std::size_t j = 0; j < once.Fields.size(); ++j)
      if (SameName(once.Fields[j], order.Fields[i]) && (!once.NoCase[j] || order.NoCase[i])) redundant = true;
    if (redundant) continue;
    once.Fields.push_back(order.Fields[i]);
    once.Descending.push_back(order.Descending[i]);
    once.NoCase.push_back(order.NoCase[i]);
  }
  Writer.CreateTable(columns, once);
}

void TKRBAO::FillResult() {
  // Rows written as they come (not sorted, no duplicates to find) are copied column by column.
  std::vector<TKRBColumnSource> sources;
  // One source per visible column, in the same order. With rows to sort or compare, or an operator
  // that makes values of its own, the list stays empty.
  if (Writer.MayCopyColumns() && PassesColumnsThrough())
    for (std::int32_t link_no : VisibleFields) sources.push_back(FindColumnSource(link_no));
  Writer.CopyColumnsFrom(std::move(sources));
  // The limit is lifted on both ways out, so an exception does not leave the source restricted.
  LimitSourceReads(true);
  try {
    // Full is asked before each row, so a reached row limit ends the reading early.
    for (ResultFirst(); !ResultEof() && !Writer.Full(); ResultNext())
      if (MatchesWhere()) Writer.Write();
  } catch (...) {
    LimitSourceReads(false);
    throw;
  }
  LimitSourceReads(false);
}

void TKRBAO::ReadResultColumn(std::size_t position, TKRBVariant& value) {
  // Hidden columns are allowed, so the hidden-field error cannot stop the fill.
  GetFieldValue(value, VisibleFields[position], true);
}

// During the fill Materialized is still false, so this is the operator's own GetRecordCount.
std::int64_t TKRBAO::ExpectedResultRows() { return ResultRecordCount(); }

void TKRBAO::Materialize() {
  if (Materialized) return;
  // Without a select list the output is whatever is unhidden by now, including columns the
  // parent's expressions asked for.
  if (SelectCount == 0) {
    VisibleFields.clear();
    for (std::int32_t i = 0; i < FieldCount(); ++i)
      if (!FieldLinks[static_cast<std::size_t>(i)].Hidden) VisibleFields.push_back(i);
  }
  try {
    const std::size_t width = VisibleFields.size();
    // The Writer gets both widths: SELECT A, B ... ORDER BY C stores three columns but selects
    // two, and the projection below then names just A and B.
    Writer.Begin(*this, width, SelectCount > 0 ? static_cast<std::size_t>(SelectCount) : width);
    CreateResultTable();
    FillResult();
    std::vector<std::string> projection;
    if (SelectCount > 0 && SelectCount < static_cast<std::int32_t>(width))
      projection.assign(result_names_.begin(), result_names_.begin() + SelectCount);
    ResultDataSet = Writer.Finish(projection);
  } catch (...) {
    // On failure Materialized stays false and the children are kept; only the Writer is ended.
    Writer.End();
    throw;
  }
  Writer.End();
  // Set only after the fill, because ResultFirst and ResultNext would otherwise read the result
  // table instead of the operator's own rows.
  Materialized = true;
  // Operators without a select list have their visible links moved to the result table, where a
  // parent goes on reading them by the same link numbers.
  ReleaseSources(SelectCount <= 0);
}

}  // namespace krb
