/*
 * Turns a typed condition into SQL text made of listed column names, recognised operators and
 * parameter names, with the values kept apart. Tokens splits the trimmed text, and TParser reads
 * the tokens once from left to right, with Or calling And, And calling Factor, and Factor calling
 * Or again inside parentheses. All of them advance the same index and append to the same parameter
 * list. Input that fits no rule ends in Refuse, which throws.
 */
#include "app/catalogue/mixing_condition.h"

#include <array>
#include <cctype>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// Upper case, because Factor compares the typed name after Upper. A column missing here is
// refused.
constexpr std::array<const char*, 7> kColumns = {"KEY2_ABT",        "KEY2_GRUPPE", "KEY2_RASSE", "KEY2_FARBE",
                                                 "KEY2_GESCHLECHT", "KEY2_FOLGE",  "KEY1_AUSNR"};

// A Text token holds its value without the outer quotes and with doubled quotes reduced to one. A
// Word keeps its typed case, so messages can quote it as entered.
struct TToken {
  enum Kind { Word, Text, Number, Operator, Open, Close, End } kind;
  std::string text;
};

std::string Upper(std::string s) {
  // The cast is needed because toupper is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

[[noreturn]] void Refuse(const std::string& why) {
  throw rtl::Exception("Die Bedingung zum Mischen kann nicht verwendet werden: " + why);
}

std::vector<TToken> Tokens(const std::string& text) {
  std::vector<TToken> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalpha(c) || c == '_') {
      std::size_t j = i;
      while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
      tokens.push_back({TToken::Word, text.substr(i, j - i)});
      i = j;
    } else if (std::isdigit(c) || (c == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      // The first character is already known to be a digit, or a minus with a digit after it.
      // "12a" becomes the number 12 and the word a, which the parser then refuses.
      std::size_t j = i + 1;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      tokens.push_back({TToken::Number, text.substr(i, j - i)});
      i = j;
    } else if (c == '\'') {
      std::string value;
      std::size_t j = i + 1;
      for (;;) {
        // Checked before each read of text[j], so an unclosed text cannot run past the end.
        if (j >= text.size()) Refuse("ein Text ist nicht abgeschlossen");
        if (text[j] == '\'') {
          // A doubled quote stands for one quote and does not end the text: 'O''Neil' yields
          // O'Neil.
          if (j + 1 < text.size() && text[j + 1] == '\'') {
            value += '\'';
            j += 2;
            continue;
          }
          break;
        }
        value += text[j++];
      }
      tokens.push_back({TToken::Text, value});
      i = j + 1;
    } else if (c == '(' || c == ')') {
      tokens.push_back({c == '(' ? TToken::Open : TToken::Close, std::string(1, static_cast<char>(c))});
      ++i;
    } else if (c == '=' || c == '<' || c == '>') {
      std::string op(1, static_cast<char>(c));
      // Joins <=, <> and >= into one token; "=>" stays two tokens and is refused by Factor.
      if (i + 1 < text.size() && ((c == '<' && (text[i + 1] == '=' || text[i + 1] == '>')) || (c == '>' && text[i + 1] == '=')))
        op += text[i + 1];
      tokens.push_back({TToken::Operator, op});
      i += op.size();
    } else {
      Refuse("unerlaubtes Zeichen '" + std::string(1, static_cast<char>(c)) + "'");
    }
  }
  // Peek has no bounds check and relies on this token: the parser steps past other kinds only, so
  // the index stops here at the latest.
  tokens.push_back({TToken::End, {}});
  return tokens;
}

class TParser {
 public:
  explicit TParser(std::vector<TToken> tokens) : tokens_(std::move(tokens)) {}

  TMixingCondition Parse() {
    if (Peek().kind == TToken::Word && Upper(Peek().text) == "WHERE") ++at_;
    TMixingCondition condition;
    // The outer parentheses keep the condition one unit wherever it is placed in a statement.
    condition.sql = "(" + Or(condition.params) + ")";
    // Or stops at the first token it cannot use, so a leftover such as an extra ")" is caught
    // here.
    if (Peek().kind != TToken::End) Refuse("unerwartet '" + Peek().text + "'");
    return condition;
  }

 private:
  const TToken& Peek() const { return tokens_[at_]; }
  // Moves on only when the word matches, so a failed test leaves the token for the next rule.
  bool Keyword(const char* word) {
    if (Peek().kind == TToken::Word && Upper(Peek().text) == word) {
      ++at_;
      return true;
    }
    return false;
  }
  // Loosest binding: "a or b and c" groups as a or (b and c), as SQL itself reads the text
  // returned.
  std::string Or(TSqlParams& params) {
    std::string sql = And(params);
    while (Keyword("OR")) sql += " or " + And(params);
    return sql;
  }
  std::string And(TSqlParams& params) {
    std::string sql = Factor(params);
    while (Keyword("AND")) sql += " and " + Factor(params);
    return sql;
  }
  std::string Factor(TSqlParams& params) {
    if (Peek().kind == TToken::Open) {
      ++at_;
      // Keeps the typed grouping, which the flat text would otherwise lose.
      std::string sql = "(" + Or(params) + ")";
      if (Peek().kind != TToken::Close) Refuse("')' fehlt");
      ++at_;
      return sql;
    }
    if (Peek().kind != TToken::Word) Refuse("Spaltenname erwartet statt '" + Peek().text + "'");
    const std::string column = Upper(Peek().text);
    bool known = false;
    for (const char* c : kColumns) known = known || column == c;
    if (!known) Refuse("die Spalte '" + Peek().text + "' ist nicht erlaubt");
    ++at_;
    if (Peek().kind != TToken::Operator) Refuse("Vergleich erwartet statt '" + Peek().text + "'");
    const std::string op = Peek().text;
    ++at_;
    const TToken& value = Peek();
    if (value.kind != TToken::Text && value.kind != TToken::Number) Refuse("Wert erwartet statt '" + value.text + "'");
    if (column == "KEY1_AUSNR" && value.kind != TToken::Number) Refuse("KEY1_AUSNR verlangt eine Zahl");
    // Taken before the value is added, so names run w0, w1 and so on from left to right, across
    // nested parentheses too.
    const std::string name = "w" + std::to_string(params.size());
    params.push_back({name, value.text});
    ++at_;
    return column + " " + op + " :" + name;
  }

  std::vector<TToken> tokens_;
  std::size_t at_ = 0;
};

}  // namespace

TMixingCondition ParseMixingCondition(const std::string& text) {
  const std::string trimmed = rtl::Trim(text);
  // Compared after trimming and with exact case. A lone "where" is not empty: it reaches Factor,
  // which refuses it for the missing column name.
  if (trimmed.empty() || trimmed == kMixingConditionDefault) return {};
  return TParser(Tokens(trimmed)).Parse();
}

}  // namespace kw
