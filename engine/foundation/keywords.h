// The SQL keyword table, the one list of the words the lexer reads as keywords. A keyword's
// position in the table, counting from 0, is its token id; the order is fixed (not alphabetical
// in places) because ids are stored and compared as such: a new keyword goes at the end. A
// parser names the keywords it tests with KeywordOf (the statement parsers' in namespace kw of
// engine/sql/lexer.h); a word read at run time is looked up with KeywordId.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace krb {

inline constexpr std::int32_t SQLKeywordCount = 295;
// The id that stands for "any keyword" where a caller asks whether a token is a given keyword.
inline constexpr std::int32_t AnyKeyword = SQLKeywordCount;

inline constexpr std::array<std::string_view, SQLKeywordCount> SQLKeywords = {
    "ABSOLUTE", "ACTION", "ADD", "ALL", "ALLOCATE", "ALTER", "AND", "ANY",
    "ARE", "AS", "ASC", "ASSERTION", "AT", "AUTHORIZATION", "AVG", "BEGIN",
    "BETWEEN", "BIT", "BIT_LENGTH", "BOTH", "BY", "CASCADE", "CASCADED", "CASE",
    "CAST", "CATALOG", "CHAR", "CHARACTER", "CHAR_LENGTH", "CHARACTER_LENGTH", "CHECK", "CLOSE",
    "COALESCE", "COLLATE", "COLLATION", "COLUMN", "COMMIT", "CONNECT", "CONNECTION", "CONSTRAINT",
    "CONSTRAINTS", "CONTINUE", "CONVERT", "CORRESPONDING", "COUNT", "CREATE", "CROSS", "CURRENT",
    "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEALLOCATE",
    "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC",
    "DESCRIBE", "DESCRIPTOR", "DIAGNOSTICS", "DISCONNECT", "DISTINCT", "DOMAIN", "DOUBLE", "DROP",
    "ELSE", "END", "END-EXEC", "ESCAPE", "EXCEPT", "EXCEPTION", "EXEC", "EXECUTE",
    "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH", "FIRST", "FLOAT", "FOR",
    "FOREIGN", "FOUND", "FROM", "FULL", "GET", "GLOBAL", "GO", "GOTO",
    "GRANT", "GROUP", "HEX", "HAVING", "HOUR", "IDENTITY", "IF", "IMMEDIATE",
    "IN", "INDICATOR", "INITIALLY", "INNER", "INPUT", "INSENSITIVE", "INSERT", "INT",
    "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IS", "ISNULL", "ISOLATION", "JOIN",
    "KEY", "LANGUAGE", "LAST", "LEADING", "LEFT", "LEVEL", "LIKE", "LOCAL",
    "LOWER", "MATCH", "MAX", "MEMORY", "MIME64", "MIN", "MINUS", "MINUTE",
    "MODULE", "MONTH", "NAMES", "NATIONAL", "NATURAL", "NCHAR", "NEXT", "NO",
    "NOFLUSH", "NOT", "NULL", "NULLIF", "NUMERIC", "OCTET_LENGTH", "OF", "ON",
    "ONLY", "OPEN", "OPTION", "OR", "ORDER", "OUTER", "OUTPUT", "OVERLAPS",
    "PAD", "PARTIAL", "POSITION", "PRECISION", "PREPARE", "PRESERVE", "PRIMARY", "PRIOR",
    "PRIVILEGES", "PROCEDURE", "PUBLIC", "READ", "REAL", "REFERENCES", "RELATIVE", "RESTRICT",
    "REVOKE", "RIGHT", "ROLLBACK", "ROWS", "SCHEMA", "SCROLL", "SECOND", "SECTION",
    "SELECT", "SESSION", "SESSION_USER", "SET", "SIZE", "SMALLINT", "SOME", "SPACE",
    "SQL", "SQLCODE", "SQLERROR", "SQLSTATE", "START", "SUBSTRING", "SUM", "SYSTEM_USER",
    "TABLE", "TEMPORARY", "THEN", "TIME", "TIMESTAMP", "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "TO",
    "TOP", "TRAILING", "TRANSACTION", "TRANSLATE", "TRANSLATION", "TRIM", "TRUE", "UNION",
    "UNIQUE", "UNKNOWN", "UPDATE", "UPPER", "USAGE", "USER", "USING", "VALUE",
    "VALUES", "VARCHAR", "VARYING", "VIEW", "WHEN", "WHENEVER", "WHERE", "WITH",
    "WORK", "WRITE", "YEAR", "ZONE", "PASSWORD", "BLOBBLOCKSIZE", "BLOBCOMPRESSIONMODE", "BLOBCOMPRESSIONALGORITHM",
    "LASTAUTOINC", "MODIFY", "NEW", "INDEX", "NOCASE", "LTRIM", "RTRIM", "POS",
    "LENGTH", "SYSDATE", "NOW", "TOBLOB", "TODATE", "TOSTRING", "AUTOINDEXES", "NOAUTOINDEXES",
    "INCREMENT", "LASTVALUE", "MAXVALUE", "MINVALUE", "CYCLED", "NOMAXVALUE", "NOMINVALUE", "NOCYCLED",
    "INITIALVALUE", "RENAME", "QUARTER", "WEEKDAY", "DAYOFWEEK", "DAYNAME", "MONTHNAME", "MSECOND",
    "ABS", "CEILING", "CEIL", "FLOOR", "MOD", "POWER", "POW", "RANDOM",
    "RAND", "ROUND", "SIGN", "TRUNCATE", "TRUNC", "SHL", "SHR", "XOR",
    "DATABASE", "FILE", "PAGESIZE", "MAXSESSIONSCOUNT", "CUMSUM", "CUMPROD", "GROUP_CONCAT",
};

static_assert(
    [] {
      for (std::string_view word : SQLKeywords)
        if (word.empty()) return false;
      return true;
    }(),
    "every keyword id has its word");

// The id of a keyword named when compiling, as the parsers test for it: KeywordOf("SELECT"). A
// word that is no keyword does not compile.
consteval std::int16_t KeywordOf(std::string_view word) {
  for (std::size_t id = 0; id < SQLKeywords.size(); ++id)
    if (SQLKeywords[id] == word) return static_cast<std::int16_t>(id);
  throw "not an SQL keyword";
}

// The token id of `word`: the first entry that equals it upper-cased (ASCII), or -1 when the
// word is no keyword.
std::int32_t KeywordId(std::string_view word);

}  // namespace krb
