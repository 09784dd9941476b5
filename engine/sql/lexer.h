// The SQL lexer: a text of commands separated by ";" becomes one command at a time, each an
// array of tokens. Every SQL parser of the engine reads its tokens from here. With a parameter
// list the lexer resolves each ":name" while it reads and attaches a copy of the value.
//
// Reading rules worth knowing before changing anything:
// - Lines and columns count from 1 at the start of every command, not of the whole text.
// - A comment does not end a word or number written directly before it: "a/**/b" is one word.
// - A word goes on over "&", "#", quotes and "!": "a!=b" reads "a!", "=", "b".
// - "$FF" and "0xFF" are hexadecimal; the token text becomes the decimal value.
// - An empty command (";" with only blanks or comments before it) ends the text.
// - Keyword position 0 of the table never matches: that word stays a plain word.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/keywords.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/variant.h"

namespace krb {

class TKRBSQLParams;

enum TTokenKind : std::uint8_t {
  tktNone = 0,
  tktString = 1,  // a word, or an operator or other single character
  tktQuotedString = 2,
  tktBracketedString = 3,
  tktInt = 4,
  tktFloat = 5,
  tktReservedWord = 6,
  tktParameter = 7,
  tktLeftParenthesis = 8,
  tktRightParenthesis = 9,
  tktComma = 10,
  tktDot = 11,
  tktBackQuotedString = 12,
};

struct TToken {
  TTokenKind Kind = tktNone;
  bool HasColon = false;
  // Position in the keyword table for a reserved word, AnyKeyword (295) for every other token.
  std::int16_t KeywordID = AnyKeyword;
  // The word as written, a quoted text without delimiters, the decimal digits of a number,
  // a parameter's name without the colon.
  std::string Text;
  // A parameter's value when the lexer has a parameter list; owned by the lexer and valid
  // until its next command.
  TKRBVariant* Value = nullptr;
  std::uint32_t Line = 0;
  std::uint32_t Column = 0;
};

using TSQLCommand = std::vector<TToken>;

// A parser's current token, read in place from the lexer's command: moving on copies no token.
// Past the end of the command it is the token read last with kind tktNone (an error at the end
// names that token's line and column); only then is a token copied. It points into the
// lexer's command, so it is read only while that command is parsed (NextCommand and
// SetTokenCount replace the command; no statement reads its token once parsed).
class TKRBCurrentToken {
 public:
  TKRBCurrentToken() = default;
  TKRBCurrentToken(const TKRBCurrentToken& other) { *this = other; }
  TKRBCurrentToken& operator=(const TKRBCurrentToken& other) {
    if (this != &other) {
      end_ = other.end_;
      at_ = other.at_ == &other.end_ ? &end_ : other.at_;
    }
    return *this;
  }

  const TToken& Get() const { return *at_; }
  // Stands on `token`, or past the end when it is null; false past the end.
  bool Set(const TToken* token) {
    if (token != nullptr) {
      at_ = token;
      return true;
    }
    if (at_ != &end_) end_ = *at_;
    end_.Kind = tktNone;
    at_ = &end_;
    return false;
  }

 private:
  TToken end_;
  const TToken* at_ = &end_;
};

class TKRBLexer {
 public:
  // `params` may be null and is not owned.
  TKRBLexer(std::string sql_text, TKRBSQLParams* params);
  ~TKRBLexer();
  TKRBLexer(const TKRBLexer&) = delete;
  TKRBLexer& operator=(const TKRBLexer&) = delete;

  // Reads the next command; false when it holds no token (the text has ended).
  bool NextCommand();
  // Copies the current token; past the end only token.Kind becomes tktNone and false is returned.
  bool GetToken(TToken& token) const;
  // Moves on by one (also past the end) and copies the new current token.
  bool GetNextToken(TToken& token);
  // Copies the token after the current one without moving.
  bool PeekNextToken(TToken& token) const;
  std::int32_t GetPosition() const { return current_; }
  bool SetPosition(std::int32_t index, TToken& token);
  // The same moves for a parser's token read in place.
  bool GetToken(TKRBCurrentToken& token) const { return token.Set(TokenAt(current_)); }
  bool GetNextToken(TKRBCurrentToken& token) {
    ++current_;
    return GetToken(token);
  }
  bool SetPosition(std::int32_t index, TKRBCurrentToken& token) {
    current_ = index;
    return GetToken(token);
  }
  // The token after the current one, read in place; past the end an empty token of kind tktNone.
  const TToken& PeekNext() const;
  // The command's token at `index`; null outside the command.
  const TToken* TokenAt(std::int32_t index) const {
    return index >= 0 && index < TokenCount() ? &tokens_[static_cast<std::size_t>(index)] : nullptr;
  }
  // Cuts (or extends with empty tokens) the current command to `count` tokens and goes to the first.
  void SetTokenCount(std::int32_t count);

  std::int32_t CommandIndex() const { return command_index_; }
  std::int32_t TokenCount() const { return static_cast<std::int32_t>(tokens_.size()); }
  const TSQLCommand& Tokens() const { return tokens_; }
  const std::string& SQLText() const { return text_; }

 private:
  class Reader;

  std::string text_;
  TKRBSQLParams* params_;
  std::size_t read_pos_ = 0;
  std::int32_t command_index_ = -1;
  bool ended_ = false;
  TSQLCommand tokens_;
  std::vector<std::unique_ptr<TKRBVariant>> values_;
  std::int32_t current_ = 0;
};

// The token is the keyword `id`, or any keyword when id is AnyKeyword.
bool IsKeywordToken(const TToken& token, std::int32_t id);
// A quoted string with empty text ('').
bool IsEmptyStringToken(const TToken& token);
// Raises `code` "Unexpected end of SQL command found at line %d, column %d" at the token.
[[noreturn]] void RaiseEnd(const TToken& at, int code);
// Raises `code` "Token '%s' expected, but '%s' found at line %d, column %d" with `expected` and
// the token found.
[[noreturn]] void RaiseTokenExpected(std::string_view expected, const TToken& found, int code);
// The display name of a token kind ("tktNone" ... "tktBackQuotedString"); "" outside them.
const char* TokenKindName(TTokenKind kind);

// The keyword ids that the statement parsers test, from the keyword table.
namespace kw {
inline constexpr std::int16_t All = KeywordOf("ALL");
inline constexpr std::int16_t Alter = KeywordOf("ALTER");
inline constexpr std::int16_t As = KeywordOf("AS");
inline constexpr std::int16_t Asc = KeywordOf("ASC");
inline constexpr std::int16_t By = KeywordOf("BY");
inline constexpr std::int16_t Commit = KeywordOf("COMMIT");
inline constexpr std::int16_t Create = KeywordOf("CREATE");
inline constexpr std::int16_t Cross = KeywordOf("CROSS");
inline constexpr std::int16_t Delete = KeywordOf("DELETE");
inline constexpr std::int16_t Desc = KeywordOf("DESC");
inline constexpr std::int16_t Distinct = KeywordOf("DISTINCT");
inline constexpr std::int16_t Drop = KeywordOf("DROP");
inline constexpr std::int16_t From = KeywordOf("FROM");
inline constexpr std::int16_t Full = KeywordOf("FULL");
inline constexpr std::int16_t Group = KeywordOf("GROUP");
inline constexpr std::int16_t Having = KeywordOf("HAVING");
inline constexpr std::int16_t Inner = KeywordOf("INNER");
inline constexpr std::int16_t Insert = KeywordOf("INSERT");
inline constexpr std::int16_t Into = KeywordOf("INTO");
inline constexpr std::int16_t Join = KeywordOf("JOIN");
inline constexpr std::int16_t Left = KeywordOf("LEFT");
inline constexpr std::int16_t Memory = KeywordOf("MEMORY");
inline constexpr std::int16_t Natural = KeywordOf("NATURAL");
inline constexpr std::int16_t On = KeywordOf("ON");
inline constexpr std::int16_t Order = KeywordOf("ORDER");
inline constexpr std::int16_t Outer = KeywordOf("OUTER");
inline constexpr std::int16_t Right = KeywordOf("RIGHT");
inline constexpr std::int16_t Rollback = KeywordOf("ROLLBACK");
inline constexpr std::int16_t Select = KeywordOf("SELECT");
inline constexpr std::int16_t Start = KeywordOf("START");
inline constexpr std::int16_t Table = KeywordOf("TABLE");
inline constexpr std::int16_t Top = KeywordOf("TOP");
inline constexpr std::int16_t Unique = KeywordOf("UNIQUE");
inline constexpr std::int16_t Update = KeywordOf("UPDATE");
inline constexpr std::int16_t Using = KeywordOf("USING");
inline constexpr std::int16_t Where = KeywordOf("WHERE");
inline constexpr std::int16_t Password = KeywordOf("PASSWORD");
inline constexpr std::int16_t Index = KeywordOf("INDEX");
inline constexpr std::int16_t NoCase = KeywordOf("NOCASE");
inline constexpr std::int16_t Rename = KeywordOf("RENAME");
inline constexpr std::int16_t Database = KeywordOf("DATABASE");
inline constexpr std::int16_t Union = KeywordOf("UNION");
inline constexpr std::int16_t Except = KeywordOf("EXCEPT");
inline constexpr std::int16_t Minus = KeywordOf("MINUS");
inline constexpr std::int16_t Intersect = KeywordOf("INTERSECT");
inline constexpr std::int16_t Corresponding = KeywordOf("CORRESPONDING");
inline constexpr std::int16_t Set = KeywordOf("SET");
inline constexpr std::int16_t Values = KeywordOf("VALUES");
inline constexpr std::int16_t If = KeywordOf("IF");
inline constexpr std::int16_t File = KeywordOf("FILE");
inline constexpr std::int16_t MaxSessionsCount = KeywordOf("MAXSESSIONSCOUNT");
inline constexpr std::int16_t NoFlush = KeywordOf("NOFLUSH");
inline constexpr std::int16_t PageSize = KeywordOf("PAGESIZE");
inline constexpr std::int16_t Transaction = KeywordOf("TRANSACTION");
inline constexpr std::int16_t Work = KeywordOf("WORK");
inline constexpr std::int16_t Not = KeywordOf("NOT");
inline constexpr std::int16_t Exists = KeywordOf("EXISTS");
inline constexpr std::int16_t Action = KeywordOf("ACTION");
inline constexpr std::int16_t Add = KeywordOf("ADD");
inline constexpr std::int16_t BlobBlockSize = KeywordOf("BLOBBLOCKSIZE");
inline constexpr std::int16_t BlobCompressionAlgorithm = KeywordOf("BLOBCOMPRESSIONALGORITHM");
inline constexpr std::int16_t BlobCompressionMode = KeywordOf("BLOBCOMPRESSIONMODE");
inline constexpr std::int16_t Cascade = KeywordOf("CASCADE");
inline constexpr std::int16_t Case = KeywordOf("CASE");
inline constexpr std::int16_t Column = KeywordOf("COLUMN");
inline constexpr std::int16_t Constraint = KeywordOf("CONSTRAINT");
inline constexpr std::int16_t Cycled = KeywordOf("CYCLED");
inline constexpr std::int16_t Default = KeywordOf("DEFAULT");
inline constexpr std::int16_t Foreign = KeywordOf("FOREIGN");
inline constexpr std::int16_t Increment = KeywordOf("INCREMENT");
inline constexpr std::int16_t InitialValue = KeywordOf("INITIALVALUE");
inline constexpr std::int16_t Key = KeywordOf("KEY");
inline constexpr std::int16_t Match = KeywordOf("MATCH");
inline constexpr std::int16_t MaxValue = KeywordOf("MAXVALUE");
inline constexpr std::int16_t MinValue = KeywordOf("MINVALUE");
inline constexpr std::int16_t Modify = KeywordOf("MODIFY");
inline constexpr std::int16_t No = KeywordOf("NO");
inline constexpr std::int16_t NoCycled = KeywordOf("NOCYCLED");
inline constexpr std::int16_t NoMaxValue = KeywordOf("NOMAXVALUE");
inline constexpr std::int16_t NoMinValue = KeywordOf("NOMINVALUE");
inline constexpr std::int16_t Null = KeywordOf("NULL");
inline constexpr std::int16_t Partial = KeywordOf("PARTIAL");
inline constexpr std::int16_t Primary = KeywordOf("PRIMARY");
inline constexpr std::int16_t References = KeywordOf("REFERENCES");
inline constexpr std::int16_t Restrict = KeywordOf("RESTRICT");
inline constexpr std::int16_t To = KeywordOf("TO");
}  // namespace kw

}  // namespace krb
