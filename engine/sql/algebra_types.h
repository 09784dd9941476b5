// What the statements hand to the operator tree of a SELECT (select-list items, ORDER BY items,
// field lists) and the column model the operators share (field links).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace krb {

class TKRBAO;
class TKRBAODataSet;
class TKRBAOExpression;

// One item of a select list. A plain field reference keeps only its names; an expression item
// hands its expression to the operator tree, which owns it from BuildSelectList on.
struct TKRBSelectListItem {
  std::string TableName;
  bool IsAllFields = false;  // qualifier "." "*"
  std::string FieldName;     // "*" for an IsAllFields item
  bool IsExpression = false;
  std::shared_ptr<TKRBAOExpression> Expression;
  std::string Alias;
};

// One ORDER BY item: a name (optionally qualified) or a 1-based column number.
struct TKRBSortSpecification {
  std::string TableName;
  std::string FieldName;
  std::int32_t ColumnNumber = -1;
  bool Descending = false;
  bool NoCase = false;
};

// A list of (qualifier, field name) items: join fields, GROUP BY columns, CORRESPONDING BY.
class TKRBFields {
 public:
  void Add(const TKRBSelectListItem& item) { Items.push_back(item); }
  void Add(const std::string& table_name, const std::string& field_name) {
    TKRBSelectListItem item;
    item.TableName = table_name;
    item.FieldName = field_name;
    Items.push_back(std::move(item));
  }
  std::int32_t Count() const { return static_cast<std::int32_t>(Items.size()); }

  std::vector<TKRBSelectListItem> Items;
};

// One column of an operator. Its source is its Expression when IsExpression (Owner is then the
// operator itself), else DataSet when set, else column FieldNo of Owner.
struct TKRBFieldLink {
  // A link that reads column `field_no` of `owner`, whose own link is `source`: the names, type,
  // size, BLOB settings, hidden state and aggregate flag are the source's.
  static TKRBFieldLink ReadingFrom(const TKRBFieldLink& source, TKRBAO* owner, std::int32_t field_no) {
    TKRBFieldLink link;
    link.ReadFrom(source, owner, field_no);
    return link;
  }
  // The same on a new link that already stands in its list (no move of its texts).
  void ReadFrom(const TKRBFieldLink& source, TKRBAO* owner, std::int32_t field_no) {
    FieldName = source.FieldName;
    TableName = source.TableName;
    Alias = source.Alias;
    DataType = source.DataType;
    Size = source.Size;
    BlobCompressionAlgorithm = source.BlobCompressionAlgorithm;
    BlobCompressionMode = source.BlobCompressionMode;
    BlobBlockSize = source.BlobBlockSize;
    Hidden = source.Hidden;
    HasAggregate = source.HasAggregate;
    Owner = owner;
    FieldNo = field_no;
  }

  std::string FieldName;
  std::string DisplayName;  // the name shown in a result; empty until the select list is built
  std::string BaseName;     // a join column's name before it was made unique
  std::string TableName;
  std::string Alias;
  std::uint8_t DataType = 0;
  std::int32_t SecondarySize = 0;
  std::int32_t Size = 0;
  std::uint8_t BlobCompressionAlgorithm = 0;
  std::uint8_t BlobCompressionMode = 0;
  std::int32_t BlobBlockSize = 0;
  TKRBAO* Owner = nullptr;           // not owned
  TKRBAODataSet* DataSet = nullptr;  // not owned
  bool Hidden = false;
  std::int32_t FieldNo = 0;
  bool IsExpression = false;
  bool HasAggregate = false;
  // Shared so that a column selected twice and the saved links of a tree built once can hold the
  // same expression without owning it twice.
  std::shared_ptr<TKRBAOExpression> Expression;
};

// Case-insensitive comparison of names (cp1252 upper case), as every name lookup of the
// statements and operators compares them (the storage core's own routine).
bool SameName(const std::string& a, const std::string& b);
std::string UpperName(const std::string& name);
// `name`, or when `taken` says it is in use, the first free one of name_1, name_12, name_123 ...
std::string UniqueColumnName(const std::string& name, const std::function<bool(const std::string&)>& taken);

}  // namespace krb
