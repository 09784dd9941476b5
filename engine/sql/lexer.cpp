/*
 * Splits an SQL script into commands and each command into tokens, which a caller then walks by
 * position. NextCommand hands the text to a Reader, which starts where the last command ended and
 * appends tokens to the lexer's array up to the next semicolon outside quotes and comments. A
 * token is opened with a provisional kind, grows as characters are read, and gets its final kind,
 * number text or parameter value when it is closed. NextCommand comes before any fetching of
 * tokens, and it replaces the previous command's tokens and parameter values.
 */
#include "engine/sql/lexer.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/base/krb_exception.h"
#include "engine/foundation/keywords.h"
#include "engine/sql/sql_params.h"
#include "platform/rtl/codepage.h"

namespace krb {

namespace {

// Indexed directly by TTokenKind, so the entries must stay in the enum's order; a kind added after
// tktBackQuotedString also needs the bound in TokenKindName moved.
constexpr const char* TokenKindNames[] = {
    "tktNone",         "tktString",          "tktQuotedString",     "tktBracketedString", "tktInt",
    "tktFloat",        "tktReservedWord",    "tktParameter",        "tktLeftParenthesis", "tktRightParenthesis",
    "tktComma",        "tktDot",             "tktBackQuotedString",
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// ASCII only, whatever the locale. Other bytes, such as those of an umlaut, still join an open
// word, but one at a time through AppendToOpen.
bool IsWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_';
}
bool IsHexLetter(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexDigitValue(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

// Reads one command from the lexer's read position.
class TKRBLexer::Reader {
 public:
  explicit Reader(TKRBLexer& lexer) : lx_(lexer), text_(lexer.text_), pos_(lexer.read_pos_) {}

  bool Read() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ';') {
        Advance();
        break;
      }
      if (c == '-' && Next() == '-') {
        while (pos_ < text_.size() && text_[pos_] != '\n') Advance();
        if (pos_ < text_.size()) Advance();
        continue;
      }
      if (c == '/' && Next() == '*') {
        Advance();
        Advance();
        while (pos_ < text_.size() && !(text_[pos_] == '*' && Next() == '/')) Advance();
        if (pos_ < text_.size()) {
          Advance();
          Advance();
        }
        continue;
      }
      if (IsBlank(c)) {
        Finish();
        Advance();
        continue;
      }
      if (open_ && tok_->Kind == tktString && IsWordCharacter(c)) {
        AppendWord();
        continue;
      }
      if (open_ && !EndsOpenToken(c)) {
        AppendToOpen(c);
        continue;
      }
      Finish();
      StartToken();
    }
    // The loop leaves the last token open when it stops at a semicolon or at the end of the text.
    Finish();
    // Stored before the checks below can raise, so the next NextCommand goes on after this command
    // rather than reading it again.
    lx_.read_pos_ = pos_;
    if (depth_ > 0)
      RaiseEngineError("Missing symbol ')' at line %d, column %d", {left_line_, left_column_}, 30059);
    if (depth_ < 0)
      RaiseEngineError("Unexpected symbol ')' found at line %d, column %d", {right_line_, right_column_}, 30060);
    if (unterminated_)
      RaiseEngineError("Unterminated string at line %d, column %d", {unterminated_line_, unterminated_column_},
                       30061);
    return has_token_;
  }

 private:
  char Next() const { return pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0'; }

  // Consumes one character, keeping line and column.
  void Advance() {
    // A carriage return does not move the column, so CRLF and LF line ends give the same
    // positions.
    const char c = text_[pos_++];
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if (c != '\r') {
      ++column_;
    }
  }

  bool EndsOpenToken(char c) const {
    switch (c) {
      case '>': case '<': case '=': case '(': case ')': case ',': case '/': case '*': case ':': case '|':
        return true;
      default: break;
    }
    const bool number = tok_->Kind == tktInt || tok_->Kind == tktFloat;
    // A dot stays open only for a digit: .5 goes on as a number, while a.b gives the three tokens
    // a, dot and b.
    if (tok_->Kind == tktDot && !IsDigit(c)) return true;
    if (c == '.') return !number;
    if (c == '+' || c == '-') {
      if (tok_->Kind == tktString) return true;
      // A sign belongs to a number only right after an exponent letter: 1e-5 is one token, 1-5 is
      // three.
      if (number) {
        const char before = tok_->Text.empty() ? '\0' : tok_->Text.back();
        return !(before == 'E' || before == 'e');
      }
    }
    return false;
  }

  // The rest of a word's letters, digits and underscores at once (none of them ends a word or
  // needs more than AppendToOpen's plain append).
  void AppendWord() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsWordCharacter(text_[pos_])) ++pos_;
    tok_->Text.append(text_, start, pos_ - start);
    // A word holds no line break, so adding its length to the column equals calling Advance for
    // each character.
    column_ += static_cast<std::uint32_t>(pos_ - start);
  }

  void AppendToOpen(char c) {
    if (tok_->Kind == tktDot) {  // a fraction written without its leading zero
      // Provisional: Finish makes it tktFloat when it finds the dot in the text.
      tok_->Kind = tktInt;
    }
    if (tok_->Kind == tktInt || tok_->Kind == tktFloat) {
      if (!IsDigit(c) && c != '.') {
        // The prefix 0x is dropped from the text so that Finish converts the hex digits alone:
        // 0x1F leaves 1F and becomes 31.
        if (c == 'x') {
          tok_->Text.clear();
          hex_ = true;
          Advance();
          return;
        }
        if (!IsHexLetter(c) && c != '+' && c != '-')
          RaiseEngineError("Invalid numeric symbol '%s' at line %d, column %d",
                           {std::string(1, c), line_, column_}, 30062);
      }
    }
    tok_->Text += c;
    Advance();
  }

  // Opens a token in its place at the end of the command's array.
  void Begin(TTokenKind kind) {
    if (!has_token_) {
      has_token_ = true;
      lx_.tokens_.clear();
      lx_.tokens_.reserve(16);
    }
    // Growing the array may move its tokens, so tok_ is set anew here and no pointer to an earlier
    // token is kept.
    tok_ = &lx_.tokens_.emplace_back();
    tok_->Kind = kind;
    tok_->Line = line_;
    tok_->Column = column_;
    hex_ = false;
    open_ = true;
  }

  // Starts a token at the current character (which is no blank and starts no comment).
  void StartToken() {
    char c = text_[pos_];
    Begin(tktString);
    if (c == ':') {
      tok_->HasColon = true;
      tok_->Text = ":";
      Advance();
      if (pos_ >= text_.size()) return;
      c = text_[pos_];
      if (IsBlank(c) || c == ';') return;
      tok_->Text += c;
      if (c == '\'' || c == '"' || c == '`' || c == '[') {
        // The quote is no part of the name: for :"my name" only the colon is left here, ReadQuoted
        // adds my name, and Finish removes the colon.
        tok_->Text.pop_back();
        ReadQuoted(c);
        return;
      }
      if (IsDigit(c)) tok_->Kind = tktInt;
      Advance();
      return;
    }
    switch (c) {
      case '\'': case '"': case '`': case '[':
        ReadQuoted(c);
        return;
      case '$':
        tok_->Kind = tktInt;
        hex_ = true;
        Advance();
        return;
      case '!':
        Advance();
        tok_->Text = "!";
        if (pos_ < text_.size() && text_[pos_] == '=') {
          tok_->Text = "!=";
          Advance();
        }
        Finish();
        return;
      case '(': case ')':
        if (c == '(') {
          tok_->Kind = tktLeftParenthesis;
          ++depth_;
          left_line_ = line_;
          left_column_ = column_;
        } else {
          tok_->Kind = tktRightParenthesis;
          --depth_;
          right_line_ = line_;
          right_column_ = column_;
        }
        tok_->Text = c;
        Advance();
        Finish();
        return;
      case ',':
        tok_->Kind = tktComma;
        tok_->Text = c;
        Advance();
        Finish();
        return;
      case '.':
        tok_->Kind = tktDot;
        tok_->Text = c;
        Advance();
        return;
      default: break;
    }
    // A word is read whole at once: its first character is no digit and ends nothing.
    if (IsWordCharacter(c) && !IsDigit(c)) {
      AppendWord();
      return;
    }
    const char next = Next();
    tok_->Text = c;
    // Doubled operators have to be tried before the single ones below, which close the token after
    // one character and would split || in two.
    if ((c == '<' || c == '>' || c == '&' || c == '|' || c == '=') && next == c) {
      tok_->Text += next;
      Advance();
      Advance();
      Finish();
      return;
    }
    if ((c == '<' && (next == '=' || next == '>')) || (c == '>' && next == '=')) {
      tok_->Text += next;
      Advance();
      Advance();
      Finish();
      return;
    }
    Advance();
    switch (c) {
      // "<" and ">" end at once too: "a<5" is a comparison, not the word "<5".
      case '~': case '+': case '-': case '*': case '/': case '=': case '|': case '<': case '>':
        Finish();
        return;
      default: break;
    }
    if (IsDigit(c)) tok_->Kind = tktInt;
  }

  // Reads a quoted text from its opening character up to and including its closing one.
  void ReadQuoted(char open) {
    const char close = open == '[' ? ']' : open;
    tok_->Kind = open == '`' ? tktBackQuotedString : open == '[' ? tktBracketedString : tktQuotedString;
    // After a colon the token starts one character before the quote, so the position is taken anew
    // to report the quote itself.
    const std::uint32_t start_line = tok_->HasColon ? line_ : tok_->Line;
    const std::uint32_t start_column = tok_->HasColon ? column_ : tok_->Column;
    Advance();
    while (true) {
      if (pos_ >= text_.size()) {
        // Recorded rather than raised, so Read reports a parenthesis error first: f('a gives the
        // missing ')' and not the open string.
        unterminated_ = true;
        unterminated_line_ = start_line;
        unterminated_column_ = start_column;
        break;
      }
      const char c = text_[pos_];
      if (c == close) {
        // A doubled closing character stands for one: 'it''s' gives it's, and [a]]b] gives a]b.
        if (Next() == close) {
          tok_->Text += close;
          Advance();
          Advance();
          continue;
        }
        Advance();
        break;
      }
      tok_->Text += c;
      Advance();
    }
    Finish();
  }

  // Closes the open token and settles its kind. A call with none open does nothing, so callers
  // need not check.
  void Finish() {
    if (!open_) return;
    open_ = false;
    TToken& t = *tok_;
    if (t.Kind == tktInt || t.Kind == tktFloat) {
      if (hex_) {
        // Unsigned arithmetic wraps at 64 bits, and the signed conversion below turns
        // FFFFFFFFFFFFFFFF into the text -1.
        std::uint64_t value = 0;
        bool has_e = false;
        for (const char d : t.Text) {
          value = value * 16 + static_cast<std::uint64_t>(HexDigitValue(d));
          has_e = has_e || d == 'e' || d == 'E';
        }
        t.Text = std::to_string(static_cast<std::int64_t>(value));
        t.Kind = has_e ? tktFloat : tktInt;
      } else if (t.Text.find_first_of(".eE") != std::string::npos) {
        t.Kind = tktFloat;
      }
    } else if (t.HasColon && (t.Kind == tktString || t.Kind == tktQuotedString || t.Kind == tktBackQuotedString)) {
      t.Text.erase(0, 1);
      t.Kind = tktParameter;
      if (lx_.params_ != nullptr) {
        TKRBSQLParam* p = lx_.params_->ParamByName(t.Text);
        if (p == nullptr) RaiseEngineError("Value for parameter '%s' not found", {t.Text}, 30358);
        auto value = std::make_unique<TKRBVariant>();
        value->Assign(*p, 1);
        // The token only points at the value; values_ owns it until the next NextCommand.
        t.Value = value.get();
        lx_.values_.push_back(std::move(value));
      }
    } else if (t.Kind == tktString && !t.HasColon) {
      // Operators such as < are looked up as well, since they are still tktString; quoted texts
      // are not, so a quoted SELECT never becomes a reserved word.
      const std::int32_t id = KeywordId(t.Text);
      if (id > 0) {
        t.Kind = tktReservedWord;
        t.KeywordID = static_cast<std::int16_t>(id);
      }
    }
  }

  TKRBLexer& lx_;
  const std::string& text_;
  std::size_t pos_;
  std::uint32_t line_ = 1, column_ = 1;
  std::int32_t depth_ = 0;
  std::uint32_t left_line_ = 0, left_column_ = 0, right_line_ = 0, right_column_ = 0;
  bool unterminated_ = false;
  std::uint32_t unterminated_line_ = 0, unterminated_column_ = 0;
  bool has_token_ = false;
  bool open_ = false;
  bool hex_ = false;
  // The open token (while open_), already in the command's array.
  TToken* tok_ = nullptr;
};

TKRBLexer::TKRBLexer(std::string sql_text, TKRBSQLParams* params) : text_(std::move(sql_text)), params_(params) {}

TKRBLexer::~TKRBLexer() = default;

bool TKRBLexer::NextCommand() {
  // Token copies held from the previous command point at these values and must not use them
  // afterwards.
  values_.clear();
  ++command_index_;
  current_ = 0;
  if (ended_) {
    tokens_.clear();
    return false;
  }
  // An empty command (";;" or a comment alone between two ";") is skipped: only the end of
  // the text ends the script.
  bool has = false;
  while (!has) {
    Reader reader(*this);
    has = reader.Read();
    if (read_pos_ >= text_.size()) break;
  }
  if (!has) {
    tokens_.clear();
    ended_ = true;
  }
  return has;
}

// Where there is no token only Kind is set; the other fields of the caller's token keep their old
// contents.
bool TKRBLexer::GetToken(TToken& token) const {
  const TToken* at = TokenAt(current_);
  if (at == nullptr) {
    token.Kind = tktNone;
    return false;
  }
  token = *at;
  return true;
}

bool TKRBLexer::GetNextToken(TToken& token) {
  ++current_;
  return GetToken(token);
}

bool TKRBLexer::PeekNextToken(TToken& token) const {
  const TToken* next = TokenAt(current_ + 1);
  if (next == nullptr) {
    token.Kind = tktNone;
    return false;
  }
  token = *next;
  return true;
}

// Returns a reference into the token array, valid until NextCommand or SetTokenCount changes it;
// past the end it refers to one shared default token.
const TToken& TKRBLexer::PeekNext() const {
  static const TToken kNoToken;
  const TToken* next = TokenAt(current_ + 1);
  return next != nullptr ? *next : kNoToken;
}

bool TKRBLexer::SetPosition(std::int32_t index, TToken& token) {
  current_ = index;
  return GetToken(token);
}

// Cuts the command to its first count tokens and goes back to the first; a negative count leaves
// none, and one above the present size adds default tokens.
void TKRBLexer::SetTokenCount(std::int32_t count) {
  tokens_.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
  current_ = 0;
}

bool IsKeywordToken(const TToken& token, std::int32_t id) {
  return token.Kind == tktReservedWord && (token.KeywordID == id || id == AnyKeyword);
}

bool IsEmptyStringToken(const TToken& token) { return token.Kind == tktQuotedString && token.Text.empty(); }

void RaiseEnd(const TToken& at, int code) {
  RaiseEngineError("Unexpected end of SQL command found at line %d, column %d",
                   {static_cast<int>(at.Line), static_cast<int>(at.Column)}, code);
}

void RaiseTokenExpected(std::string_view expected, const TToken& found, int code) {
  RaiseEngineError("Token '%s' expected, but '%s' found at line %d, column %d",
                   {std::string(expected), found.Text, static_cast<int>(found.Line), static_cast<int>(found.Column)},
                   code);
}

const char* TokenKindName(TTokenKind kind) {
  return kind <= tktBackQuotedString ? TokenKindNames[kind] : "";
}

}  // namespace krb
