/*
 * Converts table definitions between three forms: the db field, index and foreign key collections,
 * the advanced field definitions, and the engine's own field, constraint and index definitions.
 * The converters that fill a collection clear it first, so a destination never keeps earlier
 * entries. Column lists travel as delimited text in the component forms and as separate entries in
 * the engine forms, with SplitFieldNames and JoinNames bridging the two. Required flags and value
 * bounds live on the advanced field but become separate constraints in the engine, so reading them
 * back takes a second pass that matches constraints to fields by name.
 */
#include "engine/components/definition_lists.h"

#include <charconv>

#include "engine/disk/database_format.h"
#include "engine/foundation/field_types.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/metadata_constraints.h"
#include "engine/storage/database_data.h"

namespace krb {

namespace {
// Folds only ASCII a to z, independent of locale; all other bytes, including those of multi-byte
// characters, pass through unchanged.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names)
    if (SameName(n, name)) return true;
  return false;
}

}  // namespace

// Accepts both ';' and ',' as separators and trims spaces only, so tabs and inner spaces stay in
// the name. Blank entries are dropped: " Id ;Name,,Qty" yields "Id", "Name" and "Qty", and an
// empty list yields no names.
std::vector<std::string> SplitFieldNames(const std::string& list) {
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    const auto b = cur.find_first_not_of(' ');
    const auto e = cur.find_last_not_of(' ');
    if (b != std::string::npos) out.push_back(cur.substr(b, e - b + 1));
    cur.clear();
  };
  for (char c : list) {
    if (c == ';' || c == ',') flush();
    else cur += c;
  }
  // The last name has no separator after it, so it is still pending when the loop ends.
  flush();
  return out;
}

std::string JoinNames(const std::vector<std::string>& names, const char* separator) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : separator) + n;
  return out;
}

std::string NormalizeFieldList(const std::string& list) { return JoinNames(SplitFieldNames(list)); }

// Formats the version with exactly two decimals, so 1.5 would become "1.50 ", trailing space
// included. std::to_chars ignores the locale, which keeps the decimal point a '.', and writes no
// terminator, which is why the string is built up to result.ptr.
std::string FormatVersionText() {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof(text), DatabaseFormatVersion, std::chars_format::fixed, 2);
  return std::string(text, result.ptr) + " ";
}

// Copies member by member, so a member added to the type must be added here too or copies of field
// lists will silently lose it.
void TKRBAdvFieldDef::Assign(const TKRBAdvFieldDef& s) {
  Name = s.Name;
  DataType = s.DataType;
  Required = s.Required;
  Size = s.Size;
  DefaultValue.Assign(s.DefaultValue, 1);
  MinValue.Assign(s.MinValue, 1);
  MaxValue.Assign(s.MaxValue, 1);
  AutoincIncrement = s.AutoincIncrement;
  AutoincInitialValue = s.AutoincInitialValue;
  AutoincMinValue = s.AutoincMinValue;
  AutoincMaxValue = s.AutoincMaxValue;
  AutoincCycled = s.AutoincCycled;
  BlobCompressionAlgorithm = s.BlobCompressionAlgorithm;
  BlobCompressionMode = s.BlobCompressionMode;
  BlobBlockSize = s.BlobBlockSize;
}

void TKRBAdvFieldDefs::Assign(const TKRBAdvFieldDefs& source) {
  // Without this check, self-assignment would clear the very items about to be copied.
  if (&source == this) return;
  items_.clear();
  for (const auto& i : source.items_) Add().Assign(*i);
}

// Each definition is a separate heap object owned by the list, so the returned reference survives
// later additions and ends only when that item is removed.
TKRBAdvFieldDef& TKRBAdvFieldDefs::Add() { return *items_.emplace_back(std::make_unique<TKRBAdvFieldDef>()); }

// Returns the first match or nullptr; the list keeps ownership of the result.
TKRBAdvFieldDef* TKRBAdvFieldDefs::Find(const std::string& name) const {
  for (const auto& i : items_)
    if (SameName(i->Name, name)) return i.get();
  return nullptr;
}

void TKRBAdvFieldDefs::Delete(const std::string& name) {
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (SameName((*it)->Name, name)) {
      items_.erase(it);
      // Erasing invalidates the iterator, so the loop must end here; only the first match is
      // removed. Falling out of the loop means nothing matched, which is raised as an error.
      return;
    }
  RaiseEngineError("Field '%s' not found", {name}, 30349);
}

bool TKRBAdvFieldDefs::HasVariableStrings() const {
  for (const auto& i : items_)
    if (i->DataType == aftVarchar || i->DataType == aftWideVarchar) return true;
  return false;
}

int TKRBForeignKeyDefs::IndexOf(const std::string& name) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (Upper(items_[i].Name) == Upper(name)) return static_cast<int>(i);
  return -1;
}

// The pointer refers to the element stored inside the list, not to a separate allocation, so don't
// hold it while the list is being changed.
TKRBForeignKeyDef* TKRBForeignKeyDefs::Find(const std::string& name) {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

// Only name, type, required flag and size are taken from the source; defaults, bounds,
// autoincrement and BLOB settings stay as a new definition has them.
void FieldDefsToAdvFieldDefs(const db::TFieldDefs& source, TKRBAdvFieldDefs& dest) {
  dest.Clear();
  for (int i = 0; i < source.Count(); ++i) {
    const db::TFieldDef& f = source[i];
    TKRBAdvFieldDef& a = dest.Add();
    a.Name = f.Name();
    a.DataType = FieldTypeToAdvancedType(static_cast<TFieldType>(f.DataType()));
    a.Required = f.Required();
    a.Size = f.Size();
  }
}

void AdvFieldDefsToFieldDefs(const TKRBAdvFieldDefs& source, db::TFieldDefs& dest) {
  dest.Clear();
  for (int i = 0; i < source.Count(); ++i) {
    const TKRBAdvFieldDef& a = source.Items(i);
    // Size is passed on only for string and bytes types; every other type gets 0, whatever the
    // advanced definition holds.
    const int size = IsStringType(a.DataType) || IsBytesAdvancedType(a.DataType) ? a.Size : 0;
    dest.Add(a.Name, static_cast<db::TFieldType>(AdvancedToFieldType(a.DataType)), size, a.Required);
  }
}

// Splits each advanced field into an engine field plus constraints. For a temporary table, the
// not-null, check, primary and unique constraints are left out, while foreign keys are still
// added.
void AdvFieldDefsToEngineDefs(const TKRBAdvFieldDefs& fields, const db::TIndexDefs& indexes,
                              const TKRBForeignKeyDefs& foreign_keys, bool temporary, TKRBFieldDefs& engine_fields,
                              TKRBConstraintDefs& constraints) {
  engine_fields.Clear();
  constraints.Clear();
  for (int i = 0; i < fields.Count(); ++i) {
    const TKRBAdvFieldDef& a = fields.Items(i);
    TKRBFieldDef* f = engine_fields.AddFieldDef();
    f->SetName(a.Name);
    f->SetDataType(a.DataType, a.Size);
    if (!a.DefaultValue.IsNull()) f->DefaultValue.Assign(a.DefaultValue, 1);
    f->AutoincIncrement = a.AutoincIncrement;
    f->AutoincInitialValue = a.AutoincInitialValue;
    f->AutoincMinValue = a.AutoincMinValue;
    f->AutoincMaxValue = a.AutoincMaxValue;
    f->AutoincCycled = a.AutoincCycled;
    f->BlobCompressionAlgorithm = a.BlobCompressionAlgorithm;
    f->BlobCompressionLevel = a.BlobCompressionMode;
    f->BlobBlockSize = a.BlobBlockSize;
    if (temporary) continue;
    if (a.Required) constraints.AddNotNull()->NameC = a.Name;
    // One bound is enough to create a check: a minimum of 1 with no maximum gives a single check
    // whose MaxValue is null.
    if (!a.MinValue.IsNull() || !a.MaxValue.IsNull()) {
      TKRBConstraintDefCheck* c = constraints.AddCheck();
      c->NameC = a.Name;
      c->MinValue.Assign(a.MinValue, 1);
      c->MaxValue.Assign(a.MaxValue, 1);
    }
  }
  if (!temporary) {
    for (int i = 0; i < indexes.Count(); ++i) {
      const db::TIndexDef& d = indexes[i];
      const bool primary = d.Options().Contains(db::ixPrimary);
      // Plain indexes produce no constraint. An index flagged both primary and unique yields just
      // the primary one.
      if (!primary && !d.Options().Contains(db::ixUnique)) continue;
      TKRBConstraintDefUnique* c =
          primary ? static_cast<TKRBConstraintDefUnique*>(constraints.AddPrimary()) : constraints.AddUnique();
      c->SetName(d.Name());
      c->NameC = d.Name();
      for (const auto& n : SplitFieldNames(d.Fields())) c->Columns.push_back({n, -1});
    }
  }
  for (int i = 0; i < foreign_keys.Count(); ++i) {
    // The cast only makes Items callable on the const list; k is a const reference, so the source
    // is not modified.
    const TKRBForeignKeyDef& k = *const_cast<TKRBForeignKeyDefs&>(foreign_keys).Items(i);
    TKRBConstraintDefForeignKey* c = constraints.AddForeignKey();
    c->SetName(k.Name);
    c->Name1 = k.ReferencedTable;
    for (const auto& n : SplitFieldNames(k.Columns)) c->Columns.push_back({n, -1});
    c->OnDelete = k.OnDelete;
    c->OnUpdate = k.OnUpdate;
    c->MatchType = k.MatchType;
  }
}

// Fields must be created before the constraints are read, because each not-null or check
// constraint is applied by looking up its NameC in dest. A constraint naming no known field is
// skipped, as are the other constraint kinds.
void EngineDefsToAdvFieldDefs(const TKRBFieldDefs& fields, const TKRBConstraintDefs& constraints,
                              TKRBAdvFieldDefs& dest) {
  dest.Clear();
  for (std::int32_t i = 0; i < fields.GetCount(); ++i) {
    const TKRBFieldDef* f = fields.GetFieldDef(i);
    TKRBAdvFieldDef& a = dest.Add();
    a.Name = f->Name();
    a.DataType = f->AdvancedType;
    a.Size = f->Size;
    if (!f->DefaultValue.IsNull()) a.DefaultValue.Assign(f->DefaultValue, 1);
    a.AutoincIncrement = f->AutoincIncrement;
    a.AutoincInitialValue = f->AutoincInitialValue;
    a.AutoincMinValue = f->AutoincMinValue;
    a.AutoincMaxValue = f->AutoincMaxValue;
    a.AutoincCycled = f->AutoincCycled;
    a.BlobCompressionAlgorithm = f->BlobCompressionAlgorithm;
    a.BlobCompressionMode = f->BlobCompressionLevel;
    a.BlobBlockSize = f->BlobBlockSize;
  }
  for (std::int32_t i = 0; i < constraints.GetCount(); ++i) {
    const TKRBConstraintDef* c = constraints.GetConstraintDef(i);
    if (c->ConstraintType == ctNotNull) {
      if (TKRBAdvFieldDef* a = dest.Find(static_cast<const TKRBConstraintDefNotNull*>(c)->NameC)) a->Required = true;
    } else if (c->ConstraintType == ctCheck) {
      // ConstraintType decides which derived class the downcast may use, so the tag and the
      // object's real type must agree.
      const auto* k = static_cast<const TKRBConstraintDefCheck*>(c);
      if (TKRBAdvFieldDef* a = dest.Find(k->NameC)) {
        a->MinValue.Assign(k->MinValue, 1);
        a->MaxValue.Assign(k->MaxValue, 1);
      }
    }
  }
}

void EngineDefsToForeignKeyDefs(const TKRBConstraintDefs& constraints, TKRBForeignKeyDefs& dest) {
  dest.Clear();
  for (std::int32_t i = 0; i < constraints.GetCount(); ++i) {
    const TKRBConstraintDef* c = constraints.GetConstraintDef(i);
    if (c->ConstraintType != ctForeignKey) continue;
    const auto* k = static_cast<const TKRBConstraintDefForeignKey*>(c);
    TKRBForeignKeyDef& d = dest.Add();
    d.Name = k->Name();
    d.ReferencedTable = k->Name1;
    d.OnDelete = k->OnDelete;
    d.OnUpdate = k->OnUpdate;
    d.MatchType = k->MatchType;
    std::vector<std::string> cols;
    for (const auto& col : k->Columns) cols.push_back(col.Name);
    d.Columns = JoinNames(cols);
  }
}

void BuildIndexDef(const std::string& name, const std::string& fields, const std::string& case_ins_fields,
                   const std::string& desc_fields, db::TIndexOptions options, TKRBIndexDef& dest) {
  dest.SetName(name);
  dest.Primary = options.Contains(db::ixPrimary);
  // A primary index is always unique too, even when the caller passes only ixPrimary.
  dest.Unique = dest.Primary || options.Contains(db::ixUnique);
  const std::vector<std::string> names = SplitFieldNames(fields);
  const std::vector<std::string> ci = SplitFieldNames(case_ins_fields);
  const std::vector<std::string> desc = SplitFieldNames(desc_fields);
  // The columns must exist before GetColumn can fill them in below.
  dest.SetColumnCount(static_cast<std::int32_t>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    TKRBIndexColumn& c = dest.GetColumn(static_cast<std::int32_t>(i));
    c.Name = names[i];
    // The index-wide option wins over the per-column list. With fields "A;B" and descending fields
    // "B", only B descends; adding ixDescending makes both descend. Listed names that are not
    // among the index fields have no effect.
    c.Descending = options.Contains(db::ixDescending) || Contains(desc, names[i]);
    c.CaseInsensitive = options.Contains(db::ixCaseInsensitive) || Contains(ci, names[i]);
  }
}

void IndexDefsToEngineIndexDefs(const db::TIndexDefs& source, TKRBIndexDefs& dest) {
  dest.Clear();
  for (int i = 0; i < source.Count(); ++i) {
    const db::TIndexDef& d = source[i];
    BuildIndexDef(d.Name(), d.Fields(), d.CaseInsFields(), d.DescFields(), d.Options(), *dest.AddIndexDef());
  }
}

// Direction and case handling come back as per-column lists, never as ixDescending or
// ixCaseInsensitive. An index built with ixDescending over "A;B" returns with both names in its
// descending list, which BuildIndexDef turns into the same columns again.
void EngineIndexDefsToIndexDefs(const TKRBIndexDefs& source, db::TIndexDefs& dest) {
  dest.Clear();
  for (std::int32_t i = 0; i < source.GetCount(); ++i) {
    const TKRBIndexDef* d = source.GetIndexDef(i);
    std::vector<std::string> names, ci, desc;
    for (std::int32_t c = 0; c < d->GetColumnCount(); ++c) {
      const TKRBIndexColumn& col = d->GetColumn(c);
      names.push_back(col.Name);
      if (col.CaseInsensitive) ci.push_back(col.Name);
      if (col.Descending) desc.push_back(col.Name);
    }
    db::TIndexOptions options;
    if (d->Primary) options.Include(db::ixPrimary);
    if (d->Unique) options.Include(db::ixUnique);
    db::TIndexDef& out = dest.Add(d->Name(), JoinNames(names), options);
    out.SetCaseInsFields(JoinNames(ci));
    out.SetDescFields(JoinNames(desc));
  }
  dest.SetUpdated(true);
}

}  // namespace krb
