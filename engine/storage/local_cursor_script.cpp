// TKRBLocalCursor: the SQL script that recreates a table, its indexes and its rows. Lines end in
// CR LF; column lines begin with a tab.
#include <cstring>

#include "engine/foundation/date_routines.h"
#include "engine/foundation/field_types.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/compression.h"
#include "engine/foundation/stream_utils.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/table_data.h"
#include "platform/rtl/datetime.h"

namespace krb {

namespace {

// The first row of SQLFieldTypes with this type gives the name, so the table's order decides when
// several rows share one. A type without a row gives empty text rather than an error.
std::string SQLTypeName(std::uint8_t advanced_type) {
  for (const TSQLFieldType& row : SQLFieldTypes)
    if (row.AdvancedType == advanced_type) return row.Name;
  return {};
}

// Currency counts as floating point here, so its text also goes through LocaleFreeNumber in
// ValueText.
bool IsFloatBase(std::uint8_t t) { return t == bftSingle || t == bftDouble || t == bftExtended || t == bftCurrency; }

// Floating-point text always has "." as its decimal separator, whatever the program's settings:
// the value's own text has no thousands separators, so its one decimal comma is the separator.
std::string LocaleFreeNumber(const TKRBVariant& value) {
  std::string text = value.AsString();
  // Each comma is replaced, so "1234,5" becomes "1234.5"; text that already has a point passes
  // unchanged.
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

// A value as SQL text: the form a default, a CHECK bound and a row value share.
std::string ValueText(const TKRBVariant& value) {
  // Null is tested first and written as a bare word, which keeps it apart from a string holding
  // NULL: that one is quoted by the next line.
  if (value.IsNull()) return "NULL";
  if (value.IsText()) return QuotedTokenText(value.AsString(), '\'', '\'');
  if (IsFloatBase(value.DataType())) return LocaleFreeNumber(value);
  return value.AsString();
}

// TODATE('M/D/YYYY H:N:S:Z', ...) with every part a plain decimal number.
std::string DateTimeText(const TKRBVariant& value) {
  // Both parts start at zero, so a plain date prints the time 0:0:0:0.
  std::int32_t day_number = 0;
  std::int32_t ms = 0;
  switch (value.DataType()) {
    case bftDate:
      day_number = value.AsDate();
      break;
    case bftTime:
      // A time has no day of its own. The day of date-time value 0.0 fills the date part, so the
      // text still matches the full format.
      day_number = DateTimeToEngineDate(0.0);
      ms = value.AsTime();
      break;
    default: {
      const EngineTimeStamp stamp = value.AsTimeStamp();
      day_number = stamp.Date;
      ms = stamp.Time;
    }
  }
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(EngineDateToDateTime(day_number), year, month, day);
  // A negative time counts as midnight; division and remainder would otherwise put minus signs
  // into the parts.
  if (ms < 0) ms = 0;
  // The time is in milliseconds since midnight: 47109250 gives hour 13, minute 785 % 60 = 5,
  // second 47109 % 60 = 9 and 250 milliseconds, printed as 13:5:9:250 without padding.
  const int hour = ms / 3600000, minute = ms / 60000 % 60, second = ms / 1000 % 60, milli = ms % 1000;
  return "TODATE('" + std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year) + " " +
         std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second) + ":" +
         std::to_string(milli) + "','M/D/YYYY H24:N:S:Z')";
}

// Each text starts with a blank so that it can follow ON DELETE or ON UPDATE directly. A null
// result tells the caller to leave out the whole clause.
const char* RuleText(std::uint8_t rule) {
  switch (rule) {
    case frCascade: return " CASCADE";
    case frSetNull: return " SET NULL";
    case frSetDefault: return " SET DEFAULT";
    case frNoAction: return " NO ACTION";
    default: return nullptr;
  }
}

}  // namespace

// Replaces the text with up to three parts in the order a script needs them: the table, its
// secondary indexes, then the rows. Each part has its own switch, and the drop switches act only
// within their part.
void TKRBLocalCursor::GetTableSQLScript(bool with_table, bool drop_table_first, bool names_in_brackets,
                                        bool with_blobs, bool with_rows, bool drop_index_first, bool with_indexes,
                                        std::string& text) {
  OpenedTable(10028);
  text.clear();
  auto name = [&](const std::string& n) { return names_in_brackets ? "[" + n + "]" : n; };
  // Built once with the MEMORY prefix and brackets already in place, and shared by the DROP,
  // CREATE, INDEX and INSERT statements; it must not go through name() again.
  const std::string table = (InMemory ? "MEMORY " : "") + name(TableName);
  // The separator is the caller's: the primary key lists its columns on one line, a secondary
  // index puts each on a tabbed line of its own.
  auto column_list = [&](const TKRBIndexDef& index, const std::string& separator) {
    std::string out;
    for (std::int32_t c = 0; c < index.GetColumnCount(); ++c) {
      const TKRBIndexColumn& column = index.GetColumn(c);
      if (c > 0) out += separator;
      out += name(column.Name);
      if (column.Descending) out += " DESC";
      if (column.CaseInsensitive) out += " NOCASE";
    }
    return out;
  };

  if (with_table) {
    if (drop_table_first) text += "DROP TABLE " + table + " CASCADE;" + kLineBreak;
    text += "CREATE TABLE " + table + " (" + kLineBreak;
    for (std::int32_t i = 0; i < FieldDefs.GetCount(); ++i) {
      const TKRBFieldDef& f = *FieldDefs.GetFieldDef(i);
      // The comma comes before every column but the first. The key clauses further down bring
      // their own leading comma, so the list ends without one whichever clauses follow.
      if (i > 0) text += std::string(",") + kLineBreak;
      text += "\t" + name(f.Name());
      if (IsAutoIncAdvancedType(f.AdvancedType)) {
        // A minimum of 0 is written as NOMINVALUE and a maximum of INT64_MAX as NOMAXVALUE; other
        // limits appear as numbers, for example "NOMINVALUE MAXVALUE 500 NOCYCLED".
        text += "  AUTOINC (" + SQLTypeName(f.AdvancedType) + " INITIALVALUE " +
                std::to_string(f.AutoincInitialValue) + " INCREMENT " + std::to_string(f.AutoincIncrement) + " " +
                (f.AutoincMinValue == 0 ? std::string("NOMINVALUE") : "MINVALUE " + std::to_string(f.AutoincMinValue)) +
                " " +
                (f.AutoincMaxValue == INT64_MAX ? std::string("NOMAXVALUE")
                                                : "MAXVALUE " + std::to_string(f.AutoincMaxValue)) +
                (f.AutoincCycled ? " CYCLED)" : " NOCYCLED)");
      } else {
        text += " " + SQLTypeName(f.AdvancedType);
        if (IsStringType(f.AdvancedType) || IsBytesAdvancedType(f.AdvancedType))
          text += " (" + std::to_string(f.Size) + ")";
      }
      if (IsBLOBAdvancedType(f.AdvancedType))
        text += " BLOBBLOCKSIZE " + std::to_string(f.BlobBlockSize) + " BLOBCOMPRESSIONALGORITHM " +
                CompressionAlgorithmName(static_cast<TCompressionAlgorithm>(f.BlobCompressionAlgorithm)) +
                " BLOBCOMPRESSIONMODE " + std::to_string(f.BlobCompressionLevel);
      if (!f.DefaultValue.IsNull()) text += " DEFAULT " + ValueText(f.DefaultValue);
      for (std::int32_t k = 0; k < ConstraintDefs.GetCount(); ++k) {
        const TKRBConstraintDef* d = ConstraintDefs.GetConstraintDef(k);
        // The casts below are unchecked, so this filter has to come first: a foreign key must not
        // reach them.
        if (d->ConstraintType != ctNotNull && d->ConstraintType != ctCheck) continue;
        const auto* n = static_cast<const TKRBConstraintDefNotNull*>(d);
        if (!SameName(n->NameC, f.Name())) continue;
        if (d->ConstraintType == ctNotNull) {
          text += " NOT NULL";
          continue;
        }
        const auto* check = static_cast<const TKRBConstraintDefCheck*>(d);
        // Either bound may be null and is then left out, so a check with only an upper bound of 10
        // gives just " MAXVALUE 10".
        if (!check->MinValue.IsNull()) text += " MINVALUE " + ValueText(check->MinValue);
        if (!check->MaxValue.IsNull()) text += " MAXVALUE " + ValueText(check->MaxValue);
      }
    }
    for (std::int32_t i = 0; i < IndexDefs.GetCount(); ++i) {
      const TKRBIndexDef& index = *IndexDefs.GetIndexDef(i);
      // Primary indexes belong inside CREATE TABLE; the index part further down skips exactly
      // these, so no index is written twice.
      if (!index.Primary) continue;
      text += std::string(",") + kLineBreak + "PRIMARY KEY " + name(index.Name()) + " (" + column_list(index, ", ") +
              ")";
    }
    for (std::int32_t k = 0; k < ConstraintDefs.GetCount(); ++k) {
      const TKRBConstraintDef* d = ConstraintDefs.GetConstraintDef(k);
      if (d->ConstraintType != ctForeignKey) continue;
      const auto* fk = static_cast<const TKRBConstraintDefForeignKey*>(d);
      text += std::string(",") + kLineBreak + "FOREIGN KEY " + name(fk->Name()) + " (";
      for (std::size_t c = 0; c < fk->Columns.size(); ++c) text += (c > 0 ? ", " : "") + name(fk->Columns[c].Name);
      text += ") REFERENCES " + name(fk->Name1) + " ";
      // Other match types add no text.
      if (fk->MatchType == 1) text += "MATCH FULL";
      if (fk->MatchType == 2) text += "MATCH PARTIAL";
      if (const char* rule = RuleText(fk->OnDelete)) text += std::string(" ON DELETE") + rule;
      if (const char* rule = RuleText(fk->OnUpdate)) text += std::string(" ON UPDATE") + rule;
    }
    text += std::string(kLineBreak) + ");" + kLineBreak;
  }

  if (with_indexes) {
    for (std::int32_t i = 0; i < IndexDefs.GetCount(); ++i) {
      const TKRBIndexDef& index = *IndexDefs.GetIndexDef(i);
      if (index.Primary) continue;
      if (drop_index_first) text += "DROP INDEX IF EXISTS " + table + "." + name(index.Name()) + ";" + kLineBreak;
      text += std::string("CREATE ") + (index.Unique ? "UNIQUE " : "") + "INDEX " + name(index.Name()) + " ON " +
              table + " (" + kLineBreak + "\t" + column_list(index, std::string(",") + kLineBreak + "\t") + kLineBreak +
              ");" + kLineBreak;
    }
  }

  if (with_rows) AppendInsertStatements(text, table, names_in_brackets, with_blobs);
}

// Appends one INSERT per record, walking forward from the start of the cursor. The table text
// arrives ready for use, while column names still need their brackets.
void TKRBLocalCursor::AppendInsertStatements(std::string& text, const std::string& table, bool names_in_brackets,
                                             bool with_blobs) {
  auto name = [&](const std::string& n) { return names_in_brackets ? "[" + n + "]" : n; };
  // Streams the caller had open are released here, without a WriteBlob for changed ones.
  // CloseTableFieldBlob in the loop closes every stream of its field, so none of the caller's
  // could be relied on to stay open.
  FreeBlobs(false);
  // The walk uses a buffer of its own; the caller's record and position come back afterwards.
  void* position = SavePosition();
  void* kept = CurrentBuffer;
  void* walk = AllocRecordBuffer();
  CurrentBuffer = walk;
  // Shared by the normal and the failing way out. The caller's buffer goes back before the walk
  // buffer is freed, so CurrentBuffer does not point at freed memory, and the position is used
  // before it is freed.
  auto restore = [&] {
    FreeBlobs(false);
    CurrentBuffer = kept;
    FreeRecordBuffer(walk);
    RestorePosition(position);
    FreePosition(position);
  };
  try {
    bool has_blobs = false;
    std::string columns;
    for (std::int32_t i = 0; i < FieldDefs.GetCount(); ++i) {
      const TKRBFieldDef& f = *FieldDefs.GetFieldDef(i);
      if (IsBLOBBaseType(f.BaseType)) {
        has_blobs = true;
        continue;
      }
      columns += (columns.empty() ? "" : ", ") + name(f.Name());
    }
    // The column list is needed only when BLOB fields are left out: with ID, a BLOB and Name it
    // reads "(ID, Name)". Otherwise the values cover all fields in FieldDefs order and need no
    // list.
    const std::string head =
        "INSERT INTO " + table + " " + (!with_blobs && has_blobs ? "(" + columns + ") " : std::string()) + "VALUES (" +
        kLineBreak;
    SetBOF();
    while (GetRecord(1) == 0) {
      std::string values;
      for (std::int32_t i = 0; i < FieldDefs.GetCount(); ++i) {
        const TKRBFieldDef& f = *FieldDefs.GetFieldDef(i);
        const bool blob = IsBLOBBaseType(f.BaseType);
        // This must skip the same fields as the column list above, or values and columns no longer
        // line up.
        if (blob && !with_blobs) continue;
        // Testing the text rather than the field index keeps the comma right when the first field
        // is a skipped BLOB; a written value is never empty because it starts with a tab.
        if (!values.empty()) values += std::string(",") + kLineBreak;
        values += "\t";
        if (blob) {
          // Mode 1 opens for reading. A missing stream is treated as size 0, and an empty value is
          // written as NULL too.
          TKRBStream* stream = OpenTableFieldBlob(0, i, 1);
          std::string bytes(static_cast<std::size_t>(stream != nullptr ? stream->Size() : 0), '\0');
          if (!bytes.empty()) {
            stream->SetPosition(0);
            ReadStreamBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()), *stream, 10117);
          }
          // Closed for each record, so streams do not pile up in the list as the walk moves on.
          CloseTableFieldBlob(i);
          values += bytes.empty() ? std::string("NULL")
                                  : "TOBLOB ('" + BufferToMIME64(bytes.data(), static_cast<std::int32_t>(bytes.size())) +
                                        "',MIME64)";
          continue;
        }
        TKRBVariant value;
        GetFieldValue(value, i, true, true);
        // The null test keeps an empty date away from DateTimeText, which would print a real date;
        // ValueText writes NULL for it.
        values += !value.IsNull() && value.IsDateTime() ? DateTimeText(value) : ValueText(value);
      }
      text += head + values + kLineBreak + ");" + kLineBreak;
    }
  } catch (...) {
    // The cursor is put back before the exception goes on, so a failed script leaves the caller
    // its own buffer and position.
    restore();
    throw;
  }
  restore();
}

}  // namespace krb
