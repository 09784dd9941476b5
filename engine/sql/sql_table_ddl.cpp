/*
 * Parses CREATE, DROP, ALTER and RENAME TABLE into fields of the statement object, which Execute
 * then passes to the run function installed for its class. The constructors parse at once, so a
 * syntax error surfaces before there is a statement to run. The parsers work on one shared current
 * token: the column, primary key and foreign key parsers leave it on the first token after their
 * element, and the callers decide there whether a list goes on. Key fields and unique columns
 * declared inside a column are also gathered in lists of the whole statement. A DEFAULT expression
 * is evaluated during the parse.
 */
#include "engine/sql/sql_table_ddl.h"

#include <limits>

#include "engine/base/krb_exception.h"
#include "engine/foundation/compression.h"
#include "engine/foundation/field_types.h"
#include "engine/sql/algebra_types.h"
#include "engine/sql/sql_data_change.h"
#include "engine/sql/sql_statement_executor.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"

namespace krb {

namespace {
constexpr const char* kFieldNameExpected = "Field name expected, but '%s' found at line %d, column %d";
constexpr const char* kParenOrComma = "')' or ',' symbol expected, but '%s' found at line %d, column %d";
constexpr const char* kOpenParen = "'(' symbol expected, but '%s' found at line %d, column %d";
constexpr const char* kIntegerExpected = "Integer expected, but '%s' found at line %d, column %d";
constexpr const char* kTableNameExpected = "Table name expected, but '%s' found at line %d, column %d";

// Type names may be reserved words but not double-quoted strings. Constraint names are the
// reverse, so a constraint named like a keyword has to be quoted or bracketed.
constexpr TTokenKinds kTypeNameKinds = {tktString, tktBracketedString, tktBackQuotedString, tktReservedWord};
constexpr TTokenKinds kConstraintNameKinds = {tktString, tktQuotedString, tktBracketedString, tktBackQuotedString};

// The table statements name the end of the command where a token was expected and none came.
[[noreturn]] void RaiseTokenOrEndExpected(std::string_view expected, const TToken& found, int code) {
  if (found.Kind == tktNone) RaiseEnd(found, code);
  RaiseTokenExpected(expected, found, code);
}

bool IsStringOrBytesType(std::uint8_t type) {
  return type == aftChar || type == aftVarchar || type == aftWideChar || type == aftWideVarchar || type == aftBytes ||
         type == aftVarBytes;
}

// Relies on the autoincrement constants being contiguous from aftAutoInc to aftAutoIncCardinal; a
// new variant has to lie inside that range.
bool IsAutoincType(std::uint8_t type) { return type >= aftAutoInc && type <= aftAutoIncCardinal; }

// The autoincrement variant that a type name inside the sequence list of AUTOINC picks; 0 for
// a name that is no integer type.
std::uint8_t AutoincVariant(std::uint8_t named) {
  switch (named) {
    case aftShortInt: return aftAutoIncShortInt;
    case aftSmallInt: return aftAutoIncSmallInt;
    case aftInteger: return aftAutoInc;
    case aftLargeInt: return aftAutoIncLargeInt;
    case aftByte: return aftAutoIncByte;
    case aftWord: return aftAutoIncWord;
    case aftCardinal: return aftAutoIncCardinal;
    // A name that already is an autoincrement type stands for itself. The 0 for something like
    // VARCHAR becomes error 30295 in ParseSequenceOptions.
    default: return IsAutoincType(named) ? named : 0;
  }
}

int LineOf(const TToken& t) { return static_cast<int>(t.Line); }
int ColumnOf(const TToken& t) { return static_cast<int>(t.Column); }
}  // namespace

// ---- shared parsing of the table statements ----------------------------------------------------

void TKRBDDLTableManipulation::CheckEnd() { CheckNoTokenAfter(*this, 30246); }

// Reads columns and table constraints in whatever order they come. A closing parenthesis is left
// as the current token, because the caller has its own checks to make there. The flag is passed on
// to ParseColumn, which is stricter about the names of new columns.
void TKRBDDLTableManipulation::ParseElements(bool new_columns) {
  while (true) {
    if (Token().Kind == tktNone || Token().Kind == tktRightParenthesis) return;
    if (!IsTokenKindIn(Token().Kind, kNameOrKeywordKinds)) RaiseAtToken(kFieldNameExpected, Token(), 30227);
    // The leading word decides the kind of element, so a column called PRIMARY or FOREIGN has to
    // be written in brackets or quotes to be read as a column.
    if (IsKeywordToken(Token(), kw::Primary)) {
      ParseTablePrimaryKey();
    } else if (IsKeywordToken(Token(), kw::Foreign)) {
      ParseForeignKey();
    } else {
      ParseColumn(new_columns);
    }
    if (Token().Kind == tktComma) {
      const TToken& comma = Token();
      // A comma promises another element, so a text that ends right after it is an error.
      if (!NextToken()) RaiseEnd(comma, 30161);
      continue;
    }
    if (Token().Kind == tktNone || Token().Kind == tktRightParenthesis) return;
    RaiseAtToken(kParenOrComma, Token(), 30229);
  }
}

// Tests one token and changes the field, but does not move the lexer; the result tells the caller
// whether to step over the token. Sort direction and case are independent, and a later flag
// overrides an earlier one: "DESC NOCASE" sets both, "ASC DESC" ends descending.
bool ApplyKeyColumnFlag(const TToken& token, TKRBIndexField& field) {
  if (IsKeywordToken(token, kw::Asc)) {
    field.Descending = false;
  } else if (IsKeywordToken(token, kw::Desc)) {
    field.Descending = true;
  } else if (IsKeywordToken(token, kw::Case)) {
    field.NoCase = false;
  } else if (IsKeywordToken(token, kw::NoCase)) {
    field.NoCase = true;
  } else {
    return false;
  }
  return true;
}

// Takes flags until a token is none, so after "A DESC NOCASE, B" the comma is current. The end of
// the text is no flag either and stops the loop.
void TKRBDDLTableManipulation::ParseKeyColumnFlags(TKRBIndexField& field) {
  while (ApplyKeyColumnFlag(Token(), field)) NextToken();
}

// Starts on PRIMARY and ends on the token after the closing parenthesis. "PRIMARY KEY PK (A DESC,
// B)" sets PrimaryKeyName to PK and adds A, descending, and B, ascending. Both the word KEY and
// the name may be left out.
void TKRBDDLTableManipulation::ParseTablePrimaryKey() {
  NextToken();
  if (IsKeywordToken(Token(), kw::Key)) NextToken();
  if (Token().Kind != tktLeftParenthesis && IsTokenKindIn(Token().Kind, kConstraintNameKinds)) {
    PrimaryKeyName = Token().Text;
    NextToken();
  }
  if (Token().Kind != tktLeftParenthesis) {
    if (Token().Kind == tktNone) RaiseEnd(Token(), 30327);
    RaiseAtToken(kOpenParen, Token(), 30327);
  }
  while (true) {
    // A pass begins on the opening parenthesis or on a comma, so this call steps over it and onto
    // the column name.
    ExpectNextToken(kNameOrKeywordKinds, 30244, kFieldNameExpected);
    TKRBIndexField field{Token().Text, false, false};
    NextToken();
    ParseKeyColumnFlags(field);
    // The same list takes the columns marked PRIMARY in their own definition, so the key's column
    // order is the order in which the text names them.
    PrimaryKeyFields.push_back(field);
    if (Token().Kind == tktRightParenthesis) break;
    if (Token().Kind != tktComma) {
      if (Token().Kind == tktNone) RaiseEnd(Token(), 30245);
      RaiseAtToken(kParenOrComma, Token(), 30245);
    }
  }
  NextToken();
}

// Returns 1 for CASCADE, 2 for SET NULL, 3 for SET DEFAULT and 4 for NO ACTION, and leaves the
// token after the action current. The numbers go unchanged into OnUpdate and OnDelete, so code
// that reads those fields depends on them.
std::uint8_t TKRBDDLTableManipulation::ParseReferentialAction() {
  if (IsKeywordToken(Token(), kw::Cascade)) {
    NextToken();
    return 1;
  }
  if (IsKeywordToken(Token(), kw::Set)) {
    NextToken();
    if (IsKeywordToken(Token(), kw::Null)) {
      NextToken();
      return 2;
    }
    if (IsKeywordToken(Token(), kw::Default)) {
      NextToken();
      return 3;
    }
    RaiseTokenOrEndExpected("NULL or DEFAULT", Token(), 11474);
  }
  if (IsKeywordToken(Token(), kw::No)) {
    NextToken();
    if (!IsKeywordToken(Token(), kw::Action)) RaiseTokenOrEndExpected("ACTION", Token(), 11475);
    NextToken();
    return 4;
  }
  RaiseTokenOrEndExpected("CASCADE or SET or NO", Token(), 11476);
}

// Starts on FOREIGN. Unlike in a primary key, the word KEY is required here, and the column names
// may not be bare reserved words.
void TKRBDDLTableManipulation::ParseForeignKey() {
  TKRBSQLForeignKey key;
  NextToken();
  if (!IsKeywordToken(Token(), kw::Key)) RaiseTokenOrEndExpected("KEY", Token(), 11467);
  NextToken();
  if (Token().Kind != tktLeftParenthesis && IsTokenKindIn(Token().Kind, kConstraintNameKinds)) {
    key.Name = Token().Text;
    NextToken();
  }
  if (Token().Kind != tktLeftParenthesis) {
    if (Token().Kind == tktNone) RaiseEnd(Token(), 11468);
    RaiseAtToken(kOpenParen, Token(), 11468);
  }
  while (true) {
    ExpectNextToken({tktString, tktBracketedString, tktBackQuotedString}, 11469, kFieldNameExpected);
    // The columns are kept as one string with semicolons between the names: "(A, B)" becomes
    // "A;B".
    key.Columns += (key.Columns.empty() ? "" : ";") + Token().Text;
    ExpectNextToken({tktComma, tktRightParenthesis}, 11470, kParenOrComma);
    if (Token().Kind == tktRightParenthesis) break;
  }
  NextToken();
  if (!IsKeywordToken(Token(), kw::References)) RaiseTokenOrEndExpected("REFERENCES", Token(), 11477);
  ExpectNextToken(kNameOrKeywordKinds, 11478, kTableNameExpected);
  key.ReferencedTable = Token().Text;
  NextToken();
  if (IsKeywordToken(Token(), kw::Match)) {
    NextToken();
    if (IsKeywordToken(Token(), kw::Full)) {
      key.MatchType = 1;
    } else if (IsKeywordToken(Token(), kw::Partial)) {
      key.MatchType = 2;
    } else {
      RaiseTokenOrEndExpected("FULL or PARTIAL", Token(), 11471);
    }
    NextToken();
  }
  // ON UPDATE and ON DELETE may come in either order, but not twice. "ON DELETE CASCADE ON UPDATE
  // SET NULL" gives OnDelete 1 and OnUpdate 2. A clause that is left out keeps the field's initial
  // value.
  bool update_seen = false;
  bool delete_seen = false;
  while (IsKeywordToken(Token(), kw::On)) {
    NextToken();
    if (IsKeywordToken(Token(), kw::Update) && !update_seen) {
      update_seen = true;
      NextToken();
      key.OnUpdate = ParseReferentialAction();
    } else if (IsKeywordToken(Token(), kw::Delete) && !delete_seen) {
      delete_seen = true;
      NextToken();
      key.OnDelete = ParseReferentialAction();
    } else {
      // The message names what could still follow: once ON UPDATE has been read, a second one is
      // told that DELETE is expected, with code 11473.
      RaiseTokenOrEndExpected(update_seen ? "DELETE" : delete_seen ? "UPDATE" : "UPDATE or DELETE", Token(),
                         update_seen ? 11473 : 11472);
    }
  }
  ForeignKeys.push_back(key);
}

// Called with the column name current, so the first step moves to the type. The caller has to copy
// the name before this.
void TKRBDDLTableManipulation::ParseColumnType(TSQLFieldDef& def) {
  ExpectNextToken(kTypeNameKinds, 30228, "Field type expected, but '%s' found at line %d, column %d");
  const std::uint8_t type = FieldTypeFromSQLName(UpperName(Token().Text));
  if (type == 0)
    RaiseEngineError("Unknown field type '%s' at line %d, column %d", {Token().Text, LineOf(Token()), ColumnOf(Token())},
                     30232);
  def.TypeGiven = true;
  def.DataType = type;
  NextToken();
  // String and byte types require a length, as in VARCHAR(20), which gives Size 20. For other
  // types that are not autoincrement, a parenthesis here is left to ParseColumnOptions, which
  // rejects it with 30229.
  if (IsStringOrBytesType(type)) {
    if (Token().Kind != tktLeftParenthesis) {
      if (Token().Kind == tktNone) RaiseEnd(Token(), 30233);
      RaiseAtToken(kOpenParen, Token(), 30233);
    }
    ExpectNextToken({tktInt}, 30235, "Decimal constant expected, but '%s' found at line %d, column %d");
    def.SizeGiven = true;
    def.Size = rtl::StrToIntDef(Token().Text, 0);
    ExpectNextToken({tktRightParenthesis}, 30236, kParenOrComma);
    NextToken();
  } else if (IsAutoincType(type) && Token().Kind == tktLeftParenthesis) {
    // The list is optional; a plain autoincrement column leaves the sequence fields and their
    // Given flags untouched.
    ParseSequenceOptions(def);
  }
}

// Starts on the opening parenthesis and ends on the token after the closing one. The loop moves
// forward at its top and passes over commas, so options may be separated by commas or by spaces
// alone.
void TKRBDDLTableManipulation::ParseSequenceOptions(TSQLFieldDef& def) {
  // Reads the number after an option keyword and leaves it current; the next pass of the loop
  // steps over it. The code passed in is used for both a missing and a malformed number.
  auto integer = [&](int code) {
    const TToken& keyword = Token();
    if (!NextToken()) RaiseEnd(keyword, code);
    std::int64_t value = 0;
    if (Token().Kind != tktInt || !rtl::TryStrToInt64(Token().Text, value)) RaiseAtToken(kIntegerExpected, Token(), code);
    return value;
  };
  while (true) {
    const TToken& before = Token();
    if (!NextToken()) RaiseEnd(before, 30290);
    if (Token().Kind == tktRightParenthesis) break;
    if (Token().Kind == tktComma) continue;
    if (IsKeywordToken(Token(), kw::Increment)) {
      // The Given flags record that an option was written, so a written value that happens to
      // equal a default can still be told from an omitted one.
      def.IncrementGiven = true;
      def.Increment = integer(30292);
    } else if (IsKeywordToken(Token(), kw::InitialValue)) {
      def.InitialValueGiven = true;
      def.InitialValue = integer(30292);
    } else if (IsKeywordToken(Token(), kw::MinValue)) {
      def.SequenceMinGiven = true;
      def.SequenceMin = integer(30291);
    } else if (IsKeywordToken(Token(), kw::MaxValue)) {
      def.SequenceMaxGiven = true;
      def.SequenceMax = integer(30291);
    } else if (IsKeywordToken(Token(), kw::NoMinValue)) {
      def.SequenceMinGiven = true;
      // In the sequence list, no minimum is stored as 0 and no maximum as the largest 64-bit
      // integer. The column options of the same names store null instead.
      def.SequenceMin = 0;
    } else if (IsKeywordToken(Token(), kw::NoMaxValue)) {
      def.SequenceMaxGiven = true;
      def.SequenceMax = std::numeric_limits<std::int64_t>::max();
    } else if (IsKeywordToken(Token(), kw::Cycled)) {
      def.CycledGiven = true;
      def.Cycled = true;
    } else if (IsKeywordToken(Token(), kw::NoCycled)) {
      def.CycledGiven = true;
      def.Cycled = false;
    } else if (const std::uint8_t named = FieldTypeFromSQLName(UpperName(Token().Text));
               named != 0 && def.DataType == aftAutoInc) {
      // A type name counts only while the column is plain aftAutoInc. After WORD has chosen
      // aftAutoIncWord, another type name is an unexpected token (30294); INTEGER maps to
      // aftAutoInc itself and so leaves the choice open.
      const std::uint8_t variant = AutoincVariant(named);
      if (variant == 0)
        RaiseEngineError("Unsupported Autoinc DataType (%s) found at line %d, column %d",
                         {Token().Text, LineOf(Token()), ColumnOf(Token())}, 30295);
      def.DataType = variant;
    } else {
      RaiseAtToken("Unexpected token '%s' found at line %d, column %d", Token(), 30294);
    }
  }
  NextToken();
}

// Reads options in free order up to a comma, a closing parenthesis or the end. A branch normally
// stops on the last token of its option, and the NextToken at the bottom steps over it. Branches
// that have already gone one token further must use continue, or the token after the option would
// be lost. Apart from DEFAULT, a repeated setting replaces the earlier one: "NOT NULL NULL" leaves
// Required false.
void TKRBDDLTableManipulation::ParseColumnOptions(TSQLFieldDef& def) {
  auto range_value = [&](TKRBVariant& value) {
    const TToken& keyword = Token();
    if (!NextToken()) RaiseEnd(keyword, 30161);
    std::int64_t n = 0;
    if (!rtl::TryStrToInt64(Token().Text, n)) RaiseAtToken(kIntegerExpected, Token(), 30291);
    // The bound is held as a 64-bit integer whatever the column's type; no cast takes place here,
    // unlike for the default value.
    value.SetAsLargeInt(n);
  };
  auto integer_after = [&](std::int64_t low, std::int64_t high) {
    const TToken& keyword = Token();
    if (!NextToken()) RaiseEnd(keyword, 30161);
    std::int64_t n = 0;
    if (Token().Kind != tktInt || !rtl::TryStrToInt64(Token().Text, n)) RaiseAtToken(kIntegerExpected, Token(), 30291);
    // Both limits are inclusive, and a value outside them raises the runtime library's range
    // error, not an engine error with a position. The casts at the callers depend on this: a
    // compression mode of 256 stops here and does not wrap to 0.
    if (n < low || n > high) throw rtl::ERangeError("Range check error");
    return n;
  };
  while (Token().Kind != tktNone && Token().Kind != tktComma && Token().Kind != tktRightParenthesis) {
    if (IsKeywordToken(Token(), kw::Not)) {
      const TToken& keyword = Token();
      if (!NextToken() || Token().Kind != tktReservedWord)
        RaiseEnd(keyword, 30237);
      if (!IsKeywordToken(Token(), kw::Null))
        RaiseAtToken("'NULL' expected (for NOT NULL), but '%s' found at line %d, column %d", Token(), 2011);
      def.NullabilityGiven = true;
      def.Required = true;
    } else if (IsKeywordToken(Token(), kw::Null)) {
      def.NullabilityGiven = true;
      def.Required = false;
    } else if (IsKeywordToken(Token(), kw::BlobBlockSize)) {
      def.BlobBlockSizeGiven = true;
      def.BlobBlockSize = static_cast<std::int32_t>(
          integer_after(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    } else if (IsKeywordToken(Token(), kw::BlobCompressionMode)) {
      def.CompressionModeGiven = true;
      def.CompressionMode = static_cast<std::uint8_t>(integer_after(0, 255));
    } else if (IsKeywordToken(Token(), kw::BlobCompressionAlgorithm)) {
      const TToken& keyword = Token();
      if (!NextToken()) RaiseEnd(keyword, 30161);
      def.CompressionAlgorithmGiven = true;
      def.CompressionAlgorithm = static_cast<std::uint8_t>(CompressionAlgorithmByName(UpperName(Token().Text)));
    } else if (IsKeywordToken(Token(), kw::Default)) {
      // A second DEFAULT is refused even when the first was NULL, because the test looks at the
      // flag and not at the value.
      if (def.DefaultGiven)
        RaiseEngineError("default value for column '%s' declared twice", {def.Name}, 30299);
      const TToken& keyword = Token();
      if (!NextToken()) RaiseEnd(keyword, 30161);
      def.DefaultGiven = true;
      if (IsKeywordToken(Token(), kw::Null)) {
        // The keyword NULL is still current here, so this path goes on to the common NextToken,
        // while the expression path skips it.
        def.DefaultValue.SetNull();
      } else {
        // Evaluated once, now: the stored default is the value the expression had here.
        auto value = NewStatementExpression(*Query);
        const TToken& start = Token();
        value->ParseValue(*Lexer);
        if (value->Root == nullptr)
          RaiseEngineError("Error parsing parameter '%s' at line %d, column %d",
                           {start.Text, LineOf(start), ColumnOf(start)}, 30357);
        // The expression moved the lexer directly, so the statement's current token is out of date
        // until it is fetched again. NextToken would skip the token that follows the expression.
        GetToken();
        TKRBVariant* result = value->Evaluate(true);
        if (result == nullptr || result->IsNull()) {
          def.DefaultValue.SetNull();
        } else {
          def.DefaultValue.Assign(*result, 1);
          // Casting to the column's base type means that a number given as the default of a text
          // column is stored as the column's kind of value.
          if (def.TypeGiven) def.DefaultValue.CastTo(AdvancedToBaseType(def.DataType));
        }
        continue;  // the expression left the lexer on the token after it
      }
    } else if (IsKeywordToken(Token(), kw::MinValue)) {
      def.MinimumGiven = true;
      range_value(def.MinimumValue);
    } else if (IsKeywordToken(Token(), kw::NoMinValue)) {
      def.MinimumGiven = true;
      // A null bound with its Given flag set says that the clause was written and asks for no
      // limit, which differs from a column that does not mention one.
      def.MinimumValue.SetNull();
    } else if (IsKeywordToken(Token(), kw::MaxValue)) {
      def.MaximumGiven = true;
      range_value(def.MaximumValue);
    } else if (IsKeywordToken(Token(), kw::NoMaxValue)) {
      def.MaximumGiven = true;
      def.MaximumValue.SetNull();
    } else if (IsKeywordToken(Token(), kw::Primary)) {
      NextToken();
      if (IsKeywordToken(Token(), kw::Key)) NextToken();
      // "ID INTEGER PRIMARY KEY DESC" adds ID to the statement's key in descending order. Several
      // columns marked this way form one key over them.
      TKRBIndexField field{def.Name, false, false};
      ParseKeyColumnFlags(field);
      def.PrimaryKey = true;
      PrimaryKeyFields.push_back(field);
      // ParseKeyColumnFlags already stands on the first token that is no flag.
      continue;
    } else if (IsKeywordToken(Token(), kw::Unique)) {
      def.Unique = true;
      UniqueColumns.push_back(def.Name);
    } else {
      // An option the dialect does not know is an error, not something to pass over.
      RaiseAtToken(kParenOrComma, Token(), 30229);
    }
    NextToken();
  }
}

// A new column may not be named by a bare reserved word. When an existing column is modified the
// word is accepted, so a column that already bears such a name can be reached.
void TKRBDDLTableManipulation::ParseColumn(bool new_column) {
  if (new_column && Token().Kind == tktReservedWord) RaiseAtToken(kFieldNameExpected, Token(), 30227);
  auto def = std::make_unique<TSQLFieldDef>();
  def->Name = Token().Text;
  ParseColumnType(*def);
  ParseColumnOptions(*def);
  // The definition joins the list once its type and options have parsed, so FieldDefs holds no
  // half-read column.
  FieldDefs.push_back(std::move(def));
}

// ---- CREATE TABLE ----------------------------------------------------------------------------

TKRBDDLCreateTable::TKRBDDLCreateTable(TKRBLexer& lexer, TKRBSQLQueryContext& query)
    : TKRBDDLTableManipulation(lexer, query) {
  Parse();
}

void TKRBDDLCreateTable::Parse() {
  // The lexer already stands on TABLE when the statement is constructed, so this fetches that
  // token without moving; the next call reaches the name.
  GetToken();  // TABLE
  if (!NextToken()) RaiseEngineError("Blank SQL command", 30249);
  ParseTableName();
  if (Token().Kind != tktLeftParenthesis) RaiseTokenOrEndExpected("(", Token(), 30226);
  Parenthesised = true;
  NextToken();
  // True marks the columns as new, which forbids bare reserved words as names.
  ParseElements(true);
  if (Token().Kind == tktRightParenthesis) CheckEnd();
}

void TKRBDDLCreateTable::Execute(bool, bool&, bool) {
  // Cleared on every run, so a repeated execution does not report the count of the run before.
  RowsAffected = 0;
  RunStatement(*this);
}

// ---- DROP TABLE ------------------------------------------------------------------------------

TKRBDDLDropTable::TKRBDDLDropTable(TKRBLexer& lexer, TKRBSQLQueryContext& query)
    : TKRBDDLTableManipulation(lexer, query) {
  Parse();
}

void TKRBDDLDropTable::Parse() {
  GetToken();  // TABLE
  if (!NextToken()) RaiseEngineError("Blank SQL command", 30251);
  ParseTableName();
  if (IsKeywordToken(Token(), kw::Cascade)) {
    // RESTRICT is accepted but leaves Cascade as it was. After either word the check must look one
    // token further; with neither, the current token itself has to be the end.
    Cascade = true;
  } else if (!IsKeywordToken(Token(), kw::Restrict)) {
    CheckAtEnd(*this, 30246);
    return;
  }
  CheckEnd();
}

void TKRBDDLDropTable::Execute(bool, bool&, bool) {
  RowsAffected = 0;
  RunStatement(*this);
}

// ---- ALTER TABLE -----------------------------------------------------------------------------

TKRBDDLAlterTable::TKRBDDLAlterTable(TKRBLexer& lexer, TKRBSQLQueryContext& query)
    : TKRBDDLTableManipulation(lexer, query) {
  Parse();
}

// Reads the table name, then one action with its details into Action and the fields that belong to
// it. An opening parenthesis noted on the way must be matched after the action, and then the text
// has to end.
void TKRBDDLAlterTable::Parse() {
  GetToken();  // TABLE
  if (!NextToken()) RaiseEngineError("Blank SQL command", 30261);
  ParseTableName();
  constexpr const char* kActionExpected = "ADD, DROP or ALTER keyword expected, but '%s' found at line %d, column %d";
  if (Token().Kind != tktReservedWord) {
    if (Token().Kind == tktNone) RaiseEnd(Token(), 30253);
    RaiseAtToken(kActionExpected, Token(), 30253);
  }
  // "(" right after the action word (or after COLUMN) opens a list that ends with ")".
  auto open_paren = [&] {
    // Setting Parenthesised here is what later makes the closing parenthesis compulsory. Without a
    // parenthesis nothing is consumed, so the call can be tried at more than one place.
    if (Token().Kind == tktLeftParenthesis) {
      Parenthesised = true;
      NextToken();
    }
  };
  auto column_list = [&] {
    // A column list needs its parentheses: "ADD (A INTEGER)" and "ADD COLUMN (A INTEGER)" pass,
    // while "ADD A INTEGER" stops with 30226. Action has to be set before this runs, since it
    // decides whether the names count as new.
    if (!Parenthesised) RaiseTokenOrEndExpected("(", Token(), 30226);
    ParseElements(Action == kAddColumns);
  };
  if (IsKeywordToken(Token(), kw::Add)) {
    NextToken();
    open_paren();
    if (IsKeywordToken(Token(), kw::Primary)) {
      Action = kAddPrimaryKey;
      ParseTablePrimaryKey();
    } else if (IsKeywordToken(Token(), kw::Foreign)) {
      Action = kAddForeignKey;
      ParseForeignKey();
    } else {
      Action = kAddColumns;
      if (IsKeywordToken(Token(), kw::Column)) {
        NextToken();
        open_paren();
      }
      column_list();
    }
  } else if (IsKeywordToken(Token(), kw::Alter) || IsKeywordToken(Token(), kw::Modify)) {
    Action = kModifyColumns;
    // Noted before the lexer moves on, because the word COLUMN may follow ALTER but not MODIFY.
    const bool alter = IsKeywordToken(Token(), kw::Alter);
    NextToken();
    if (alter && IsKeywordToken(Token(), kw::Column)) NextToken();
    open_paren();
    column_list();
  } else if (IsKeywordToken(Token(), kw::Drop)) {
    NextToken();
    open_paren();
    if (IsKeywordToken(Token(), kw::Constraint)) {
      Action = kDropConstraint;
      ExpectNextToken(kConstraintNameKinds, 11495, "Constraint name expected, but '%s' found at line %d, column %d");
      ConstraintName = Token().Text;
      NextToken();
      // The closing words are optional, and a missing one leaves ConstraintCascade as it was, just
      // as RESTRICT does. A closing parenthesis is left for the common check below.
      if (IsKeywordToken(Token(), kw::Cascade)) {
        ConstraintCascade = true;
        NextToken();
      } else if (IsKeywordToken(Token(), kw::Restrict)) {
        NextToken();
      } else if (Token().Kind != tktNone && Token().Kind != tktRightParenthesis) {
        RaiseTokenOrEndExpected("CASCADE or RESTRICT", Token(), 11496);
      }
    } else {
      Action = kDropColumns;
      if (IsKeywordToken(Token(), kw::Column)) NextToken();
      ParseNameList(DropColumns);
    }
  } else if (IsKeywordToken(Token(), kw::Rename)) {
    NextToken();
    // TO directly after RENAME means the table itself; otherwise a column name comes first, with
    // or without COLUMN. The old column name may be a bare reserved word.
    if (IsKeywordToken(Token(), kw::To)) {
      Action = kRenameTable;
      ExpectNextToken(kNameOrKeywordKinds, 30230, kTableNameExpected);
      NewTableName = Token().Text;
    } else {
      Action = kRenameColumn;
      if (IsKeywordToken(Token(), kw::Column)) NextToken();
      if (!IsTokenKindIn(Token().Kind, kNameOrKeywordKinds)) RaiseAtToken(kFieldNameExpected, Token(), 10408);
      OldColumnName = Token().Text;
      NextToken();
      if (!IsKeywordToken(Token(), kw::To)) RaiseTokenOrEndExpected("TO", Token(), 30352);
      // The new name, like a new column's, may not be a bare reserved word.
      ExpectNextToken(kNameKinds, 10408, kFieldNameExpected);
      NewColumnName = Token().Text;
    }
    // Both forms stop on the new name, so one step here brings them to the token that the final
    // checks expect.
    NextToken();
  } else {
    RaiseAtToken(kActionExpected, Token(), 30252);
  }
  if (Parenthesised) {
    if (Token().Kind != tktRightParenthesis) RaiseTokenOrEndExpected(")", Token(), 30229);
    NextToken();
  }
  // Nothing may follow a complete ALTER TABLE.
  CheckAtEnd(*this, 30246);
}

void TKRBDDLAlterTable::Execute(bool, bool&, bool) {
  RowsAffected = 0;
  // The run function is chosen by the static type here, so a derived statement that uses this
  // Execute runs as an ALTER TABLE.
  RunStatement(*this);
}

// ---- RENAME TABLE ----------------------------------------------------------------------------

TKRBDDLRenameTable::TKRBDDLRenameTable(TKRBLexer& lexer, TKRBSQLQueryContext& query)
    : TKRBDDLAlterTable(RenameTag{}, lexer, query) {
  // RenameTag picks a different base constructor from the one above, whose Parse call would read
  // the text as ALTER TABLE: while a base is being constructed, C++ does not dispatch to the
  // derived override.
  Parse();
}

void TKRBDDLRenameTable::Parse() {
  // Fills the same fields as "ALTER TABLE ... RENAME TO".
  Action = kRenameTable;
  // RENAME and an optional TABLE were consumed when the command was classified, so the table name
  // is already current and must be fetched without moving on.
  if (!GetToken()) RaiseEngineError("Blank SQL command", 30354);
  ParseTableName();
  if (!IsKeywordToken(Token(), kw::To)) RaiseTokenOrEndExpected("TO", Token(), 30355);
  ExpectNextToken(kNameOrKeywordKinds, 30230, kTableNameExpected);
  NewTableName = Token().Text;
  CheckEnd();
}

}  // namespace krb
