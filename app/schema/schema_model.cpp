/*
 * Interprets a small SQL dialect against tables held in memory, so schema scripts can be run and
 * their result inspected without a database engine. The text is cut into statements of tokens; a
 * runner then walks one statement with a cursor and changes the model's tables, or returns rows
 * for a SELECT. An executor maps aliases to models, records the calls, can fail a chosen one, and
 * keeps copies of whole models to serve as transactions. Errors travel as rtl::Exception, and
 * statements that ran before an error stay applied unless a rollback restores the copy.
 */
#include "app/schema/schema_model.h"

#include <algorithm>
#include <cctype>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf8_string.h"

namespace kw::schema {
namespace {

// Works byte by byte; the cast is needed because toupper is undefined for negative char values. In
// the "C" locale the UTF-8 bytes of an umlaut stay unchanged, so names that differ in Ä and ä are
// then different names.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool Same(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// Being noreturn, it may end a function or a switch case that would otherwise need a return value,
// as in Value.
[[noreturn]] void Fail(const std::string& text) { throw rtl::Exception(text); }

// Strings are stored without their quotes and parameters without their colon, so the kind is what
// separates the string 'NULL' from the word NULL.
struct TToken {
  enum Kind { kWord, kNumber, kString, kParam, kSymbol, kEnd } kind = kEnd;
  std::string text;
};

// Splits a script into statements of tokens; block comments are skipped.
std::vector<std::vector<TToken>> Tokenize(const std::string& sql) {
  // Starts with one empty statement so that back() is valid before the first token.
  std::vector<std::vector<TToken>> statements(1);
  std::size_t i = 0;
  while (i < sql.size()) {
    // The unsigned value is required by the isspace family and makes the test for bytes from 0x80
    // upwards work.
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (sql.compare(i, 2, "/*") == 0) {
      const std::size_t end = sql.find("*/", i + 2);
      if (end == std::string::npos) Fail("Unterminated comment");
      i = end + 2;
    } else if (c == ';') {
      statements.emplace_back();
      ++i;
    } else if (c == '\'') {
      std::string text;
      ++i;
      while (true) {
        if (i >= sql.size()) Fail("Unterminated string");
        if (sql[i] == '\'') {
          // A doubled quote stands for one quote inside the text: 'O''Neil' becomes O'Neil.
          // Semicolons and comment marks met in this loop are plain text too.
          if (i + 1 < sql.size() && sql[i + 1] == '\'') {
            text += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += sql[i++];
      }
      statements.back().push_back({TToken::kString, text});
    } else if (c == ':' && i + 1 < sql.size() && (std::isalpha(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '_')) {
      std::size_t j = i + 1;
      while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_')) ++j;
      statements.back().push_back({TToken::kParam, sql.substr(i + 1, j - i - 1)});
      i = j;
    } else if (std::isdigit(c) || (c == '-' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
      // A minus directly before a digit belongs to the number, so "a-1" yields the word a and the
      // number -1.
      std::size_t j = i + 1;
      while (j < sql.size() && (std::isdigit(static_cast<unsigned char>(sql[j])) || sql[j] == '.')) ++j;
      statements.back().push_back({TToken::kNumber, sql.substr(i, j - i)});
      i = j;
    } else if (std::isalpha(c) || c == '_' || c >= 0x80) {
      // Bytes from 0x80 upwards count as letters, which keeps names with UTF-8 umlauts in one
      // token.
      std::size_t j = i;
      while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' ||
                                static_cast<unsigned char>(sql[j]) >= 0x80))
        ++j;
      statements.back().push_back({TToken::kWord, sql.substr(i, j - i)});
      i = j;
    } else {
      // Symbols are single characters, so "<=" arrives as two tokens.
      statements.back().push_back({TToken::kSymbol, std::string(1, static_cast<char>(c))});
      ++i;
    }
  }
  // Empty statements come from a trailing or doubled semicolon or from text holding just comments.
  // With them gone, each runner has at least one token.
  std::erase_if(statements, [](const std::vector<TToken>& s) { return s.empty(); });
  return statements;
}

// The comparison is exact, so the caller must pass the type in upper case. Other marks a type the
// model does not know, which ColumnDefinition rejects.
TFamily FamilyOf(const std::string& type) {
  static const char* kText[] = {"CHAR", "FIXEDCHAR", "STRING", "VARCHAR", "VARCHAR2"};
  static const char* kInt[] = {"INTEGER", "SMALLINT", "SIGNEDINT16", "SIGNEDINT32", "LARGEINT", "INT64",
                               "SHORTINT", "BYTE", "WORD", "CARDINAL", "AUTOINC"};
  static const char* kFloat[] = {"FLOAT", "DOUBLE", "SINGLE", "EXTENDED", "CURRENCY", "MONEY"};
  static const char* kBlob[] = {"BLOB", "MEMO", "CLOB", "GRAPHIC", "FORMATTEDMEMO"};
  for (const char* t : kText)
    if (type == t) return TFamily::Text;
  for (const char* t : kInt)
    if (type == t) return TFamily::Int;
  for (const char* t : kFloat)
    if (type == t) return TFamily::Float;
  for (const char* t : kBlob)
    if (type == t) return TFamily::Blob;
  return TFamily::Other;
}

}  // namespace

// With no default label, compilers can warn when a new family is missing here.
const char* FamilyName(TFamily family) {
  switch (family) {
    case TFamily::Int: return "int";
    case TFamily::Float: return "float";
    case TFamily::Text: return "text";
    case TFamily::Blob: return "blob";
    case TFamily::Other: break;
  }
  return "other";
}

// The index is also the position of the column's value in each row, since rows and columns are
// kept parallel. Returns -1 when there is no such column.
int TModelTable::ColumnIndex(const std::string& column) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (Same(columns[i].name, column)) return static_cast<int>(i);
  return -1;
}

// The pointer leads into the columns vector, so it must not be kept across a change to the table's
// columns.
const TModelColumn* TModelTable::Column(const std::string& column) const {
  const int i = ColumnIndex(column);
  return i < 0 ? nullptr : &columns[i];
}

// The pointer leads into tables_, so creating or dropping a table can invalidate it.
const TModelTable* TSchemaModel::Table(const std::string& name) const {
  for (const TModelTable& t : tables_)
    if (Same(t.name, name)) return &t;
  return nullptr;
}

// Casting const away is allowed here because this overload is called on a model that is not const.
TModelTable* TSchemaModel::Table(const std::string& name) {
  return const_cast<TModelTable*>(static_cast<const TSchemaModel*>(this)->Table(name));
}

// Reads and runs one statement.
class TStatementRunner {
 public:
  // Keeps references only, so the model, tokens and parameters must outlive the runner. The
  // callers use it as a temporary within one expression.
  TStatementRunner(TSchemaModel& model, const std::vector<TToken>& tokens, const TSqlParams& params)
      : model_(model), tokens_(tokens), params_(params) {}

  // Chooses the handler by the leading words. A known verb with an unknown object also reaches the
  // final Fail: CREATE VIEW is reported as "Unsupported statement: CREATE".
  void Run() {
    const std::string verb = Upper(Word());
    if (verb == "CREATE") {
      const std::string what = Upper(Word());
      if (what == "TABLE") return CreateTable();
      if (what == "UNIQUE") {
        Expect("INDEX");
        return CreateIndex(true);
      }
      if (what == "INDEX") return CreateIndex(false);
    } else if (verb == "DROP") {
      const std::string what = Upper(Word());
      if (what == "TABLE") return DropTable();
      if (what == "INDEX") return DropIndex();
    } else if (verb == "ALTER") {
      Expect("TABLE");
      return AlterTable();
    } else if (verb == "INSERT") {
      return Insert();
    } else if (verb == "UPDATE") {
      return Update();
    } else if (verb == "START" || verb == "COMMIT") {
      // The model applies each statement at once: a script that runs through ends as it would
      // with its transaction committed.
      if (verb == "START") Expect("TRANSACTION");
      return;
    } else if (verb == "DELETE") {
      Expect("FROM");
      TModelTable& t = ExistingTable(Word());
      t.rows.clear();
      return;
    }
    Fail("Unsupported statement: " + verb);
  }

  std::vector<TSqlRow> Select() {
    if (!Same(Word(), "SELECT")) Fail("SELECT expected");
    std::vector<std::string> names;
    bool star = false;
    if (Peek("*")) {
      ++pos_;
      star = true;
    } else {
      names = NameList();
    }
    Expect("FROM");
    const TModelTable* t = model_.Table(Word());
    // Word has already moved the cursor on, so the name just read is at pos_ - 1.
    if (!t) Fail("Table '" + tokens_[pos_ - 1].text + "' not found");
    std::vector<int> cols;
    if (star) {
      for (std::size_t i = 0; i < t->columns.size(); ++i) cols.push_back(static_cast<int>(i));
    } else {
      // Positions are resolved once, before the rows are read, and values come out in the order
      // the names were asked for. An unknown field fails even when the table is empty.
      for (const std::string& n : names) {
        const int i = t->ColumnIndex(n);
        if (i < 0) Fail("Field '" + n + "' not found");
        cols.push_back(i);
      }
    }
    std::vector<TSqlRow> rows;
    for (const TModelRow& r : t->rows) {
      TSqlRow out;
      for (int i : cols) out.push_back(r[i].value_or(""));
      rows.push_back(std::move(out));
    }
    return rows;
  }

 private:
  bool AtEnd() const { return pos_ >= tokens_.size(); }
  // Looks ahead without consuming. String tokens never match, so a literal ',' or 'WHERE' is not
  // mistaken for syntax.
  bool Peek(const std::string& text) const { return !AtEnd() && Same(tokens_[pos_].text, text) && tokens_[pos_].kind != TToken::kString; }
  // The reference points into tokens_ and stays valid while the cursor moves on.
  const TToken& Next() {
    if (AtEnd()) Fail("Unexpected end of SQL command");
    return tokens_[pos_++];
  }
  // Keywords are not reserved: any word token passes as a name, while strings, numbers and symbols
  // are refused.
  std::string Word() {
    const TToken& t = Next();
    if (t.kind != TToken::kWord) Fail("Name expected, but '" + t.text + "' found");
    return t.text;
  }
  void Expect(const std::string& text) {
    const TToken& t = Next();
    if (!Same(t.text, text)) Fail("Token '" + text + "' expected, but '" + t.text + "' found");
  }
  // Needs at least one name and stops at the first token that is not a comma, leaving a closing
  // parenthesis to the caller.
  std::vector<std::string> NameList() {
    std::vector<std::string> names{Word()};
    while (Peek(",")) {
      ++pos_;
      names.push_back(Word());
    }
    return names;
  }
  // A value: a literal, a parameter, NULL or (in UPDATE) a column of the row.
  std::optional<std::string> Value(const TModelTable* t, const TModelRow* row) {
    const TToken& tok = Next();
    switch (tok.kind) {
      // An empty text is stored as NULL, here and for parameters below, so a NOT NULL column
      // refuses both.
      case TToken::kString: return tok.text.empty() ? std::nullopt : std::optional<std::string>(tok.text);
      case TToken::kNumber: return tok.text;
      case TToken::kParam:
        // The first parameter with a matching name wins. One that is missing raises an error
        // instead of counting as NULL, and since Fail does not return, control cannot run into the
        // next case.
        for (const auto& [name, value] : params_)
          if (Same(name, tok.text)) return value.empty() ? std::nullopt : std::optional<std::string>(value);
        Fail("Parameter '" + tok.text + "' not found");
      case TToken::kWord:
        if (Same(tok.text, "NULL")) return std::nullopt;
        // INSERT passes null pointers, so there a word other than NULL is refused. UPDATE passes
        // the row as it was before the statement's assignments.
        if (t && row) {
          const int i = t->ColumnIndex(tok.text);
          if (i < 0) Fail("Field '" + tok.text + "' not found");
          return (*row)[i];
        }
        break;
      default: break;
    }
    Fail("Value expected, but '" + tok.text + "' found");
  }
  // The reference is good for the current statement, as long as that statement adds or removes no
  // table.
  TModelTable& ExistingTable(const std::string& name) {
    TModelTable* t = model_.Table(name);
    if (!t) Fail("Table '" + name + "' not found");
    return *t;
  }

  // Reads a name, a type, an optional size and then options. "Name VARCHAR(30) NOT NULL" gives
  // family Text, size 30 and not_null true; a text type without a size fails.
  TModelColumn ColumnDefinition() {
    TModelColumn c;
    c.name = Word();
    c.type = Upper(Word());
    c.family = FamilyOf(c.type);
    if (c.family == TFamily::Other) Fail("Unknown field type '" + c.type + "'");
    if (Peek("(")) {
      ++pos_;
      const TToken& n = Next();
      if (n.kind != TToken::kNumber) Fail("Decimal constant expected, but '" + n.text + "' found");
      c.size = std::stoi(n.text);
      Expect(")");
    } else if (c.family == TFamily::Text) {
      Fail("'(' symbol expected");
    }
    // Stops before the comma or closing parenthesis, which the caller consumes. Options other than
    // NOT NULL are read past without effect and must be plain words.
    while (!AtEnd() && !Peek(",") && !Peek(")")) {
      const std::string option = Upper(Word());
      if (option == "NOT") {
        Expect("NULL");
        c.not_null = true;
      }
    }
    return c;
  }

  // The table is assembled in a local and joins the model as the last step, so a statement that
  // fails leaves the model as it was.
  void CreateTable() {
    const std::string name = Word();
    if (model_.Table(name)) Fail("Cannot create table. Table '" + name + "' already exists");
    TModelTable t;
    t.name = name;
    Expect("(");
    while (true) {
      if (Peek("PRIMARY")) {
        ++pos_;
        Expect("KEY");
        Expect("(");
        t.primary_key = NameList();
        Expect(")");
      } else {
        TModelColumn c = ColumnDefinition();
        if (t.ColumnIndex(c.name) >= 0) Fail("Field by name '" + c.name + "' already exists");
        t.columns.push_back(c);
      }
      if (Peek(",")) {
        ++pos_;
        continue;
      }
      Expect(")");
      break;
    }
    if (!AtEnd()) Fail("Unexpected token '" + tokens_[pos_].text + "'");
    // Checked after the whole list is read, because the PRIMARY KEY clause may stand before the
    // columns it names.
    for (const std::string& k : t.primary_key)
      if (t.ColumnIndex(k) < 0) Fail("Field '" + k + "' not found");
    model_.tables_.push_back(std::move(t));
  }

  // Index names are unique within their table, not across tables. The statement is read and its
  // columns checked before the name is compared, so an unknown field fails even with IF NOT
  // EXISTS.
  void CreateIndex(bool unique) {
    bool if_not_exists = false;
    if (Peek("IF")) {
      ++pos_;
      Expect("NOT");
      Expect("EXISTS");
      if_not_exists = true;
    }
    TModelIndex index;
    index.name = Word();
    index.unique = unique;
    Expect("ON");
    TModelTable& t = ExistingTable(Word());
    Expect("(");
    while (true) {
      const std::string column = Word();
      if (t.ColumnIndex(column) < 0) Fail("Field '" + column + "' not found");
      // The sort and case words that may follow are read past and not recorded in the index.
      index.columns.push_back(column);
      while (Peek("ASC") || Peek("DESC") || Peek("CASE") || Peek("NOCASE")) ++pos_;
      if (Peek(",")) {
        ++pos_;
        continue;
      }
      Expect(")");
      break;
    }
    for (const TModelIndex& other : t.indexes)
      if (Same(other.name, index.name)) {
        // The existing index stays as it is, even if its columns differ from those just read.
        if (if_not_exists) return;
        Fail("Index '" + index.name + "' already exists");
      }
    t.indexes.push_back(std::move(index));
  }

  // A name that is not found removes nothing and raises no error. Rows and indexes go with the
  // table, which owns them.
  void DropTable() {
    const std::string name = Word();
    std::erase_if(model_.tables_, [&](const TModelTable& t) { return Same(t.name, name); });
  }

  // Expects Table.Index, which the tokenizer delivers as word, symbol, word. An unknown table is
  // an error, an unknown index is not.
  void DropIndex() {
    TModelTable& t = ExistingTable(Word());
    Expect(".");
    const std::string name = Word();
    std::erase_if(t.indexes, [&](const TModelIndex& i) { return Same(i.name, name); });
  }

  void AlterTable() {
    TModelTable& t = ExistingTable(Word());
    const std::string action = Upper(Word());
    bool parenthesised = false;
    if (Peek("(")) {
      ++pos_;
      parenthesised = true;
    }
    if (Peek("COLUMN")) ++pos_;
    if (action == "ADD") {
      if (!parenthesised) Fail("Token '(' expected");
      // New columns are collected first, so an error in a later definition leaves the table
      // unchanged.
      std::vector<TModelColumn> added;
      while (true) {
        TModelColumn c = ColumnDefinition();
        if (t.ColumnIndex(c.name) >= 0) Fail("Error altering teble: 'Field by name '" + c.name + "' already exists'");
        added.push_back(c);
        if (Peek(",")) {
          ++pos_;
          continue;
        }
        break;
      }
      for (const TModelColumn& c : added) {
        t.columns.push_back(c);
        // Each existing row gets a NULL at its end, which keeps its length equal to the number of
        // columns.
        for (TModelRow& r : t.rows) r.emplace_back();
      }
    } else if (action == "DROP") {
      for (const std::string& name : NameList()) {
        // Looked up anew for each name because every erase shifts the later columns: dropping B
        // from A, B, C moves C from 2 to 1.
        const int i = t.ColumnIndex(name);
        if (i < 0) Fail("Error altering teble: 'Field '" + name + "' not found'");
        // A column cannot go while an index uses it, so a script has to drop the index first.
        for (const TModelIndex& index : t.indexes)
          if (std::any_of(index.columns.begin(), index.columns.end(), [&](const std::string& c) { return Same(c, name); }))
            Fail("Error altering teble: 'Field '" + name + "' is used by index " + index.name + "'");
        t.columns.erase(t.columns.begin() + i);
        // The value has to leave each row at the same position, or later columns would read their
        // neighbour's values.
        for (TModelRow& r : t.rows) r.erase(r.begin() + i);
      }
    } else if (action == "MODIFY") {
      if (!parenthesised) Fail("Token '(' expected");
      while (true) {
        const TModelColumn c = ColumnDefinition();
        const int i = t.ColumnIndex(c.name);
        if (i < 0) Fail("Error altering teble: 'Field '" + c.name + "' not found'");
        // The new definition replaces the old one whole, so a NOT NULL that is not repeated is
        // lost. The column keeps its position and the rows keep their values.
        t.columns[static_cast<std::size_t>(i)] = c;
        if (!Peek(",")) break;
        ++pos_;
      }
    } else {
      Fail("ADD, DROP or ALTER keyword expected, but '" + action + "' found");
    }
  }

  void Insert() {
    Expect("INTO");
    TModelTable& t = ExistingTable(Word());
    Expect("(");
    const std::vector<std::string> names = NameList();
    Expect(")");
    Expect("VALUES");
    Expect("(");
    // All values start as NULL, so a column the statement does not name stays NULL and fails in
    // Store if it is NOT NULL.
    TModelRow row(t.columns.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Names and values pair up by position. With two names and one value this finds ")" instead
      // of a comma and fails; a surplus value fails at the closing parenthesis below.
      if (i > 0) Expect(",");
      const int c = t.ColumnIndex(names[i]);
      if (c < 0) Fail("Field '" + names[i] + "' not found");
      row[c] = Value(nullptr, nullptr);
    }
    Expect(")");
    // Has to come before the push: it may shorten texts in the row, and a row it refuses must not
    // enter the table.
    Store(t, row);
    t.rows.push_back(std::move(row));
  }

  // Checks a row's values against the columns: a text longer than its column is cut, as the
  // engine stores it (the size counts characters), and noted; a NOT NULL column must have a value.
  void Store(const TModelTable& t, TModelRow& row) {
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      const TModelColumn& c = t.columns[i];
      if (!row[i] && c.not_null) Fail("Field '" + c.name + "' must have a value");
      if (row[i] && c.family == TFamily::Text && c.size > 0 &&
          rtl::Utf8Length(*row[i]) > static_cast<std::size_t>(c.size)) {
        // Noted before the cut so that the full text is kept: for size 3, 'Dackel' is stored as
        // 'Dac' while the note still ends in Dackel.
        model_.cut_texts_.push_back(t.name + "." + c.name + ": " + *row[i]);
        *row[i] = rtl::Utf8LeftStr(*row[i], c.size);
      }
    }
  }

  // The assignments are parsed again for every row, because a value may name a column of that row.
  // For a table without rows nothing after SET is read, so mistakes there go unreported.
  void Update() {
    TModelTable& t = ExistingTable(Word());
    Expect("SET");
    const std::size_t assignments = pos_;
    // Find the WHERE by walking the assignments once.
    for (TModelRow& row : t.rows) {
      pos_ = assignments;
      TModelRow changed = row;
      while (true) {
        const int c = t.ColumnIndex(Word());
        if (c < 0) Fail("Field '" + tokens_[pos_ - 1].text + "' not found");
        Expect("=");
        // Reads from the old row and writes to the copy, so "SET A = B, B = A" swaps the two
        // values.
        changed[c] = Value(&t, &row);
        if (Peek(",")) {
          ++pos_;
          continue;
        }
        break;
      }
      bool match = true;
      if (Peek("WHERE")) {
        ++pos_;
        const int c = t.ColumnIndex(Word());
        if (c < 0) Fail("Field '" + tokens_[pos_ - 1].text + "' not found");
        Expect("=");
        // Compares the stored texts exactly, so 1 and 1.0 differ.
        match = row[c] == Value(&t, &row);
      }
      if (match) {
        // Runs for matching rows only, so a row the WHERE leaves out is neither checked nor noted
        // as cut.
        Store(t, changed);
        row = std::move(changed);
      }
    }
  }

  TSchemaModel& model_;
  const std::vector<TToken>& tokens_;
  const TSqlParams& params_;
  // Index of the next unread token.
  std::size_t pos_ = 0;
};

// The whole text is tokenized before the first statement runs, so an unterminated string or
// comment changes nothing. A statement that fails later leaves the earlier ones applied.
void TSchemaModel::Run(const std::string& sql, const TSqlParams& params) {
  for (const std::vector<TToken>& statement : Tokenize(sql)) TStatementRunner(*this, statement, params).Run();
}

std::vector<TSqlRow> TSchemaModel::Select(const std::string& sql, const TSqlParams& params) const {
  const auto statements = Tokenize(sql);
  if (statements.size() != 1) Fail("One SELECT expected");
  // The cast serves the runner's constructor, which takes a mutable model; the runner's Select
  // only reads from it, and must keep doing so.
  return TStatementRunner(const_cast<TSchemaModel&>(*this), statements[0], params).Select();
}

TSchemaModel& TModelExecutor::Model(const std::string& alias) {
  const auto it = models_.find(alias);
  if (it == models_.end()) Fail("Cannot open database '" + alias + "'");
  return *it->second;
}

// The call is counted and logged before a failure is injected, so a failed call shows up in
// executed although none of it ran. Numbers count calls from 1, not the statements inside a
// script: 3 fails the third call.
void TModelExecutor::Execute(const std::string& alias, const std::string& sql, const TSqlParams& params) {
  ++executes;
  executed.push_back(sql);
  if (executes == fail_execute_number ||
      (!fail_execute_containing.empty() && sql.find(fail_execute_containing) != std::string::npos))
    Fail("Injected failure of statement " + std::to_string(executes));
  // A script runs statement after statement, as the engine runs it: a failure keeps the earlier ones.
  Model(alias).Run(sql, params);
}

// Answers whether the SELECT can run. An unknown alias, table or field all give false; exceptions
// of types outside rtl::Exception pass through.
bool TModelExecutor::Probe(const std::string& alias, const std::string& select) {
  ++probes;
  try {
    Model(alias).Select(select);
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

// A missing alias or table gives nullopt instead of an exception. Sizes are reported for text
// columns only: VARCHAR(30) gives 30, FLOAT gives 0.
std::optional<std::vector<TColumnInfo>> TModelExecutor::Columns(const std::string& alias, const std::string& table) {
  ++probes;
  const auto it = models_.find(alias);
  if (it == models_.end()) return std::nullopt;
  const TModelTable* t = it->second->Table(table);
  if (!t) return std::nullopt;
  std::vector<TColumnInfo> out;
  for (const TModelColumn& c : t->columns) out.push_back({c.name, c.family == TFamily::Text ? c.size : 0});
  return out;
}

// Counted as a probe too, but errors reach the caller, unlike in Probe.
std::vector<TSqlRow> TModelExecutor::Query(const std::string& alias, const std::string& select,
                                           const TSqlParams& params) {
  ++probes;
  return Model(alias).Select(select, params);
}

// Copies the whole model; later statements then change the live one directly. Each alias can have
// one open transaction, so they do not nest.
void TModelExecutor::StartTransaction(const std::string& alias) {
  if (InTransaction(alias)) Fail("Transaction already started in database '" + alias + "'");
  snapshots_.emplace(alias, Model(alias));
}

// The changes are already in the model, so discarding the copy is all that is needed.
void TModelExecutor::Commit(const std::string& alias) {
  if (!InTransaction(alias)) Fail("Transaction is not started in database '" + alias + "'");
  snapshots_.erase(alias);
}

void TModelExecutor::Rollback(const std::string& alias) {
  const auto it = snapshots_.find(alias);
  if (it == snapshots_.end()) Fail("Transaction is not started in database '" + alias + "'");
  ++rollbacks;
  // Assigns into the existing object, so models_ still refers to the same model, and does so
  // before the erase destroys the copy. The call counters and the executed log are not rolled
  // back.
  Model(alias) = it->second;
  snapshots_.erase(it);
}

}  // namespace kw::schema
